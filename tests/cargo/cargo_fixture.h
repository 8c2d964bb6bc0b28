// A small ship class that owns a cargo hold and joins it the way the Karvex
// does (the ship's set-up values, scenario lines, the hold's frame steps, new
// visuals), over one of the cargo test roots.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "addons/addons.h"
#include "cargo/cargo_manager.h"
#include "cargo/ship_hold.h"
#include "common/taken_vessels.h"
#include "core/simulator.h"
#include "support/alloc_counter.h"
#include "vessel/setup.h"

namespace cargotest {

constexpr double kShipEmptyMass = 100000;  // kg
constexpr double kEarthGM = 3.986004418e14;

// How the ship's class set-up treats its hold.
enum class HoldSetUp { kFull, kInitOnly, kInitWithoutHandle, kDeclareBeforeInit, kNothing };

class Hauler : public VESSEL2 {
public:
    Hauler(OBJHANDLE h, int fmodel) : VESSEL2(h, fmodel) {}

    static inline HoldSetUp setUp = HoldSetUp::kFull;
    static inline VECTOR3 slotRotation[cargo::kSlotCount] = {};
    static inline bool countAllocations = false;
    static inline uint64_t postStepAllocations = 0;

    // Where the ship puts slot s.
    static VECTOR3 SlotPosition(int s) { return kCargoSlots[s].position; }

    void clbkSetClassCaps(FILEHANDLE) override {
        switch (setUp) {
            case HoldSetUp::kNothing: break;
            case HoldSetUp::kInitWithoutHandle: hold.Init(nullptr); break;
            case HoldSetUp::kInitOnly: hold.Init(GetHandle()); break;
            case HoldSetUp::kDeclareBeforeInit:
                hold.DeclareCargoSlot(0, SlotPosition(0), _V(0, 0, 0));
                hold.Init(GetHandle());
                declareAll();
                break;
            case HoldSetUp::kFull:
                hold.Init(GetHandle());
                declareAll();
                break;
        }
        SetShipHoldSettings(hold);
        SetEmptyMass(kShipEmptyMass);
    }
    void clbkLoadStateEx(FILEHANDLE scn, void* status) override {
        char* line = nullptr;
        while (oapiReadScenario_nextline(scn, line))
            if (!hold.LoadCargoLine(line)) ParseScenarioLineEx(line, status);
    }
    void clbkSaveState(FILEHANDLE scn) override {
        VESSEL2::clbkSaveState(scn);
        hold.SaveCargoState(scn);
    }
    void clbkPostStep(double, double, double) override {
        const uint64_t before = testsupport::allocationCount();
        cargo::DoorStep(hold, doorOpen);
        cargo::NoticeStep(hold, "KDR Manifest");
        if (countAllocations) postStepAllocations += testsupport::allocationCount() - before;
    }
    void clbkVisualCreated(VISHANDLE vis, int) override { hold.OnVisualCreated(vis); }

    CargoManager hold;
    bool doorOpen = true;

private:
    void declareAll() {
        for (const CargoSlotRow& row : kCargoSlots) hold.DeclareCargoSlot(row.slot, row.position, slotRotation[row.slot]);
    }
};

inline VESSEL* initHauler(OBJHANDLE h, int fmodel) { return new Hauler(h, fmodel); }
inline void exitHauler(VESSEL* v) { delete static_cast<Hauler*>(v); }

class CargoTest : public ::testing::Test {
protected:
    void SetUp() override {
        Hauler::setUp = HoldSetUp::kFull;
        for (VECTOR3& r : Hauler::slotRotation) r = _V(0, 0, 0);
        Hauler::countAllocations = false;
    }
    void TearDown() override {
        sim_.reset();
        if (!scratch_.empty()) std::filesystem::remove_all(scratch_);
    }

    // A simulator over tests/data/<root>; writable=true works on a private copy.
    void start(const std::string& root = "cargo-root", bool writable = false, double step = 0.05) {
        sim_.reset();
        taken::Reset();  // a new world: nothing was taken in its frames yet
        sim::Options o;
        o.root = std::string(KARVEX_TEST_DATA) + "/" + root;
        if (writable) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            scratch_ = std::filesystem::path(::testing::TempDir()) /
                       ("cargo_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
                        std::to_string(::getpid()));
            std::filesystem::remove_all(scratch_);
            std::filesystem::copy(o.root, scratch_, std::filesystem::copy_options::recursive);
            o.root = scratch_.string();
        }
        o.step = step;
        sim_ = std::make_unique<sim::Simulator>(o);
        sim_->setViolationHandler([](const std::string& rule) { ADD_FAILURE() << "host contract violation: " << rule; });
        sim::registerAddonClasses(*sim_);
        sim_->registerClass("Hauler", &initHauler, &exitHauler);
    }

    // The ship H1 in a circular orbit of Earth (or landed), set up as Hauler::setUp says.
    Hauler* ship(bool landed = false, const char* name = "H1") {
        VESSELSTATUS2 vs{};
        vs.version = 2;
        vs.rbody = oapiGetGbodyByIndex(1);
        if (landed) {
            vs.status = 1;
            vs.surf_lng = 0.3;
            vs.surf_lat = 0.2;
            vs.surf_hdg = 0.5;
        } else {
            vs.rpos = _V(7.0e6, 0, 0);
            vs.rvel = _V(0, 0, std::sqrt(kEarthGM / 7.0e6));
        }
        OBJHANDLE h = oapiCreateVesselEx(name, "Hauler", &vs);
        EXPECT_NE(h, nullptr);
        return h ? static_cast<Hauler*>(oapiGetVesselInterface(h)) : nullptr;
    }

    // A cargo vessel of class UCGO\Cargos\<cargo> at a point of H1's frame.
    OBJHANDLE cargoAt(const std::string& name, const std::string& cargo, const VECTOR3& local) {
        VESSELSTATUS2 vs{};
        vs.version = 2;
        vs.rbody = oapiGetGbodyByIndex(1);
        vs.rpos = _V(7.0e6, 0, 0);
        OBJHANDLE h = oapiCreateVesselEx(name.c_str(), ("UCGO\\Cargos\\" + cargo).c_str(), &vs);
        EXPECT_NE(h, nullptr) << cargo;
        EXPECT_TRUE(sim_->placeVessel(name, "H1", local));
        return h;
    }

    // The vessel as it stands now.
    sim::VesselView view(const char* name = "H1") const { return *sim_->vessel(name); }

    // The mesh name at index 24 + slot of H1, empty when there is none.
    std::string cargoMesh(int slot) const {
        const auto& meshes = view().meshes;
        const size_t i = cargo::kMeshBase + static_cast<size_t>(slot);
        return i < meshes.size() ? meshes[i].name : std::string();
    }

    std::unique_ptr<sim::Simulator> sim_;
    std::filesystem::path scratch_;
};

}  // namespace cargotest
