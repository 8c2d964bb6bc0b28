// Status records and placement: a vessel's state read and set as the
// VESSELSTATUS2 record carries it, landed placement and the mass.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/attitude.h"
#include "core/physics.h"
#include "core/world.h"

namespace sim {

VECTOR3 World::globalPos(const VesselRec& v) const {
    const Body* b = bodyOf(v.view.refBody);
    return (b ? b->pos : VECTOR3{0, 0, 0}) + v.view.rpos;
}

VECTOR3 World::globalVel(const VesselRec& v) const { return v.view.rvel; }  // bodies are fixed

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

const char* World::status2Problem(const void* status) {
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

void World::fillStatus(const VesselRec& v, VESSELSTATUS2& s) const {
    s.flag = 0;
    s.rbody = v.view.refBody;
    s.base = nullptr;
    s.port = 0;
    s.status = v.view.landed ? 1 : 0;
    s.rpos = v.view.rpos;
    s.rvel = v.view.rvel;
    s.vrot = v.view.vrot;
    s.arot = v.attitude.anglesOf(v.view.rot);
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
        if (events && !loading) events->reference(v.view, bodyOf(s.rbody)->name, bodyName(v.view.refBody));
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
        if (finite3(s.arot)) v.view.rot = v.attitude.rotationOf(s.arot);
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
            if (v.view.thrusterLevels[idx] > 0) v.thrustMayBeLit = true;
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
    if (!std::isfinite(kg) || kg < 0) return;  // 0 kg is a mass like any other
    if (events) events->mass(v.view, v.view.emptyMass, kg);
    v.view.emptyMass = kg;
    v.view.mass = vesselMass(v.view);
}

}  // namespace sim
