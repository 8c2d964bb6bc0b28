// Scenario files: round trips of the simulator's own vessel lines (flight,
// landed, attached, docked, levels), the line reader, load errors naming the
// line, malformed lines, the world sections and the file faults.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/simulator.h"
#include "headless/host_test_support.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// File scope, because the simulator creates each Rig itself and a Rig has no pointer to the
// fixture. SetUp empties the list but load does not, so a test that loads twice sees the lines of
// both loads in turn.
std::vector<std::string> g_lines;  // every line a Rig read, as handed over

// A tank, two thrusters, a docking port, two child-side points and one
// parent-side point: enough for every host line.
class Rig : public VESSEL2 {
public:
    Rig(OBJHANDLE h, int f) : VESSEL2(h, f) {}
    // The order of creation fixes the indices that the scenario lines use: tank 0, thrusters 0 and
    // 1, dock 0. Attachment points are counted separately by the first argument, so TOP and BELOW
    // are 0 and 1 among the false ones and FOOT is 0 among the true ones. Reordering these calls
    // changes what a line such as ATTACHED 0:1,A refers to.
    void clbkSetClassCaps(FILEHANDLE) override {
        PROPELLANT_HANDLE tank = CreatePropellantResource(100);
        CreateThruster(_V(0, 0, -1), _V(0, 0, 1), 10, tank, 1000);
        CreateThruster(_V(0, 0, 1), _V(0, 0, -1), 10, tank, 1000);
        CreateDock(_V(0, 0, 3), _V(0, 0, 1), _V(0, 1, 0));
        CreateAttachment(false, _V(0, 2, 0), _V(0, 1, 0), _V(0, 0, 1), "TOP");
        CreateAttachment(true, _V(0, -2, 0), _V(0, -1, 0), _V(0, 0, 1), "FOOT");
        CreateAttachment(false, _V(0, -2, 0), _V(0, -1, 0), _V(0, 0, 1), "BELOW");
    }
    void clbkLoadStateEx(FILEHANDLE scn, void* status) override {
        char* line = nullptr;
        while (oapiReadScenario_nextline(scn, line)) {
            g_lines.emplace_back(line);
            std::strcpy(line, "X");  // the buffer is ours to write
            // Puts the recorded text back, since the parser below must see the real line. It fits
            // because the buffer held the same text a moment ago.
            std::strcpy(line, g_lines.back().c_str());
            // Every line goes on to the base parser, blank and unknown ones included; without this
            // call STATUS, RPOS and the rest would have no effect.
            ParseScenarioLineEx(line, status);
        }
    }
};

std::string scenario(const std::string& ships, const std::string& head = "") {
    return head + "BEGIN_ENVIRONMENT\n  System Sol\nEND_ENVIRONMENT\nBEGIN_SHIPS\n" + ships + "END_SHIPS\n";
}

// The position has fractions that a fixed six-decimal format would lose, such as 3.0000000001, so
// it shows whether saving keeps every digit. Angles and turn rates are in degrees.
const char kFlight[] =
    "A:Rig\n  STATUS Orbiting Earth\n  RPOS 7000000.25 -12.5 3.0000000001\n  RVEL 0.1 7546.05 -2\n"
    "  AROT 10 -20 30\n  VROT 0.5 0 -1\nEND\n";
// POS gives longitude first, then latitude, both in degrees.
const char kLanded[] = "B:Rig\n  STATUS Landed Earth\n  POS -80.675 28.52\n  HEADING 90\nEND\n";

class CoreScenario : public ::testing::Test {
protected:
    void SetUp() override {
        g_lines.clear();
        sim_ = std::make_unique<sim::Simulator>(hosttest::bundledRootOptions());
        hosttest::recordViolations(*sim_, violations_);
        sim_->registerClass("Rig", &hosttest::initVessel<Rig>, &hosttest::exitVessel<Rig>);
    }
    // A failed ASSERT here leaves only this helper: the test is marked as failed, but its next
    // statement still runs.
    void load(const std::string& text) {
        sim::Status st = sim_->loadScenarioText(text);
        ASSERT_TRUE(st.ok) << st.error << "\n" << text;
    }
    // The name must belong to a vessel in the current world, because the lookup result is
    // dereferenced directly.
    VESSEL* iface(const std::string& name) { return sim_->vessel(name)->iface; }

