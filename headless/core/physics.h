// Physical constants and the small rules every part of the core must apply
// the same way.
#pragma once

#include <algorithm>
#include <cmath>

#include "core/simulator.h"

namespace sim {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kDeg = kPi / 180.0;                 // radians per degree
inline constexpr double kGravitationalConstant = 6.6743e-11;  // m^3/(kg s^2)

// What the host's arithmetic carries. Within these, squares and cubes of
// positions (gravity, ground tests) and a step's worth of velocity and spin
// stay far from overflow, so the world never turns non-finite.
inline constexpr double kMaxPosition = 1e20;       // m, each component relative to the body (about 10,000 light-years)
inline constexpr double kMaxSpeed = 1e15;          // m/s, each component
inline constexpr double kMaxRotationRate = 1e4;    // rad/s, each component
inline constexpr double kMaxStep = 1e5;            // s, the simulation step of one frame
inline bool withinBound(double x, double bound) { return std::fabs(x) <= bound; }  // false for NaN
inline bool withinBound(const VECTOR3& v, double bound) {
    return withinBound(v.x, bound) && withinBound(v.y, bound) && withinBound(v.z, bound);
}

// Each component limited to ±bound; finite inputs only.
inline VECTOR3 clampComponents(const VECTOR3& v, double bound) {
    return VECTOR3{std::clamp(v.x, -bound, bound), std::clamp(v.y, -bound, bound), std::clamp(v.z, -bound, bound)};
}

// Height in pixels of the HUD font on a screen H pixels high: the recorder
// reports it to the module and the picture writer draws with it.
inline int hudFontHeight(int screenH) { return std::max(8, screenH / 40); }

}  // namespace sim
