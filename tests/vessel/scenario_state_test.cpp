// The vessel's own scenario lines: what is written, how each line is read
// back (keys, formats, bad values), and save/load round trips.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/karvex_fixture.h"

namespace {

const char* const kVesselKeys[] = {"DR", "SS", "FTL", "WARP", "WFX", "WSFX"};

bool IsVesselKey(const std::string& line) {
    const std::string key = line.substr(0, line.find(' '));
    for (const char* k : kVesselKeys)
        if (key == k) return true;
    return false;
}

// The vessel's own lines, which must close the block.
std::vector<std::string> VesselLines(const std::string& scenario) {
    const std::vector<std::string> block = testsupport::blockLines(scenario, "K1");
    std::vector<std::string> own;
    for (const std::string& l : block)
        if (IsVesselKey(l)) own.push_back(l);
    EXPECT_GE(block.size(), own.size());
    for (size_t i = 0; i < own.size(); ++i)
        EXPECT_EQ(block[block.size() - own.size() + i], own[i]) << "the vessel lines come last in the block";
    return own;
}

struct Saved {
    int door_status;
    double door_proc;
    int panel_status;
    double panel_proc;
    int ftl_status;
    double ftl_proc;
    int warp_mode, ftl_engaged, ftl_factor, flash_done, flash_count, ftl_fx;
    bool operator==(const Saved&) const = default;
};

Saved Fields(const Karvex& k) {
    return {k.door_status, k.door_proc,  k.panel_status, k.panel_proc, k.drive.ftl_status, k.drive.ftl_proc,
            k.drive.warp_mode,   k.drive.ftl_engaged, k.drive.ftl_factor,  k.drive.flash_done, k.drive.flash_count, k.drive.ftl_fx};
}

std::ostream& operator<<(std::ostream& os, const Saved& s) {
    return os << "{DR " << s.door_status << " " << s.door_proc << ", SS " << s.panel_status << " " << s.panel_proc
              << ", FTL " << s.ftl_status << " " << s.ftl_proc << ", WARP " << s.warp_mode << ", WFX "
              << s.ftl_engaged << " " << s.ftl_factor << " " << s.flash_done << " " << s.flash_count << ", WSFX "
              << s.ftl_fx << "}";
}

constexpr Saved kConstruction = {0, 0.0, 1, 1.0, 0, 0.0, 1, 0, 1, 0, 0, 1};

using KarvexScenarioState = testsupport::KarvexTest;

TEST_F(KarvexScenarioState, FreshVesselWritesSixLinesInOrder) {
    load(testsupport::karvexScenario());
    const std::vector<std::string> expected = {"DR 0 0.0000", "SS 1 1.0000", "FTL 0 0.0000",
                                               "WARP 1",      "WFX 0 1 0 0", "WSFX 1"};
    EXPECT_EQ(VesselLines(sim_->saveScenarioText()), expected);
}

struct LoadCase {
    const char* lines;  // lines of K1's block, each ending in a newline
    void (*expect)(Saved&);  // change from the construction values; null: none
};

const LoadCase kLoadCases[] = {
    {"DR 3 0.4500\n", [](Saved& s) { s.door_status = 3; s.door_proc = 0.45; }},
    {"SS 0 0.0000\n", [](Saved& s) { s.panel_status = 0; s.panel_proc = 0.0; }},
    {"ftl 1 1\n", [](Saved& s) { s.ftl_status = 1; s.ftl_proc = 1.0; }},
    {"FTL 0 0.4\nFTL 3\n", [](Saved& s) { s.ftl_status = 3; s.ftl_proc = 0.4; }},
    {"WARP 0\n", [](Saved& s) { s.warp_mode = 0; }},
    {"WFX 1 12 0 0\n", [](Saved& s) { s.ftl_engaged = 1; s.ftl_factor = 12; }},
    {"WFX 1 7 1 3\n", [](Saved& s) { s.ftl_engaged = 1; s.ftl_factor = 7; s.flash_done = 1; s.flash_count = 3; }},
    {"wsfx 0\n", [](Saved& s) { s.ftl_fx = 0; }},
    {"Dr\t2\t0.25\n", [](Saved& s) { s.door_status = 2; s.door_proc = 0.25; }},
    {"DR +1 +0.5\n", [](Saved& s) { s.door_status = 1; s.door_proc = 0.5; }},
    {"SS 2 0.5 and more\n", [](Saved& s) { s.panel_status = 2; s.panel_proc = 0.5; }},
    {"DR -4 -0.5\n", [](Saved& s) { s.door_status = -4; s.door_proc = -0.5; }},  // taken as written
    // The key is matched over its own length: DRIFT is a DR line whose first
    // value reads as "IFT", so nothing changes.
    {"DRIFT 1\n", nullptr},
    {"WARPED 0\n", nullptr},
    // Shorter than the key: not a WARP line, and nothing is read past its end
    // (where the previous line's " 9" may still stand).
    {"WSFX 9\nWAR\n", [](Saved& s) { s.ftl_fx = 9; }},
    {"DR\n", nullptr},
    // Each value is the longest number at the start of the text, as "%d" and
    // "%lf" take it, and the next value is read on from where it stopped.
    {"DR 1 1.0000x\n", [](Saved& s) { s.door_status = 1; s.door_proc = 1.0; }},
    {"WARP 0,\n", [](Saved& s) { s.warp_mode = 0; }},
    {"DR 1.5 0.5\n", [](Saved& s) { s.door_status = 1; s.door_proc = 0.5; }},
    {"DR 2.25 0.5\n", [](Saved& s) { s.door_status = 2; s.door_proc = 0.25; }},  // the int stops at the point
    {"DR 1x 0.5\n", [](Saved& s) { s.door_status = 1; }},
    {"DR 2 0.5.5\n", [](Saved& s) { s.door_status = 2; s.door_proc = 0.5; }},
    {"DR 3 -.5e1\n", [](Saved& s) { s.door_status = 3; s.door_proc = -5.0; }},
    {"DR 3 +.25\n", [](Saved& s) { s.door_status = 3; s.door_proc = 0.25; }},
    {"DR 3 0x1.8p-1\n", [](Saved& s) { s.door_status = 3; s.door_proc = 0.75; }},  // hexadecimal, as "%lf"
    {"WARP 0x5\n", [](Saved& s) { s.warp_mode = 0; }},  // "%d" is decimal
    {"WFX 1,2,3,4\n", [](Saved& s) { s.ftl_engaged = 1; }},
    {"WFX 1 2 3\n", [](Saved& s) { s.ftl_engaged = 1; s.ftl_factor = 2; s.flash_done = 3; }},
    {"DR 1 abc\n", [](Saved& s) { s.door_status = 1; }},
    {"WFX 1 x 3 4\n", [](Saved& s) { s.ftl_engaged = 1; }},
    {"DR + 1\n", nullptr},
    {"DR +-1\n", nullptr},
    {"DR 1 -+1\n", [](Saved& s) { s.door_status = 1; }},
    // What "%d" and "%lf" cannot hand over safely counts as missing, and so
    // does every value after it: an int that does not fit, a double that is
    // not finite or beyond the type's range.
    {"DR 99999999999 0.5\n", nullptr},
    {"DR -99999999999 0.5\n", nullptr},
    {"WARP 2147483648\n", nullptr},
    {"WARP -2147483648\n", [](Saved& s) { s.warp_mode = -2147483647 - 1; }},
    {"DR 2 1e999\n", [](Saved& s) { s.door_status = 2; }},
    {"DR 2 -1e999\n", [](Saved& s) { s.door_status = 2; }},
    {"DR 2 nan\n", [](Saved& s) { s.door_status = 2; }},
    {"DR 2 inf\n", [](Saved& s) { s.door_status = 2; }},
    {"DR 2 -infinity\n", [](Saved& s) { s.door_status = 2; }},
    // A position whose line, written with four decimals, would not fit the
    // 256-character value text is refused rather than cut when saved.
    {"DR 2 1e200\n", [](Saved& s) { s.door_status = 2; }},
    {"SS 2 -1e250\n", [](Saved& s) { s.panel_status = 2; }},
    {"FTL 2 9.99e199\n", [](Saved& s) { s.ftl_status = 2; s.ftl_proc = 9.99e199; }},
    // Too small for a double is 0, as "%lf" reads it.
    {"SS 2 1e-999\n", [](Saved& s) { s.panel_status = 2; s.panel_proc = 0.0; }},
    {"SS 3 -0x1p-99999\n", [](Saved& s) { s.panel_status = 3; s.panel_proc = 0.0; }},
};

TEST_F(KarvexScenarioState, LoadReadsEachLineByItsKeyAndFormat) {
    for (const LoadCase& tc : kLoadCases) {
        SCOPED_TRACE(tc.lines);
        load(testsupport::karvexScenario(tc.lines));
        Saved expected = kConstruction;
        if (tc.expect) tc.expect(expected);
        EXPECT_EQ(Fields(*karvex()), expected);
    }
}

TEST_F(KarvexScenarioState, OverlongNumberLineCountsAsMissing) {
    load(testsupport::karvexScenario("DR " + std::string(400, '9') + " 0.5\n"));
    EXPECT_EQ(Fields(*karvex()), kConstruction);
}

// Lines that are not the vessel's own still reach the simulator's parser: the
// ship stands where its RPOS line puts it, also with vessel lines around it.
TEST_F(KarvexScenarioState, OtherLinesGoToTheSimulator) {
    load("BEGIN_ENVIRONMENT\n  System Sol\nEND_ENVIRONMENT\nBEGIN_SHIPS\nK1:Karvex\n"
         "  DR 1 1.0000\n  STATUS Orbiting Earth\n  RPOS 7100000.00 0.00 0.00\n  WARP 0\n"
         "  RVEL 0.00 0.00 7490.00\n  AROT 0.00 0.00 0.00\nEND\nEND_SHIPS\n");
    const std::optional<sim::VesselView> v = sim_->vessel("K1");
    ASSERT_TRUE(v);
    EXPECT_DOUBLE_EQ(v->rpos.x, 7100000.0);
    EXPECT_DOUBLE_EQ(v->rvel.z, 7490.0);
    EXPECT_EQ(karvex()->door_status, 1);
    EXPECT_EQ(karvex()->drive.warp_mode, 0);
}

// A factor outside the table loads as written: the engaged, on-line drive
// makes no displacement with it, and the next factor-up key brings it to 10.
TEST_F(KarvexScenarioState, OutOfTableFactorLoadsAsWritten) {
    load(testsupport::karvexScenario("FTL 1 1.0000\nWFX 1 12 0 0\n"));
    const VECTOR3 p0 = sim_->vessel("K1")->rpos;
    const VECTOR3 v0 = sim_->vessel("K1")->rvel;
    sim_->runFrame();
    const VECTOR3 moved = sim_->vessel("K1")->rpos - p0;
    EXPECT_LT(length(moved - v0 * sim_->step()), 1.0) << "no warp displacement at factor 12";
    EXPECT_EQ(karvex()->drive.ftl_engaged, 1);
    sim_->queueKey(OAPI_KEY_4, true);
    sim_->runFrame();
    EXPECT_EQ(karvex()->drive.ftl_factor, 10);
}

// Door and panels show where they were saved from the start, whether or not
// the scenario had their lines.
TEST_F(KarvexScenarioState, LoadSetsDoorAndPanelAnimations) {
    struct Case {
        const char* lines;
        double door, panels;
    };
    const Case cases[] = {{"DR 3 0.4500\nSS 2 0.2500\n", 0.45, 0.25}, {"", 0.0, 1.0}};
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.lines);
        load(testsupport::karvexScenario(tc.lines));
        const Karvex* k = karvex();
        const std::optional<sim::VesselView> v = sim_->vessel("K1");
        ASSERT_LT(k->anim_door, v->animations.size());
        ASSERT_LT(k->anim_panels, v->animations.size());
        EXPECT_DOUBLE_EQ(v->animationStates[k->anim_door], tc.door);
        EXPECT_DOUBLE_EQ(v->animationStates[k->anim_panels], tc.panels);
    }
}

