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

}  // namespace sim
