// Attitude conventions and the frame arithmetic every part of the core shares.
//
// Frames: a vessel's rotation matrix R takes vessel-frame vectors to the
// global frame (global = R·local + position). A body's matrix M takes its own
// frame to the global one; a surface point at longitude λ and latitude φ lies
// along (cos φ cos λ, sin φ, cos φ sin λ) in the body frame.
//
// Euler angles (arot, AROT): R = Rx(α)·Ry(β)·Rz(γ) for arot = (α, β, γ), each a
// right-handed rotation about the named global axis, applied to the vessel
// after the previous one. Recovered as β = asin(m13), α = atan2(−m23, m33),
// γ = atan2(−m12, m11); at β = ±90° the split is not unique and γ is taken 0.
#pragma once

#include "host/api.h"

namespace sim {

MATRIX3 rotationFromEuler(const VECTOR3& arot);
VECTOR3 eulerFromRotation(const MATRIX3& r);
MATRIX3 transpose(const MATRIX3& m);
MATRIX3 fromColumns(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c);
// An orthonormal frame from a direction and a reference vector roughly across it.
MATRIX3 pointFrame(const VECTOR3& dir, const VECTOR3& rot);
// Rotation about a vessel-frame axis by |w|·dt (Rodrigues).
MATRIX3 axisRotation(const VECTOR3& w, double dt);
// Re-orthonormalises a matrix drifting from repeated products.
MATRIX3 orthonormal(const MATRIX3& m);

// The last attitude turned into angles or angles turned into an attitude,
// for a vessel whose module reads its status and sets it again every frame
// (a ship its drive moves): the same bits again reuse the result, which is
// the one a fresh conversion gives. Both conversions are pure functions of
// their input's bits, so a result is reused only for an input equal to the
// last one bit for bit (not by ==, which would take -0 for +0 and never
// match a NaN); a ship set to the angles it was read at finds both in the
// one memo. It saves a warping ship about 800 instructions a frame.
class AttitudeMemo {
public:
    VECTOR3 anglesOf(const MATRIX3& rot);
    MATRIX3 rotationOf(const VECTOR3& arot);

private:
    MATRIX3 rot_{};
    VECTOR3 arot_{0, 0, 0};
    bool anglesOfRot_ = false;  // arot_ is eulerFromRotation(rot_)
    bool rotOfAngles_ = false;  // rot_ is rotationFromEuler(arot_)
};

}  // namespace sim