// Save, load the saved text into a fresh world, save again: the six lines come
// back byte for byte; what is not saved is back at its construction value.
TEST_F(KarvexScenarioState, SaveLoadSaveRoundTrip) {
    load(testsupport::karvexScenario("DR 3 0.451234\nSS 2 0.3\nFTL 1 1\nWARP 0\nWFX 1 7 1 3\nWSFX 0\n"));
    Karvex* k = karvex();
    k->drive.jump_status = kMechOpening;
    k->drive.jump_proc = 0.5;
    k->drive.jump_dist = 1e9;
    k->drive.pad_mode = 1;
    k->bay_sel = 3;
    const std::string first = sim_->saveScenarioText();
    const std::vector<std::string> firstLines = VesselLines(first);
    const std::vector<std::string> expected = {"DR 3 0.4512", "SS 2 0.3000", "FTL 1 1.0000",
                                               "WARP 0",      "WFX 1 7 1 3", "WSFX 0"};
    EXPECT_EQ(firstLines, expected);

    load(first);
    k = karvex();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->drive.jump_status, 0);
    EXPECT_EQ(k->drive.jump_proc, 0.0);
    EXPECT_EQ(k->drive.jump_dist, 0.0);
    EXPECT_EQ(k->drive.pad_mode, 0);
    EXPECT_EQ(k->bay_sel, 1);
    EXPECT_EQ(k->drive.spool_pct, 0.0);
    const std::string second = sim_->saveScenarioText();
    EXPECT_EQ(VesselLines(second), firstLines) << "first save:\n" << first << "\nsecond save:\n" << second;
}

}  // namespace
