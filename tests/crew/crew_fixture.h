// A small ship class of the tests that owns a CrewManager and joins it the
// way the Karvex does: the ship's crew set-up in class set-up, the crew lines
// in its scenario block, the crew's frame steps in every post-step and its key
// rows for keys. Each test runs over the bundled root with a fresh writable
// layer.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "addons/addons.h"
#include "core/simulator.h"
#include "crew/crew.h"
#include "crew/ship_crew.h"
#include "host/outside_addons.h"
#include "support/test_folder.h"
#include "vessel/setup.h"

namespace crewtest {

class CrewShip : public VESSEL2 {
public:
    CrewShip(OBJHANDLE h, int fmodel) : VESSEL2(h, fmodel) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        SetSize(50);
        SetUpShipCrew(crew, GetHandle());
        SetEmptyMass(100000);
        CreateDock(kCrewDockPos, kCrewDockDir, kCrewDockRot);
    }
    void clbkLoadStateEx(FILEHANDLE scn, void* status) override {
        char* text = nullptr;
        while (oapiReadScenario_nextline(scn, text))
            if (!crew.LoadCrewLine(text)) ParseScenarioLineEx(text, status);
    }
    void clbkSaveState(FILEHANDLE scn) override {
        VESSEL2::clbkSaveState(scn);
        crew.SaveCrewState(scn);
    }
    void clbkPostStep(double, double, double) override {
        crew::ShipCrew c = parts();
        crew::ArrivalStep(c);
        crew::AirlockStep(c, door);
        crew::DialogStep(c);
        crew::NoticeStep(c, "KDR Manifest");
    }
    void clbkDrawHUD(int, const HUDPAINTSPEC*, HDC) override {}

    // A buffered key press with the given modifiers, through the crew's key
    // rows; true when a row took it.
    bool press(DWORD key, bool shift = false, bool ctrl = false) {
        crew::ShipCrew c = parts();
        return ConsumeKeyRow(crew::CrewKeyRows(), c, key, shift, ctrl);
    }
    crew::ShipCrew parts() { return {*this, crew, dialog, selected, line}; }

    crew::CrewManager crew;
    crew::CrewAddDialog dialog{};
    int selected = 0;
    bool door = true;
    NotificationLine<crew::kLineSize> line{};
};

// The one record a crew or transfer vessel's file holds, as written.
inline addon::CrewTransferRecord readRecord(const std::filesystem::path& p) {
    addon::CrewTransferRecord r{};
    std::ifstream in(p, std::ios::binary);
    in.read(reinterpret_cast<char*>(&r), sizeof r);
    EXPECT_EQ(in.gcount(), 104) << p;
    return r;
}

// The four default members as the ship saves them.
inline const char kDefaultCrewLines[] =
    "  UMMUCREW Capt-Marek-51-65-79\n  UMMUCREW Doc-Voss-41-65-68\n"
    "  UMMUCREW Tech-Petra-25-65-54\n  UMMUCREW Eng-Tam-25-65-79\n";

inline std::string orbitBlock(const std::string& name, const std::string& cls, double x,
                              const std::string& extra = "") {
    return name + ":" + cls + "\n  STATUS Orbiting Earth\n  RPOS " + std::to_string(x) +
           " 0 0\n  RVEL 0 0 7546.05\n  AROT 0 0 0\n" + extra + "END\n";
}

inline std::string scenario(const std::string& ships, const std::string& focus = "K1") {
    return "BEGIN_ENVIRONMENT\n  System Sol\nEND_ENVIRONMENT\nBEGIN_FOCUS\n  Ship " + focus +
           "\nEND_FOCUS\nBEGIN_SHIPS\n" + ships + "END_SHIPS\n";
}

class CrewTest : public ::testing::Test {
protected:
    void SetUp() override { start(KARVEX_SOURCE_ROOT); }
    void TearDown() override {
        sim_.reset();
        crew::ResetCrewModuleState();
        std::error_code ec;
        if (!layer_.empty()) std::filesystem::remove_all(layer_, ec);
        if (!addonRoot_.empty()) std::filesystem::remove_all(addonRoot_, ec);
    }

    // A root of the test's own (addonRoot_) with the crew add-on's files as a
    // case has them: its module file or none, its version file or none, and
    // the files of its function folder. Made anew at each call.
    void makeAddonRoot(bool module, const char* version, const std::vector<std::string>& functionFiles) {
        addonRoot_ = testsupport::freshTestFolder("karvex-crewroot");
        std::filesystem::create_directories(addonRoot_ / "Modules");
        std::filesystem::create_directories(addonRoot_ / "Meshes" / "UMmu");
        std::filesystem::create_directories(addonRoot_ / "Config" / "UMMUIdConfig");
        if (module) std::ofstream(addonRoot_ / "Modules" / "UMmu.dll") << "x";
        if (version) std::ofstream(addonRoot_ / "Meshes" / "UMmu" / "ver.dtf") << version << "\n";
        for (const std::string& f : functionFiles) std::ofstream(addonRoot_ / "Config" / "UMMUIdConfig" / f) << "";
    }

    // A simulator over root with this test's writable layer, stepping step
    // seconds a frame.
    void start(const std::string& root, double step = sim::Options{}.step) {
        sim_.reset();
        crew::ResetCrewModuleState();
        if (layer_.empty()) {
            std::string tmpl = (std::filesystem::temp_directory_path() / "karvex-crew-XXXXXX").string();
            ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
            layer_ = tmpl;
        }
        sim::Options o;
        o.root = root;
        o.writeDir = layer_.string();
        o.step = step;
        sim_ = std::make_unique<sim::Simulator>(o);
        sim::registerAddonClasses(*sim_);
        sim_->setViolationHandler([](const std::string& rule) { ADD_FAILURE() << "violation: " << rule; });
        sim_->registerClass("CrewShip", &init, &exitShip);
    }
    void load(const std::string& text) {
        sim::Status st = sim_->loadScenarioText(text);
        ASSERT_TRUE(st.ok) << st.error;
    }
    // K1 with the default crew, plus more vessel blocks.
    void loadShip(const std::string& more = "") {
        load(scenario(orbitBlock("K1", "CrewShip", 7000000, kDefaultCrewLines) + more));
    }
    CrewShip* ship(const std::string& name = "K1") const {
        const std::optional<sim::VesselView> v = sim_->vessel(name);
        return v ? static_cast<CrewShip*>(v->iface) : nullptr;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) sim_->runFrame();
    }
    std::filesystem::path layerFile(const char* name) const { return layer_ / "Config" / name; }

    static VESSEL* init(OBJHANDLE h, int fmodel) { return new CrewShip(h, fmodel); }
    static void exitShip(VESSEL* v) { delete static_cast<CrewShip*>(v); }

    std::filesystem::path layer_;
    std::filesystem::path addonRoot_;
    std::unique_ptr<sim::Simulator> sim_;
};

}  // namespace crewtest
