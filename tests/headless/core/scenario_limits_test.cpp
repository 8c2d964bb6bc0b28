// Scenario loading and saving at the edges: sections left open or unknown to
// the host, attachment rings and long chains, numbers the host's arithmetic
// cannot carry, exact saves, long names and files past the size limit.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/simulator.h"
#include "headless/host_test_support.h"

namespace {

// One tank, two thrusters, a parent-side and a child-side point.
class Link : public VESSEL2 {
public:
    // Built by hosttest::initVessel<Link>, which the tests register under the class name "Link"
    // that the scenario blocks name.
    Link(OBJHANDLE h, int f) : VESSEL2(h, f) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        // The tank comes first because both thrusters take its handle. Its size makes level
        // rounding visible: a millionth of the level is a whole kilogram.
        PROPELLANT_HANDLE tank = CreatePropellantResource(1000000);
        CreateThruster(_V(0, 0, -1), _V(0, 0, 1), 10, tank, 1000);
        CreateThruster(_V(0, 0, 1), _V(0, 0, -1), 10, tank, 1000);
        // The two points sit 2 m either side of the centre along y and face opposite ways, so
        // linked vessels line up in a straight row. Each is the first of its side, which is why
        // the tests write "ATTACHED 0:0," and ask for index 0.
        CreateAttachment(false, _V(0, 2, 0), _V(0, 1, 0), _V(0, 0, 1), "TOP");
        CreateAttachment(true, _V(0, -2, 0), _V(0, -1, 0), _V(0, 0, 1), "FOOT");
    }
};

// Throws before any vessel exists, so a load that reaches this class fails halfway through its
// ship list.
VESSEL* failingInit(OBJHANDLE, int) { throw std::bad_alloc(); }

std::string world(const std::string& ships, const std::string& head = "") {
    return head + "BEGIN_ENVIRONMENT\n  System Sol\nEND_ENVIRONMENT\nBEGIN_SHIPS\n" + ships + "END_SHIPS\n";
}

std::string orbiting(const std::string& name, const std::string& extra = "") {
    return name + ":Link\n  STATUS Orbiting Earth\n  RPOS 7000000 0 0\n  RVEL 0 7546 0\n" + extra + "END\n";
}

class ScenarioLimits : public ::testing::Test {
protected:
    void SetUp() override {
        sim_ = std::make_unique<sim::Simulator>(hosttest::bundledRootOptions());
        // Set up before any scenario is loaded, so that violations during a load are recorded as
        // well.
        hosttest::recordViolations(*sim_, violations_);
        sim_->registerClass("Link", &hosttest::initVessel<Link>, &hosttest::exitVessel<Link>);
    }
    sim::Status load(const std::string& text) { return sim_->loadScenarioText(text); }

    std::unique_ptr<sim::Simulator> sim_;
    // Filling this fails no test by itself; a test that cares must check that it is empty, as the
    // ring test does.
    std::vector<std::string> violations_;
};

// The line named is the one that opens the section, not the one where the text ran out. A section
// left open ahead of the ships must be reported too, rather than quietly swallowing them.
TEST_F(ScenarioLimits, UnclosedSectionIsALoadErrorNamingItsLine) {
    struct Case {
        const char* what;
        std::string text;
        const char* error;
    };
    const std::string ships = "BEGIN_SHIPS\n" + orbiting("A") + "END_SHIPS\n";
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
        const sim::Status st = load(c.text);
        EXPECT_FALSE(st.ok) << c.what;
        EXPECT_EQ(st.error, c.error) << c.what;
    }
}

TEST_F(ScenarioLimits, UnknownSectionsAreWrittenBackAsTheyStand) {
    // The comment line, the blank line and the indents are there because a reader that tidies its
    // input would lose them. The search below is for the whole section as one piece, so order and
    // spacing count as well.
    const std::string mfd = "BEGIN_MFD Left\n  TYPE Orbit\n  ; kept\n\n  REF Earth\nEND_MFD\n";
    ASSERT_TRUE(load(world(orbiting("A"), mfd)).ok);
    const std::string first = sim_->saveScenarioText();
    EXPECT_NE(first.find(mfd), std::string::npos) << first;
    ASSERT_TRUE(load(first).ok);
    EXPECT_EQ(sim_->saveScenarioText(), first);
}

