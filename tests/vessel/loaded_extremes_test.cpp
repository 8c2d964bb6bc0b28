// The vessel's scenario values at the limits of their types: they are taken
// as written, and nothing the ship does with them afterwards (frames, every
// key) overflows or converts out of range. The sanitizer build turns any such
// step into a failure; the tables below pin what the values become.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "support/karvex_fixture.h"

namespace {

class LoadedExtremes : public testsupport::KarvexTest {
protected:
    Karvex& Load(const std::string& lines) {
        load(testsupport::karvexScenario(lines));
        Karvex* k = karvex();
        EXPECT_NE(k, nullptr);
        return *k;
    }

    // Every keyboard code with every modifier combination, pressed and
    // released through the simulator, a frame after each sixteen; then the
    // held jump-distance keys for a few frames.
    void PressEveryKey() {
        const std::vector<DWORD> modifiers[] = {
            {}, {OAPI_KEY_LSHIFT}, {OAPI_KEY_LCONTROL}, {OAPI_KEY_LSHIFT, OAPI_KEY_LCONTROL}};
        int queued = 0;
        for (const std::vector<DWORD>& held : modifiers) {
            for (DWORD key = 1; key < 256; ++key) {
                if (key == OAPI_KEY_LSHIFT || key == OAPI_KEY_RSHIFT || key == OAPI_KEY_LCONTROL ||
                    key == OAPI_KEY_RCONTROL)
                    continue;
                sim_->queueKey(key, true, held);
                sim_->queueKey(key, false, held);
                if (++queued % 16 == 0) frames(1);
            }
        }
        for (DWORD mod : {OAPI_KEY_LSHIFT, OAPI_KEY_LCONTROL}) {
            for (DWORD digit : {OAPI_KEY_1, OAPI_KEY_2}) {
                sim_->holdKey(mod, 3);
                sim_->holdKey(digit, 3);
                frames(3);
            }
        }
        frames(2);
    }
};

// The largest position a saved line carries (larger ones are refused at
// load, as their line would not fit), and the smallest above 0.
constexpr double kHuge = 9.99e199;
constexpr double kTiny = 4.9406564584124654e-324;

struct ExtremeCase {
    const char* lines;
    void (*loaded)(const Karvex&);  // the values as written
};

const ExtremeCase kExtremeCases[] = {
    {"DR 2147483647 9.99e199\n",
     [](const Karvex& k) { EXPECT_EQ(k.door_status, INT_MAX); EXPECT_EQ(k.door_proc, kHuge); }},
    {"DR -2147483648 -9.99e199\n",
     [](const Karvex& k) { EXPECT_EQ(k.door_status, INT_MIN); EXPECT_EQ(k.door_proc, -kHuge); }},
    {"DR 2 4.9406564584124654e-324\n",
     [](const Karvex& k) { EXPECT_EQ(k.door_status, 2); EXPECT_EQ(k.door_proc, kTiny); }},
    {"SS 2147483647 -9.99e199\n",
     [](const Karvex& k) { EXPECT_EQ(k.panel_status, INT_MAX); EXPECT_EQ(k.panel_proc, -kHuge); }},
    {"SS -2147483648 9.99e199\n",
     [](const Karvex& k) { EXPECT_EQ(k.panel_status, INT_MIN); EXPECT_EQ(k.panel_proc, kHuge); }},
    {"SS 2 -4.9406564584124654e-324\n",
     [](const Karvex& k) { EXPECT_EQ(k.panel_status, 2); EXPECT_EQ(k.panel_proc, -kTiny); }},
    {"FTL 2147483647 9.99e199\n",
     [](const Karvex& k) { EXPECT_EQ(k.drive.ftl_status, INT_MAX); EXPECT_EQ(k.drive.ftl_proc, kHuge); }},
    {"FTL 3 -9.99e199\n",
     [](const Karvex& k) { EXPECT_EQ(k.drive.ftl_status, 3); EXPECT_EQ(k.drive.ftl_proc, -kHuge); }},
    {"FTL -2147483648 4.9406564584124654e-324\n",
     [](const Karvex& k) { EXPECT_EQ(k.drive.ftl_status, INT_MIN); EXPECT_EQ(k.drive.ftl_proc, kTiny); }},
    {"WARP 2147483647\n", [](const Karvex& k) { EXPECT_EQ(k.drive.warp_mode, INT_MAX); }},
    {"WARP -2147483648\n", [](const Karvex& k) { EXPECT_EQ(k.drive.warp_mode, INT_MIN); }},
    {"WFX 2147483647 2147483647 2147483647 2147483647\n",
     [](const Karvex& k) {
         EXPECT_EQ(k.drive.ftl_engaged, INT_MAX);
         EXPECT_EQ(k.drive.ftl_factor, INT_MAX);
         EXPECT_EQ(k.drive.flash_done, INT_MAX);
         EXPECT_EQ(k.drive.flash_count, INT_MAX);
     }},
    {"WFX -2147483648 -2147483648 -2147483648 -2147483648\n",
     [](const Karvex& k) {
         EXPECT_EQ(k.drive.ftl_engaged, INT_MIN);
         EXPECT_EQ(k.drive.ftl_factor, INT_MIN);
         EXPECT_EQ(k.drive.flash_done, INT_MIN);
         EXPECT_EQ(k.drive.flash_count, INT_MIN);
     }},
    {"WSFX 2147483647\n", [](const Karvex& k) { EXPECT_EQ(k.drive.ftl_fx, INT_MAX); }},
    {"WSFX -2147483648\n", [](const Karvex& k) { EXPECT_EQ(k.drive.ftl_fx, INT_MIN); }},
    // Every field at once, on-line and engaged in either mode, so the warp,
    // the jump (factor x distance) and the HUD panels see the extremes.
    {"FTL 1 1\nWFX 1 2147483647 0 2147483647\nWSFX 1\nWARP 1\n",
     [](const Karvex& k) { EXPECT_EQ(k.drive.ftl_factor, INT_MAX); }},
    {"FTL 1 1\nWFX 1 -2147483648 0 2147483647\nWARP 0\nDR 3 -9.99e199\nSS 2 9.99e199\n",
     [](const Karvex& k) { EXPECT_EQ(k.drive.ftl_factor, INT_MIN); EXPECT_EQ(k.drive.warp_mode, 0); }},
    {"FTL 1 1\nWFX 1 2147483647 0 0\nWARP 0\n", [](const Karvex& k) { EXPECT_EQ(k.drive.ftl_factor, INT_MAX); }},
};

TEST_F(LoadedExtremes, ValuesAtTheirLimitsAreKeptAndSurviveFramesAndEveryKey) {
    for (const ExtremeCase& c : kExtremeCases) {
        SCOPED_TRACE(c.lines);
        restart(testsupport::bundledOptions());
        Karvex& k = Load(c.lines);
        c.loaded(k);
        frames(3);
        // A jump with the loaded factor at the longest distance the keys allow.
        k.drive.jump_dist = ftl::kMaxJumpDistance;
        k.drive.FtlCommand();
        frames(10);
        PressEveryKey();
        frames(10);
        const std::string saved = sim_->saveScenarioText();
        EXPECT_NE(saved.find("WFX "), std::string::npos);
    }
}

// The factor keys step from a loaded factor towards the range and stop at its
// ends, whatever the factor was; the panel shows the result.
TEST_F(LoadedExtremes, FactorKeysStepFromAnyLoadedFactor) {
    struct Case {
        int loaded;
        DWORD key;
        int expected;
        const char* shown;
    };
    const Case cases[] = {
        {INT_MAX, OAPI_KEY_4, 10, "FTL FACTOR: 10"},
        {INT_MAX, OAPI_KEY_3, INT_MAX - 1, "FTL FACTOR: 2147483646"},
        {INT_MIN, OAPI_KEY_3, 1, "FTL FACTOR: 1"},
        {INT_MIN, OAPI_KEY_4, INT_MIN + 1, "FTL FACTOR: -2147483647"},
        {12, OAPI_KEY_4, 10, "FTL FACTOR: 10"},
        {12, OAPI_KEY_3, 11, "FTL FACTOR: 11"},
        {0, OAPI_KEY_3, 1, "FTL FACTOR: 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.loaded) + (c.key == OAPI_KEY_4 ? " up" : " down"));
        restart(testsupport::bundledOptions());
        Karvex& k = Load("WFX 0 " + std::to_string(c.loaded) + " 0 0\n");
        sim_->queueKey(c.key, true);
        sim_->queueKey(c.key, false);
        frames(1);
        EXPECT_EQ(k.drive.ftl_factor, c.expected);
        EXPECT_NE(sim_->hudText().find(c.shown), std::string::npos) << sim_->hudText();
    }
}

// The signal light counter from a loaded count: lit until the step in which
// the count passes 5, then idle at 0; a loaded count at the int's limit goes
// out in the first frame instead of overflowing.
TEST_F(LoadedExtremes, SignalLightCounterEndsFromAnyLoadedCount) {
    struct Case {
        int loaded;
        int frames;
        int count;
        bool lit;
    };
    const Case cases[] = {
        {INT_MAX, 1, 0, false},
        {4, 1, 5, true},
        {4, 2, 0, false},
        {5, 1, 0, false},
        {INT_MIN, 3, INT_MIN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.loaded) + " after " + std::to_string(c.frames) + " frames");
        restart(testsupport::bundledOptions());
        Karvex& k = Load("WFX 0 1 0 " + std::to_string(c.loaded) + "\n");
        frames(c.frames);
        EXPECT_EQ(k.drive.flash_count, c.count);
        EXPECT_EQ(k.jump_flash[ftl::kSignalFlash].active, c.lit);
    }
}

}  // namespace
