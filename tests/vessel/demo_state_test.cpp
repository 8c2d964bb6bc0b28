// The bundled demo run through the command-line program, read back from its
// state output: every Karvex in it carries the whole definition of the ship.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/thruster_groups.h"
#include "support/json_reader.h"
#include "support/program_run.h"
#include "support/vessel_views.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ExpectVec;
using testsupport::JsonValue;
using testsupport::ParseJson;

// ---- The demo ------------------------------------------------------------------

// One run of the program for the whole suite: `run "Karvex Demo" --state FILE`
// over the bundled root, one frame.
class DemoState : public ::testing::Test {
protected:
    // Runs the program once and only records the outcome; nothing is asserted here, so that SetUp
    // can report a failed run, with its output, in each test that depends on it.
    static void SetUpTestSuite() {
        // The process id keeps test processes running at the same time out of each other's
        // directory.
        const fs::path dir = fs::path(::testing::TempDir()) / ("demo_state_" + std::to_string(::getpid()));
        // A directory left behind by an earlier process with the same id would otherwise offer its
        // old state file as this run's result.
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path state = dir / "state.json";
        const testsupport::ProgramRun r = testsupport::runSimulator({"run", "Karvex Demo", "--state", state.string()}, dir);
        run_ = new Run;
        run_->exitCode = r.exitCode;
        run_->output = r.out + r.err;
        // The file is read into memory and parsed before the directory is removed in the next
        // step; from then on the tests work on run_->state alone.
        run_->parsed = ParseJson(testsupport::readFile(state), run_->state, &run_->error);
        fs::remove_all(dir);
    }
    // Runs after the last test of the suite. The pointers in ships_ lead into this object, so it
    // must not be freed any earlier.
    static void TearDownTestSuite() {
        delete run_;
        run_ = nullptr;
    }

    // The checks go from cause to effect: a failed program is reported with its output before
    // anyone looks at the parsed state. A fatal failure here makes GoogleTest skip the test body.
    void SetUp() override {
        ASSERT_EQ(run_->exitCode, 0) << run_->output;
        ASSERT_TRUE(run_->parsed) << run_->error;
        ASSERT_EQ(run_->state["frame"].number(), 1) << "one frame run";
        // The demo may hold vessels of other classes, which are passed over. GoogleTest creates a
        // new fixture for each test, so ships_ starts empty every time.
        for (const JsonValue& v : run_->state["vessels"].items())
            if (v["class"].string() == "Karvex") ships_.push_back(&v);
        // Without this the loops over ships_ would run zero times and every test would pass
        // without having checked anything.
        ASSERT_FALSE(ships_.empty()) << "no Karvex in the demo";
    }

    // The defaults describe a failure, exit code -1 and nothing parsed, so a record that was never
    // filled in cannot pass SetUp.
    struct Run {
        int exitCode = -1;
        std::string output, error;
        bool parsed = false;
        JsonValue state;
    };
    // Static because GoogleTest uses a separate fixture object for each test, while the result of
    // the single run has to be shared by all of them.
    static Run* run_;
    std::vector<const JsonValue*> ships_;
};
DemoState::Run* DemoState::run_ = nullptr;

// Turns a JSON array of three numbers into a vector. The size check is not fatal, as a function
// returning a value cannot use ASSERT, so the elements are read even after it has failed.
VECTOR3 Vec(const JsonValue& a) {
    EXPECT_EQ(a.size(), 3u);
    return {a[0].number(), a[1].number(), a[2].number()};
}

// A wrong size ends only this helper, not the calling test, which goes on with its next row.
// EXPECT_DOUBLE_EQ allows four units in the last place, enough for values that have passed through
// text.
void ExpectNumbers(const JsonValue& got, const std::vector<double>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) EXPECT_DOUBLE_EQ(got[i].number(), want[i]) << what << " [" << i << "]";
}

