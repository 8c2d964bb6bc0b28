// Motion: the per-frame integrator, the dominant body, thrust and touchdown.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/attitude.h"
#include "core/physics.h"
#include "core/world.h"

namespace sim {

namespace {

// Thrust of one vessel this step, vessel frame, with its propellant taken.
// A vessel whose levels are all known to be 0 has none, and its thrusters and
// tanks are not read; its mass stays what the last change of a tank or of the
// empty mass made it.
void thrust(VesselRec& v, double dt, VECTOR3& force, VECTOR3& torque) {
    if (!v.thrustMayBeLit) return;
    bool lit = false;
    for (size_t k = 0; k < v.thrusters.size(); ++k) {
        const double level = v.thrusterLevels[k];
        if (level <= 0) continue;
        lit = true;
        const Thruster& t = v.thrusters[k];
        if (t.maxThrust <= 0) continue;
        Tank* tank = nullptr;
        if (const int ti = elementIndex(v, t.tank, Kind::Propellant, v.propellants.size()); ti >= 0)
            tank = &v.propellants[static_cast<size_t>(ti)];
        if (t.tank && (tank == nullptr || tank->mass <= 0)) continue;
        double f = level * t.maxThrust;
        if (tank && t.isp > 0) {
            const double use = f / t.isp * dt / std::max(tank->efficiency, 1e-9);
            if (use > tank->mass) {
                f *= tank->mass / use;
                tank->mass = 0;
            } else {
                tank->mass -= use;
            }
        }
        const VECTOR3 F = unit(t.dir) * f;
        force += F;
        torque += crossp(t.pos, F);
    }
    v.thrustMayBeLit = lit;
    v.mass = vesselMass(v);
}

}  // namespace

// A vessel in free flight is referred to the body that pulls on it hardest, as
// a pilot expects (a ship a few thousand kilometres from Earth orbits Earth,
// even after something set its state relative to the Sun). Bodies do not
// move, so the change of reference only rebases the relative position; one
// that would put the vessel past what a scenario holds is not made, and the
// next frame walks the bodies again.
const Body* World::dominantBody(VesselRec& v, const Body& current) {
    const VECTOR3 global = current.pos + v.rpos;
    const Body* best = &current;
    double bestPull = -1.0;
    for (const Body& body : bodies) {
        const VECTOR3 d = global - body.pos;
        const double r2 = dotp(d, d);
        const double pull = r2 > 0 ? body.gm / r2 : std::numeric_limits<double>::infinity();
        if (pull > bestPull) {
            bestPull = pull;
            best = &body;
        }
    }
    if (best == &current) return best;
    const VECTOR3 rebased = global - best->pos;
    if (!withinBound(rebased, kMaxPosition)) return &current;
    v.rpos = rebased;
    if (events) events->reference(v, best->name, current.name);
    v.refBody = bodyHandle(static_cast<size_t>(best - bodies.data()));
    return best;
}

// Whether v may be down to its gear: the gear plane lies no farther from the
// centre than its first point, and that no farther than the sum of its
// coordinates, so most vessels are ruled out without a square root. Vessels
// well above the ground are ruled out on their position alone, which a walk
// over every vessel has in cache already (the gear points are not).
static inline bool nearGround(const VesselRec& v, const Body& b) {
    constexpr double kGearReachLimit = 1.0e4;  // m; no vessel's gear lies farther from its origin
    const double r2 = dotp(v.rpos, v.rpos);
    const double ceiling = b.radius + kGearReachLimit;
    if (r2 >= ceiling * ceiling) return false;
    const VECTOR3& t0 = v.touchdown[0];
    const double reach = b.radius + std::fabs(t0.x) + std::fabs(t0.y) + std::fabs(t0.z);
    return r2 < reach * reach && r2 > 0;
}

void World::touchDown(VesselRec& v, const Body& b) {
    if (!nearGround(v, b)) return;
    const double r = length(v.rpos);
    if (r - b.radius >= cogElevation(v) || dotp(v.rvel, v.rpos) > 0) return;
    const VECTOR3 up = tmul(b.rot, v.rpos) / r;  // body frame
    const double lng = std::atan2(up.z, up.x);
    const double lat = std::asin(std::clamp(up.y, -1.0, 1.0));
    const VECTOR3 north{-std::sin(lat) * std::cos(lng), std::cos(lat), -std::sin(lat) * std::sin(lng)};
    const VECTOR3 east{-std::sin(lng), 0, std::cos(lng)};
    const VECTOR3 fwd = tmul(b.rot, mul(v.rot, VECTOR3{0, 0, 1}));
    v.landed = true;
    v.surfLng = lng;
    v.surfLat = lat;
    v.surfHdg = std::atan2(dotp(fwd, east), dotp(fwd, north));
    placeLanded(v);
}

void World::moveVessels(double dt) {
    const uint64_t stamp = links.walkStamp + 1;  // every assembly walked this frame is marked stamp or later
    for (VesselRec* const first : vessels.list) {
        if (first->parent) {
            first->forceAdded = false;  // a child moves with its parent only
            continue;
        }
        if (first->dockedPorts != 0 && first->visitStamp >= stamp) continue;
        // The vessel and everything docked to it move as one. A landed member
        // carries the assembly, so that nothing docked to a vessel on the ground
        // falls; otherwise the first of the assembly in list order does.
        if (first->dockedPorts == 0) {
            links.assembly.clear();
            links.assembly.push_back(first);
        } else {
            collectAssembly(*first);
            // An assembly with a member hanging on a chain of parents whose
            // top is outside it goes where that chain takes it: followParents
            // places it. A top inside it carries it, however deep below the
            // member docked to it hangs: its chain follows it, never the
            // other way round.
            VesselRec* top = nullptr;
            bool hanging = false;
            for (VesselRec* a : links.assembly) {
                if (a->parent == nullptr) continue;
                VesselRec& t = topOf(*a);
                if (t.visitStamp != links.walkStamp) {
                    hanging = true;
                    break;
                }
                if (top == nullptr) top = &t;
            }
            if (hanging) {
                for (VesselRec* a : links.assembly) {
                    a->force = a->torque = VECTOR3{0, 0, 0};
                    a->forceAdded = false;
                }
                continue;
            }
            const auto grounded =
                std::find_if(links.assembly.begin(), links.assembly.end(), [](const VesselRec* a) { return a->landed; });
            VesselRec* carrier = top ? top : grounded != links.assembly.end() ? *grounded : links.assembly.front();
            if (carrier != links.assembly.front()) collectAssembly(*carrier);
        }
        VesselRec* const v = links.assembly.front();
        bool landed = false;
        double mass = 0;
        VECTOR3 globalForce{0, 0, 0};
        for (VesselRec* a : links.assembly) {
            VECTOR3 f{0, 0, 0}, tq{0, 0, 0};
            if (a->forceAdded) {
                f = a->force;
                tq = a->torque;
                a->force = a->torque = VECTOR3{0, 0, 0};
                a->forceAdded = false;
            }
            thrust(*a, dt, f, tq);
            // A vessel with neither force nor torque this step (most of them)
            // adds nothing and spins as it did: its rotation and inertia are
            // not read.
            const bool pushed = f.x != 0 || f.y != 0 || f.z != 0;
            const bool twisted = tq.x != 0 || tq.y != 0 || tq.z != 0;
            mass += a->mass;
            if (pushed) globalForce += mul(a->rot, f);
            landed = landed || a->landed;
            if (a == v && !a->landed && dt > 0) {
                // Rotation of the carrier: torque about its own axes.
                // A spin past what the host carries (a torque no arithmetic
                // can take) is refused and the old one kept.
                if (twisted) {
                    const VECTOR3 pmi = a->pmi;
                    const double m = std::max(a->mass, 1e-9);
                    VECTOR3 spin = a->vrot;
                    if (pmi.x > 0) spin.x += tq.x / (m * pmi.x) * dt;
                    if (pmi.y > 0) spin.y += tq.y / (m * pmi.y) * dt;
                    if (pmi.z > 0) spin.z += tq.z / (m * pmi.z) * dt;
                    if (withinBound(spin, kMaxRotationRate)) a->vrot = spin;
                }
                const VECTOR3& w = a->vrot;
                if (w.x != 0 || w.y != 0 || w.z != 0)
                    a->rot = orthonormal(mul(a->rot, axisRotation(w, dt)));
            }
        }
        const Body* b = bodyOf(v->refBody);
        if (!landed && b) b = dominantBody(*v, *b);
        if (landed && v->landed && b && mass > 0) {
            // Lift-off once the thrust along the local vertical beats gravity.
            const VECTOR3 up = unit(v->rpos);
            const double r = length(v->rpos);
            if (dotp(globalForce, up) / mass > b->gm / (r * r)) v->landed = false;
        }
        if (landed && v->landed) {
            placeLanded(*v);
        } else if (b) {
            const double r = length(v->rpos);
            VECTOR3 acc = r > 0 ? v->rpos * (-b->gm / (r * r * r)) : VECTOR3{0, 0, 0};
            if (mass > 0) acc += globalForce / mass;
            // Semi-implicit Euler: velocity first. A step whose result the
            // host cannot carry (a force no arithmetic can take) is refused
            // and the vessel keeps its state.
            const VECTOR3 vel = v->rvel + acc * dt;
            const VECTOR3 pos = v->rpos + vel * dt;
            if (withinBound(vel, kMaxSpeed) && withinBound(pos, kMaxPosition)) {
                v->rvel = vel;
                v->rpos = pos;
            }
            if (!landed && nearGround(*v, *b)) touchDown(*v, *b);
        }
        // Members follow the carrier port by port, in walk order.
        followDocked();
    }
    followParents();
}

}  // namespace sim
