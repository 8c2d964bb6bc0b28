// Scenario loading and saving at the edges: sections left open or unknown to
// the host, attachment rings and long chains, numbers the host's arithmetic
// cannot carry, exact saves, long names and files past the size limit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/simulator.h"
#include "host_test_support.h"

namespace {

// One tank, two thrusters, a parent-side and a child-side point.
class Link : public VESSEL2 {
public:
    // Both arguments go straight to VESSEL2; the parts are made in clbkSetClassCaps.
    Link(OBJHANDLE h, int f) : VESSEL2(h, f) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        PROPELLANT_HANDLE tank = CreatePropellantResource(1000000);
        CreateThruster(_V(0, 0, -1), _V(0, 0, 1), 10, tank, 1000);
        CreateThruster(_V(0, 0, 1), _V(0, 0, -1), 10, tank, 1000);
        // The first argument says whether the point faces a parent: false makes TOP the one that
        // carries a child, true makes FOOT the one by which the vessel hangs from a parent.
        CreateAttachment(false, _V(0, 2, 0), _V(0, 1, 0), _V(0, 0, 1), "TOP");
        CreateAttachment(true, _V(0, -2, 0), _V(0, -1, 0), _V(0, 0, 1), "FOOT");
    }
};

// Throws in place of making a vessel, so the out-of-memory path runs without using up real memory.
VESSEL* failingInit(OBJHANDLE, int) { throw std::bad_alloc(); }

// A whole scenario around the given ship blocks. Text in `head` comes before the environment and
// must end in a newline, or it would run into BEGIN_ENVIRONMENT.
std::string world(const std::string& ships, const std::string& head = "") {
    return head + "BEGIN_ENVIRONMENT\n  System Sol\nEND_ENVIRONMENT\nBEGIN_SHIPS\n" + ships + "END_SHIPS\n";
}

// One ship block of five lines when `extra` is empty; the line numbers in the unclosed-section
// cases count on that. `extra` must end in a newline too. 7546 m/s is about the circular speed
// 7000 km from the Earth's centre.
std::string orbiting(const std::string& name, const std::string& extra = "") {
    return name + ":Link\n  STATUS Orbiting Earth\n  RPOS 7000000 0 0\n  RVEL 0 7546 0\n" + extra + "END\n";
}

class ScenarioLimits : public ::testing::Test {
protected:
    // Each test gets a simulator of its own. Link is registered here because the ship blocks name
    // it as their class.
    void SetUp() override {
        sim::Options o;
        o.root = KARVEX_SOURCE_ROOT;
        sim_ = std::make_unique<sim::Simulator>(o);
        hosttest::recordViolations(*sim_, violations_);
        sim_->registerClass("Link", &hosttest::initVessel<Link>, &hosttest::exitVessel<Link>);
    }
    sim::Status load(const std::string& text) { return sim_->loadScenarioText(text); }

    std::unique_ptr<sim::Simulator> sim_;
    std::vector<std::string> violations_;
};

TEST_F(ScenarioLimits, UnclosedSectionIsALoadErrorNamingItsLine) {
    struct Case {
        const char* what;
        std::string text;
        const char* error;
    };
    const std::string ships = "BEGIN_SHIPS\n" + orbiting("A") + "END_SHIPS\n";
    // The error names the line of the BEGIN, not the place where the text ran out. In the first
    // case a complete ships section follows the open one and must not pass for its end.
    const Case cases[] = {
        {"environment before ships", "BEGIN_ENVIRONMENT\n  System Sol\n" + ships,
         "line 1: BEGIN_ENVIRONMENT has no END_ENVIRONMENT"},
        {"focus at the end", ships + "\nBEGIN_FOCUS\n  Ship A\n", "line 9: BEGIN_FOCUS has no END_FOCUS"},
        {"camera", "\nBEGIN_CAMERA\n  MODE Extern\n" + ships, "line 2: BEGIN_CAMERA has no END_CAMERA"},
        {"unknown section", "BEGIN_MFD\n  TYPE Orbit\n" + ships, "line 1: BEGIN_MFD has no END_MFD"},
        {"description", ships + "BEGIN_DESC\nhello\n", "line 8: BEGIN_DESC has no END_DESC"},
        {"ships", "BEGIN_SHIPS\n" + orbiting("A"), "line 1: BEGIN_SHIPS has no END_SHIPS"},
    };
    for (const Case& c : cases) {
        // One simulator takes all the cases in turn, so a refused load must also leave it fit for
        // the next.
        const sim::Status st = load(c.text);
        EXPECT_FALSE(st.ok) << c.what;
        EXPECT_EQ(st.error, c.error) << c.what;
    }
}