TEST_F(DemoState, PhysicalParameters) {
    struct Row {
        const char* key;
        std::vector<double> values;
    };
    // Rows with one value are expected as a plain JSON number, rows with several as an array of
    // that length. A one-element array in the output would therefore fail, as size shows.
    const Row rows[] = {
        {"size", {199}},
        {"empty_mass", {100000}},
        {"cw", {0.2, 0.2, 1.5, 1.5}},
        {"rotdrag", {0.05, 0.75, 0.2}},
        {"trim_scale", {0.1}},
        {"cs", {6597.81, 30551, 5551.59}},
        {"pmi", {17430.56, 18894.49, 1786.58}},
        {"friction", {1.01, 1.01}},
        {"camera_offset", {0, -4.8386, 133.2}},
        {"nav_radios", {4}},
    };
    for (const JsonValue* ship : ships_) {
        const JsonValue& s = *ship;
        const std::string name = s["name"].string();
        for (const Row& r : rows) {
            const JsonValue& v = s[r.key];
            if (r.values.size() == 1) {
                ASSERT_TRUE(v.isNumber()) << name << " " << r.key;
                EXPECT_DOUBLE_EQ(v.number(), r.values[0]) << name << " " << r.key;
            } else {
                ExpectNumbers(v, r.values, name + " " + r.key);
            }
        }
        // Kept out of the table because it is an array of arrays: three points of three
        // coordinates each.
        const VECTOR3 touchdown[3] = {{0, -36.084, 154.25}, {-52.4613, -36.084, -154.25}, {52.4613, -36.084, -154.25}};
        ASSERT_EQ(s["touchdown"].size(), 3u) << name;
        for (int i = 0; i < 3; ++i)
            ExpectVec(Vec(s["touchdown"][i]), touchdown[i], name + " touchdown " + std::to_string(i));
        // The kind is checked separately so that a 1 or a string in the output does not count as a
        // proper boolean.
        EXPECT_EQ(s["transponder"].kind(), JsonValue::Kind::Bool) << name;
        EXPECT_TRUE(s["transponder"].boolean()) << name;
    }
}

TEST_F(DemoState, AttachmentPointsInOrder) {
    using testsupport::kExpectedAttachments;
    for (const JsonValue* ship : ships_) {
        const JsonValue& points = (*ship)["attachments"];
        const std::string name = (*ship)["name"].string();
        ASSERT_EQ(points.size(), std::size(kExpectedAttachments)) << name;
        for (size_t i = 0; i < std::size(kExpectedAttachments); ++i) {
            // A copy, because the one rotation below is changed for this test while the shared
            // table must keep the set-up value that the definition test expects. The id is
            // compared as a std::string, by its text and not by its address.
            testsupport::ExpectedAttachment want = kExpectedAttachments[i];
            // After the frame the airlock door follows the shut cargo door.
            if (want.id == std::string("UMmu")) want.rot.x = 0;
            const JsonValue& a = points[i];
            const std::string what = name + " " + want.id;
            EXPECT_EQ(a["id"].string(), want.id) << name << " point " << i;
            EXPECT_EQ(a["index"].number(), double(i)) << what;
            EXPECT_FALSE(a["toparent"].boolean()) << what;
            EXPECT_EQ(a["loose"].kind(), JsonValue::Kind::Bool) << what;
            EXPECT_FALSE(a["loose"].boolean()) << what;
            ExpectVec(Vec(a["pos"]), want.pos, what + " pos");
            ExpectVec(Vec(a["dir"]), want.dir, what + " dir");
            ExpectVec(Vec(a["rot"]), want.rot, what + " rot");
        }
    }
}

TEST_F(DemoState, ThrustersFlamesAndGroups) {
    using testsupport::kExpectedThrusters;
    // Checks the expectation table against itself first: its per-thruster flame counts must add up
    // to the stated total, or a later mismatch could be blamed on the program.
    int stated = 0;
    for (const testsupport::ExpectedThruster& t : kExpectedThrusters) stated += t.flames;
    ASSERT_EQ(stated, testsupport::kExpectedFlames);

    for (const JsonValue* ship : ships_) {
        const std::string name = (*ship)["name"].string();
        const JsonValue& thrusters = (*ship)["thrusters"];
        ASSERT_EQ(thrusters.size(), std::size(kExpectedThrusters)) << name;
        size_t flames = 0;
        for (size_t i = 0; i < std::size(kExpectedThrusters); ++i) {
            const testsupport::ExpectedThruster& want = kExpectedThrusters[i];
            const JsonValue& t = thrusters[i];
            const std::string what = name + " thruster " + std::to_string(i);
            ExpectVec(Vec(t["pos"]), want.pos, what + " pos");
            ExpectVec(Vec(t["dir"]), want.dir, what + " dir");
            EXPECT_EQ(t["max"].number(), want.maxThrust) << what;
            EXPECT_EQ(t["isp"].number(), want.isp) << what;
            EXPECT_EQ(t["isp_ref"].number(), 0.0) << what;
            EXPECT_EQ(t["p_ref"].number(), 101400.0) << what;
            // No thruster may be firing after the single frame.
            EXPECT_EQ(t["level"].number(), 0.0) << what;
            const JsonValue& exhausts = t["exhausts"];
            EXPECT_EQ(int(exhausts.size()), want.flames) << what;
            flames += exhausts.size();
            // Only the drive flash (no. 2) carries the exhaust texture.
            for (const JsonValue& x : exhausts.items()) {
                // The key has to be present even where there is no texture; its value is then
                // null. A missing key fails here instead of being taken for null.
                ASSERT_NE(x.find("texture"), nullptr) << what;
                if (i == 2) {
                    EXPECT_EQ(x["texture"].string(), "Exhaust2") << what;
                } else {
                    EXPECT_TRUE(x["texture"].isNull()) << what;
                }
            }
        }
        EXPECT_EQ(flames, size_t(testsupport::kExpectedFlames)) << name;

        // Groups by type name, in creation order.
        const JsonValue& groups = (*ship)["groups"];
        ASSERT_EQ(groups.kind(), JsonValue::Kind::Object) << name;
        ASSERT_EQ(groups.size(), testsupport::kExpectedGroups.size()) << name;
        // Groups are matched by position and not looked up by name, so the members must come out
        // of the reader in the order in which they were written.
        for (size_t g = 0; g < groups.size(); ++g) {
            const auto& [type, members] = groups.members()[g];
            const testsupport::ExpectedGroup& want = testsupport::kExpectedGroups[g];
            // The name may be null for a group type that has none; the key expected in the output
            // is then the type's number in decimal.
            const char* typeName = sim::groupTypeName(want.type);
            EXPECT_EQ(type, typeName ? std::string(typeName) : std::to_string(int(want.type))) << name << " group " << g;
            std::vector<int> got;
            // JSON numbers are read as doubles, so they are converted to int to be compared with
            // the table's list as a whole.
            for (const JsonValue& m : members.items()) got.push_back(int(m.number()));
            EXPECT_EQ(got, want.thrusters) << name << " group " << g;
        }
    }
}

