// Vessel state and motion: the attitude conventions, status records, landed
// placement, the per-frame integrator, attachments and docking.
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
#include <algorithm>
#include <limits>
#include <cmath>
#include <cstring>

#include "core/physics.h"
#include "core/world.h"

namespace sim {

namespace {

constexpr double kGimbalLimit = 1.0 - 1e-12;

MATRIX3 rotX(double a) { return _M(1, 0, 0, 0, std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a)); }
MATRIX3 rotY(double a) { return _M(std::cos(a), 0, std::sin(a), 0, 1, 0, -std::sin(a), 0, std::cos(a)); }
MATRIX3 rotZ(double a) { return _M(std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1); }

MATRIX3 fromColumns(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c) {
    return _M(a.x, b.x, c.x, a.y, b.y, c.y, a.z, b.z, c.z);
}

// An orthonormal frame from a direction and a reference vector roughly across it.
MATRIX3 pointFrame(const VECTOR3& dir, const VECTOR3& rot) {
    VECTOR3 d = unit(dir);
    if (length(d) == 0) d = VECTOR3{0, 0, 1};
    VECTOR3 r = rot - d * dotp(rot, d);
    if (length(r) < 1e-12) r = std::fabs(d.x) < 0.9 ? VECTOR3{1, 0, 0} - d * d.x : VECTOR3{0, 1, 0} - d * d.y;
    r = unit(r);
    return fromColumns(d, r, crossp(d, r));
}

// Rotation about a vessel-frame axis by |w|·dt (Rodrigues).
MATRIX3 axisRotation(const VECTOR3& w, double dt) {
    const double angle = length(w) * dt;
    if (angle == 0) return identity3();
    const VECTOR3 k = unit(w);
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    return _M(t * k.x * k.x + c, t * k.x * k.y - s * k.z, t * k.x * k.z + s * k.y,  //
              t * k.x * k.y + s * k.z, t * k.y * k.y + c, t * k.y * k.z - s * k.x,  //
              t * k.x * k.z - s * k.y, t * k.y * k.z + s * k.x, t * k.z * k.z + c);
}

// Re-orthonormalises a matrix drifting from repeated products.
MATRIX3 orthonormal(const MATRIX3& m) {
    VECTOR3 x{m.m11, m.m21, m.m31}, y{m.m12, m.m22, m.m32};
    x = unit(x);
    y = unit(y - x * dotp(x, y));
    return fromColumns(x, y, crossp(x, y));
}

}  // namespace

MATRIX3 transpose(const MATRIX3& m) { return _M(m.m11, m.m21, m.m31, m.m12, m.m22, m.m32, m.m13, m.m23, m.m33); }

MATRIX3 rotationFromEuler(const VECTOR3& a) { return mul(rotX(a.x), mul(rotY(a.y), rotZ(a.z))); }

VECTOR3 eulerFromRotation(const MATRIX3& r) {
    const double s = std::clamp(r.m13, -1.0, 1.0);
    const double beta = std::asin(s);
    if (std::fabs(s) > kGimbalLimit) return VECTOR3{std::atan2(r.m32, r.m22), beta, 0};
    return VECTOR3{std::atan2(-r.m23, r.m33), beta, std::atan2(-r.m12, r.m11)};
}

namespace {

// The conversions are pure functions of their input's bits, so a result is
// reused only for an input equal to the last one bit for bit (not by ==,
// which would take -0 for +0 and never match a NaN). A ship set to the
// angles it was read at finds both conversions in the one memo.
VECTOR3 anglesOf(const VesselRec& v) {
    AttitudeMemo& m = v.attitudeMemo;
    const bool sameRot = std::memcmp(&m.rot, &v.view.rot, sizeof m.rot) == 0;
    if (m.anglesOfRot && sameRot) return m.arot;
    const VECTOR3 arot = eulerFromRotation(v.view.rot);
    m.rotOfAngles = m.rotOfAngles && sameRot && std::memcmp(&m.arot, &arot, sizeof arot) == 0;
    m.rot = v.view.rot;
    m.arot = arot;
    m.anglesOfRot = true;
    return arot;
}

MATRIX3 rotationOf(VesselRec& v, const VECTOR3& arot) {
    AttitudeMemo& m = v.attitudeMemo;
    const bool sameAngles = std::memcmp(&m.arot, &arot, sizeof arot) == 0;
    if (m.rotOfAngles && sameAngles) return m.rot;
    const MATRIX3 rot = rotationFromEuler(arot);
    m.anglesOfRot = m.anglesOfRot && sameAngles && std::memcmp(&m.rot, &rot, sizeof rot) == 0;
    m.rot = rot;
    m.arot = arot;
    m.rotOfAngles = true;
    return rot;
}

}  // namespace

