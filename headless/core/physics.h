// Physical constants and the small rules every part of the core must apply
// the same way.
#pragma once

#include <algorithm>

#include "core/simulator.h"

namespace sim {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kDeg = kPi / 180.0;                 // radians per degree
inline constexpr double kGravitationalConstant = 6.6743e-11;  // m^3/(kg s^2)

// A vessel's mass: its empty mass and whatever its tanks hold.
inline double vesselMass(const VesselView& v) {
    double m = v.emptyMass;
    for (const PropellantView& p : v.propellants) m += p.mass;
    return m;
}

// Height in pixels of the HUD font on a screen H pixels high: the recorder
// reports it to the module and the picture writer draws with it.
inline int hudFontHeight(int screenH) { return std::max(8, screenH / 40); }

}  // namespace sim