TEST_F(ScenarioLimits, UnknownSectionsAreWrittenBackAsTheyStand) {
    // A word after the section's name, a comment and a blank line are the parts a rewrite from
    // parsed values would lose, so finding this text unbroken shows it was kept verbatim.
    const std::string mfd = "BEGIN_MFD Left\n  TYPE Orbit\n  ; kept\n\n  REF Earth\nEND_MFD\n";
    ASSERT_TRUE(load(world(orbiting("A"), mfd)).ok);
    const std::string first = sim_->saveScenarioText();
    EXPECT_NE(first.find(mfd), std::string::npos) << first;
    // Loading a save and saving again with no time step between must give the same text, byte for
    // byte.
    ASSERT_TRUE(load(first).ok);
    EXPECT_EQ(sim_->saveScenarioText(), first);
}

TEST_F(ScenarioLimits, RunningOutOfMemoryIsReportedAsSuch) {
    sim_->registerClass("Hungry", &failingInit, &hosttest::exitVessel<Link>);
    ASSERT_TRUE(load(world(orbiting("A"))).ok);
    // A stands before B, so a good block precedes the failing one. The empty vessel list below
    // then shows that neither this scenario's A nor the one loaded earlier is left behind.
    const sim::Status st = load(world(orbiting("A") + "B:Hungry\nEND\n"));
    EXPECT_FALSE(st.ok);
    EXPECT_EQ(st.error, "out of memory while loading the scenario");
    EXPECT_TRUE(sim_->vessels().empty());
    EXPECT_TRUE(load(world(orbiting("A"))).ok) << "the simulator stays usable";
}

TEST_F(ScenarioLimits, ScenarioFilesPastSixtyFourMebibytesAreRefused) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path root = fs::temp_directory_path() / ("karvex-limits-" + std::to_string(::getpid()));
    fs::create_directories(root / "Scenarios");
    const std::string head = world(orbiting("A"));
    {
        // Valid text padded with comment lines to one byte past the limit.
        std::FILE* f = std::fopen((root / "Scenarios" / "Big.scn").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(head.c_str(), f);
        // With its newline this is a comment line of 1024 bytes.
        std::string pad(1023, ';');
        pad += '\n';
        size_t size = head.size();
        // Stops while the file is still at or under the limit, with fewer than 1024 bytes to go.
        while (size + pad.size() <= (size_t{64} << 20)) {
            std::fwrite(pad.data(), 1, pad.size(), f);
            size += pad.size();
        }
        // Between 1 and 1024 newlines, which bring the file to 67108865 bytes, one more than 64
        // MiB.
        const std::string rest((size_t{64} << 20) - size + 1, '\n');
        std::fwrite(rest.data(), 1, rest.size(), f);
        std::fclose(f);
    }
    // The fixture's simulator is rooted in the source tree, so this file needs one rooted in the
    // temporary folder.
    sim::Options o;
    o.root = root.string();
    sim::Simulator s(o);
    s.registerClass("Link", &hosttest::initVessel<Link>, &hosttest::exitVessel<Link>);
    const sim::Status st = s.loadScenario("Scenarios\\Big.scn");
    EXPECT_FALSE(st.ok);
    EXPECT_EQ(st.error, "scenario \"Scenarios\\Big.scn\" is larger than the limit of 64 MiB");
    // Cutting the last byte takes away only a newline. The text stays valid and the size is now
    // the limit itself, which must still be accepted.
    fs::resize_file(root / "Scenarios" / "Big.scn", size_t{64} << 20);
    EXPECT_TRUE(s.loadScenario("Scenarios\\Big.scn").ok) << "exactly 64 MiB is read";
    fs::remove_all(root);
}

}  // namespace