// The pose that puts point b of a follower onto point a of an anchor: the
// positions coincide, the directions point against each other and the
// rotation references line up. Used for attachments and docking ports.
// Positions are relative to the anchor's reference body.
static void alignTo(const MATRIX3& anchorRot, const VECTOR3& anchorPos, const VECTOR3& aPos, const VECTOR3& aDir,
                    const VECTOR3& aRot, const VECTOR3& bPos, const VECTOR3& bDir, const VECTOR3& bRot,
                    MATRIX3& rot, VECTOR3& pos) {
    const MATRIX3 target = mul(anchorRot, pointFrame(-aDir, aRot));
    rot = mul(target, transpose(pointFrame(bDir, bRot)));
    pos = anchorPos + mul(anchorRot, aPos) - mul(rot, bPos);
}

// Moves follower so that its point fp meets the anchor's point ap, moving and
// turning with the anchor. While a scenario loads, a follower already there
// keeps its loaded values to the bit, so that saving again writes the same
// text. Points are attachment points or docking ports.
template <typename AnchorPoint, typename FollowerPoint>
static void joinPoints(const World& w, VesselRec& follower, const VesselRec& anchor, const AnchorPoint& ap,
                       const FollowerPoint& fp) {
    MATRIX3 rot;
    VECTOR3 rpos;
    alignTo(anchor.view.rot, anchor.view.rpos, ap.pos, ap.dir, ap.rot, fp.pos, fp.dir, fp.rot, rot, rpos);
    // An anchor at the edge of the world puts its follower no farther out
    // than a scenario may place a vessel, so that what is saved loads again.
    rpos = clampComponents(rpos, kMaxPosition);
    if (w.loading && w.closePose(follower, anchor, rot, rpos)) return;
    follower.view.landed = false;
    follower.view.refBody = anchor.view.refBody;
    follower.view.rot = rot;
    follower.view.rpos = rpos;
    follower.view.rvel = anchor.view.rvel;
    follower.view.vrot = anchor.view.vrot;
}

VECTOR3 World::globalPos(const VesselRec& v) const {
    const Body* b = bodyOf(v.view.refBody);
    return (b ? b->pos : VECTOR3{0, 0, 0}) + v.view.rpos;
}

VECTOR3 World::globalVel(const VesselRec& v) const { return v.view.rvel; }  // bodies are fixed

bool World::closePose(const VesselRec& v, const VesselRec& anchor, const MATRIX3& rot, const VECTOR3& rpos) const {
    constexpr double kPosTolerance = 1e-3;  // m
    constexpr double kRotTolerance = 1e-6;  // per matrix element
    if (v.view.landed || v.view.refBody != anchor.view.refBody) return false;
    if (length(v.view.rpos - rpos) > kPosTolerance) return false;
    const double* a = &v.view.rot.m11;
    const double* b = &rot.m11;
    for (int i = 0; i < 9; ++i)
        if (std::fabs(a[i] - b[i]) > kRotTolerance) return false;
    return true;
}

double World::cogElevation(const VesselRec& v) const {
    const VECTOR3* t = v.view.touchdown;
    const VECTOR3 n = crossp(t[1] - t[0], t[2] - t[0]);
    const double len = length(n);
    if (len == 0) return 0;
    return std::fabs(dotp(t[0], n)) / len;
}

void World::placeLanded(VesselRec& v) {
    const Body* b = bodyOf(v.view.refBody);
    if (b == nullptr) return;
    const double lng = v.view.surfLng, lat = v.view.surfLat, hdg = v.view.surfHdg;
    const VECTOR3 up{std::cos(lat) * std::cos(lng), std::sin(lat), std::cos(lat) * std::sin(lng)};
    const VECTOR3 north{-std::sin(lat) * std::cos(lng), std::cos(lat), -std::sin(lat) * std::sin(lng)};
    const VECTOR3 east{-std::sin(lng), 0, std::cos(lng)};
    const VECTOR3 fwd = north * std::cos(hdg) + east * std::sin(hdg);
    const MATRIX3 local = fromColumns(crossp(up, fwd), up, fwd);
    v.view.rot = mul(b->rot, local);
    v.view.rpos = mul(b->rot, up * (b->radius + cogElevation(v)));
    v.view.rvel = VECTOR3{0, 0, 0};
    v.view.vrot = VECTOR3{0, 0, 0};
}

bool World::isStatus2(const void* status, const char* where) const {
    if (status == nullptr) {
        violation(std::string(where) + ": null status record");
        return false;
    }
    if (static_cast<const VESSELSTATUS2*>(status)->version != 2) {
        violation(std::string(where) + ": status record version must be 2");
        return false;
    }
    return true;
}

