// The one system the simulator knows: a star and one planet, fixed in space.
#include <cmath>
#include <limits>

#include "core/physics.h"
#include "core/world.h"

namespace sim {

namespace {

constexpr double kSunRadius = 6.957e8;             // m
constexpr double kSunGM = 1.32712440018e20;        // m^3/s^2
constexpr double kEarthRadius = 6.371e6;           // m
constexpr double kEarthGM = 3.986004418e14;        // m^3/s^2
constexpr double kEarthDistance = 1.495978707e11;  // m, mean distance from the Sun, on +x
constexpr double kEarthTilt = 23.44 * kDeg;        // obliquity, a fixed rotation about x

}  // namespace

void World::createSolarSystem() {
    const MATRIX3 tilt = _M(1, 0, 0, 0, std::cos(kEarthTilt), -std::sin(kEarthTilt), 0, std::sin(kEarthTilt),
                            std::cos(kEarthTilt));
    bodies.push_back(Body{"Sun", kSunRadius, kSunGM, VECTOR3{0, 0, 0}, identity3()});
    bodies.push_back(Body{"Earth", kEarthRadius, kEarthGM, VECTOR3{kEarthDistance, 0, 0}, tilt});
}

std::vector<Simulator::BodyView> World::bodyViews() const {
    std::vector<Simulator::BodyView> out;
    for (size_t i = 0; i < bodies.size(); ++i) {
        const Body& b = bodies[i];
        out.push_back(Simulator::BodyView{bodyHandle(i), b.name, b.radius, b.gm / kGravitationalConstant, b.pos, b.rot});
    }
    return out;
}

}  // namespace sim
