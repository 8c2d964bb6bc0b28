// Shared set-up of the drive, per-step and bay tests: one Karvex K1 loaded
// from the standard scenario, and readings of its state relative to
// celestial body 0, where the drive keeps the ship's velocity.
#pragma once

#include <cstdio>
#include <string>

#include "support/karvex_fixture.h"
#include "common/mechanism.h"

namespace flighttest {

// A nose that points along no global axis, so that a displacement along a
// global axis instead of the ship's own shows.
inline const char* kTiltedAttitude = "  AROT 0.30 -0.70 1.10\n";

class FlightTest : public testsupport::KarvexTest {
protected:
    void loadShip(const std::string& lines = "", const std::string& extraVessels = "") {
        load(testsupport::karvexScenario(lines, extraVessels));
        k_ = karvex();
        ASSERT_NE(k_, nullptr);
    }

    static OBJHANDLE body0() { return oapiGetGbodyByIndex(0); }
    VECTOR3 posToBody0() const {
        VECTOR3 p;
        k_->GetRelativePos(body0(), p);
        return p;
    }
    VECTOR3 velToBody0() const {
        VECTOR3 v;
        k_->GetRelativeVel(body0(), v);
        return v;
    }
    VECTOR3 nose() const {
        VECTOR3 d;
        k_->GlobalRot(_V(0, 0, 1), d);
        return d;
    }
    double fuel() const { return k_->GetPropellantMass(k_->ph_main); }
    void setFuel(double kg) { k_->SetPropellantMass(k_->ph_main, kg); }

    // The drive at rest on-line in the given mode (1 continuous warp, 0 jumps).
    void driveOnline(int warpMode) {
        k_->drive.warp_mode = warpMode;
        k_->drive.ftl_status = kMechOpen;
        k_->drive.ftl_proc = 1.0;
    }

    Karvex* k_ = nullptr;
};

// Component-wise closeness of two vectors, within tol metres.
inline ::testing::AssertionResult Near(const VECTOR3& a, const VECTOR3& b, double tol) {
    const double off = length(a - b);
    if (off <= tol) return ::testing::AssertionSuccess();
    char text[200];
    std::snprintf(text, sizeof text, "(%.17g, %.17g, %.17g) vs (%.17g, %.17g, %.17g), off by %g", a.x, a.y, a.z, b.x,
                  b.y, b.z, off);
    return ::testing::AssertionFailure() << text;
}

}  // namespace flighttest