TEST_F(ScenarioLimits, RunningOutOfMemoryIsReportedAsSuch) {
    sim_->registerClass("Hungry", &failingInit, &hosttest::exitVessel<Link>);
    // Loads a good world first, so the failed load has something to leave behind. The next text
    // also puts A ahead of the failing B, and the empty vessel list shows that neither the old A
    // nor the new one remains.
    ASSERT_TRUE(load(world(orbiting("A"))).ok);
    const sim::Status st = load(world(orbiting("A") + "B:Hungry\nEND\n"));
    EXPECT_FALSE(st.ok);
    EXPECT_EQ(st.error, "out of memory while loading the scenario");
    EXPECT_TRUE(sim_->vessels().empty());
    EXPECT_TRUE(load(world(orbiting("A"))).ok) << "the simulator stays usable";
}

TEST_F(ScenarioLimits, ScenarioFilesPastSixtyFourMebibytesAreRefused) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's directory.
    const fs::path root = fs::temp_directory_path() / ("karvex-limits-" + std::to_string(::getpid()));
    fs::create_directories(root / "Scenarios");
    const std::string head = world(orbiting("A"));
    {
        // Valid text padded with comment lines to one byte past the limit.
        std::FILE* f = std::fopen((root / "Scenarios" / "Big.scn").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(head.c_str(), f);
        std::string pad(1023, ';');
        pad += '\n';
        size_t size = head.size();
        // Adds 1024-byte comment lines while a whole one still fits within the limit, which leaves
        // a gap of 0 to 1023 bytes.
        while (size + pad.size() <= (size_t{64} << 20)) {
            std::fwrite(pad.data(), 1, pad.size(), f);
            size += pad.size();
        }
        // Fills the gap and adds one byte, so 1 to 1024 line breaks. Blank lines keep the text
        // valid wherever it is cut.
        const std::string rest((size_t{64} << 20) - size + 1, '\n');
        std::fwrite(rest.data(), 1, rest.size(), f);
        std::fclose(f);
    }
    sim::Options o;
    o.root = root.string();
    sim::Simulator s(o);
    // Classes are registered per simulator, so the fixture's registration does not serve this
    // second one with its own root.
    s.registerClass("Link", &hosttest::initVessel<Link>, &hosttest::exitVessel<Link>);
    const sim::Status st = s.loadScenario("Scenarios\\Big.scn");
    EXPECT_FALSE(st.ok);
    EXPECT_EQ(st.error, "scenario \"Scenarios\\Big.scn\" is larger than the limit of 64 MiB");
    // Cuts off just the last line break, so the same valid scenario now stands exactly at the
    // limit.
    fs::resize_file(root / "Scenarios" / "Big.scn", size_t{64} << 20);
    EXPECT_TRUE(s.loadScenario("Scenarios\\Big.scn").ok) << "exactly 64 MiB is read";
    fs::remove_all(root);
}

// n vessels V0..V(n-1), each hanging on the next; ring closes the last on V0.
// The blocks are written leaf last, so no child can be placed before its parent.
std::string chainOf(int n, bool ring) {
    std::string ships;
    for (int i = n - 1; i >= 0; --i) {
        std::string link;
        // For n = 3 the text holds V2, then V1 on V2, then V0 on V1. With ring set, V2 also hangs
        // on V0, a vessel whose block comes last.
        if (i + 1 < n) link = "  ATTACHED 0:0,V" + std::to_string(i + 1) + "\n";
        else if (ring) link = "  ATTACHED 0:0,V0\n";
        ships += orbiting("V" + std::to_string(i), link);
    }
    return world(ships);
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Searching on from at + 1 rather than past the match would count overlapping matches too; the
    // texts looked for here do not overlap themselves.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(ScenarioLimits, AttachmentRingsOfAnyLengthAreRefused) {
    for (int n : {2, 3, 64, 65, 66, 300}) {
        ASSERT_TRUE(load(chainOf(n, true)).ok) << n;
        const std::string saved = sim_->saveScenarioText();
        // A ring asks for n links and must keep n - 1: the load succeeds, and just the link that
        // would close the ring is dropped.
        EXPECT_EQ(count(saved, "ATTACHED"), static_cast<size_t>(n - 1)) << "ring of " << n;
        // Now a chain: hanging its top on its bottom from the module side is refused too.
        ASSERT_TRUE(load(chainOf(n, false)).ok) << n;
        VESSEL* bottom = sim_->vessel("V0")->iface;
        VESSEL* top = sim_->vessel("V" + std::to_string(n - 1))->iface;
        // V0 already hangs on the top through the whole chain, so making the top its child would
        // close the ring through the module interface instead of the scenario text.
        EXPECT_FALSE(bottom->AttachChild(top->GetHandle(), bottom->GetAttachmentHandle(false, 0),
                                         top->GetAttachmentHandle(true, 0)))
            << "chain of " << n;
        sim_->runFrame();
        // A ring that slipped through would have no fixed vessel to place the others from, so the
        // position is checked after a frame has run.
        EXPECT_TRUE(std::isfinite(sim_->vessel("V0")->rpos.x));
    }
    EXPECT_TRUE(violations_.empty());
}