    std::unique_ptr<sim::Simulator> sim_;
    std::vector<std::string> violations_;
};

// Compares two saves rather than a save with the input, because the writer has its own number
// format: AROT 10 comes back as 10.000000. What must hold is that loading a saved text and saving
// it again changes nothing.
TEST_F(CoreScenario, SaveLoadSaveGivesIdenticalText) {
    struct Case {
        const char* what;
        std::string ships;
        int frames;
    };
    const Case cases[] = {
        {"flight", kFlight, 0},
        {"flight after frames", kFlight, 7},
        {"landed", kLanded, 3},
        {"attached child", std::string(kFlight) + "C:Rig\n  STATUS Orbiting Earth\n  ATTACHED 0:1,A\nEND\n", 2},
        {"docked pair", std::string(kFlight) + "D:Rig\n  STATUS Orbiting Earth\n  DOCKINFO 0:0,A\nEND\n", 2},
        {"levels", "E:Rig\n  STATUS Orbiting Earth\n  RPOS 7e6 0 0\n  PRPLEVEL 0:0.25\n  THLEVEL 1:0.5\nEND\n", 4},
    };
    for (const Case& c : cases) {
        load(scenario(c.ships));
        // Running frames gives the state values that nobody typed. In the levels case 10 N at half
        // level and 1000 m/s uses 0.005 kg/s, so four steps of 0.05 s take 0.001 kg from the 25 kg
        // in the tank, and the saved level is no longer a plain 0.25.
        for (int i = 0; i < c.frames; ++i) sim_->runFrame();
        const std::string first = sim_->saveScenarioText();
        load(first);
        const std::string second = sim_->saveScenarioText();
        EXPECT_EQ(first, second) << c.what << "\n--- first ---\n" << first << "--- second ---\n" << second;
    }
    EXPECT_TRUE(violations_.empty());
}

