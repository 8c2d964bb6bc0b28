// The drive acting on the world: warp displacement, the single-jump sequence
// and the fuel scoop, driven frame by frame through the host.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ftl/drive.h"
#include "ftl/flight_fixture.h"

namespace {

// The scoop works below body 0's radius plus this altitude, in metres.
constexpr double kScoopReach = 3.75e8;
// The keys hold the jump distance to 0.1 AU, in metres.
constexpr double kMaxJumpMetres = 14959787069.1;

using flighttest::FlightTest;
using flighttest::Near;

// Rounding of positions some 1.5e11 m from body 0.
constexpr double kPosTol = 1e-3;  // m

class FtlDisplacement : public FlightTest {
protected:
    void SetUp() override {
        FlightTest::SetUp();
        loadShip(flighttest::kTiltedAttitude);
    }
    double tolFor(double distance) const { return kPosTol + 1e-12 * distance; }
};

// Continuous warp moves the ship once per frame along its nose by base
// distance x multiplier, and keeps its velocity relative to body 0 and its
// attitude. Zero-length steps keep the host from moving the ship itself.
TEST_F(FtlDisplacement, WarpMovesAlongTheNosePerFrame) {
    struct Case {
        const char* what;
        int status, engaged, factor, stepMode;
        double presetStepSize;
        double perFrame;  // m
    } cases[] = {
        {"factor 10, cruise", 1, 1, 10, 0, 0.0, 1e9},
        {"factor 1, one metre", 1, 1, 1, 1, 0.0, 1.0},
        {"factor 4, ten metres", 1, 1, 4, 2, 0.0, 100.0},
        {"factor 7, cruise", 1, 1, 7, 0, 0.0, 1e7},
        {"unknown step mode keeps the step size", 1, 1, 2, 7, 42.0, 126.0},
        {"factor 12 loaded", 1, 1, 12, 0, 0.0, 0.0},
        {"factor 0", 1, 1, 0, 0, 0.0, 0.0},
        {"not engaged", 1, 0, 10, 0, 0.0, 0.0},
        {"engaged while spooling down", 2, 1, 10, 0, 0.0, 0.0},
    };
    sim_->setStep(0.0);
    for (const Case& c : cases) {
        k_->drive.ftl_status = c.status;
        k_->drive.ftl_proc = c.status == kMechOpen ? 1.0 : 0.5;
        k_->drive.warp_mode = 1;
        k_->drive.ftl_engaged = c.engaged;
        k_->drive.ftl_factor = c.factor;
        k_->drive.step_mode = c.stepMode;
        k_->drive.step_size = c.presetStepSize;
        MATRIX3 rot0;
        k_->GetRotationMatrix(rot0);
        for (int frame = 1; frame <= 2; ++frame) {
            const VECTOR3 pos = posToBody0();
            const VECTOR3 vel = velToBody0();
            const VECTOR3 dir = nose();
            frames(1);
            EXPECT_TRUE(Near(posToBody0(), pos + dir * c.perFrame, tolFor(c.perFrame))) << c.what << ", frame " << frame;
            EXPECT_TRUE(Near(velToBody0(), vel, 1e-9)) << c.what << ", frame " << frame;
        }
        // The attitude goes through the status record's Euler angles and back.
        MATRIX3 rot;
        k_->GetRotationMatrix(rot);
        const double* a = &rot.m11;
        const double* b = &rot0.m11;
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(a[i], b[i], 1e-12) << c.what << ": attitude, element " << i;
    }
}

TEST_F(FtlDisplacement, DisplaceKeepsSpinAndGoesBehindForANegativeDistance) {
    sim_->setStep(0.0);
    k_->SetAngularVel(_V(0.01, -0.02, 0.03));
    const VECTOR3 pos = posToBody0();
    const VECTOR3 vel = velToBody0();
    const VECTOR3 dir = nose();
    k_->drive.FtlDisplace(-5e6);
    // Handed over relative to body 0; the host re-refers the ship at its next move.
    VESSELSTATUS2 vs;
    std::memset(&vs, 0, sizeof vs);
    vs.version = 2;
    k_->GetStatusEx(&vs);
    EXPECT_EQ(vs.rbody, body0());
    EXPECT_TRUE(Near(posToBody0(), pos - dir * 5e6, tolFor(5e6)));
    EXPECT_TRUE(Near(velToBody0(), vel, 1e-9));
    VECTOR3 avel;
    k_->GetAngularVel(avel);
    EXPECT_TRUE(Near(avel, _V(0.01, -0.02, 0.03), 1e-15));
}

// Regression: a landed ship that warped or jumped was put down on body 0 (the
// Sun) at its old surface coordinates. Whatever it stood on, the ship comes
// out of the displacement in free flight relative to body 0, the distance
// further along its nose, with its velocity relative to body 0 (for a ship on
// the ground that is its planet's, and the planets here stand still). The
// frames run with a zero-length step, so that only the drive moves the ship.
TEST_F(FtlDisplacement, LeavesTheGroundInFreeFlightRelativeToBodyZero) {
    struct Start {
        const char* what;
        const char* lines;
    } starts[] = {
        {"orbiting", flighttest::kTiltedAttitude},
        {"landed", "  STATUS Landed Earth\n  POS -80.6 28.5\n  HEADING 75\n"},
    };
    enum Move { WarpFrame, Jump };
    struct Displacement {
        const char* what;
        Move move;
        double distance;  // m
    } moves[] = {
        {"one warp frame", WarpFrame, 1e5},
        {"a zero-distance jump", Jump, 0.0},
        {"a 1e6 m jump", Jump, 1e6},
    };
    for (const Start& start : starts) {
        for (const Displacement& m : moves) {
            SCOPED_TRACE(std::string(start.what) + ", " + m.what);
            loadShip(start.lines);
            sim_->setStep(0.0);
            if (m.move == WarpFrame) {
                driveOnline(1);
                k_->drive.ftl_engaged = 1;
                k_->drive.ftl_factor = 1;
                k_->drive.step_mode = 0;  // 100 km a frame
            } else {
                driveOnline(0);
                k_->drive.ftl_factor = 1;
                k_->drive.jump_dist = m.distance;
                k_->drive.jump_status = kMechClosing;  // the jump comes in the next frame
                k_->drive.jump_proc = 0.0;
            }
            const VECTOR3 pos = posToBody0();
            const VECTOR3 vel = velToBody0();
            const VECTOR3 dir = nose();
            frames(1);
            const std::optional<sim::VesselView> v = sim_->vessel("K1");
            EXPECT_EQ(v->refBody, body0());
            EXPECT_FALSE(v->landed);
            VESSELSTATUS2 vs;
            std::memset(&vs, 0, sizeof vs);
            vs.version = 2;
            k_->GetStatusEx(&vs);
            EXPECT_EQ(vs.status, 0);
            EXPECT_TRUE(Near(posToBody0(), pos + dir * m.distance, tolFor(m.distance)));
            EXPECT_TRUE(Near(velToBody0(), vel, 1e-9));
        }
    }
}

// One sequence at a step of 1/32 s (progress 5/32 per frame, exact in
// binary): seven frames up to 35/32, the turn, seven frames down to 0, and the
// jump in the next frame. The camera is in the cockpit, so it follows the
// progress.
TEST_F(FtlDisplacement, JumpSequenceFrameByFrame) {
    constexpr double kStep = 1.0 / 32.0;
    constexpr double kPilotAperture = 0.4;
    sim_->setStep(kStep);
    sim_->setCameraInternal(true);
    oapiCameraSetAperture(kPilotAperture);
    driveOnline(0);
    k_->drive.FtlCommand();
    ASSERT_EQ(k_->drive.jump_status, kMechOpening);

    struct Frame {
        int frame;
        int status;
        double proc;      // in 32nds
        double aperture;  // in 32nds of a hundredth of a radian
        bool signal, fore, aft;
    } expected[] = {
        {1, 3, 5, 5, false, true, true},    {2, 3, 10, 10, false, true, true},
        {7, 3, 35, 35, false, true, true},  {8, 2, 35, 35, false, true, true},  // the turn
        {9, 2, 30, 35, true, false, false},  // first closing frame: progress above 0.9
        {10, 2, 25, 30, true, true, true},  {14, 2, 5, 10, true, true, true},
        {15, 2, 0, 5, true, true, true},    {16, 0, 0, -1, false, false, false},  // the jump
    };
    int frame = 0;
    for (const Frame& f : expected) {
        while (frame < f.frame) {
            frames(1);
            ++frame;
        }
        const double proc = f.proc / 32.0;
        EXPECT_EQ(k_->drive.jump_status, f.status) << "frame " << frame;
        EXPECT_DOUBLE_EQ(k_->drive.jump_proc, proc) << "frame " << frame;
        const double aperture = f.aperture < 0 ? kPilotAperture : f.aperture / 32.0 * 0.01;
        EXPECT_DOUBLE_EQ(sim_->cameraAperture(), aperture) << "frame " << frame;
        EXPECT_EQ(k_->jump_flash[0].active, f.signal) << "frame " << frame;
        EXPECT_EQ(k_->jump_flash[1].active, f.fore) << "frame " << frame;
        EXPECT_EQ(k_->jump_flash[2].active, f.aft) << "frame " << frame;
        // The streak lights are the vessel's own vectors, 199 m out at progress 1.
        ASSERT_EQ(k_->jump_flash[1].pos, &k_->drive.flash_pos[0]);
        ASSERT_EQ(k_->jump_flash[2].pos, &k_->drive.flash_pos[1]);
        EXPECT_DOUBLE_EQ(k_->drive.flash_pos[0].z, proc * 199.0) << "frame " << frame;
        EXPECT_DOUBLE_EQ(k_->drive.flash_pos[1].z, -proc * 199.0) << "frame " << frame;
    }
}

// At the simulator's usual 0.05 s step the progress lands on 1 exactly (0.25
// a frame): the turn comes in the frame after, and that frame changes nothing
// but the state.
TEST_F(FtlDisplacement, ProgressOfExactlyOneTurnsInTheNextFrame) {
    sim_->setStep(0.05);
    sim_->setCameraInternal(true);
    driveOnline(0);
    k_->drive.FtlCommand();
    struct Frame {
        int status;
        double proc, aperture;
    } expected[] = {
        {3, 0.25, 0.0025}, {3, 0.5, 0.005}, {3, 0.75, 0.0075}, {3, 1.0, 0.01},
        {2, 1.0, 0.01},    // the turn
        {2, 0.75, 0.01},   // closing zooms by the progress before it falls
    };
    int frame = 0;
    for (const Frame& f : expected) {
        frames(1);
        ++frame;
        EXPECT_EQ(k_->drive.jump_status, f.status) << "frame " << frame;
        EXPECT_EQ(k_->drive.jump_proc, f.proc) << "frame " << frame;
        EXPECT_DOUBLE_EQ(sim_->cameraAperture(), f.aperture) << "frame " << frame;
    }
}

// Closing shows the signal light alone only while the progress stays above
// 0.9; a frame that lands on 0.9 exactly runs the streak lights instead.
TEST_F(FtlDisplacement, SignalLightOnlyAboveNineTenths) {
    sim_->setStep(0.02);  // 0.1 of progress a frame
    driveOnline(0);
    k_->drive.jump_status = kMechClosing;
    k_->drive.jump_proc = 1.0;
    frames(1);
    ASSERT_EQ(k_->drive.jump_proc, 0.9);
    EXPECT_FALSE(k_->jump_flash[0].active);
    EXPECT_TRUE(k_->jump_flash[1].active);
    EXPECT_TRUE(k_->jump_flash[2].active);
}

// After its sequence the ship stands factor x jump distance further along its
// nose, also with the tank below the warp threshold. The last frame runs with
// a zero-length step so that only the jump moves the ship.
TEST_F(FtlDisplacement, JumpMovesTheShipByFactorTimesDistance) {
    struct Case {
        double fuel;
        int factor;
        double jumpDist;
    } cases[] = {
        {1000000.0, 3, 1e6},
        {1000.0, 10, kMaxJumpMetres},
        {1000000.0, 1, 0.0},
    };
    for (const Case& c : cases) {
        sim_->setStep(1.0 / 32.0);
        setFuel(c.fuel);
        driveOnline(0);
        k_->drive.ftl_factor = c.factor;
        k_->drive.jump_dist = c.jumpDist;
        k_->drive.FtlCommand();
        frames(15);
        ASSERT_EQ(k_->drive.jump_status, kMechClosing) << c.factor << " x " << c.jumpDist;
        ASSERT_EQ(k_->drive.jump_proc, 0.0);

        sim_->setStep(0.0);
        const VECTOR3 pos = posToBody0();
        const VECTOR3 vel = velToBody0();
        const VECTOR3 dir = nose();
        frames(1);
        const double distance = c.factor * c.jumpDist;
        EXPECT_EQ(k_->drive.jump_status, kMechClosed);
        EXPECT_TRUE(Near(posToBody0(), pos + dir * distance, tolFor(distance))) << c.factor << " x " << c.jumpDist;
        EXPECT_TRUE(Near(velToBody0(), vel, 1e-9)) << c.factor << " x " << c.jumpDist;
    }
}

// A step so long that one frame would carry the progress far past 1: it stops
// at 398, the camera zooms to 3.98 and the streak lights stand 79,202 m out;
// closing reaches 0 in one frame and the jump follows in the next.
TEST_F(FtlDisplacement, VeryLongStepCapsTheProgress) {
    constexpr double kPilotAperture = 0.5;
    sim_->setStep(100.0);
    sim_->setCameraInternal(true);
    oapiCameraSetAperture(kPilotAperture);
    driveOnline(0);
    k_->drive.FtlCommand();

    frames(1);
    EXPECT_EQ(k_->drive.jump_proc, 398.0);
    EXPECT_DOUBLE_EQ(sim_->cameraAperture(), 3.98);
    EXPECT_DOUBLE_EQ(k_->drive.flash_pos[0].z, 398.0 * 398.0 * 0.5);
    EXPECT_DOUBLE_EQ(k_->drive.flash_pos[1].z, -398.0 * 398.0 * 0.5);
    frames(1);
    EXPECT_EQ(k_->drive.jump_status, kMechClosing);
    frames(1);
    EXPECT_EQ(k_->drive.jump_proc, 0.0);
    EXPECT_EQ(k_->drive.jump_status, kMechClosing);
    EXPECT_DOUBLE_EQ(sim_->cameraAperture(), 3.98);  // set from the progress before it fell
    frames(1);
    EXPECT_EQ(k_->drive.jump_status, kMechClosed);
    EXPECT_EQ(sim_->cameraAperture(), kPilotAperture);
}

// With the camera outside the ship the sequence leaves the aperture alone, but
// the jump still applies the aperture stored by the command.
TEST_F(FtlDisplacement, OutsideCameraGetsTheStoredApertureOnlyAtTheJump) {
    sim_->setStep(1.0 / 32.0);
    sim_->setCameraInternal(false);
    oapiCameraSetAperture(0.5);
    driveOnline(0);
    k_->drive.FtlCommand();
    frames(3);
    oapiCameraSetAperture(0.7);  // the pilot zooms while the sequence runs
    frames(12);
    EXPECT_EQ(sim_->cameraAperture(), 0.7);
    frames(1);
    EXPECT_EQ(k_->drive.jump_status, kMechClosed);
    EXPECT_EQ(sim_->cameraAperture(), 0.5);
}

// Regression: a second command during the sequence stored the zoomed aperture,
// so the jump left the camera zoomed in.
TEST_F(FtlDisplacement, SecondCommandDuringSequenceRestoresPilotAperture) {
    constexpr double kPilotAperture = 0.35;
    sim_->setStep(1.0 / 32.0);
    sim_->setCameraInternal(true);
    oapiCameraSetAperture(kPilotAperture);
    driveOnline(0);
    k_->drive.FtlCommand();
    frames(3);  // progress 15/32, camera zoomed
    ASSERT_LT(sim_->cameraAperture(), 0.01);
    k_->drive.FtlCommand();  // reverse: closing from 15/32
    EXPECT_EQ(k_->drive.jump_status, kMechClosing);
    EXPECT_EQ(k_->drive.saved_aperture, kPilotAperture);
    frames(3);  // 10/32, 5/32, 0
    EXPECT_EQ(k_->drive.jump_status, kMechClosing);
    k_->drive.FtlCommand();  // reverse again at 0: opens anew
    EXPECT_EQ(k_->drive.jump_status, kMechOpening);
    frames(7 + 1 + 7 + 1);
    EXPECT_EQ(k_->drive.jump_status, kMechClosed);
    EXPECT_EQ(sim_->cameraAperture(), kPilotAperture);
}

// The scoop adds 100 kg per frame while the SS panels stand exactly at 0 and
// the ship is below the scoop limit; the range figures are refreshed only
// while the panels are at 0.
class FtlScoop : public FlightTest {
protected:
    void SetUp() override {
        FlightTest::SetUp();
        loadShip();
        sim_->setStep(0.0);
        bodyRadius_ = oapiGetSize(body0());
    }
    // Puts the ship at rest relative to body 0 at the given altitude.
    void placeAtAltitude(double altitude) {
        VESSELSTATUS2 vs;
        std::memset(&vs, 0, sizeof vs);
        vs.version = 2;
        k_->GetStatusEx(&vs);
        vs.rbody = body0();
        vs.rpos = _V(bodyRadius_ + altitude, 0, 0);
        vs.rvel = _V(0, 0, 0);
        k_->DefSetStateEx(&vs);
    }
    double bodyRadius_ = 0;
};

TEST_F(FtlScoop, RefillsNearBodyZeroWithPanelsAtZero) {
    constexpr double kUnset = -7.0;
    const double inRange = 1e8;
    const double outOfRange = bodyRadius_ + kScoopReach + 1e6;
    // asked: the mass the ship last asked of the tank, before the host holds
    // it to the tank's capacity; the test's own setting where the scoop asks
    // nothing.
    struct Case {
        const char* what;
        double panel, altitude, fuel;
        double asked, expFuel;
        bool rangeUpdated;
    } cases[] = {
        {"in range", 0.0, inRange, 500000.0, 500100.0, 500100.0, true},
        {"50 kg short of full: asks 50 kg above it", 0.0, inRange, 999950.0, 1000050.0, 1e6, true},
        {"full", 0.0, inRange, 1e6, 1e6, 1e6, true},
        {"out of range", 0.0, outOfRange, 500000.0, 500000.0, 500000.0, true},
        {"exactly at the scoop limit", 0.0, bodyRadius_ + kScoopReach, 500000.0, 500000.0, 500000.0, true},
        {"panels a hair from 0", 0.0001, inRange, 500000.0, 500000.0, 500000.0, false},
    };
    for (const Case& c : cases) {
        placeAtAltitude(c.altitude);
        k_->panel_status = c.panel == 0.0 ? kMechClosed : kMechOpen;
        k_->panel_proc = c.panel;
        k_->drive.gbody_alt = kUnset;
        k_->drive.gbody_radius = kUnset;
        k_->drive.scoop_limit = kUnset;
        setFuel(c.fuel);
        frames(1);
        EXPECT_DOUBLE_EQ(sim_->vessel("K1")->propellants.at(0).requestedMass, c.asked) << c.what;
        EXPECT_DOUBLE_EQ(fuel(), c.expFuel) << c.what;
        if (c.rangeUpdated) {
            EXPECT_NEAR(k_->drive.gbody_alt, c.altitude, 1e-3) << c.what;
            EXPECT_EQ(k_->drive.gbody_radius, bodyRadius_) << c.what;
            EXPECT_EQ(k_->drive.scoop_limit, bodyRadius_ + kScoopReach) << c.what;
            EXPECT_EQ(k_->drive.gbody_alt == k_->drive.scoop_limit, c.altitude == bodyRadius_ + kScoopReach)
                << c.what << ": only the boundary row stands exactly on the limit";
        } else {
            EXPECT_EQ(k_->drive.gbody_alt, kUnset) << c.what;
            EXPECT_EQ(k_->drive.scoop_limit, kUnset) << c.what;
        }
    }
}

}  // namespace
