// The attitude conventions (see attitude.h) and the frame arithmetic.
#include "core/attitude.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sim {

namespace {

// With sin β past this, cos β is below about 1.4e-6. The four elements that give α and γ all carry
// that factor, so their ratios would be mostly rounding noise.
constexpr double kGimbalLimit = 1.0 - 1e-12;

MATRIX3 rotX(double a) { return _M(1, 0, 0, 0, std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a)); }
MATRIX3 rotY(double a) { return _M(std::cos(a), 0, std::sin(a), 0, 1, 0, -std::sin(a), 0, std::cos(a)); }
MATRIX3 rotZ(double a) { return _M(std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1); }

}  // namespace

MATRIX3 fromColumns(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c) {
    return _M(a.x, b.x, c.x, a.y, b.y, c.y, a.z, b.z, c.z);
}

MATRIX3 pointFrame(const VECTOR3& dir, const VECTOR3& rot) {
    VECTOR3 d = unit(dir);
    if (length(d) == 0) d = VECTOR3{0, 0, 1};
    // Takes out the part of rot along d, so the second column comes out square to the first.
    VECTOR3 r = rot - d * dotp(rot, d);
    // When rot lies along d nothing is left, so a fixed axis stands in: x, or y when d is within
    // about 26° of ±x. With d = (0, 0, 1) and rot = (0, 0, 5), r becomes (1, 0, 0).
    if (length(r) < 1e-12) r = std::fabs(d.x) < 0.9 ? VECTOR3{1, 0, 0} - d * d.x : VECTOR3{0, 1, 0} - d * d.y;
    r = unit(r);
    return fromColumns(d, r, crossp(d, r));
}

MATRIX3 axisRotation(const VECTOR3& w, double dt) {
    const double angle = length(w) * dt;
    // Also covers a zero w, which has no axis to normalise.
    if (angle == 0) return identity3();
    const VECTOR3 k = unit(w);
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    return _M(t * k.x * k.x + c, t * k.x * k.y - s * k.z, t * k.x * k.z + s * k.y,  //
              t * k.x * k.y + s * k.z, t * k.y * k.y + c, t * k.y * k.z - s * k.x,  //
              t * k.x * k.z - s * k.y, t * k.y * k.z + s * k.x, t * k.z * k.z + c);
}

// The first column keeps its direction, the second gives up its part along the first, and the
// third is rebuilt from both, so m's own third column is ignored.
MATRIX3 orthonormal(const MATRIX3& m) {
    VECTOR3 x{m.m11, m.m21, m.m31}, y{m.m12, m.m22, m.m32};
    x = unit(x);
    y = unit(y - x * dotp(x, y));
    return fromColumns(x, y, crossp(x, y));
}

MATRIX3 transpose(const MATRIX3& m) { return _M(m.m11, m.m21, m.m31, m.m12, m.m22, m.m32, m.m13, m.m23, m.m33); }

MATRIX3 rotationFromEuler(const VECTOR3& a) { return mul(rotX(a.x), mul(rotY(a.y), rotZ(a.z))); }

VECTOR3 eulerFromRotation(const MATRIX3& r) {
    // Rounding can leave m13 at 1.0000000000000002, for which asin would give NaN.
    const double s = std::clamp(r.m13, -1.0, 1.0);
    const double beta = std::asin(s);
    // With γ = 0 the matrix is Rx(α)·Ry(β), whose m22 and m32 are cos α and sin α whatever β is.
    if (std::fabs(s) > kGimbalLimit) return VECTOR3{std::atan2(r.m32, r.m22), beta, 0};
    return VECTOR3{std::atan2(-r.m23, r.m33), beta, std::atan2(-r.m12, r.m11)};
}

VECTOR3 AttitudeMemo::anglesOf(const MATRIX3& rot) {
    const bool sameRot = std::memcmp(&rot_, &rot, sizeof rot_) == 0;
    if (anglesOfRot_ && sameRot) return arot_;
    const VECTOR3 arot = eulerFromRotation(rot);
    // Must run before rot_ and arot_ are overwritten. The reverse flag survives only if the pair
    // stays the same bit for bit; otherwise rotationOf would return a matrix that its own
    // conversion would not give.
    rotOfAngles_ = rotOfAngles_ && sameRot && std::memcmp(&arot_, &arot, sizeof arot) == 0;
    rot_ = rot;
    arot_ = arot;
    anglesOfRot_ = true;
    return arot;
}

MATRIX3 AttitudeMemo::rotationOf(const VECTOR3& arot) {
    const bool sameAngles = std::memcmp(&arot_, &arot, sizeof arot) == 0;
    if (rotOfAngles_ && sameAngles) return rot_;
    const MATRIX3 rot = rotationFromEuler(arot);
    // The mirror of the step in anglesOf: the angles still count as recovered from rot_ only if
    // neither half of the pair changed.
    anglesOfRot_ = anglesOfRot_ && sameAngles && std::memcmp(&rot_, &rot, sizeof rot) == 0;
    rot_ = rot;
    arot_ = arot;
    rotOfAngles_ = true;
    return rot;
}

}  // namespace sim