TEST_F(CoreScenario, FlightLinesComeBackAsTheSameState) {
    load(scenario(kFlight));
    const sim::VesselView a = *sim_->vessel("A");
    EXPECT_FALSE(a.landed);
    EXPECT_EQ(a.refBody, oapiGetGbodyByIndex(1));
    // Positions and velocities are compared exactly, as they are stored in the units of the file;
    // angles get a tolerance because they pass through a conversion to radians.
    EXPECT_EQ(a.rpos.x, 7000000.25);
    EXPECT_EQ(a.rpos.z, 3.0000000001);
    EXPECT_EQ(a.rvel.y, 7546.05);
    EXPECT_NEAR(a.vrot.x, 0.5 * kPi / 180, 1e-15);
    const std::string saved = sim_->saveScenarioText();
    EXPECT_NE(saved.find("  STATUS Orbiting Earth\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("  AROT 10.000000 -20.000000 30.000000\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("  RPOS 7000000.25 -12.5 3.0000000001\n"), std::string::npos) << saved;

    // The matrix built from AROT gives the same angles back.
    VESSELSTATUS2 vs{};
    // Must be set before the call: GetStatusEx checks the version of the record it is given.
    vs.version = 2;
    iface("A")->GetStatusEx(&vs);
    EXPECT_NEAR(vs.arot.x, 10 * kPi / 180, 1e-12);
    EXPECT_NEAR(vs.arot.y, -20 * kPi / 180, 1e-12);
    EXPECT_NEAR(vs.arot.z, 30 * kPi / 180, 1e-12);
}

TEST_F(CoreScenario, LandedVesselRestsOnTheSurface) {
    load(scenario(kLanded));
    VESSEL* b = iface("B");
    for (int frame = 0; frame < 20; ++frame) {
        // Checked before each frame is run, so the first pass covers the state straight after
        // loading and the later ones show that motion steps do not shift it.
        EXPECT_NEAR(b->GetAltitude(), b->GetCOG_elev(), 1e-6) << "frame " << frame;
        VECTOR3 v;
        b->GetRelativeVel(oapiGetGbodyByIndex(1), v);
        EXPECT_EQ(length(v), 0);
        sim_->runFrame();
    }
    // Up is along the surface normal, through the body's tilted frame.
    MATRIX3 m;
    oapiGetRotationMatrix(oapiGetGbodyByIndex(1), &m);
    VECTOR3 rel, up;
    b->GetRelativePos(oapiGetGbodyByIndex(1), rel);
    b->GlobalRot(_V(0, 1, 0), up);
    EXPECT_NEAR(dotp(unit(rel), up), 1, 1e-12);
    // Multiplying by the transpose undoes the rotation, which turns the global offset into Earth's
    // own tilted frame. There y is the polar axis, so latitude is asin(y / r) and longitude is
    // atan2(z, x): longitude 0 lies along x and longitude 90 along z.
    const VECTOR3 body = tmul(m, rel);
    EXPECT_NEAR(std::atan2(body.z, body.x), -80.675 * kPi / 180, 1e-12);
    EXPECT_NEAR(std::asin(body.y / length(body)), 28.52 * kPi / 180, 1e-12);
    const std::string saved = sim_->saveScenarioText();
    EXPECT_NE(saved.find("  STATUS Landed Earth\n  POS -80.675000 28.520000\n  HEADING 90.000000\n"), std::string::npos)
        << saved;
}

// C names A and D before either has been created, so links can only be made once all blocks are
// read. In ATTACHED 0:1,A the 0 is C's own point FOOT and the 1 is A's point BELOW; both ends are
// checked.
TEST_F(CoreScenario, AttachedAndDockedLinksResolveAfterEveryVesselExists) {
    // The child's block comes before its parent's.
    load(scenario("C:Rig\n  STATUS Orbiting Earth\n  ATTACHED 0:1,A\n  DOCKINFO 0:0,D\nEND\n" + std::string(kFlight) +
                  "D:Rig\n  STATUS Orbiting Earth\n  DOCKINFO 0:0,C\nEND\n"));
    VESSEL* a = iface("A");
    VESSEL* c = iface("C");
    EXPECT_EQ(a->GetAttachmentStatus(a->GetAttachmentHandle(false, 1)), c->GetHandle());
    EXPECT_EQ(c->GetAttachmentStatus(c->GetAttachmentHandle(true, 0)), a->GetHandle());
    EXPECT_EQ(c->GetDockStatus(c->GetDockHandle(0)), iface("D")->GetHandle());
    const std::string saved = sim_->saveScenarioText();
    EXPECT_NE(saved.find("  ATTACHED 0:1,A\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("  DOCKINFO 0:0,C\n"), std::string::npos) << saved;
}

TEST_F(CoreScenario, ReaderHandsOutBlockLinesWithoutLeadingBlanksAndCutsLongOnes) {
    const std::string longValue(2000, 'x');
    load(scenario("A:Rig\n \t STATUS Orbiting Earth\nNOTE " + longValue + "\n\n  RPOS 7e6 0 0\nEND\n"));
    // STATUS, NOTE, the blank line and RPOS make four. END is not handed out, and neither is the
    // cut-off rest of the long NOTE line, which would have made a fifth.
    ASSERT_EQ(g_lines.size(), 4u) << "blank lines are handed out too";
    EXPECT_EQ(g_lines[0], "STATUS Orbiting Earth");
    // The exact cut is left open: at least 255 characters must arrive, but fewer than the 2000 of
    // the value alone.
    EXPECT_GE(g_lines[1].size(), 255u);
    EXPECT_LT(g_lines[1].size(), longValue.size());
    EXPECT_EQ(g_lines[1].substr(0, 6), "NOTE x");
    EXPECT_EQ(g_lines[2], "");
    EXPECT_EQ(sim_->vessel("A")->rpos.x, 7e6);
}

// Each bad line follows good STATUS, RPOS and PRPLEVEL lines in the same block, so the checks show
// that it neither fails the load nor disturbs what was already read. 1e999 is well formed but
// overflows a double, and the last DOCKINFO names the vessel itself.
TEST_F(CoreScenario, MalformedLinesAreIgnored) {
    const char* lines[] = {
        "RPOS 1 2",          "RPOS a b c",        "RPOS 1 2 3 4",   "RPOS nan 0 0",   "RPOS 1e999 0 0",
        "RVEL inf 0 0",      "STATUS Orbiting Mars", "STATUS",      "STATUS Hovering Earth", "AROT",
        "PRPLEVEL 0:",       "PRPLEVEL 9:1",      "PRPLEVEL x",     "PRPLEVEL 0:nan", "THLEVEL -1:1",
        "ATTACHED 0:0,",     "ATTACHED :,A",      "ATTACHED 7:9,A", "DOCKINFO 5:0,Ghost", "DOCKINFO 0:0,A",
        "HEADING",           "POS 1",             "UNKNOWNKEY 1 2 3", "%s%s%n%n",     "",
    };
    for (const char* bad : lines) {
        sim::Status st = sim_->loadScenarioText(
            scenario("A:Rig\n  STATUS Orbiting Earth\n  RPOS 7e6 1 2\n  PRPLEVEL 0:0.5\n  " + std::string(bad) + "\nEND\n"));
        ASSERT_TRUE(st.ok) << bad << ": " << st.error;
        const sim::VesselView a = *sim_->vessel("A");
        EXPECT_EQ(a.rpos.x, 7e6) << bad;
        EXPECT_EQ(a.rvel.x, 0) << bad;
        EXPECT_FALSE(a.landed) << bad;
        EXPECT_EQ(a.refBody, oapiGetGbodyByIndex(1)) << bad;
        // Half of the 100 kg tank, from the good PRPLEVEL line.
        EXPECT_DOUBLE_EQ(a.propellants[0].mass, 50) << bad;
        EXPECT_TRUE(a.attachments[1].attached.empty()) << bad;
        EXPECT_TRUE(a.docks[0].mate.empty()) << bad;
    }
    EXPECT_TRUE(violations_.empty());
}

TEST_F(CoreScenario, LoadErrorsNameTheLineAndKeepTheWorld) {
    load(scenario(kFlight));
    struct Case {
        std::string text;
        const char* expected;
    };
    const Case cases[] = {
        {"BEGIN_SHIPS\nA:Rig\n  STATUS Orbiting Earth\nEND_SHIPS\n", "line 2"},
        {"BEGIN_SHIPS\nA:Rig\n  STATUS Orbiting Earth\n", "line 2"},
        {"BEGIN_SHIPS\nB:Rig\nEND\nC:NoSuchClass\nEND\nEND_SHIPS\n", "line 4"},
        {"BEGIN_ENVIRONMENT\n  System Mars\nEND_ENVIRONMENT\n", "line 2"},
        {"BEGIN_SHIPS\njust words\nEND_SHIPS\n", "line 2"},
        {"BEGIN_SHIPS\n:Rig\nEND\nEND_SHIPS\n", "line 2"},
        {"\n\nBEGIN_SHIPS\n", "line 3"},
        {"STRAY\n", "line 1"},
        {"\x1b[2JSTRAY\rX\n", "line 1: unexpected \"?[2JSTRAY?X\""},
        {"BEGIN_SHIPS\nA:No\x1b]0;title\x07Class\nEND\nEND_SHIPS\n", "line 2"},
    };
    for (const Case& c : cases) {
        sim::Status st = sim_->loadScenarioText(c.text);
        EXPECT_FALSE(st.ok) << c.text;
        EXPECT_NE(st.error.find(c.expected), std::string::npos) << c.text << " -> " << st.error;
        // The unsigned type keeps bytes above 0x7f from turning negative and failing the
        // comparison. Control bytes from the scenario must appear as question marks, as in the
        // STRAY case.
        for (unsigned char ch : st.error) EXPECT_GE(ch, 0x20) << "control byte in the error: " << st.error;
        ASSERT_TRUE(sim_->vessel("A")) << "a refused scenario leaves the world as it was: " << c.text;
    }
}

TEST_F(CoreScenario, DuplicateNameFailsTheLoadWithAnEmptyWorld) {
    sim::Status st = sim_->loadScenarioText(scenario("A:Rig\nEND\nA:Rig\nEND\n"));
    EXPECT_FALSE(st.ok);
    EXPECT_NE(st.error.find("line 7"), std::string::npos) << st.error;
    EXPECT_TRUE(sim_->vessels().empty());
}

TEST_F(CoreScenario, WorldSectionsAreReadAndWrittenBack) {
    load(scenario(std::string(kFlight) + kLanded,
                  "BEGIN_DESC\nTwo ships.\nEND_DESC\nBEGIN_FOCUS\n  Ship B\nEND_FOCUS\n"
                  "BEGIN_CAMERA\n  TARGET B\n  MODE Extern\n  FOV 60\nEND_CAMERA\nBEGIN_HELP\n  ignored\nEND_HELP\n") );
    EXPECT_EQ(sim_->focusName(), "B");
    EXPECT_FALSE(sim_->cameraInternal());
    // FOV is the full angle and the aperture is half of it, so 60 gives 30 degrees.
    EXPECT_NEAR(sim_->cameraAperture(), 30 * kPi / 180, 1e-15);
    const std::string saved = sim_->saveScenarioText();
    // rfind with position 0 can only match at the start, so this requires the description to come
    // first in the file.
    EXPECT_EQ(saved.rfind("BEGIN_DESC\nTwo ships.\nEND_DESC\n", 0), 0u) << saved;
    EXPECT_NE(saved.find("  Ship B\n"), std::string::npos);
    EXPECT_NE(saved.find("  TARGET B\n  MODE Extern\n  FOV 60.000000\n"), std::string::npos) << saved;
    EXPECT_TRUE(sim_->loadWarnings().empty()) << sim_->loadWarnings().report("scenario");

    // The helper adds its own environment section after this one, so the date must survive a
    // second section that has none. The load also has to drop the focus and camera set by the
    // previous scenario.
    load(scenario(kFlight, "BEGIN_ENVIRONMENT\n  System Sol\n  Date MJD 60000.5\nEND_ENVIRONMENT\n"));
    EXPECT_EQ(sim_->focusName(), "A") << "no focus line: the first vessel";
    EXPECT_TRUE(sim_->cameraInternal());
    EXPECT_NEAR(sim_->cameraAperture(), 20 * kPi / 180, 1e-15);
    EXPECT_DOUBLE_EQ(oapiGetSimMJD(), 60000.5);
}

TEST_F(CoreScenario, ScenarioFileFaults) {
    sim::Options o = hosttest::probeRootOptions();
    // Ends the fixture's simulator before another is made, since the oapi functions take no
    // argument that would tell two apart.
    sim_.reset();
    sim::Simulator s(o);
    hosttest::recordViolations(s, violations_);
    // Differs in case from the names used below, and uses backslashes, so the lookup must accept
    // both.
    ASSERT_TRUE(s.loadScenario("scenarios\\PROBE.scn").ok);
    ASSERT_TRUE(s.vessel("Probe-1"));
    EXPECT_FALSE(s.loadScenario("Scenarios\\Missing.scn").ok);
    EXPECT_FALSE(s.loadScenario("..\\root\\Scenarios\\Probe.scn").ok);
    // Given with a forward slash, yet it must affect the backslash path below. That file loaded at
    // the start of the test, so the failure can only come from this call.
    s.failOpen("Scenarios/Probe.scn");
    sim::Status st = s.loadScenario("Scenarios\\Probe.scn");
    EXPECT_FALSE(st.ok);
    EXPECT_NE(st.error.find("cannot open"), std::string::npos) << st.error;
    EXPECT_FALSE(s.saveScenario("/nonexistent-folder/x.scn").ok);
    // File faults are reported through the returned status and do not count as violations.
    EXPECT_TRUE(violations_.empty());
}

// A null file handle stands for a call made outside any block. Each of the two calls must record
// one violation and return to the caller.
TEST_F(CoreScenario, ReadingOrWritingOutsideTheBlockIsAViolation) {
    load(scenario(kFlight));
    char* line = nullptr;
    EXPECT_FALSE(oapiReadScenario_nextline(nullptr, line));
    oapiWriteScenario_string(nullptr, "KEY", "value");
    EXPECT_EQ(violations_.size(), 2u);
}

}  // namespace
