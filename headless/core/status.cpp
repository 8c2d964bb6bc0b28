// Status records and placement: a vessel's state read and set as the
// VESSELSTATUS2 record carries it, landed placement and the mass.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/attitude.h"
#include "core/physics.h"
#include "core/world.h"

namespace sim {

// An unknown reference body counts as the origin, so the result is then just rpos.
VECTOR3 World::globalPos(const VesselRec& v) const {
    const Body* b = bodyOf(v.refBody);
    return (b ? b->pos : VECTOR3{0, 0, 0}) + v.rpos;
}

VECTOR3 World::globalVel(const VesselRec& v) const { return v.rvel; }  // bodies are fixed

// Distance from the vessel's origin to the plane through its first three touchdown points. The
// absolute value makes their winding order irrelevant: points that all have y = -2 give 2 either
// way.
double World::cogElevation(const VesselRec& v) const {
    const VECTOR3* t = v.touchdown;
    const VECTOR3 n = crossp(t[1] - t[0], t[2] - t[0]);
    const double len = length(n);
    // Collinear or coincident points span no plane, and dividing by len would give NaN.
    if (len == 0) return 0;
    return std::fabs(dotp(t[0], n)) / len;
}

// Rebuilds the whole pose from surfLng, surfLat and surfHdg, in radians. The vessel stays as it
// was if its reference body is unknown.
void World::placeLanded(VesselRec& v) {
    const Body* b = bodyOf(v.refBody);
    if (b == nullptr) return;
    const double lng = v.surfLng, lat = v.surfLat, hdg = v.surfHdg;
    // At lat 0, lng 0 these give up (1,0,0), north (0,1,0) and east (0,0,1). Heading 0 then faces
    // north and pi/2 faces east.
    const VECTOR3 up{std::cos(lat) * std::cos(lng), std::sin(lat), std::cos(lat) * std::sin(lng)};
    const VECTOR3 north{-std::sin(lat) * std::cos(lng), std::cos(lat), -std::sin(lat) * std::sin(lng)};
    const VECTOR3 east{-std::sin(lng), 0, std::cos(lng)};
    const VECTOR3 fwd = north * std::cos(hdg) + east * std::sin(hdg);
    const MATRIX3 local = fromColumns(crossp(up, fwd), up, fwd);
    v.rot = mul(b->rot, local);
    // The origin sits above the surface by the touchdown distance: radius 1000 and elevation 2 put
    // it 1002 from the body's centre.
    v.rpos = mul(b->rot, up * (b->radius + cogElevation(v)));
    v.rvel = VECTOR3{0, 0, 0};
    v.vrot = VECTOR3{0, 0, 0};
}

const char* World::status2Problem(const void* status) {
    // The null test must come first, since the version test reads the record. Each text starts
    // with a colon because isStatus2 appends it to the caller's name.
    if (status == nullptr) return ": null status record";
    if (static_cast<const VESSELSTATUS2*>(status)->version != 2) return ": status record version must be 2";
    return nullptr;
}

bool World::isStatus2(const void* status, const char* where) const {
    if (const char* problem = status2Problem(status)) {
        violation(where + std::string(problem));
        return false;
    }
    return true;
}

// The version field is not written here. With flag 0 and null lists, handing the record back to
// applyStatus leaves tanks, thrusters and docking alone.
void World::fillStatus(const VesselRec& v, VESSELSTATUS2& s) const {
    s.flag = 0;
    s.rbody = v.refBody;
    s.base = nullptr;
    s.port = 0;
    s.status = v.landed ? 1 : 0;
    s.rpos = v.rpos;
    s.rvel = v.rvel;
    s.vrot = v.vrot;
    s.arot = v.attitude.anglesOf(v.rot);
    s.surf_lng = v.landed ? v.surfLng : 0;
    s.surf_lat = v.landed ? v.surfLat : 0;
    s.surf_hdg = v.landed ? v.surfHdg : 0;
    s.nfuel = 0;
    s.fuel = nullptr;
    s.nthruster = 0;
    s.thruster = nullptr;
    s.ndockinfo = 0;
    s.dockinfo = nullptr;
    s.xpdr = 0;
}

static bool finite3(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// An unknown rbody rejects the record before anything changes, while a null one keeps the current
// reference. After that, bad values are skipped one by one and the rest still apply.
void World::applyStatus(VesselRec& v, const VESSELSTATUS2& s) {
    if (s.rbody != nullptr) {
        if (bodyOf(s.rbody) == nullptr) {
            violation("DefSetStateEx: rbody is not a celestial body handle");
            return;
        }
        // Must precede the assignment, while refBody still names the old body.
        if (events && !loading) events->reference(v, bodyOf(s.rbody)->name, bodyName(v.refBody));
        v.refBody = s.rbody;
    }
    if (s.status == 1) {
        v.landed = true;
        // The angles are taken together or not at all; placement then uses the old ones.
        if (std::isfinite(s.surf_lng) && std::isfinite(s.surf_lat) && std::isfinite(s.surf_hdg)) {
            v.surfLng = s.surf_lng;
            v.surfLat = s.surf_lat;
            v.surfHdg = s.surf_hdg;
        }
        placeLanded(v);
    } else {
        v.landed = false;
        if (withinBound(s.rpos, kMaxPosition)) v.rpos = s.rpos;
        if (withinBound(s.rvel, kMaxSpeed)) v.rvel = s.rvel;
        if (withinBound(s.vrot, kMaxRotationRate)) v.vrot = s.vrot;
        if (finite3(s.arot)) v.rot = v.attitude.rotationOf(s.arot);
    }
    if ((s.flag & VS_FUELLIST) && s.fuel) {
        for (DWORD i = 0; i < s.nfuel; ++i) {
            const DWORD idx = s.fuel[i].idx;
            if (idx >= v.propellants.size() || !std::isfinite(s.fuel[i].level)) continue;
            Tank& p = v.propellants[idx];
            // Level is a fraction of capacity: 0.25 of 400 gives 100, and 1.2 is cut to a full
            // tank.
            p.mass = std::clamp(s.fuel[i].level, 0.0, 1.0) * p.maxMass;
        }
    }
    if ((s.flag & VS_THRUSTLIST) && s.thruster) {
        for (DWORD i = 0; i < s.nthruster; ++i) {
            const DWORD idx = s.thruster[i].idx;
            if (idx >= v.thrusters.size() || !std::isfinite(s.thruster[i].level)) continue;
            v.thrusterLevels[idx] = std::clamp(s.thruster[i].level, 0.0, 1.0);
            // Only ever set here, since a zero level for one thruster says nothing about the
            // others.
            if (v.thrusterLevels[idx] > 0) v.thrustMayBeLit = true;
        }
    }
    if ((s.flag & VS_DOCKINFOLIST) && s.dockinfo) {
        for (DWORD i = 0; i < s.ndockinfo; ++i) {
            VesselRec* mate = findVessel(s.dockinfo[i].rvessel);
            if (mate && mate != &v) dock(v, static_cast<int>(s.dockinfo[i].idx), *mate, static_cast<int>(s.dockinfo[i].ridx));
        }
    }
    // Comes after the fuel list, which may have changed tank masses.
    v.mass = vesselMass(v);
    if (!loading) followMoved(v);  // a load places every child once at its end
}

void World::followMoved(VesselRec& v) {
    // A vessel with no mate, no parent and no child carries nothing, and
    // every other vessel already stands where its parent puts it: a move
    // made since was followed when it was made.
    if (v.dockedPorts == 0 && v.parent == nullptr && v.childCount == 0) return;
    // Docked mates come before parents and children, so followParents runs after the assembly has
    // been dealt with.
    if (!loading && v.dockedPorts != 0) {
        collectAssembly(v);
        followDocked();
    }
    followParents();
}

void World::setEmptyMass(VesselRec& v, double kg) {
    if (!std::isfinite(kg) || kg < 0) return;  // 0 kg is a mass like any other
    // The event needs both old and new values, so it goes out before the overwrite.
    if (events) events->mass(v, v.emptyMass, kg);
    v.emptyMass = kg;
    v.mass = vesselMass(v);
}

}  // namespace sim