TEST_F(DemoState, OneFullTankAndTwoMeshes) {
    for (const JsonValue* ship : ships_) {
        const JsonValue& s = *ship;
        const std::string name = s["name"].string();
        ASSERT_EQ(s["propellant"].size(), 1u) << name;
        const JsonValue& tank = s["propellant"][0];
        EXPECT_EQ(tank["max"].number(), 1000000.0) << name;
        EXPECT_EQ(tank["mass"].number(), 1000000.0) << name;
        EXPECT_EQ(tank["efficiency"].number(), 1.0) << name;
        // 100000 + 1000000 = 1100000, which also means that the frame has burnt no fuel.
        EXPECT_EQ(s["mass"].number(), 1100000.0) << name << ": empty mass and a full tank";

        struct Mesh {
            const char* name;
            double visibility;
        };
        // The output gives visibility as a bare number: 3 is MESHVIS_ALWAYS and 0 is
        // MESHVIS_NEVER.
        const Mesh meshes[] = {{"Karvex", 3}, {"KarvexS", 0}};
        ASSERT_EQ(s["meshes"].size(), std::size(meshes)) << name;
        for (size_t i = 0; i < std::size(meshes); ++i) {
            const JsonValue& m = s["meshes"][i];
            EXPECT_EQ(m["name"].string(), meshes[i].name) << name << " mesh " << i;
            EXPECT_EQ(m["visibility"].number(), meshes[i].visibility) << name << " mesh " << i;
            ExpectVec(Vec(m["offset"]), {0, 0, 0}, name + " mesh offset");
        }
    }
}

