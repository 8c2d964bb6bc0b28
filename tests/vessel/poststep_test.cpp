// The per-frame update as a whole: mechanism movement, the zero-length step,
// and that a frame's work allocates nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "ftl/flight_fixture.h"
#include "support/alloc_counter.h"
#include "vessel/animations.h"

namespace {

using flighttest::FlightTest;

class PostStep : public FlightTest {
protected:
    void SetUp() override {
        FlightTest::SetUp();
        loadShip();
    }
    double animation(UINT anim) const { return sim_->vessel("K1")->animationStates.at(anim); }
};

// Door opening from closed and panels closing from open, both at 0.3 per
// second, one-second frames: four frames of travel, rest in the fifth.
TEST_F(PostStep, DoorAndPanelsMoveAtPointThreePerSecond) {
    sim_->setStep(1.0);
    k_->door_status = kMechOpening;
    k_->panel_status = kMechClosing;
    struct Frame {
        double door;
        int doorStatus;
        double panels;
        int panelStatus;
    } expected[] = {
        {0.3, 3, 0.7, 2}, {0.6, 3, 0.4, 2}, {0.9, 3, 0.1, 2}, {1.0, 3, 0.0, 2}, {1.0, 1, 0.0, 0}, {1.0, 1, 0.0, 0},
    };
    int frame = 0;
    for (const Frame& f : expected) {
        frames(1);
        ++frame;
        EXPECT_NEAR(k_->door_proc, f.door, 1e-12) << "frame " << frame;
        EXPECT_EQ(k_->door_status, f.doorStatus) << "frame " << frame;
        EXPECT_NEAR(k_->panel_proc, f.panels, 1e-12) << "frame " << frame;
        EXPECT_EQ(k_->panel_status, f.panelStatus) << "frame " << frame;
        EXPECT_EQ(animation(k_->anim_door), k_->door_proc) << "frame " << frame;
        EXPECT_EQ(animation(k_->anim_panels), k_->panel_proc) << "frame " << frame;
    }
}

// With a zero-length step nothing travels, a mechanism already at its end
// still comes to rest, and fuel is still taken per frame.
TEST_F(PostStep, ZeroLengthStep) {
    sim_->setStep(0.0);
    k_->door_status = kMechOpening;
    k_->door_proc = 0.5;
    k_->panel_status = kMechClosing;
    k_->panel_proc = 0.0;
    k_->drive.ftl_status = kMechOpening;
    k_->drive.ftl_proc = 1.0;
    const double start = fuel();
    frames(1);
    EXPECT_EQ(k_->door_status, kMechOpening);
    EXPECT_EQ(k_->door_proc, 0.5);
    EXPECT_EQ(k_->panel_status, kMechClosed);
    EXPECT_EQ(k_->drive.ftl_status, kMechOpen);
    EXPECT_EQ(k_->drive.spool_pct, 100.0);  // refreshed in the frame the spool comes to rest
    EXPECT_EQ(fuel(), start - 5.0);   // taken while still spooling up, before it came to rest
    EXPECT_EQ(k_->spin_proc, 0.0);
}

TEST_F(PostStep, SpinTurnsOncePerTenSeconds) {
    sim_->setStep(2.5);
    const double expected[] = {0.25, 0.5, 0.75, 1.0, 1.25, 0.25};
    for (double phase : expected) {
        frames(1);
        EXPECT_DOUBLE_EQ(k_->spin_proc, phase);
        EXPECT_EQ(animation(k_->anim_spin), k_->spin_proc);
    }
}

// Everything a frame of this ship can be busy with, run through the vessel's
// own per-step callback, allocates nothing.
// What another party changes on the ship between two frames, the next frame
// follows: the idle drive turns the glow and the effect mesh off again, the
// fuel lock-out follows a tank that someone else emptied or filled, and the
// leaves of a free bay stand open again.
TEST_F(PostStep, ChangesMadeByOthersAreFollowedInTheNextFrame) {
    const auto ship = [this] { return *sim_->vessel("K1"); };
    struct Case {
        const char* what;
        std::function<void(Karvex&)> change;
        std::function<bool(const Karvex&)> followed;
    } cases[] = {
        {"effect mesh shown", [](Karvex& k) { k.SetMeshVisibilityMode(kEffectMeshIndex, MESHVIS_ALWAYS); },
         [ship](const Karvex&) { return ship().meshes.at(kEffectMeshIndex).visibility == MESHVIS_NEVER; }},
        {"glow thruster lit", [](Karvex& k) { k.SetThrusterLevel(k.drive.th_warp_glow, 1.0); },
         [](const Karvex& k) { return k.GetThrusterLevel(k.drive.th_warp_glow) == 0.0; }},
        {"flash thruster lit", [](Karvex& k) { k.SetThrusterLevel(k.drive.th_warp_flash, 0.5); },
         [](const Karvex& k) { return k.GetThrusterLevel(k.drive.th_warp_flash) == 0.0; }},
        {"tank 1 kg short of 15 %", [](Karvex& k) { k.SetPropellantMass(k.ph_main, 149999.0); },
         [](const Karvex& k) { return k.drive.low_fuel == 1; }},
        {"tank filled again", [](Karvex& k) { k.SetPropellantMass(k.ph_main, 150000.0); },
         [](const Karvex& k) { return k.drive.low_fuel == 0; }},
        {"free bay 2 shown occupied", [](Karvex& k) { k.SetAnimation(k.anim_bay[1], 0.0); },
         [ship](const Karvex& k) { return ship().animationStates.at(k.anim_bay[1]) == 1.0; }},
    };
    frames(2);
    for (const Case& c : cases) {
        c.change(*k_);
        frames(1);
        EXPECT_TRUE(c.followed(*k_)) << c.what;
    }
}

TEST_F(PostStep, BusyFramesAllocateNothing) {
    // Each case starts from an on-line drive in its mode.
    struct Case {
        const char* what;
        int warpMode;
        std::function<void(Karvex&)> arrange;
    } cases[] = {
        {"warping at factor 10 with the door and panels moving and capture armed", 1,
         [](Karvex& k) {
             k.drive.ftl_engaged = 1;
             k.drive.ftl_factor = 10;
             k.door_status = kMechOpening;
             k.panel_status = kMechClosing;
             k.capture_mode = 1;
             k.drive.flash_count = 1;
         }},
        {"jump sequence with the spool moving and the scoop working", 0,
         [](Karvex& k) {
             k.drive.jump_dist = 1e6;
             k.drive.FtlCommand();
             k.drive.ftl_status = kMechClosing;
             k.panel_status = kMechClosed;
             k.panel_proc = 0.0;
         }},
        {"a full hold of 40 cargoes with the cargo door opening", 1,
         [](Karvex& k) {
             k.cargo_mgr.SetSlotDoorState(1, cargo::kAutoSlot);
             for (int s = 0; s < cargo::kSlotCount; ++s) ASSERT_EQ(k.cargo_mgr.AddCargoFromDisk(cargo::kAutoSlot), 1);
             ASSERT_EQ(k.cargo_mgr.GetCargoCount(), cargo::kSlotCount);
             k.door_status = kMechOpening;
         }},
    };
    constexpr int kFrames = 60;  // covers a whole jump at 0.01 s steps
    for (const Case& c : cases) {
        loadShip();
        sim_->setStep(0.01);
        driveOnline(c.warpMode);
        c.arrange(*k_);
        frames(2);  // let the host settle whatever it grows on first use
        const uint64_t before = testsupport::allocationCount();
        for (int i = 0; i < kFrames; ++i) k_->clbkPostStep(sim_->simTime(), 0.01, 0.0);
        EXPECT_EQ(testsupport::allocationCount() - before, 0u) << c.what;
    }
}

}  // namespace