void World::fillStatus(const VesselRec& v, VESSELSTATUS2& s) const {
    s.flag = 0;
    s.rbody = v.view.refBody;
    s.base = nullptr;
    s.port = 0;
    s.status = v.view.landed ? 1 : 0;
    s.rpos = v.view.rpos;
    s.rvel = v.view.rvel;
    s.vrot = v.view.vrot;
    s.arot = anglesOf(v);
    s.surf_lng = v.view.landed ? v.view.surfLng : 0;
    s.surf_lat = v.view.landed ? v.view.surfLat : 0;
    s.surf_hdg = v.view.landed ? v.view.surfHdg : 0;
    s.nfuel = 0;
    s.fuel = nullptr;
    s.nthruster = 0;
    s.thruster = nullptr;
    s.ndockinfo = 0;
    s.dockinfo = nullptr;
    s.xpdr = 0;
}

static bool finite3(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void World::applyStatus(VesselRec& v, const VESSELSTATUS2& s) {
    if (s.rbody != nullptr) {
        if (bodyOf(s.rbody) == nullptr) {
            violation("DefSetStateEx: rbody is not a celestial body handle");
            return;
        }
        v.view.refBody = s.rbody;
    }
    if (s.status == 1) {
        v.view.landed = true;
        if (std::isfinite(s.surf_lng) && std::isfinite(s.surf_lat) && std::isfinite(s.surf_hdg)) {
            v.view.surfLng = s.surf_lng;
            v.view.surfLat = s.surf_lat;
            v.view.surfHdg = s.surf_hdg;
        }
        placeLanded(v);
    } else {
        v.view.landed = false;
        if (withinBound(s.rpos, kMaxPosition)) v.view.rpos = s.rpos;
        if (withinBound(s.rvel, kMaxSpeed)) v.view.rvel = s.rvel;
        if (withinBound(s.vrot, kMaxRotationRate)) v.view.vrot = s.vrot;
        if (finite3(s.arot)) v.view.rot = rotationOf(v, s.arot);
    }
    if ((s.flag & VS_FUELLIST) && s.fuel) {
        for (DWORD i = 0; i < s.nfuel; ++i) {
            const DWORD idx = s.fuel[i].idx;
            if (idx >= v.view.propellants.size() || !std::isfinite(s.fuel[i].level)) continue;
            PropellantView& p = v.view.propellants[idx];
            p.mass = std::clamp(s.fuel[i].level, 0.0, 1.0) * p.maxMass;
        }
    }
    if ((s.flag & VS_THRUSTLIST) && s.thruster) {
        for (DWORD i = 0; i < s.nthruster; ++i) {
            const DWORD idx = s.thruster[i].idx;
            if (idx >= v.view.thrusters.size() || !std::isfinite(s.thruster[i].level)) continue;
            v.view.thrusterLevels[idx] = std::clamp(s.thruster[i].level, 0.0, 1.0);
            if (v.view.thrusterLevels[idx] > 0) noteLit(v, idx);
        }
    }
    if ((s.flag & VS_DOCKINFOLIST) && s.dockinfo) {
        for (DWORD i = 0; i < s.ndockinfo; ++i) {
            VesselRec* mate = findVessel(s.dockinfo[i].rvessel);
            if (mate && mate != &v) dock(v, static_cast<int>(s.dockinfo[i].idx), *mate, static_cast<int>(s.dockinfo[i].ridx));
        }
    }
    v.view.mass = vesselMass(v.view);
    if (!loading) followMoved(v);  // a load places every child once at its end
}

void World::followMoved(VesselRec& v) {
    // A vessel with no mate, no parent and no child carries nothing, and
    // every other vessel already stands where its parent puts it: a move
    // made since was followed when it was made.
    if (v.dockedPorts == 0 && v.parent == nullptr && v.childCount == 0) return;
    if (!loading && v.dockedPorts != 0) {
        collectAssembly(v);
        followDocked();
    }
    followParents();
}

void World::setEmptyMass(VesselRec& v, double kg) {
    if (!std::isfinite(kg) || kg <= 0) return;
    v.view.emptyMass = kg;
    v.view.mass = vesselMass(v.view);
}

// ---- Motion ------------------------------------------------------------------------

namespace {

// Thrust of one vessel this step, vessel frame, with its propellant taken.
// A vessel whose levels are all known to be 0 has none, and its thrusters and
// tanks are not read; its mass stays what the last change of a tank or of the
// empty mass made it. Thrusters past the last that may be lit are not read
// either.
void thrust(VesselRec& v, double dt, VECTOR3& force, VECTOR3& torque) {
    if (!v.thrustMayBeLit) return;
    size_t litBegin = 0, litEnd = 0;
    const size_t end = std::min(size_t{v.litEnd}, v.view.thrusters.size());
    for (size_t k = v.litBegin; k < end; ++k) {
        const double level = v.view.thrusterLevels[k];
        if (level <= 0) continue;
        const ThrusterView& t = v.view.thrusters[k];
        if (litEnd == 0) litBegin = k;
        litEnd = k + 1;
        if (t.maxThrust <= 0) continue;
        PropellantView* tank = nullptr;
        if (const int ti = elementIndex(v, t.tank, Kind::Propellant, v.view.propellants.size()); ti >= 0)
            tank = &v.view.propellants[static_cast<size_t>(ti)];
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
    v.thrustMayBeLit = litEnd != 0;
    v.litBegin = static_cast<uint32_t>(litBegin);
    v.litEnd = static_cast<uint32_t>(litEnd);
    v.view.mass = vesselMass(v.view);
}

}  // namespace

// A vessel in free flight is referred to the body that pulls on it hardest, as
// a pilot expects (a ship a few thousand kilometres from Earth orbits Earth,
// even after something set its state relative to the Sun). Bodies do not
// move, so the change of reference only rebases the relative position.
const Body* World::takeDominantReference(VesselRec& v, const Body& current, bool note) {
    const VECTOR3 global = current.pos + v.view.rpos;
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
    if (best != &current && !rebase(v, *best, global - best->pos)) return &current;
    if (note) {
        noteDominance(v, *best, global);
    } else {
        v.domBody = 0;
    }
    return best;
}

// Refers the vessel to body to, at rebased relative to it. Far out, relative
// to another body may be past what a scenario holds: the vessel keeps its
// reference then, and the next frame walks the bodies again.
bool World::rebase(VesselRec& v, const Body& to, const VECTOR3& rebased) {
    if (!withinBound(rebased, kMaxPosition)) {
        v.domBody = 0;
        return false;
    }
    v.view.rpos = rebased;
    v.view.refBody = bodyHandle(static_cast<size_t>(&to - bodies.data()));
    return true;
}

// How far the vessel may move from global (where best pulls hardest) before
// another body could pull as hard. Moving by d changes every distance by d at
// most, so best still wins while sqrt(gm_best)·(r_other − d) exceeds
// sqrt(gm_other)·(r_best + d). Half that distance is kept, and only where it
// is large beside the distances and the coordinates, so that rounding in the
// walk over the bodies cannot turn the comparison: within the reach the walk
// gives best again. Anywhere else the walk runs every frame.
void World::noteDominance(VesselRec& v, const Body& best, const VECTOR3& global) const {
    constexpr double kMinRelativeMargin = 1e-6;
    v.domBody = 0;
    v.domReach2 = -1;
    if (bodies.size() > kMaxIndex) return;
    const double rb = length(global - best.pos);
    const double sb = std::sqrt(best.gm);
    const double scale = length(global) + length(best.pos);
    double reach = std::numeric_limits<double>::infinity();
    for (const Body& o : bodies) {
        if (&o == &best) continue;
        const double ro = length(global - o.pos);
        const double so = std::sqrt(o.gm);
        const double margin = (sb * ro - so * rb) / (sb + so);
        const double floor = kMinRelativeMargin * (scale + length(o.pos));
        if (!(margin > kMinRelativeMargin * (rb + ro)) || !(rb > floor) || !(ro > floor)) return;
        reach = std::min(reach, 0.5 * margin);
    }
    v.domBody = static_cast<uint16_t>(&best - bodies.data() + 1);
    v.domAnchor = v.view.rpos;
    v.domReach2 = reach * reach;
}

// A vessel that left its reach walks the bodies without noting a new one:
// one that keeps leaving it (a ship at warp, moving farther in a frame than
// the reach allows) pays for the reach only every other frame, and one that
// stops moving so far has it again in the next.
const Body* World::dominantBody(VesselRec& v, const Body& current) {
    if (dotp(v.view.rpos, v.view.rpos) < current.reach2) return &current;
    if (v.domBody == 0) return takeDominantReference(v, current);
    const Body& dom = bodies[v.domBody - 1u];
    if (&dom == &current) {
        const VECTOR3 d = v.view.rpos - v.domAnchor;
        if (dotp(d, d) < v.domReach2) return &current;
        return takeDominantReference(v, current, false);
    }
    // Set relative to another body since (as a drive does): the same
    // rebasing as the walk's, once the position is known to be in reach.
    const VECTOR3 rebased = (current.pos + v.view.rpos) - dom.pos;
    const VECTOR3 d = rebased - v.domAnchor;
    if (!(dotp(d, d) < v.domReach2)) return takeDominantReference(v, current, false);
    return rebase(v, dom, rebased) ? &dom : &current;
}

void World::collectAssembly(VesselRec& first) {
    const uint64_t mark = ++walkStamp;
    assembly.clear();
    assembly.push_back(&first);
    first.visitStamp = mark;
    first.walkIndex = 0;
    for (size_t i = 0; i < assembly.size(); ++i) {
        for (const DockLink& l : assembly[i]->dockLinks) {
            VesselRec* m = findVessel(l.mate);
            if (m && m->visitStamp != mark) {
                m->visitStamp = mark;
                m->walkIndex = assembly.size();
                assembly.push_back(m);
            }
        }
    }
}

void World::followDocked(const VesselRec* hold) {
    // Each member follows the first of its mates that the walk reached before
    // it, port by port in port order; walkIndex says where a mate stands, so
    // a chain of any length costs its length.
    for (size_t i = 1; i < assembly.size(); ++i) {
        VesselRec* a = assembly[i];
        if (a->parent || a == hold) continue;
        for (size_t p = 0; p < a->dockLinks.size(); ++p) {
            VesselRec* m = findVessel(a->dockLinks[p].mate);
            if (m == nullptr || m->walkIndex >= i) continue;
            joinPoints(*this, *a, *m, m->view.docks[static_cast<size_t>(a->dockLinks[p].matePort)], a->view.docks[p]);
            break;
        }
    }
}

VesselRec& World::topOf(VesselRec& v) {
    if (v.parent == nullptr) return v;
    if (v.topStamp == attachEpoch)
        if (VesselRec* t = findVessel(v.top)) return *t;
    // Up to a vessel that hangs on none or knows its top; everything passed
    // on the way learns it too. attach() makes no rings, so the walk ends.
    topChain.clear();
    VesselRec* top = &v;
    for (VesselRec* c = &v;;) {
        if (c->parent == nullptr) {
            top = c;
            break;
        }
        if (c->topStamp == attachEpoch)
            if (VesselRec* t = findVessel(c->top)) {
                top = t;
                break;
            }
        topChain.push_back(c);
        VesselRec* p = findVessel(c->parent);
        if (p == nullptr) {
            top = c;
            break;
        }
        c = p;
    }
    for (VesselRec* c : topChain) {
        c->top = top->view.handle;
        c->topStamp = attachEpoch;
    }
    return *top;
}

// Whether v may be down to its gear: the gear plane lies no farther from the
// centre than its first point, and that no farther than the sum of its
// coordinates, so most vessels are ruled out without a square root. Vessels
// well above the ground are ruled out on their position alone, which a walk
// over every vessel has in cache already (the gear points are not).
static inline bool nearGround(const VesselRec& v, const Body& b) {
    constexpr double kGearReachLimit = 1.0e4;  // m; no vessel's gear lies farther from its origin
    const double r2 = dotp(v.view.rpos, v.view.rpos);
    const double ceiling = b.radius + kGearReachLimit;
    if (r2 >= ceiling * ceiling) return false;
    const VECTOR3& t0 = v.view.touchdown[0];
    const double reach = b.radius + std::fabs(t0.x) + std::fabs(t0.y) + std::fabs(t0.z);
    return r2 < reach * reach && r2 > 0;
}

void World::touchDown(VesselRec& v, const Body& b) {
    if (!nearGround(v, b)) return;
    const double r = length(v.view.rpos);
    if (r - b.radius >= cogElevation(v) || dotp(v.view.rvel, v.view.rpos) > 0) return;
    const VECTOR3 up = tmul(b.rot, v.view.rpos) / r;  // body frame
    const double lng = std::atan2(up.z, up.x);
    const double lat = std::asin(std::clamp(up.y, -1.0, 1.0));
    const VECTOR3 north{-std::sin(lat) * std::cos(lng), std::cos(lat), -std::sin(lat) * std::sin(lng)};
    const VECTOR3 east{-std::sin(lng), 0, std::cos(lng)};
    const VECTOR3 fwd = tmul(b.rot, mul(v.view.rot, VECTOR3{0, 0, 1}));
    v.view.landed = true;
    v.view.surfLng = lng;
    v.view.surfLat = lat;
    v.view.surfHdg = std::atan2(dotp(fwd, east), dotp(fwd, north));
    placeLanded(v);
}

// The general step below for an assembly of one vessel with neither force nor
// torque, with the same arithmetic in the same order: mass, rotation, the
// dominant body, then gravity. With no force, a landed vessel never lifts off
// (the upward thrust is 0 against a pull that is not negative), and adding
// the zero force still turns a -0 component of the acceleration into +0.
void World::moveAlone(VesselRec& v, double dt) {
    const bool landed = v.view.landed;
    const bool massive = v.view.mass > 0;
    if (!landed && dt > 0) {
        const VECTOR3& w = v.view.vrot;
        if (w.x != 0 || w.y != 0 || w.z != 0) v.view.rot = orthonormal(mul(v.view.rot, axisRotation(w, dt)));
    }
    const Body* b = bodyOf(v.view.refBody);
    if (b == nullptr) return;
    if (landed) {
        placeLanded(v);
        return;
    }
    // Inside its body's reach (nearly every orbiting vessel) the reference
    // stands and the distance needs no second pass over the position.
    const double r2 = dotp(v.view.rpos, v.view.rpos);
    double r;
    if (r2 < b->reach2) {
        r = std::sqrt(r2);
    } else {
        b = dominantBody(v, *b);
        r = length(v.view.rpos);
    }
    VECTOR3 acc = r > 0 ? v.view.rpos * (-b->gm / (r * r * r)) : VECTOR3{0, 0, 0};
    if (massive) acc += VECTOR3{0, 0, 0};
    const VECTOR3 vel = v.view.rvel + acc * dt;
    const VECTOR3 pos = v.view.rpos + vel * dt;
    if (withinBound(vel, kMaxSpeed) && withinBound(pos, kMaxPosition)) {
        v.view.rvel = vel;
        v.view.rpos = pos;
    }
    if (nearGround(v, *b)) touchDown(v, *b);
}

void World::moveVessels(double dt) {
    const uint64_t stamp = walkStamp + 1;  // every assembly walked this frame is marked stamp or later
    const size_t count = list.size();
    for (size_t n = 0; n < count; ++n) {
        VesselRec* const first = list[n];
        if (n + kPrefetchAhead < count) prefetchRecord(list[n + kPrefetchAhead]);
        if (n + kPrefetchObject < count && list[n + kPrefetchObject]->thrustMayBeLit)
            prefetchThrustHeads(list[n + kPrefetchObject]);
        if (n + kPrefetchElements < count && list[n + kPrefetchElements]->thrustMayBeLit) {
            prefetchElements(list[n + kPrefetchElements]);
            prefetchLitThrusters(list[n + kPrefetchElements]);
        }
        if (first->dockedPorts == 0 && first->parent == nullptr && !first->forceAdded && !first->thrustMayBeLit)
            [[likely]] {
            moveAlone(*first, dt);
            continue;
        }
        if (first->parent) {
            first->forceAdded = false;  // a child moves with its parent only
            continue;
        }
        if (first->dockedPorts != 0 && first->visitStamp >= stamp) continue;
        // The vessel and everything docked to it move as one. A landed member
        // carries the assembly, so that nothing docked to a vessel on the ground
        // falls; otherwise the first of the assembly in list order does.
        if (first->dockedPorts == 0) {
            assembly.clear();
            assembly.push_back(first);
        } else {
            collectAssembly(*first);
            // An assembly with a member hanging on a chain of parents whose
            // top is outside it goes where that chain takes it: followParents
            // places it. A top inside it carries it, however deep below the
            // member docked to it hangs: its chain follows it, never the
            // other way round.
            VesselRec* top = nullptr;
            bool hanging = false;
            for (VesselRec* a : assembly) {
                if (a->parent == nullptr) continue;
                VesselRec& t = topOf(*a);
                if (t.visitStamp != walkStamp) {
                    hanging = true;
                    break;
                }
                if (top == nullptr) top = &t;
            }
            if (hanging) {
                for (VesselRec* a : assembly) {
                    a->force = a->torque = VECTOR3{0, 0, 0};
                    a->forceAdded = false;
                }
                continue;
            }
            const auto grounded =
                std::find_if(assembly.begin(), assembly.end(), [](const VesselRec* a) { return a->view.landed; });
            VesselRec* carrier = top ? top : grounded != assembly.end() ? *grounded : assembly.front();
            if (carrier != assembly.front()) collectAssembly(*carrier);
        }
        VesselRec* const v = assembly.front();
        bool landed = false;
        double mass = 0;
        VECTOR3 globalForce{0, 0, 0};
        for (VesselRec* a : assembly) {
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
            mass += a->view.mass;
            if (pushed) globalForce += mul(a->view.rot, f);
            landed = landed || a->view.landed;
            if (a == v && !a->view.landed && dt > 0) {
                // Rotation of the carrier: torque about its own axes.
                // A spin past what the host carries (a torque no arithmetic
                // can take) is refused and the old one kept.
                if (twisted) {
                    const VECTOR3 pmi = a->view.pmi;
                    const double m = std::max(a->view.mass, 1e-9);
                    VECTOR3 spin = a->view.vrot;
                    if (pmi.x > 0) spin.x += tq.x / (m * pmi.x) * dt;
                    if (pmi.y > 0) spin.y += tq.y / (m * pmi.y) * dt;
                    if (pmi.z > 0) spin.z += tq.z / (m * pmi.z) * dt;
                    if (withinBound(spin, kMaxRotationRate)) a->view.vrot = spin;
                }
                const VECTOR3& w = a->view.vrot;
                if (w.x != 0 || w.y != 0 || w.z != 0)
                    a->view.rot = orthonormal(mul(a->view.rot, axisRotation(w, dt)));
            }
        }
        const Body* b = bodyOf(v->view.refBody);
        if (!landed && b) b = dominantBody(*v, *b);
        if (landed && v->view.landed && b && mass > 0) {
            // Lift-off once the thrust along the local vertical beats gravity.
            const VECTOR3 up = unit(v->view.rpos);
            const double r = length(v->view.rpos);
            if (dotp(globalForce, up) / mass > b->gm / (r * r)) v->view.landed = false;
        }
        if (landed && v->view.landed) {
            placeLanded(*v);
        } else if (b) {
            const double r = length(v->view.rpos);
            VECTOR3 acc = r > 0 ? v->view.rpos * (-b->gm / (r * r * r)) : VECTOR3{0, 0, 0};
            if (mass > 0) acc += globalForce / mass;
            // Semi-implicit Euler: velocity first. A step whose result the
            // host cannot carry (a force no arithmetic can take) is refused
            // and the vessel keeps its state.
            const VECTOR3 vel = v->view.rvel + acc * dt;
            const VECTOR3 pos = v->view.rpos + vel * dt;
            if (withinBound(vel, kMaxSpeed) && withinBound(pos, kMaxPosition)) {
                v->view.rvel = vel;
                v->view.rpos = pos;
            }
            if (!landed && nearGround(*v, *b)) touchDown(*v, *b);
        }
        // Members follow the carrier port by port, in walk order.
        followDocked();
    }
    followParents();
}

void World::followParents() {
    if (attachedChildren == 0) return;
    // Parents first: walk up from each vessel to one already placed (or the
    // top of its chain), then place downwards. Every vessel is walked once, so
    // a chain of any length costs its length.
    const uint64_t mark = ++placeStamp;
    for (VesselRec* v : list) {
        if (v->parent == nullptr || v->placeStamp == mark) continue;
        chain.clear();
        for (VesselRec* c = v; c && c->parent && c->placeStamp != mark; c = findVessel(c->parent)) {
            c->placeStamp = mark;
            chain.push_back(c);
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            VesselRec* child = *it;
            VesselRec* parent = findVessel(child->parent);
            if (parent == nullptr || child->parentPoint < 0 || child->parentChildPoint < 0) continue;
            joinPoints(*this, *child, *parent, parent->view.attachments[static_cast<size_t>(child->parentChildPoint)],
                       child->view.attachments[static_cast<size_t>(child->parentPoint)]);
            // Whatever is docked to a hanging vessel comes with it, except
            // the top of its own chain, which the chain follows.
            if (!child->dockLinks.empty()) {
                collectAssembly(*child);
                if (assembly.size() > 1) followDocked(&topOf(*child));
            }
        }
    }
}

// ---- Attachments and docking ---------------------------------------------------------

bool World::attach(VesselRec& parent, int parentPoint, VesselRec& child, int childPoint, bool checkRing) {
    if (&parent == &child || child.parent) return false;
    if (parentPoint < 0 || static_cast<size_t>(parentPoint) >= parent.view.attachments.size()) return false;
    if (childPoint < 0 || static_cast<size_t>(childPoint) >= child.view.attachments.size()) return false;
    if (parent.view.attachments[static_cast<size_t>(parentPoint)].toParent) return false;
    if (!child.view.attachments[static_cast<size_t>(childPoint)].toParent) return false;
    if (parent.attachLinks[static_cast<size_t>(parentPoint)].peer) return false;
    if (child.attachLinks[static_cast<size_t>(childPoint)].peer) return false;
    // No rings: the child may not be the parent's ancestor. Every vessel has
    // one parent at most and no ring is ever made, so the walk ends.
    if (checkRing)
        for (VesselRec* a = findVessel(parent.parent); a; a = findVessel(a->parent))
            if (a == &child) return false;

    parent.attachLinks[static_cast<size_t>(parentPoint)] = AttachLink{child.view.handle, childPoint};
    child.attachLinks[static_cast<size_t>(childPoint)] = AttachLink{parent.view.handle, parentPoint};
    parent.view.attachments[static_cast<size_t>(parentPoint)].attached = child.view.name;
    child.view.attachments[static_cast<size_t>(childPoint)].attached = parent.view.name;
    child.parent = parent.view.handle;
    ++parent.childCount;
    ++attachedChildren;
    ++attachEpoch;
    child.parentPoint = childPoint;
    child.parentChildPoint = parentPoint;
    if (!loading) followParents();
    return true;
}

bool World::detach(VesselRec& parent, int parentPoint, double vel) {
    if (parentPoint < 0 || static_cast<size_t>(parentPoint) >= parent.attachLinks.size()) return false;
    AttachLink& link = parent.attachLinks[static_cast<size_t>(parentPoint)];
    if (link.peer && parent.childCount > 0) --parent.childCount;
    VesselRec* child = findVessel(link.peer);
    const int childPoint = link.peerIndex;
    link = AttachLink{};
    parent.view.attachments[static_cast<size_t>(parentPoint)].attached.clear();
    if (child == nullptr) return false;
    if (childPoint >= 0 && static_cast<size_t>(childPoint) < child->attachLinks.size()) {
        child->attachLinks[static_cast<size_t>(childPoint)] = AttachLink{};
        child->view.attachments[static_cast<size_t>(childPoint)].attached.clear();
    }
    if (child->parent) --attachedChildren;
    ++attachEpoch;
    child->parent = nullptr;
    child->parentPoint = child->parentChildPoint = -1;
    if (std::isfinite(vel) && vel != 0) {
        const VECTOR3 dir = unit(parent.view.attachments[static_cast<size_t>(parentPoint)].dir);
        child->view.rvel = clampComponents(child->view.rvel + mul(parent.view.rot, dir) * vel, kMaxSpeed);
    }
    return true;
}

int World::dock(VesselRec& a, int portA, VesselRec& b, int portB) {
    if (&a == &b) return DOCK_REFUSED;
    if (portA < 0 || static_cast<size_t>(portA) >= a.view.docks.size()) return DOCK_REFUSED;
    if (portB < 0 || static_cast<size_t>(portB) >= b.view.docks.size()) return DOCK_REFUSED;
    if (a.dockLinks[static_cast<size_t>(portA)].mate) return DOCK_PORT_BUSY;
    if (b.dockLinks[static_cast<size_t>(portB)].mate) return DOCK_TARGET_PORT_BUSY;
    a.dockLinks[static_cast<size_t>(portA)] = DockLink{b.view.handle, portB};
    b.dockLinks[static_cast<size_t>(portB)] = DockLink{a.view.handle, portA};
    ++a.dockedPorts;
    ++b.dockedPorts;
    a.view.docks[static_cast<size_t>(portA)].mate = b.view.name;
    b.view.docks[static_cast<size_t>(portB)].mate = a.view.name;
    // a moves onto b's port. While a scenario loads, a vessel standing on the
    // ground or hanging on a parent stays where the file put it (its parent
    // places it at the end of the load) and its mate comes to it; when both
    // are held so, neither moves. Two vessels of one tree of attachments
    // never move for a dock: the tree holds them where they are.
    const auto staysPut = [this](const VesselRec& v) {
        return loading && (v.view.landed || v.parent || !v.pendingAttach.empty());
    };
    const bool oneTree = (a.parent || b.parent) && &topOf(a) == &topOf(b);
    if (oneTree) {
    } else if (!staysPut(a))
        joinPoints(*this, a, b, b.view.docks[static_cast<size_t>(portB)], a.view.docks[static_cast<size_t>(portA)]);
    else if (!staysPut(b))
        joinPoints(*this, b, a, a.view.docks[static_cast<size_t>(portA)], b.view.docks[static_cast<size_t>(portB)]);
    if (!loading) followParents();
    return DOCK_DONE;
}

bool World::undock(VesselRec& a, int port) {
    if (port < 0 || static_cast<size_t>(port) >= a.dockLinks.size()) return false;
    DockLink& link = a.dockLinks[static_cast<size_t>(port)];
    if (link.mate == nullptr) return false;
    if (VesselRec* m = findVessel(link.mate)) {
        if (link.matePort >= 0 && static_cast<size_t>(link.matePort) < m->dockLinks.size() &&
            m->dockLinks[static_cast<size_t>(link.matePort)].mate != nullptr) {
            m->dockLinks[static_cast<size_t>(link.matePort)] = DockLink{};
            --m->dockedPorts;
            m->view.docks[static_cast<size_t>(link.matePort)].mate.clear();
        }
    }
    link = DockLink{};
    --a.dockedPorts;
    a.view.docks[static_cast<size_t>(port)].mate.clear();
    return true;
}

}  // namespace sim