// The address sanitizer's build runs a load about fifteen times slower
// than the release build; the time bounds below grow with it and stay far
// under what a quadratic load takes in either.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kSlowdown = 10;
#elif defined(__has_feature)
// __has_feature is called only in the branch where it is known to exist, since other compilers
// could not parse the call.
constexpr double kSlowdown = __has_feature(address_sanitizer) ? 10 : 1;
#else
constexpr double kSlowdown = 1;
#endif

TEST_F(ScenarioLimits, LongChainsLoadInLinearTimeAndHangInPlace) {
    constexpr int kLength = 2000;  // a quadratic load took about 15 s
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(load(chainOf(kLength, false)).ok);
    sim_->runFrame();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 2.0 * kSlowdown);
    // Each link is 4 m (the parent's point 2 m above, the child's 2 m below),
    // whatever the order the blocks came in.
    const VECTOR3 a = sim_->vessel("V0")->rpos, b = sim_->vessel("V" + std::to_string(kLength - 1))->rpos;
    // V0 and V1999 are 1999 links apart, so 4.0 * 1999 = 7996 m. The tolerance leaves room for
    // rounding added up along the chain.
    EXPECT_NEAR(length(a - b), 4.0 * (kLength - 1), 1e-3);
}

TEST_F(ScenarioLimits, ManyLevelEntriesMergeInLinearTime) {
    // Every thruster index once, then again: the later entry wins.
    std::string levels;
    // Each round writes 3250 lines of 20 entries, 65000 indices in all. Link has just two
    // thrusters, so nearly all the entries name none of its own, yet the load must still succeed.
    // Index 1 gets 0.25 and then 0.75.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 65000; i += 20) {
            levels += "  THLEVEL";
            for (int k = i; k < i + 20; ++k) levels += " " + std::to_string(k) + (round ? ":0.75" : ":0.25");
            levels += "\n";
        }
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(load(world(orbiting("A", levels))).ok);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 1.0 * kSlowdown);
    EXPECT_EQ(sim_->vessel("A")->thrusterLevels[1], 0.75);
}

TEST_F(ScenarioLimits, NumbersPastWhatTheHostCarriesAreRefusedAtTheirLine) {
    struct Case {
        const char* line;
        const char* error;  // empty: accepted
    };
    // The accepted cases lie at or just inside the limits. RPOS 1e20 -1e20 0 is about 1.41e20 m
    // long, so the bound holds for each component, not the length. VROT is in degrees per second:
    // 5.7e5 is about 9948 rad/s, just under 1e4.
    const Case cases[] = {
        {"RPOS 1e20 -1e20 0", ""},
        {"RPOS 1.7e308 0 0", "line 9: RPOS is farther than 1e20 m from the body"},
        {"RVEL 0 -1e15 0", ""},
        {"RVEL 1.7e308 0 0", "line 9: RVEL is faster than 1e15 m/s"},
        {"VROT 0 0 5.7e5", ""},
        {"VROT 1e300 0 0", "line 9: VROT turns faster than 1e4 rad/s"},
    };
    for (const Case& c : cases) {
        const std::string text = world(orbiting("A", std::string("  ") + c.line + "\n"));
        const sim::Status st = load(text);
        EXPECT_EQ(st.ok, *c.error == '\0') << c.line;
        EXPECT_EQ(st.error, c.error) << c.line;
        if (!st.ok) continue;
        // Values that load may still overflow once they are multiplied by a step, so a few frames
        // run before the save is searched for nan and inf.
        for (int i = 0; i < 3; ++i) sim_->runFrame();
        const std::string saved = sim_->saveScenarioText();
        EXPECT_EQ(saved.find("nan"), std::string::npos) << saved;
        EXPECT_EQ(saved.find("inf"), std::string::npos) << saved;
    }
    // The last case above was refused, so a fresh world is needed. No frame runs after this load,
    // which lets B's x be compared exactly below.
    ASSERT_TRUE(load(world(orbiting("A") + orbiting("B"))).ok);
    EXPECT_FALSE(sim_->setStep(1e300).ok);
    EXPECT_FALSE(sim_->setStep(-1).ok);
    EXPECT_TRUE(sim_->setStep(1e5).ok);
    EXPECT_EQ(sim_->step(), 1e5);
    EXPECT_FALSE(sim_->placeVessel("B", "A", _V(1e308, 0, 0)).ok);
    EXPECT_EQ(sim_->vessel("B")->rpos.x, 7000000.0) << "a refused place moves nothing";
    EXPECT_TRUE(sim_->placeVessel("B", "A", _V(0, 0, 100)).ok);
}