// The 132 lights in the order they were handed over: per group its count, its
// first and last records, and which records are lit after set-up and one frame.
TEST_F(DemoState, LightsInHandingOverOrder) {
    // One light as the state output lists it. The numeric fields are doubles, shape included,
    // because that is how the JSON reader returns them.
    struct Record {
        double shape;
        VECTOR3 pos, col;
        double size, falloff, period, duration, tofs;
        bool active;
    };
    // A run of consecutive lights in the output. The active flags of first and last must agree
    // with litCount: first is lit if litCount is above 0, last only if litCount equals count.
    struct Group {
        const char* name;
        int count;
        int litCount;  // records 0 .. litCount-1 lit, the rest dark
        Record first, last;
    };
    const VECTOR3 white{1, 1, 1}, blue{0, 0, 1};
    // The order of the rows fixes the index ranges: hull lights 0 to 54, bay lights 55 to 58,
    // strobes 59 to 74, the three approach rows 75 to 128 and the jump flashes 129 to 131. Adding
    // lights to one group moves all that follow.
    const Group groups[] = {
        {"hull_light", 55, 55,
         {1, {-5.6814, -0.741, 64.411}, white, 0.5, 0.3, 0, 0, 0, true},
         {1, {-38.975, -0.741, -103.92}, white, 0.5, 0.3, 0, 0, 0, true}},
        {"bay_light", 4, 2,  // the airlock light and the indicator of bay 1
         {1, {0, 11.212, -189.5}, white, 0.05, 0.5, 0, 0, 1.2, true},
         {1, {-16.52, 3.907, -98.449}, white, 0.5, 0.5, 0, 0, 0.6, false}},
        {"nav_strobe", 16, 16,
         {2, {5.6387, -23.817, 115.15}, blue, 0.6, 0.5, 0.8, 0.4, 1.2, true},
         {2, {-3.0209, 35.379, -177.75}, white, 0.6, 0.5, 0.8, 0.4, -1.8, true}},
        {"approach_light row 1", 18, 0,
         {1, {6.8, 2.5, 18.6}, {0.471, 0.247, 0.89}, 0.7, 0.5, 0, 0, 0, false},
         {1, {-6.8, 22.5, 178.6}, {0.471, 0.247, 0.89}, 0.7, 0.5, 0, 0, 0, false}},
        {"approach_light row 2", 18, 0,
         {1, {-10, 5, -50}, {0.812, 0.89, 0.247}, 0.7, 0.5, 0, 0, 0, false},
         {1, {-63, 25, 110}, {0.812, 0.89, 0.247}, 0.7, 0.5, 0, 0, 0, false}},
        {"approach_light row 3", 18, 0,
         {1, {-21.5, 5, -82}, {0.89, 0.086, 0.729}, 0.7, 0.5, 0, 0, 0, false},
         {1, {-181.5, 25, -96}, {0.89, 0.086, 0.729}, 0.7, 0.5, 0, 0, 0, false}},
        {"jump_flash", 3, 0,
         {2, {0, 0, 0}, white, 10, 0.3, 0, 0.3, 1.2, false},
         {2, {0, 0, 0}, white, 3, 0.3, 0, 0.3, 0.8, false}},
    };
    auto expectRecord = [](const JsonValue& b, const Record& r, const std::string& what) {
        EXPECT_EQ(b["shape"].number(), r.shape) << what;
        ExpectVec(Vec(b["pos"]), r.pos, what + " pos");
        ExpectVec(Vec(b["col"]), r.col, what + " colour");
        EXPECT_DOUBLE_EQ(b["size"].number(), r.size) << what;
        EXPECT_DOUBLE_EQ(b["falloff"].number(), r.falloff) << what;
        EXPECT_DOUBLE_EQ(b["period"].number(), r.period) << what;
        EXPECT_DOUBLE_EQ(b["duration"].number(), r.duration) << what;
        EXPECT_DOUBLE_EQ(b["tofs"].number(), r.tofs) << what;
        EXPECT_EQ(b["active"].boolean(), r.active) << what;
    };

    for (const JsonValue* ship : ships_) {
        const std::string name = (*ship)["name"].string();
        const JsonValue& beacons = (*ship)["beacons"];
        int total = 0;
        for (const Group& g : groups) total += g.count;
        // Guards the table: if a count is edited, this fails before the program's output is
        // measured against a wrong total.
        ASSERT_EQ(total, 132);
        ASSERT_EQ(int(beacons.size()), total) << name;

        // Index of the current group's first light. For the bay lights it is 55, so the last
        // record is 55 + 4 - 1 = 58.
        int at = 0;
        for (const Group& g : groups) {
            const std::string what = name + " " + g.name;
            expectRecord(beacons[size_t(at)], g.first, what + " first");
            expectRecord(beacons[size_t(at + g.count - 1)], g.last, what + " last");
            // Only the first and last records are compared in full; the ones between are checked
            // for shape and lit state. Of the bay lights, 55 and 56 must be lit and 57 and 58
            // dark.
            for (int i = 0; i < g.count; ++i) {
                const JsonValue& b = beacons[size_t(at + i)];
                EXPECT_EQ(b["shape"].number(), g.first.shape) << what << " " << i;
                EXPECT_EQ(b["active"].boolean(), i < g.litCount) << what << " " << i;
            }
            at += g.count;
        }
    }
}

// Creation order spin, panels, APS1 to APS3, door; after one frame the spin
// has turned one step, free bays stand open, the panels open, the door shut.
TEST_F(DemoState, SixAnimations) {
    // Expected component count and state after the frame; animations are matched by position, and
    // the name only labels failures.
    struct Anim {
        const char* name;
        double components, state;
    };
    constexpr double kFrame = 0.05;  // s, the program's default step
    // The spin state advances by 0.1 per second, so one step of 0.05 s brings it from 0 to 0.005.
    // The other states are at an end of their range, 0 or 1.
    const Anim anims[] = {
        {"spin", 5, kFrame * 0.1}, {"panels", 6, 1}, {"APS1", 2, 1}, {"APS2", 2, 1}, {"APS3", 2, 1}, {"door", 2, 0},
    };
    for (const JsonValue* ship : ships_) {
        const std::string name = (*ship)["name"].string();
        const JsonValue& a = (*ship)["animations"];
        ASSERT_EQ(a.size(), std::size(anims)) << name;
        for (size_t i = 0; i < std::size(anims); ++i) {
            EXPECT_EQ(a[i]["components"].number(), anims[i].components) << name << " " << anims[i].name;
            EXPECT_DOUBLE_EQ(a[i]["state"].number(), anims[i].state) << name << " " << anims[i].name;
        }
    }
}

}  // namespace
