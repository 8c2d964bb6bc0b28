// The drive controller: keys, spool, fuel use, the 15 % lock-out, glow, flash
// and signal light, driven frame by frame through the host.
#include <gtest/gtest.h>

#include "ftl/drive.h"
#include "ftl/flight_fixture.h"

namespace {

// Continuous warp needs 15 % of the 1,000,000 kg tank.
constexpr double kWarpLockoutKg = 150000.0;

using flighttest::FlightTest;

class FtlDrive : public FlightTest {
protected:
    void SetUp() override {
        FlightTest::SetUp();
        loadShip();
    }
    WORD effectMeshVisibility() const { return sim_->vessel("K1")->meshes.at(1).visibility; }
    // Warping at one metre per frame, so that frames barely move the ship.
    void warpSlowly() {
        driveOnline(1);
        k_->drive.ftl_engaged = 1;
        k_->drive.ftl_factor = 1;
        k_->drive.step_mode = 1;
    }
};

TEST_F(FtlDrive, FactorKeysStayWithinOneToTenAndAreLockedByPadMode) {
    enum Op { Down, Up };
    struct Case {
        int start, pad;
        Op op;
        int expected;
    } cases[] = {
        {5, 0, Up, 6},   {5, 0, Down, 4}, {10, 0, Up, 10}, {1, 0, Down, 1},
        {5, 1, Up, 5},   {5, 1, Down, 5},
        {12, 0, Up, 10},  // a loaded factor above the range comes back to 10
    };
    for (const Case& c : cases) {
        k_->drive.ftl_factor = c.start;
        k_->drive.pad_mode = c.pad;
        c.op == Up ? k_->drive.FtlFactorUp() : k_->drive.FtlFactorDown();
        EXPECT_EQ(k_->drive.ftl_factor, c.expected) << "start " << c.start << " pad " << c.pad << " op " << c.op;
    }
}

TEST_F(FtlDrive, StepModeCyclesOnlyInContinuousWarp) {
    const int warpCycle[] = {1, 2, 0, 1};
    for (int expected : warpCycle) {
        k_->drive.FtlCycleStepMode();
        EXPECT_EQ(k_->drive.step_mode, expected);
    }
    k_->drive.warp_mode = 0;
    k_->drive.step_mode = 1;
    k_->drive.FtlCycleStepMode();
    EXPECT_EQ(k_->drive.step_mode, 1);
}

TEST_F(FtlDrive, PadModeToggles) {
    k_->drive.TogglePadMode();
    EXPECT_EQ(k_->drive.pad_mode, 1);
    k_->drive.TogglePadMode();
    EXPECT_EQ(k_->drive.pad_mode, 0);
}

// What one command does from each drive and sequence state. The aperture is
// stored by every accepted warp command but, in single-jump mode, only by the
// command that starts a sequence: a reversing command would store the zoomed
// aperture and the jump would leave the camera zoomed.
TEST_F(FtlDrive, CommandByDriveState) {
    constexpr double kPilotAperture = 0.35;
    constexpr double kUntouched = -1.0;
    struct Case {
        const char* what;
        int ftlStatus, warpMode, engaged, jump;
        int expEngaged, expJump, expFlashCount;
        bool storesAperture;
    } cases[] = {
        {"warp, off-line", 0, 1, 0, 0, 0, 0, 0, false},
        {"warp, spooling up", 3, 1, 0, 0, 0, 0, 0, false},
        {"jump, spooling down", 2, 0, 0, 0, 0, 0, 0, false},
        {"warp, engage", 1, 1, 0, 0, 1, 0, 1, true},
        {"warp, disengage", 1, 1, 1, 0, 0, 0, 1, true},
        {"jump, start", 1, 0, 0, 0, 0, 3, 0, true},
        {"jump, reverse while opening", 1, 0, 0, 3, 0, 2, 0, false},
        {"jump, reverse while closing", 1, 0, 0, 2, 0, 3, 0, false},
    };
    oapiCameraSetAperture(kPilotAperture);
    for (const Case& c : cases) {
        k_->drive.ftl_status = c.ftlStatus;
        k_->drive.warp_mode = c.warpMode;
        k_->drive.ftl_engaged = c.engaged;
        k_->drive.jump_status = c.jump;
        k_->drive.flash_count = 0;
        k_->drive.saved_aperture = kUntouched;
        k_->drive.FtlCommand();
        EXPECT_EQ(k_->drive.ftl_engaged, c.expEngaged) << c.what;
        EXPECT_EQ(k_->drive.jump_status, c.expJump) << c.what;
        EXPECT_EQ(k_->drive.flash_count, c.expFlashCount) << c.what;
        EXPECT_EQ(k_->drive.saved_aperture, c.storesAperture ? kPilotAperture : kUntouched) << c.what;
    }
}

TEST_F(FtlDrive, SpoolUpTakesTenSecondsAndFiveKgPerFrame) {
    constexpr double kStep = 1.25;  // s; eight frames make the 10 s stroke
    sim_->setStep(kStep);
    const double start = fuel();
    k_->drive.FtlToggleSpool();
    ASSERT_EQ(k_->drive.ftl_status, kMechOpening);
    for (int frame = 1; frame <= 8; ++frame) {
        frames(1);
        EXPECT_DOUBLE_EQ(k_->drive.ftl_proc, frame * 0.125) << "frame " << frame;
        EXPECT_DOUBLE_EQ(k_->drive.spool_pct, frame * 12.5) << "frame " << frame;
        EXPECT_DOUBLE_EQ(fuel(), start - 5.0 * frame) << "frame " << frame;
        EXPECT_EQ(k_->drive.ftl_status, kMechOpening) << "frame " << frame;
    }
    frames(1);  // 9: comes to rest, still burning at the spooling rate
    EXPECT_EQ(k_->drive.ftl_status, kMechOpen);
    EXPECT_DOUBLE_EQ(k_->drive.spool_pct, 100.0);
    EXPECT_DOUBLE_EQ(fuel(), start - 45.0);
    frames(1);  // 10: on-line burns 1 kg
    EXPECT_DOUBLE_EQ(fuel(), start - 46.0);
}

TEST_F(FtlDrive, SpoolToggleWhileMovingReversesFromWhereItStands) {
    sim_->setStep(1.0);
    k_->drive.ftl_status = kMechOpening;
    k_->drive.ftl_proc = 0.4;
    k_->drive.FtlToggleSpool();
    EXPECT_EQ(k_->drive.ftl_status, kMechClosing);
    frames(1);
    EXPECT_DOUBLE_EQ(k_->drive.ftl_proc, 0.3);
    EXPECT_DOUBLE_EQ(k_->drive.spool_pct, 30.0);
    EXPECT_EQ(k_->drive.ftl_status, kMechClosing);
}

TEST_F(FtlDrive, SpoolPercentIsRefreshedOnlyWhileTheSpoolMoves) {
    // As after loading a scenario with the drive on-line.
    driveOnline(1);
    frames(3);
    EXPECT_EQ(k_->drive.spool_pct, 0.0);
}

// Fuel is taken per frame by spool state, also with a zero-length step, and
// a tank below 0.2 kg drops the drive off-line before anything is taken.
TEST_F(FtlDrive, FuelUseBySpoolState) {
    struct Case {
        double mass;
        int status;
        int expStatus;
        double expMass;
    } cases[] = {
        {1000.0, 0, 0, 1000.0},
        {1000.0, 1, 1, 999.0},
        {1000.0, 2, 2, 998.0},
        {1000.0, 3, 3, 995.0},
        {1000.0, 4, 4, 995.0},  // above 3 counts as spooling up
        {1.2, 1, 1, 0.2},
        {0.2, 1, 1, 0.0},  // 0.2 kg is not below the cut-out; the host keeps the tank at 0
        {0.19, 1, 0, 0.19},
        {0.19, 3, 0, 0.19},
        {0.0, 2, 0, 0.0},
    };
    sim_->setStep(0.0);
    for (const Case& c : cases) {
        setFuel(c.mass);
        k_->drive.ftl_status = c.status;
        k_->drive.ftl_proc = 0.5;  // mid-stroke, so that no state comes to rest
        frames(1);
        EXPECT_EQ(k_->drive.ftl_status, c.expStatus) << c.mass << " kg, state " << c.status;
        EXPECT_NEAR(fuel(), c.expMass, 1e-9) << c.mass << " kg, state " << c.status;
    }
}

// The controller reads the tank before the frame's fuel use: exactly 15 %
// still warps, and the kilogram burnt in that frame locks the drive out in the
// next.
TEST_F(FtlDrive, WarpLockOutAtFifteenPercent) {
    struct Case {
        double mass;
        int engagedAfter1, lowFuelAfter1;
        int engagedAfter2, lowFuelAfter2;
    } cases[] = {
        {kWarpLockoutKg + 2.0, 1, 0, 1, 0},
        {kWarpLockoutKg, 1, 0, 0, 1},
        {kWarpLockoutKg - 1.0, 0, 1, 0, 1},
    };
    sim_->setStep(0.0);
    for (const Case& c : cases) {
        warpSlowly();
        k_->drive.low_fuel = 0;
        setFuel(c.mass);
        frames(1);
        EXPECT_EQ(k_->drive.ftl_engaged, c.engagedAfter1) << c.mass << " kg, frame 1";
        EXPECT_EQ(k_->drive.low_fuel, c.lowFuelAfter1) << c.mass << " kg, frame 1";
        frames(1);
        EXPECT_EQ(k_->drive.ftl_engaged, c.engagedAfter2) << c.mass << " kg, frame 2";
        EXPECT_EQ(k_->drive.low_fuel, c.lowFuelAfter2) << c.mass << " kg, frame 2";
    }
}

TEST_F(FtlDrive, LockOutKeepsGlowAndEffectMeshUntilFuelReturns) {
    sim_->setStep(0.0);
    warpSlowly();
    frames(1);
    ASSERT_EQ(k_->GetThrusterLevel(k_->drive.th_warp_glow), 1.0);
    ASSERT_EQ(effectMeshVisibility(), MESHVIS_ALWAYS);

    setFuel(100000.0);
    frames(2);
    EXPECT_EQ(k_->drive.ftl_engaged, 0);
    EXPECT_EQ(k_->drive.low_fuel, 1);
    EXPECT_EQ(k_->GetThrusterLevel(k_->drive.th_warp_glow), 1.0);
    EXPECT_EQ(effectMeshVisibility(), MESHVIS_ALWAYS);

    setFuel(kWarpLockoutKg);
    frames(1);
    EXPECT_EQ(k_->drive.low_fuel, 0);
    EXPECT_EQ(k_->GetThrusterLevel(k_->drive.th_warp_glow), 0.0);
    EXPECT_EQ(effectMeshVisibility(), MESHVIS_NEVER);
}

TEST_F(FtlDrive, EffectMeshShowsOnlyWithEffectsOn) {
    struct Case {
        int fx;
        WORD expected;
    } cases[] = {{1, MESHVIS_ALWAYS}, {0, MESHVIS_NEVER}, {2, MESHVIS_NEVER}};
    sim_->setStep(0.0);
    for (const Case& c : cases) {
        k_->drive.ftl_engaged = 0;
        frames(1);  // disengaged: hidden
        warpSlowly();
        k_->drive.ftl_fx = c.fx;
        frames(1);
        EXPECT_EQ(effectMeshVisibility(), c.expected) << "effects " << c.fx;
        EXPECT_EQ(k_->GetThrusterLevel(k_->drive.th_warp_glow), 1.0) << "effects " << c.fx;
    }
}

// The flash level falls by the step length from 1; the frame after the fade
// time is passed ends it, and leaving warp re-arms it.
TEST_F(FtlDrive, EngagementFlashFadesAndRearms) {
    sim_->setStep(0.25);
    warpSlowly();
    struct Frame {
        double level;
        int done;
    } expected[] = {{0.75, 0}, {0.5, 0}, {0.25, 0}, {0.0, 0}, {0.0, 0}, {0.0, 1}, {0.0, 1}};
    int frame = 0;
    for (const Frame& f : expected) {
        frames(1);
        ++frame;
        EXPECT_DOUBLE_EQ(k_->GetThrusterLevel(k_->drive.th_warp_flash), f.level) << "frame " << frame;
        EXPECT_EQ(k_->drive.flash_done, f.done) << "frame " << frame;
    }
    EXPECT_EQ(k_->drive.flash_fade, 0.0);

    k_->drive.ftl_status = kMechClosing;  // spooling down stops the warp but not the engagement
    k_->drive.ftl_proc = 0.9;
    frames(1);
    EXPECT_EQ(k_->drive.ftl_engaged, 1);
    EXPECT_EQ(k_->drive.flash_done, 0);
    EXPECT_EQ(k_->GetThrusterLevel(k_->drive.th_warp_flash), 0.0);
    EXPECT_EQ(k_->GetThrusterLevel(k_->drive.th_warp_glow), 1.0);
}

TEST_F(FtlDrive, SignalLightShowsForFourFramesAfterAWarpCommand) {
    sim_->setStep(0.0);
    driveOnline(1);
    k_->drive.step_mode = 1;
    k_->drive.FtlCommand();
    const bool lit[] = {true, true, true, true, false, false};
    int frame = 0;
    for (bool on : lit) {
        frames(1);
        ++frame;
        EXPECT_EQ(k_->jump_flash[0].active, on) << "frame " << frame;
    }
    EXPECT_EQ(k_->drive.flash_count, 0);
}

TEST_F(FtlDrive, SignalCountWaitsWhileLockedOut) {
    sim_->setStep(0.0);
    driveOnline(1);
    k_->drive.FtlCommand();
    setFuel(1000.0);
    frames(3);
    EXPECT_EQ(k_->drive.flash_count, 1);
    EXPECT_FALSE(k_->jump_flash[0].active);
}

}  // namespace