TEST_F(ScenarioLimits, SavesReadBackToTheSameDoubles) {
    ASSERT_TRUE(load(world("A:Link\n  STATUS Landed Earth\n  POS -80.6751234567891 28.5234567890123\n"
                           "  HEADING 91.123456789012345\n  PRPLEVEL 0:0.1500005\nEND\n" +
                           orbiting("B", "  AROT 10.123456789 -20.5 30.000000001\n  VROT 0.1234567891 0 1\n"))).ok);
    // These copies of the first load are the reference for every round, so a small drift cannot
    // build up unseen. No frame runs in this test, as motion would change the values.
    const sim::VesselView a0 = *sim_->vessel("A");
    const sim::VesselView b0 = *sim_->vessel("B");
    std::string text = sim_->saveScenarioText();
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(load(text).ok);
        const sim::VesselView a = *sim_->vessel("A");
        const sim::VesselView b = *sim_->vessel("B");
        EXPECT_EQ(a.surfLng, a0.surfLng);
        EXPECT_EQ(a.surfLat, a0.surfLat);
        EXPECT_EQ(a.surfHdg, a0.surfHdg);
        // The level 0.1500005 is 150000.5 kg; saved with six decimals it would come back half a
        // kilogram off.
        EXPECT_EQ(a.propellants[0].mass, a0.propellants[0].mass) << "1 kg of 1,000,000 kg counts";
        // Compares bytes, so even a zero that changed its sign fails.
        EXPECT_EQ(std::memcmp(&b.rot, &b0.rot, sizeof b.rot), 0);
        EXPECT_EQ(b.vrot.x, b0.vrot.x);
        const std::string again = sim_->saveScenarioText();
        EXPECT_EQ(again, text);
        text = again;
    }
}

TEST_F(ScenarioLimits, EveryNameTheHostAcceptsComesBackAttached) {
    const std::string longest(256, 'n');
    // The long name has to survive twice: as C's parent in the ATTACHED line and as the vessel's
    // own heading.
    ASSERT_TRUE(load(world(orbiting(longest) + orbiting("C", "  ATTACHED 0:0," + longest + "\n"))).ok);
    const std::string saved = sim_->saveScenarioText();
    ASSERT_TRUE(load(saved).ok);
    EXPECT_EQ(count(sim_->saveScenarioText(), "ATTACHED 0:0," + longest + "\n"), 1u);
    const sim::Status st = load(world(orbiting(longest + "n")));
    EXPECT_FALSE(st.ok);
    EXPECT_EQ(st.error, "line 5: vessel name is longer than 256 bytes");
}

// Lines the host keeps as they were, the description's and those of
// sections it does not know, come back with their carriage returns.
TEST_F(ScenarioLimits, KeptLinesKeepTheirCarriageReturns) {
    struct Case {
        const char* what;
        std::string head;
        const char* kept;
    };
    const Case cases[] = {
        {"description", "BEGIN_DESC\nplain\nends in two\r\r\r\nends in one\r\r\nEND_DESC\n", "ends in two\r\r\r\n"},
        {"unknown section", "BEGIN_RADIO\n  CHANNEL 3\r\r\n  plain\nEND_RADIO\n", "  CHANNEL 3\r\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(load(world(orbiting("A"), c.head)).ok);
        const std::string first = sim_->saveScenarioText();
        // The text searched for runs from the line's words to its line break, so one carriage
        // return more or fewer makes it fail.
        EXPECT_NE(first.find(c.kept), std::string::npos);
        ASSERT_TRUE(load(first).ok);
        const std::string second = sim_->saveScenarioText();
        EXPECT_EQ(first, second);
        ASSERT_TRUE(load(second).ok);
        // Saving after a second reload catches a loss that takes one carriage return on each pass.
        EXPECT_EQ(sim_->saveScenarioText(), second);
    }
}

}  // namespace
