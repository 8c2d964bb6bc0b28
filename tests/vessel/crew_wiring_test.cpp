// The crew as the ship runs it: its keys and their crew-line texts, a member
// sent over to a second Karvex docked at port 0, the saved rosters of the
// crew demo loading back, and the ship's per-frame crew work allocating
// nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "support/alloc_counter.h"
#include "support/karvex_fixture.h"
#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;
using KeyState = std::array<char, OAPI_KEYSTATE_SIZE>;

constexpr char kDoorOpen[] = "  DR 1 1.0000\n";

class CrewWiring : public testsupport::KarvexTest {
protected:
    void loadShips(const std::string& k1Lines, const std::string& others = "") {
        load(testsupport::karvexScenario(std::string(testsupport::kDefaultCrewLines) + k1Lines, others));
        k_ = karvex();
        ASSERT_NE(k_, nullptr);
    }
    int press(DWORD key, std::initializer_list<DWORD> held = {}) {
        KeyState ks{};
        for (DWORD h : held) ks[h] = static_cast<char>(0x80);
        return k_->clbkConsumeBufferedKey(key, true, ks.data());
    }
    Karvex* k_ = nullptr;
};

// Pressed in this order on a freshly loaded K1 whose door is open (the airlock
// follows it from the load on), no frame run yet.
TEST_F(CrewWiring, CrewKeysPostTheirTexts) {
    loadShips(kDoorOpen);
    struct Case {
        DWORD key;
        std::initializer_list<DWORD> held;
        int consumed;
        const char* line;  // the crew line after the key; null: unchanged
    };
    const Case cases[] = {
        {OAPI_KEY_S, {}, 1, "4 souls aboard ship K1"},
        {OAPI_KEY_1, {}, 1, "Slot 1 Doc \"Voss\" aged 41 Selected for EVA or Transfer, please press \"E\" to EVA"},
        {OAPI_KEY_1, {OAPI_KEY_LSHIFT}, 0, nullptr},  // only without modifiers
        {OAPI_KEY_2, {}, 1, "Slot 0 Capt \"Marek\" aged 51 Selected for EVA or Transfer, please press \"E\" to EVA"},
        {OAPI_KEY_2, {}, 1, "Slot 0 Capt \"Marek\" aged 51 Selected for EVA or Transfer, please press \"E\" to EVA"},
        {OAPI_KEY_A, {}, 1, "Airlock is now closed"},
        {OAPI_KEY_E, {}, 1, "Error, airlock is closed, unable to EVA"},
        {OAPI_KEY_A, {}, 1, "Airlock is now open"},
        {OAPI_KEY_S, {OAPI_KEY_RCONTROL, OAPI_KEY_LSHIFT}, 1, "4 souls aboard ship K1"},  // any modifiers
        {OAPI_KEY_E, {OAPI_KEY_LCONTROL}, 0, nullptr},
        {OAPI_KEY_E, {}, 1, "EVA OK - Marek left the ship"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        const std::string before = k_->crew_msg.text;
        k_->crew_msg.timer = 0;
        EXPECT_EQ(press(c.key, c.held), c.consumed);
        EXPECT_EQ(k_->crew_msg.text, c.line ? std::string(c.line) : before);
        EXPECT_EQ(k_->crew_msg.timer, c.line ? 15.0 : 0.0);
    }
    EXPECT_EQ(k_->crew_sel, 0);
    EXPECT_TRUE(sim_->vessel("UMmu_Capt-Marek"));
    EXPECT_TRUE(fs::exists(layerFile("Config/UMmutmp.cfg")));
}

// A shut door shuts the airlock from the load on: an EVA key before the first
// frame is refused, and a craft attached at the airlock marker, whose vectors
// carry the door's state, is placed at load as the first frame places it, so a
// save before that frame and one after it write the same attitude.
TEST_F(CrewWiring, ShutDoorShutsTheAirlockFromTheLoad) {
    loadShips("", "C:UCGO\\Cargos\\Crate\n"
                  "  STATUS Orbiting Earth\n"
                  "  RPOS 7000000.00 0.00 -1000.00\n"
                  "  RVEL 0.00 0.00 7546.05\n"
                  "  AROT 0.00 0.00 0.00\n"
                  "  ATTACHED 0:0,K1\n"
                  "END\n");
    const auto crateAttitude = [this] {
        for (const std::string& line : testsupport::blockLines(sim_->saveScenarioText(), "C"))
            if (line.rfind("AROT ", 0) == 0) return line;
        return std::string();
    };
    const std::string atLoad = crateAttitude();
    ASSERT_FALSE(atLoad.empty());
    EXPECT_EQ(press(OAPI_KEY_E), 1);
    EXPECT_EQ(k_->crew_msg.text, std::string("Error, airlock is closed, unable to EVA"));
    frames(1);
    EXPECT_EQ(crateAttitude(), atLoad);
}

// Two Karvex docked aft to aft at their ports 0, airlocks open: E sends the
// selected member over and the other ship takes him at its next scan.
TEST_F(CrewWiring, MemberTransfersToSecondKarvexDockedAtPortZero) {
    loadShips(kDoorOpen, testsupport::vesselBlock("K Two", "Karvex",
                                                  "  STATUS Orbiting Earth\n  RPOS 7000000.00 0.00 -500.00\n"
                                                  "  RVEL 0.00 0.00 7546.05\n  AROT 0.00 0.00 0.00\n" +
                                                      std::string(testsupport::kDefaultCrewLines) + kDoorOpen));
    ASSERT_TRUE(sim_->dock("K Two", 0, "K1", 0));
    frames(1);
    ASSERT_EQ(press(OAPI_KEY_E), 1);
    EXPECT_STREQ(k_->crew_msg.text, "Transfer to docked ship Ok - Marek transfered");
    EXPECT_TRUE(sim_->vessel("UMmuTK_Two"));
    frames(25);  // past a quarter second from any start of the scan timer
    Karvex* two = karvex("K Two");
    EXPECT_STREQ(two->crew_msg.text, "Capt \"Marek\" aged 51 was transfered to our ship");
    EXPECT_EQ(two->crew_mgr.GetCrewCount(), 5);
    EXPECT_EQ(k_->crew_mgr.GetCrewCount(), 3);
    EXPECT_FALSE(sim_->vessel("UMmuTK_Two"));
    EXPECT_FALSE(fs::exists(layerFile("Config/UMmutmpT.cfg")));
}

// The ship's frames with the crew manager ready: scans due every frame and
// scans not due, with a crew vessel outside the box to walk past; and every
// crew key that makes no vessel.
TEST_F(CrewWiring, CrewFramesAndKeysAllocateNothing) {
    loadShips(kDoorOpen, testsupport::vesselBlock("UMmu_Doc-Ann", "UMmu",
                                                  "  STATUS Orbiting Earth\n  RPOS 7000000.00 0.00 -400.00\n"
                                                  "  RVEL 0.00 0.00 7546.05\n  AROT 0.00 0.00 0.00\n"));
    frames(2);
    ASSERT_TRUE(k_->crew_mgr.IsReady());
    for (double step : {0.3, 0.01}) {
        SCOPED_TRACE(step);
        sim_->setStep(step);
        frames(1);
        const uint64_t before = testsupport::allocationCount();
        for (int i = 0; i < 30; ++i) k_->clbkPostStep(sim_->simTime(), step, 0.0);
        for (DWORD key : {OAPI_KEY_1, OAPI_KEY_2, OAPI_KEY_S, OAPI_KEY_M, OAPI_KEY_A, OAPI_KEY_E, OAPI_KEY_A})
            press(key);  // E while the airlock is closed: refused, nothing made
        EXPECT_EQ(testsupport::allocationCount() - before, 0u);
    }
    EXPECT_TRUE(sim_->vessel("UMmu_Doc-Ann"));
}

// The crew demo's saved scenario loads back to the same rosters.
TEST(CrewDemoSave, LoadsBackToSameRosters) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("crew_demo_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string keys = std::string(KARVEX_SOURCE_ROOT) + "/Scripts/crew-demo.keys";
    const testsupport::ProgramRun first = testsupport::runSimulator(
        {"run", "Karvex Crew", "--frames", "140", "--keys", keys, "--save", (dir / "first.scn").string(),
         "--write-dir", (dir / "w1").string()},
        dir);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const testsupport::ProgramRun again =
        testsupport::runSimulator({"run", (dir / "first.scn").string(), "--frames", "0", "--save",
                                   (dir / "again.scn").string(), "--write-dir", (dir / "w2").string()},
                                  dir);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    auto crewLines = [](const std::string& text) {
        std::istringstream in(text);
        std::string line, out;
        while (std::getline(in, line)) {
            const bool header = !line.empty() && line[0] != ' ' && line.find(':') != std::string::npos;
            if (header || line.find("UMMUCREW") != std::string::npos) out += line + "\n";
        }
        return out;
    };
    const std::string saved = crewLines(testsupport::readFile(dir / "first.scn"));
    EXPECT_EQ(saved,
              "Karvex:Karvex\n"
              "  UMMUCREW Capt-Marek-51-65-79\n  UMMUCREW Doc-Voss-41-65-68\n  UMMUCREW Tech-Petra-25-65-54\n"
              "  UMMUCREW Doc-Jo-33-70-70\n"
              "Karvex Two:Karvex\n"
              "  UMMUCREW Capt-Ilse-47-66-70\n  UMMUCREW Sec-Odin-36-64-88\n  UMMUCREW Eng-Tam-25-65-79\n");
    EXPECT_EQ(crewLines(testsupport::readFile(dir / "again.scn")), saved);
    fs::remove_all(dir);
}

}  // namespace
