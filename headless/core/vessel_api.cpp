// The VESSEL operations and the VESSEL2 default callbacks, acting on the
// current simulator's record of the vessel. Every handle handed in is checked:
// a stale, foreign or out-of-range one is a contract violation, after which the
// call does nothing and returns its neutral value.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/physics.h"
#include "core/scenario.h"
#include "core/current_world.h"
#include "core/world.h"

using namespace sim;

namespace {

// The VESSEL operation a helper is called from, as a violation names it
// ("VESSEL::SetSize"): as a default argument, it takes the name of the
// function that calls the helper.
struct Op {
    // Helpers pass their own op on when they call one another. A fresh default inside a helper
    // would pick up that helper's name, so a violation would read "VESSEL::vesselAt" instead of
    // naming the operation.
    const char* fn = __builtin_FUNCTION();
    std::string name() const { return std::string("VESSEL::") + fn; }
};

// Must not return: host() dereferences the current world straight after this call.
[[noreturn, gnu::cold]] void noSimulator(Op op) { noCurrentSimulator(op.name().c_str()); }

// The world is looked up on each call and not stored, so an operation acts on whichever simulator
// is current at that moment.
inline World& host(Op op = {}) {
    if (g_currentWorld == nullptr) [[unlikely]]
        noSimulator(op);
    return *g_currentWorld;
}

// The text is appended directly to the operation's name, so each one starts with a colon and a
// space: AddBeacon with ": null beacon record" reports "VESSEL::AddBeacon: null beacon record".
[[gnu::cold]] void violation(const char* what, Op op = {}) { host(op).violation(op.name() + what); }

[[gnu::cold]] VesselRec* badVessel(OBJHANDLE h, Op op) { return host(op).badVessel(h, op.name().c_str()); }

// The record of a vessel handed in; a violation when the handle is stale or foreign.
inline VesselRec* vesselAt(OBJHANDLE h, Op op = {}) {
    // Callers test the result for null and then return their neutral value; the violation has been
    // reported by that time, so they add no message of their own.
    if (VesselRec* v = host(op).findVessel(h)) [[likely]]
        return v;
    return badVessel(h, op);
}

// The record of the vessel whose operation runs.
inline VesselRec* self(OBJHANDLE h, Op op = {}) { return vesselAt(h, op); }

// Finds the reason after element() has already refused the handle. The tests run from the broadest
// to the narrowest, and "out of range" is what remains once null, kind and owner are ruled out. A
// thruster handle passed to GetPropellantMass therefore reports the wrong kind, even if it belongs
// to another vessel too.
[[gnu::cold]] int badElement(const VesselRec& v, const void* h, Kind kind, Op op) {
    const HandleParts p = decodeHandle(h);
    const char* what = h == nullptr                                      ? ": null handle"
                       : p.kind != kind                                  ? ": handle of the wrong kind"
                       : p.slot != v.slot || p.generation != v.generation ? ": handle belongs to another or a deleted vessel"
                                                                          : ": handle index out of range";
    violation(what, op);
    return -1;
}

// Index of an element handle of this vessel, or -1 after reporting a violation.
inline int element(const VesselRec& v, const void* h, Kind kind, size_t count, Op op = {}) {
    // The count must be the length of the list the caller goes on to index, because the result is
    // used as a subscript without a further check.
    if (const int i = elementIndex(v, h, kind, count); i >= 0) [[likely]]
        return i;
    return badElement(v, h, kind, op);
}

// Whether status points to a version-2 status record, else a violation.
bool status2(const void* status, Op op = {}) {
    // The check yields null for a good record and otherwise the text to report, which is appended
    // to the operation's name.
    if (const char* problem = World::status2Problem(status)) [[unlikely]] {
        violation(problem, op);
        return false;
    }
    return true;
}

// One NaN or infinite component is enough to fail the whole vector.
bool finite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The stored mass is a derived total, so a change to a tank has to be followed by this call or the
// record keeps the old figure.
void recomputeMass(VesselRec& v) { v.mass = vesselMass(v); }

// Position or velocity of a vessel relative to a body or another vessel,
// worked out from the vessel's own reference body: relative to that body, or
// to a vessel referred to it, the result is an exact difference rather than
// one of two global sums near 1.5e11 m. Bodies do not move.
VECTOR3 relativeState(const VesselRec& me, OBJHANDLE hRef, bool velocity, Op op = {}) {
    World& w = host(op);
    const VECTOR3 mine = velocity ? me.rvel : me.rpos;
    // The record already holds its state relative to its reference body, so nothing has to be
    // subtracted.
    if (hRef == me.refBody) return mine;
    const Body* home = w.bodyOf(me.refBody);
    // Without a known reference body the origin stands in for it, and the vessel's own position is
    // then taken as global.
    const VECTOR3 homePos = home ? home->pos : VECTOR3{0, 0, 0};
    // The distance between the two bodies is formed first and then taken off. With home at 100,
    // the vessel 7 from it and the other body at 150, the result is 7 - (150 - 100) = -43, the
    // same as 107 - 150. Velocity needs no such step, since bodies are at rest.
    if (const Body* b = w.bodyOf(hRef)) return velocity ? mine : mine - (b->pos - homePos);
    // A handle that is no body has to be a vessel; if it is not that either, the violation is
    // reported here and the result is zero.
    const VesselRec* other = vesselAt(hRef, op);
    if (other == nullptr) return VECTOR3{0, 0, 0};
    // This holds even when the two vessels refer to different bodies, because neither body adds a
    // velocity of its own.
    if (velocity) return mine - other->rvel;
    if (other->refBody == me.refBody) return mine - other->rpos;
    // The other vessel refers to another body, so its global position is first turned into one
    // measured from this vessel's reference body.
    return mine - (w.globalPos(*other) - homePos);
}

inline bool indexOk(size_t idx, size_t count, Op op = {}) {
    // The index must be strictly below the count, so an empty list refuses every index.
    if (idx < count) [[likely]] return true;
    violation(": index out of range", op);
    return false;
}

}  // namespace

// ---- Identity ------------------------------------------------------------------

VESSEL::VESSEL(OBJHANDLE hVessel, int fmodel) : hObj_(hVessel), fmodel_(fmodel) {
    // The lookup is made for its violation alone. The object keeps the handle and no pointer to
    // the record, so each later operation looks the vessel up again.
    vesselAt(hVessel);
}
VESSEL::~VESSEL() = default;

OBJHANDLE VESSEL::GetHandle() const { return hObj_; }
const char* VESSEL::GetName() const {
    VesselRec* me = self(hObj_);
    // The pointer leads into the record's own string, so it is good only while that string is
    // neither changed nor destroyed. The fallback is an empty text and never null.
    return me ? me->name.c_str() : "";
}
const char* VESSEL::GetClassNameA() const {
    VesselRec* me = self(hObj_);
    return me ? me->className.c_str() : "";
}
int VESSEL::GetFlightModel() const { return fmodel_; }

// ---- Physical parameters -----------------------------------------------------------

void VESSEL::SetSize(double radius) {
    // NaN, infinity, zero and negative values leave the old size in place without a violation.
    if (VesselRec* me = self(hObj_); me && std::isfinite(radius) && radius > 0) me->size = radius;
}
double VESSEL::GetSize() const {
    VesselRec* me = self(hObj_);
    return me ? me->size : 0;
}
void VESSEL::SetEmptyMass(double kg) {
    // The value is handed on as it came; the world's own setter deals with it and with whatever
    // depends on it.
    if (VesselRec* me = self(hObj_)) host().setEmptyMass(*me, kg);
}
double VESSEL::GetEmptyMass() const {
    VesselRec* me = self(hObj_);
    return me ? me->emptyMass : 0;
}
double VESSEL::GetMass() const {
    VesselRec* me = self(hObj_);
    if (me == nullptr) return 0;
    // Worked out afresh on each read, so this const method does write to the vessel's record.
    recomputeMass(*me);
    return me->mass;
}
void VESSEL::SetCW(double cw_z_pos, double cw_z_neg, double cw_x, double cw_y) {
    if (VesselRec* me = self(hObj_)) {
        // The slots follow the order of the arguments: the two z values come first, and x and y
        // sit at 2 and 3.
        me->cw[0] = cw_z_pos;
        me->cw[1] = cw_z_neg;
        me->cw[2] = cw_x;
        me->cw[3] = cw_y;
    }
}
void VESSEL::SetRotDrag(const VECTOR3& rd) {
    if (VesselRec* me = self(hObj_)) me->rotDrag = rd;
}
void VESSEL::SetTrimScale(double scale) {
    if (VesselRec* me = self(hObj_)) me->trimScale = scale;
}
void VESSEL::SetCrossSections(const VECTOR3& cs) {
    if (VesselRec* me = self(hObj_)) me->cs = cs;
}
void VESSEL::SetPMI(const VECTOR3& pmi) {
    if (VesselRec* me = self(hObj_)) me->pmi = pmi;
}
void VESSEL::SetSurfaceFrictionCoeff(double mu_lng, double mu_lat) {
    if (VesselRec* me = self(hObj_)) {
        me->frictionLng = mu_lng;
        me->frictionLat = mu_lat;
    }
}
void VESSEL::SetTouchdownPoints(const VECTOR3& pt1, const VECTOR3& pt2, const VECTOR3& pt3) {
    VesselRec* me = self(hObj_);
    if (me == nullptr) return;
    me->touchdown[0] = pt1;
    me->touchdown[1] = pt2;
    me->touchdown[2] = pt3;
    // A vessel in flight merely stores the points. A landed one rests on them, so it has to be
    // placed again, and this must come after all three are stored.
    if (!me->landed) return;
    World& w = host();
    w.placeLanded(*me);
    // The follow-up for a moved vessel is left out while a scenario is loading.
    if (!w.loading) w.followMoved(*me);
}
void VESSEL::EnableTransponder(bool enable) {
    if (VesselRec* me = self(hObj_)) me->transponder = enable;
}
void VESSEL::InitNavRadios(DWORD n) {
    if (VesselRec* me = self(hObj_)) me->navRadios = static_cast<int>(n);
}
void VESSEL::SetCameraOffset(const VECTOR3& ofs) {
    if (VesselRec* me = self(hObj_)) me->cameraOffset = ofs;
}
void VESSEL::SetCameraDefaultDirection(const VECTOR3& dir) {
    if (VesselRec* me = self(hObj_)) me->cameraDir = dir;
}

// ---- Propellant ------------------------------------------------------------------------

PROPELLANT_HANDLE VESSEL::CreatePropellantResource(double maxmass, double mass, double efficiency) {
    VesselRec* me = self(hObj_);
    // The new tank's index is the list's present size. A full list gives null without a violation.
    if (me == nullptr || me->propellants.size() >= kMaxIndex) return nullptr;
    // A capacity that is not finite or not positive becomes 0, which also keeps the upper bound of
    // the clamp below from falling under its lower one.
    const double maxMass = std::isfinite(maxmass) && maxmass > 0 ? maxmass : 0;
    // A mass of exactly -1 asks for a full tank, as does a value that is not finite. With a
    // capacity of 500, -1 gives 500, 700 gives 500 and -3 gives 0.
    const double m = mass == -1.0 || !std::isfinite(mass) ? maxMass : std::clamp(mass, 0.0, maxMass);
    // The handle has to be made before the push, while the size still equals the new tank's index.
    PROPELLANT_HANDLE h = elementHandle<PROPELLANT_HANDLE>(*me, Kind::Propellant, me->propellants.size());
    // The mass argument is stored twice: once clamped, as the content, and once just as the caller
    // gave it.
    me->propellants.push_back(Tank{h, maxMass, m, std::isfinite(efficiency) ? efficiency : 1.0, mass});
    recomputeMass(*me);
    return h;
}
double VESSEL::GetPropellantMass(PROPELLANT_HANDLE ph) const {
    VesselRec* me = self(hObj_);
    if (me == nullptr) return 0;
    const int i = element(*me, ph, Kind::Propellant, me->propellants.size());
    if (i < 0) return 0;
    const Tank& p = me->propellants[static_cast<size_t>(i)];
    return p.mass;
}
double VESSEL::GetPropellantMaxMass(PROPELLANT_HANDLE ph) const {
    VesselRec* me = self(hObj_);
    if (me == nullptr) return 0;
    const int i = element(*me, ph, Kind::Propellant, me->propellants.size());
    return i < 0 ? 0 : me->propellants[static_cast<size_t>(i)].maxMass;
}
void VESSEL::SetPropellantMass(PROPELLANT_HANDLE ph, double mass) {
    VesselRec* me = self(hObj_);
    if (me == nullptr) return;
    const int i = element(*me, ph, Kind::Propellant, me->propellants.size());
    if (i < 0) return;
    Tank& p = me->propellants[static_cast<size_t>(i)];
    // The request is recorded before any test, so it shows what the caller asked for even when the
    // tank's content does not follow.
    p.requestedMass = mass;
    // A clamp lets NaN through, since each comparison with it is false; without this return it
    // would reach the tank and the vessel's total mass. Infinity needs no such care, as it is cut
    // to the capacity.
    if (std::isnan(mass)) return;
    p.mass = std::clamp(mass, 0.0, p.maxMass);
    recomputeMass(*me);
}

// ---- Thrusters -----------------------------------------------------------------------

THRUSTER_HANDLE VESSEL::CreateThruster(const VECTOR3& pos, const VECTOR3& dir, double maxth0, PROPELLANT_HANDLE ph,
                                       double isp0, double isp_ref, double p_ref) {
    VesselRec* me = self(hObj_);
    if (me == nullptr || me->thrusters.size() >= kMaxIndex) return nullptr;
    // A null propellant handle is accepted and makes a thruster with no tank. Any other handle has
    // to name a tank of this same vessel.
    if (ph != nullptr &&
        element(*me, ph, Kind::Propellant, me->propellants.size()) < 0)
        return nullptr;
    THRUSTER_HANDLE h = elementHandle<THRUSTER_HANDLE>(*me, Kind::Thruster, me->thrusters.size());
    Thruster t{h, pos, dir, maxth0, isp0, ph, isp_ref, p_ref, {}};
    me->thrusters.push_back(std::move(t));
    // The levels run parallel to the thrusters and share their indexes, so the two lists must grow
    // together. Starting at 0 keeps the record of whether thrust may be lit correct.
    me->thrusterLevels.push_back(0.0);
    return h;
}
void VESSEL::SetThrusterLevel(THRUSTER_HANDLE th, double level) {
    VesselRec* me = self(hObj_);
    if (me == nullptr) return;
    const int i = element(*me, th, Kind::Thruster, me->thrusterLevels.size());
    // NaN has to be turned away here because the clamp below would pass it on unchanged.
    if (i < 0 || std::isnan(level)) return;
    const double now = std::clamp(level, 0.0, 1.0);
    // While every level is known to be 0, a 0 changes nothing: the level is
    // not read (nor written), which is what an idle ship asks of every frame.
    if (now == 0 && !me->thrustMayBeLit) return;
    double& l = me->thrusterLevels[static_cast<size_t>(i)];
    // The event needs the old level as well as the new one, so it is raised before the store, and
    // only for a real change.
    if (EventSource* e = host().events.get(); e && l != now) e->thrusterLevel(*me, i, l, now);
    l = now;
    // The flag is raised here but not lowered when a level goes to 0, because another thruster may
    // still be burning.
    if (now > 0) me->thrustMayBeLit = true;
}
double VESSEL::GetThrusterLevel(THRUSTER_HANDLE th) const {
    VesselRec* me = self(hObj_);
    if (me == nullptr) return 0;
    const int i = element(*me, th, Kind::Thruster, me->thrusterLevels.size());
    if (i < 0) return 0;
    const double& l = me->thrusterLevels[static_cast<size_t>(i)];
    return l;
}
DWORD VESSEL::GetThrusterCount() const {
    VesselRec* me = self(hObj_);
    return me ? static_cast<DWORD>(me->thrusters.size()) : 0;
}
THGROUP_HANDLE VESSEL::CreateThrusterGroup(THRUSTER_HANDLE* th, int nth, THGROUP_TYPE type) {
    VesselRec* me = self(hObj_);
    if (me == nullptr || me->groups.size() >= kMaxIndex) return nullptr;
    // A null list is fine when the count is 0; the result is then an empty group, which
    // GetThrusterGroupLevel passes over.
    if (nth < 0 || (nth > 0 && th == nullptr)) {
        violation(": null or negative thruster list");
        return nullptr;
    }
    // The group is built apart from the record, so a bad handle halfway through the list leaves
    // the vessel as it was.
    ThrusterGroup g{type, {}};
    for (int k = 0; k < nth; ++k) {
        const int i = element(*me, th[k], Kind::Thruster, me->thrusters.size());
        if (i < 0) return nullptr;
        // Indexes are stored in place of handles, so reading the group's levels needs no handle
        // check.
        g.thrusters.push_back(i);
    }
    THGROUP_HANDLE h = elementHandle<THGROUP_HANDLE>(*me, Kind::Group, me->groups.size());
    me->groups.push_back(std::move(g));
    return h;
}
void VESSEL::SetThrusterGroupLevel(THGROUP_TYPE type, double level) {
    VesselRec* me = self(hObj_);
    if (me == nullptr || std::isnan(level)) return;
    // The old level, a mean over the group, has to be read before setGroupLevels overwrites it.
    // Unlike SetThrusterLevel, this does not compare the two first.
    if (EventSource* e = host().events.get()) e->groupLevel(*me, type, GetThrusterGroupLevel(type), std::clamp(level, 0.0, 1.0));
    setGroupLevels(*me, type, std::clamp(level, 0.0, 1.0));
}
double VESSEL::GetThrusterGroupLevel(THGROUP_TYPE type) const {
    VesselRec* me = self(hObj_);
    if (me == nullptr) return 0;
    // The mean level of the group's thrusters.
    for (const ThrusterGroup& g : me->groups) {
        // The first group of this type that has thrusters decides; later groups of the same type
        // are not added in. Levels of 1.0 and 0.5 give 0.75. Skipping empty groups also avoids a
        // division by zero.
        if (g.type != type || g.thrusters.empty()) continue;
        double sum = 0;
        for (int t : g.thrusters) sum += me->thrusterLevels[static_cast<size_t>(t)];
        return sum / static_cast<double>(g.thrusters.size());
    }
    return 0;
}
UINT VESSEL::AddExhaust(THRUSTER_HANDLE th, double lscale, double wscale, const VECTOR3& pos, const VECTOR3& dir,
                        SURFHANDLE tex) {
    VesselRec* me = self(hObj_);
    if (me == nullptr) return NO_INDEX;
    World& w = host();
    const int i = element(*me, th, Kind::Thruster, me->thrusters.size());
    if (i < 0) return NO_INDEX;
    uint32_t texture = 0;
    if (tex != nullptr) {
        const HandleParts p = decodeHandle(tex);
        // The index means a place in the texture list only if the kind is right, so both are
        // tested before it is used.
        if (p.kind != Kind::Surface || p.index >= w.registry.textures.size()) {
            violation(": not a texture handle");
            return NO_INDEX;
        }
        // Stored one higher than its index, so that 0 can mean "no texture": the first texture in
        // the list is kept as 1.
        texture = p.index + 1;
    }
    me->thrusters[static_cast<size_t>(i)].exhausts.push_back(Exhaust{lscale, wscale, pos, dir, texture});
    // Exhausts are numbered across the whole vessel, not per thruster. With the count at 2, the
    // next one gets 2 and leaves 3, whichever thruster it was added to.
    return static_cast<UINT>(me->exhaustCount++);
}

void VESSEL::AddBeacon(BEACONLIGHTSPEC* bs) {
    VesselRec* me = self(hObj_);
    if (me == nullptr) return;
    if (bs == nullptr) {
        violation(": null beacon record");
        return;
    }
    me->beacons.push_back(bs);
    // The world keeps a total of its own, which has to rise with each beacon added to a vessel's
    // list.
    ++host().beaconTotal;
}

// ---- Meshes ---------------------------------------------------------------------------
// Entries of the mesh list may be empty: InsertMesh beyond the end pads with
// empty entries, and DelMesh empties an entry in the middle of the list (the
// meshes after it keep their indexes, which callers hold on to) and drops the
// empty entries at the end.

namespace {

// Like the other helpers, it takes its caller's name for the violation. The kind is tested along
// with the index because the index alone could just as well come from another sort of handle.
const MeshTemplate* meshTemplate(World& w, MESHHANDLE mesh, Op op = {}) {
    const HandleParts p = decodeHandle(mesh);
    if (p.kind != Kind::Mesh || p.index >= w.registry.meshes.size()) {
        violation(": not a mesh handle", op);
        return nullptr;
    }
    return &w.registry.meshes[p.index];
}

MeshEntry meshEntry(const MeshTemplate& t, const VECTOR3* ofs) {
    // A null offset means the mesh sits at the vessel's origin. A new entry starts out visible
    // from outside only.
    return MeshEntry{t.name, MESHVIS_EXTERNAL, ofs ? *ofs : VECTOR3{0, 0, 0}, t.groups};
}

// All three marks are needed. A real mesh set to MESHVIS_NEVER still has a name or groups, so
// hiding it does not turn it into a free entry.
bool isEmptyEntry(const MeshEntry& m) { return m.name.empty() && m.groups == 0 && m.visibility == MESHVIS_NEVER; }

}  // namespace

UINT VESSEL::AddMesh(MESHHANDLE mesh, const VECTOR3* ofs) {
    VesselRec* me = self(hObj_);
    // A null mesh is refused quietly, whereas a handle of another kind is reported by
    // meshTemplate.
    if (me == nullptr || mesh == nullptr) return NO_INDEX;
    const MeshTemplate* t = meshTemplate(host(), mesh);
    if (t == nullptr) return NO_INDEX;
    // The mesh goes to the end even if there are empty entries further up; filling one of those
    // takes InsertMesh.
    me->meshes.push_back(meshEntry(*t, ofs));
    return static_cast<UINT>(me->meshes.size() - 1);
}
UINT VESSEL::AddMesh(const char* meshname, const VECTOR3* ofs) {
    if (meshname == nullptr) {
        violation(": null mesh name");
        return NO_INDEX;
    }
    // The other overload does the rest, including the vessel check; if loading yields null, it
    // returns NO_INDEX.
    return AddMesh(host().loadMesh(meshname, true), ofs);
}
UINT VESSEL::InsertMesh(MESHHANDLE mesh, UINT idx, const VECTOR3* ofs) {
    VesselRec* me = self(hObj_);
    if (me == nullptr || mesh == nullptr) return NO_INDEX;
    const MeshTemplate* t = meshTemplate(host(), mesh);
    // The limit also bounds the padding below, which would otherwise grow the list up to whatever
    // index was asked for.
    if (t == nullptr || idx >= kMaxIndex) return NO_INDEX;
    auto& list = me->meshes;
    const MeshEntry empty{"", MESHVIS_NEVER, VECTOR3{0, 0, 0}, 0};
    if (idx >= list.size()) {
        // With 2 entries and index 5, this adds empty entries 2 to 4 and the push puts the mesh at
        // 5. At an index equal to the size, nothing is padded and the call is a plain append.
        list.resize(idx, empty);
        list.push_back(meshEntry(*t, ofs));
    } else if (isEmptyEntry(list[idx])) {
        // An empty entry is filled in place, so no other mesh changes its index.
        list[idx] = meshEntry(*t, ofs);
    } else {
        // The entry is taken, so its mesh and those after it move up by one, and indexes that
        // callers hold for them no longer fit.
        list.insert(list.begin() + idx, meshEntry(*t, ofs));
    }
    return idx;
}
bool VESSEL::DelMesh(UINT idx, bool) {
    VesselRec* me = self(hObj_);
    if (me == nullptr) return false;
    auto& list = me->meshes;
    // An index past the end and an entry that is already empty both give false, without a
    // violation.
    if (idx >= list.size() || isEmptyEntry(list[idx])) return false;
    // Of three meshes, deleting 1 leaves an empty entry and a size of 3. Deleting 2 after that
    // drops both 2 and 1 from the end, and the size becomes 1.
    list[idx] = MeshEntry{"", MESHVIS_NEVER, VECTOR3{0, 0, 0}, 0};
    while (!list.empty() && isEmptyEntry(list.back())) list.pop_back();
    return true;
}
void VESSEL::SetMeshVisibilityMode(UINT idx, WORD mode) {
    VesselRec* me = self(hObj_);
    if (me == nullptr) return;
    if (!indexOk(idx, me->meshes.size()))
        return;
    MeshEntry& m = me->meshes[idx];
    // An empty entry is recognised partly by its visibility, so setting a mode on it would make it
    // look like a real mesh and stop it from being reused or dropped.
    if (isEmptyEntry(m)) return;
    m.visibility = mode;
}
UINT VESSEL::GetMeshCount() const {
    VesselRec* me = self(hObj_);
    // Empty entries count too, so this is one more than the last index in use and may exceed the
    // number of real meshes.
    return me ? static_cast<UINT>(me->meshes.size()) : 0;
}
void VESSEL::MeshgroupTransform(VISHANDLE vis, const MESHGROUP_TRANSFORM& mt) {
    VesselRec* me = self(hObj_);
    if (me == nullptr) return;
    // Null is tested by itself, since it would otherwise match a vessel whose visual is null.
    if (vis == nullptr || vis != me->visual) {
        violation(": not this vessel's visual");
        return;
    }
    // The call is only recorded here, in the order it was made; no mesh is changed.
    me->meshTransforms.push_back(MeshTransformCall{vis, mt});
}

// ---- Animations -------------------------------------------------------------------------

UINT VESSEL::CreateAnimation(double initial_state) {
    VesselRec* me = self(hObj_);
    if (me == nullptr) return NO_INDEX;
    me->animations.push_back(Animation{initial_state, {}});
    // The current states are kept in a list parallel to the animations, so that the same index
    // serves both. SetAnimation changes this one and leaves the initial state in the animation
    // alone.
    me->animationStates.push_back(initial_state);
    return static_cast<UINT>(me->animations.size() - 1);
}
ANIMATIONCOMPONENT_HANDLE VESSEL::AddAnimationComponent(UINT anim, double state0, double state1,
                                                        MGROUP_TRANSFORM* trans, ANIMATIONCOMPONENT_HANDLE parent) {
    VesselRec* me = self(hObj_);
    if (me == nullptr || me->componentIndex.size() >= kMaxIndex) return nullptr;
    // An unknown animation gives null quietly here, while SetAnimation and GetAnimation report it.
    if (anim >= me->animations.size()) return nullptr;
    if (trans == nullptr) {
        violation(": null transform");
        return nullptr;
    }
    // A null parent means the component stands alone. Otherwise the parent has to be an existing
    // component of this vessel, though it may belong to another animation.
    if (parent != nullptr && element(*me, parent, Kind::AnimComponent, me->componentIndex.size()) < 0) return nullptr;
    Animation& a = me->animations[anim];
    a.components.push_back(AnimComponent{state0, state1, trans, parent});
    // Component handles count across the whole vessel, and this list leads from that number to the
    // animation and the place within it. If animation 0 has two components and animation 1 gets
    // its first, the pair (1, 0) is stored at index 2.
    me->componentIndex.emplace_back(static_cast<int>(anim), static_cast<int>(a.components.size() - 1));
    return elementHandle<ANIMATIONCOMPONENT_HANDLE>(*me, Kind::AnimComponent, me->componentIndex.size() - 1);
}
bool VESSEL::SetAnimation(UINT anim, double state) {
    VesselRec* me = self(hObj_);
    if (me == nullptr) return false;
    if (!indexOk(anim, me->animationStates.size()))
        return false;
    // This comes after the index test, so a bad index is reported even when the state is not
    // finite.
    if (!std::isfinite(state)) return false;
    // The change is noted before the store because the old state is still needed. Repeating the
    // present state or setting one during loading is not noted.
    if (World& w = host(); w.events && state != me->animationStates[anim] && !w.loading)
        w.noteAnimation(*me, anim, me->animationStates[anim], state);
    me->animationStates[anim] = state;
    return true;
}
double VESSEL::GetAnimation(UINT anim) const {
    VesselRec* me = self(hObj_);
    if (me == nullptr) return 0;
    if (!indexOk(anim, me->animationStates.size())) return 0;
    return me->animationStates[anim];
}

// ---- Attachments ---------------------------------------------------------------------

ATTACHMENTHANDLE VESSEL::CreateAttachment(bool toparent, const VECTOR3& pos, const VECTOR3& dir, const VECTOR3& rot,
                                          const char* id, bool loose) {
    VesselRec* me = self(hObj_);
    if (me == nullptr || me->attachments.size() >= kMaxIndex) return nullptr;
    if (id == nullptr) {
        violation(": null identifier");
        return nullptr;
    }
    ATTACHMENTHANDLE h = elementHandle<ATTACHMENTHANDLE>(*me, Kind::Attachment, me->attachments.size());
    me->attachments.push_back(AttachPoint{h, toparent, id, pos, dir, rot, loose});
    // Each point needs its link at the same index, since other operations check a handle against
    // one list and then index the other.
    me->attachLinks.emplace_back();
    return h;
}
void VESSEL::SetAttachmentParams(ATTACHMENTHANDLE attachment, const VECTOR3& pos, const VECTOR3& dir,
                                 const VECTOR3& rot) {
    VesselRec* me = self(hObj_);
    if (me == nullptr) return;
    const int i = element(*me, attachment, Kind::Attachment, me->attachments.size());
    if (i < 0) return;
    AttachPoint& a = me->attachments[static_cast<size_t>(i)];
    a.pos = pos;
    a.dir = dir;
    a.rot = rot;
    // This runs after all three vectors are stored, so that whatever is attached here follows the
    // complete new geometry. A free point has nothing to follow it.
    if (me->attachLinks[static_cast<size_t>(i)].peer) host().followParents();
}
void VESSEL::GetAttachmentParams(ATTACHMENTHANDLE attachment, VECTOR3& pos, VECTOR3& dir, VECTOR3& rot) const {
    // The outputs are cleared first, so each early return leaves them at zero and not at the
    // caller's old values.
    pos = dir = rot = VECTOR3{0, 0, 0};
    VesselRec* me = self(hObj_);
    if (me == nullptr) return;
    const int i = element(*me, attachment, Kind::Attachment, me->attachments.size());
    if (i < 0) return;
    const AttachPoint& a = me->attachments[static_cast<size_t>(i)];
    pos = a.pos;
    dir = a.dir;
    rot = a.rot;
}
const char* VESSEL::GetAttachmentId(ATTACHMENTHANDLE attachment) const {
    VesselRec* me = self(hObj_);
    if (me == nullptr) return "";
    const int i = element(*me, attachment, Kind::Attachment, me->attachments.size());
    // A bad handle gives an empty text, never null. The pointer otherwise leads into the record,
    // so it should not be held across changes to the list.
    return i < 0 ? "" : me->attachments[static_cast<size_t>(i)].id.c_str();
}
OBJHANDLE VESSEL::GetAttachmentStatus(ATTACHMENTHANDLE attachment) const {
    VesselRec* me = self(hObj_);
    if (me == nullptr) return nullptr;
    // The links run parallel to the points: counting them reads one list, not two.
    const int i = element(*me, attachment, Kind::Attachment, me->attachLinks.size());
    if (i < 0) return nullptr;
    const AttachLink& link = me->attachLinks[static_cast<size_t>(i)];
    // Null for a free point, which a caller cannot tell from the null returned for a bad handle.
    return link.peer;
}
DWORD VESSEL::AttachmentCount(bool toparent) const {
    VesselRec* me = self(hObj_);
    if (me == nullptr) return 0;
    DWORD n = 0;
    for (const AttachPoint& a : me->attachments) n += a.toParent == toparent ? 1 : 0;
    return n;
}
ATTACHMENTHANDLE VESSEL::GetAttachmentHandle(bool toparent, DWORD i) const {
    VesselRec* me = self(hObj_);
    if (me == nullptr) return nullptr;
    DWORD n = 0;
    for (const AttachPoint& a : me->attachments) {
        if (a.toParent != toparent) continue;
        // The number counts points of the wanted side only. In a list of parent, child, child,
        // asking for child number 1 finds the third point.
        if (n++ == i) return a.handle;
    }
    return nullptr;
}
DWORD VESSEL::GetAttachmentIndex(ATTACHMENTHANDLE attachment) const {
    VesselRec* me = self(hObj_);
    if (me == nullptr) return 0;
    const int i = element(*me, attachment, Kind::Attachment, me->attachments.size());
    if (i < 0) return 0;
    const bool side = me->attachments[static_cast<size_t>(i)].toParent;
    DWORD n = 0;
    // The reverse of GetAttachmentHandle: it counts the points of the same side before this one.
    // For the third point of parent, child, child the answer is 1. A bad handle gives 0, just as
    // the first point of a side does.
    for (int k = 0; k < i; ++k) n += me->attachments[static_cast<size_t>(k)].toParent == side ? 1 : 0;
    return n;
}
bool VESSEL::AttachChild(OBJHANDLE child, ATTACHMENTHANDLE attachment, ATTACHMENTHANDLE child_attachment) {
    VesselRec* me = self(hObj_);
    if (me == nullptr) return false;
    World& w = host();
    VesselRec* c = vesselAt(child);
    if (c == nullptr) return false;
    const int pi = element(*me, attachment, Kind::Attachment, me->attachments.size());
    if (pi < 0) return false;
    // The second handle is checked against the child's record, so two handles swapped by the
    // caller are reported as belonging to another vessel.
    const int ci = element(*c, child_attachment, Kind::Attachment, c->attachments.size());
    if (ci < 0) return false;
    // This method only turns handles into records and indexes; the world makes the link, and its
    // answer is passed back.
    return w.attach(*me, pi, *c, ci);
}
bool VESSEL::DetachChild(ATTACHMENTHANDLE attachment, double vel) {
    VesselRec* me = self(hObj_);
    if (me == nullptr) return false;
    const int i = element(*me, attachment, Kind::Attachment, me->attachments.size());
    // The release has to come from the parent's side, so a point that leads to a parent is
    // refused. This and a free point give false without a violation.
    if (i < 0 || me->attachments[static_cast<size_t>(i)].toParent) return false;
    if (me->attachLinks[static_cast<size_t>(i)].peer == nullptr) return false;
    return host().detach(*me, i, vel);
}

// ---- Docking ports -------------------------------------------------------------------

DOCKHANDLE VESSEL::CreateDock(const VECTOR3& pos, const VECTOR3& dir, const VECTOR3& rot) {
    VesselRec* me = self(hObj_);
    if (me == nullptr || me->docks.size() >= kMaxIndex) return nullptr;
    DOCKHANDLE h = elementHandle<DOCKHANDLE>(*me, Kind::Dock, me->docks.size());
    me->docks.push_back(DockPort{h, pos, dir, rot});
    // Grows with the ports so that GetDockStatus can use one index for both lists.
    me->dockLinks.emplace_back();
    return h;
}
UINT VESSEL::DockCount() const {
    VesselRec* me = self(hObj_);
    return me ? static_cast<UINT>(me->docks.size()) : 0;
}
DOCKHANDLE VESSEL::GetDockHandle(UINT n) const {
    VesselRec* me = self(hObj_);
    // A number past the end gives null quietly, so a caller can step through the ports until null
    // comes back.
    if (me == nullptr || n >= me->docks.size()) return nullptr;
    return me->docks[n].handle;
}
OBJHANDLE VESSEL::GetDockStatus(DOCKHANDLE dock) const {
    VesselRec* me = self(hObj_);
    if (me == nullptr) return nullptr;
    const int i = element(*me, dock, Kind::Dock, me->docks.size());
    return i < 0 ? nullptr : me->dockLinks[static_cast<size_t>(i)].mate;
}
int VESSEL::Dock(OBJHANDLE target, UINT n, UINT tgtn, UINT) {
    VesselRec* me = self(hObj_);
    if (me == nullptr) return DOCK_REFUSED;
    VesselRec* t = vesselAt(target);
    if (t == nullptr) return DOCK_REFUSED;
    // Only the two vessels are checked here; the port numbers go on to the world as they are. The
    // last argument is ignored.
    return host().dock(*me, static_cast<int>(n), *t, static_cast<int>(tgtn));
}
bool VESSEL::Undock(UINT n) {
    VesselRec* me = self(hObj_);
    if (me == nullptr) return false;
    return host().undock(*me, static_cast<int>(n));
}

// ---- State ----------------------------------------------------------------------------

void VESSEL::GetStatus(VESSELSTATUS& status) const {
    // Cleared before the lookup, so a bad handle yields an empty status, and fields not set below
    // stay at their defaults.
    status = VESSELSTATUS{};
    VesselRec* me = self(hObj_);
    if (me == nullptr) return;
    VESSELSTATUS2 s{};
    // The record is filled in the version-2 form, so the version is set first, and the older form
    // then copies the fields it shares.
    s.version = 2;
    host().fillStatus(*me, s);
    status.rpos = s.rpos;
    status.rvel = s.rvel;
    status.vrot = s.vrot;
    status.arot = s.arot;
    if (!me->propellants.empty()) {
        const Tank& p = me->propellants[0];
        // Fuel is a fraction and covers the first tank alone: 250 of 1000 gives 0.25. A tank
        // without capacity counts as empty, which avoids a division by zero.
        status.fuel = p.maxMass > 0 ? p.mass / p.maxMass : 0;
    }
    // Main and retro share one figure, with retro counted as negative: main at 0.25 and retro at
    // 1.0 give -0.75.
    status.eng_main = GetThrusterGroupLevel(THGROUP_MAIN) - GetThrusterGroupLevel(THGROUP_RETRO);
    status.eng_hovr = GetThrusterGroupLevel(THGROUP_HOVER);
    status.rbody = s.rbody;
    status.status = s.status;
    status.vdata[0] = VECTOR3{s.surf_lng, s.surf_lat, s.surf_hdg};
}
void VESSEL::GetStatusEx(void* status) const {
    VesselRec* me = self(hObj_);
    if (me == nullptr) return;
    World& w = host();
    // The version has to be confirmed before the cast, since the untyped pointer says nothing
    // about the layout behind it.
    if (status2(status)) w.fillStatus(*me, *static_cast<VESSELSTATUS2*>(status));
}
void VESSEL::DefSetStateEx(const void* status) {
    VesselRec* me = self(hObj_);
    if (me == nullptr) return;
    World& w = host();
    if (status2(status)) w.applyStatus(*me, *static_cast<const VESSELSTATUS2*>(status));
}
void VESSEL::GetGlobalPos(VECTOR3& pos) const {
    VesselRec* me = self(hObj_);
    pos = me ? host().globalPos(*me) : VECTOR3{0, 0, 0};
}
void VESSEL::GetGlobalVel(VECTOR3& vel) const {
    VesselRec* me = self(hObj_);
    vel = me ? host().globalVel(*me) : VECTOR3{0, 0, 0};
}
void VESSEL::GetRelativePos(OBJHANDLE hRef, VECTOR3& pos) const {
    VesselRec* me = self(hObj_);
    pos = me ? relativeState(*me, hRef, false) : VECTOR3{0, 0, 0};
}
void VESSEL::GetRelativeVel(OBJHANDLE hRef, VECTOR3& vel) const {
    VesselRec* me = self(hObj_);
    vel = me ? relativeState(*me, hRef, true) : VECTOR3{0, 0, 0};
}
OBJHANDLE VESSEL::GetSurfaceRef() const {
    VesselRec* me = self(hObj_);
    return me ? me->refBody : nullptr;
}
void VESSEL::Local2Global(const VECTOR3& local, VECTOR3& global) const {
    VesselRec* me = self(hObj_);
    // The rotation comes first, because the local point is given in the vessel's axes, and the
    // vessel's position is added after it.
    global = me ? mul(me->rot, local) + host().globalPos(*me) : VECTOR3{0, 0, 0};
}
void VESSEL::Global2Local(const VECTOR3& global, VECTOR3& local) const {
    VesselRec* me = self(hObj_);
    // Undoes Local2Global in the opposite order: the position is taken off first and the rotation
    // reversed after that.
    local = me ? tmul(me->rot, global - host().globalPos(*me)) : VECTOR3{0, 0, 0};
}
void VESSEL::Local2Rel(const VECTOR3& local, VECTOR3& rel) const {
    VesselRec* me = self(hObj_);
    // Measured from the reference body, so the large global position does not enter the sum.
    rel = me ? me->rpos + mul(me->rot, local) : VECTOR3{0, 0, 0};
}
void VESSEL::GlobalRot(const VECTOR3& rloc, VECTOR3& rglob) const {
    VesselRec* me = self(hObj_);
    // Rotation only, with no position added, which suits directions and not points.
    rglob = me ? mul(me->rot, rloc) : VECTOR3{0, 0, 0};
}
void VESSEL::GetRotationMatrix(MATRIX3& R) const {
    VesselRec* me = self(hObj_);
    // The fallback is the identity and not a zero matrix, so a caller still gets a valid rotation.
    R = me ? me->rot : identity3();
}
void VESSEL::SetRotationMatrix(const MATRIX3& R) {
    VesselRec* me = self(hObj_);
    if (me == nullptr) return;
    // Reads the nine elements as one run of doubles starting at m11, which relies on MATRIX3
    // holding them side by side. One element that is not finite refuses the whole matrix, before
    // anything is stored.
    const double* m = &R.m11;
    for (int i = 0; i < 9; ++i)
        if (!std::isfinite(m[i])) return;
    me->rot = R;
    host().followMoved(*me);
}
void VESSEL::GetAngularVel(VECTOR3& avel) const {
    VesselRec* me = self(hObj_);
    avel = me ? me->vrot : VECTOR3{0, 0, 0};
}
void VESSEL::SetAngularVel(const VECTOR3& avel) {
    VesselRec* me = self(hObj_);
    // A landed vessel keeps its rotation rate, as does one given a rate outside the bound; neither
    // case is a violation.
    if (me && withinBound(avel, kMaxRotationRate) && !me->landed) me->vrot = avel;
}
double VESSEL::GetAltitude() const {
    VesselRec* me = self(hObj_);
    if (me == nullptr) return 0;
    World& w = host();
    const Body* b = w.bodyOf(me->refBody);
    // The height is taken above a sphere of the body's radius: 6,471,000 m from the centre of a
    // body of radius 6,371,000 m gives 100,000 m.
    return b ? length(me->rpos) - b->radius : 0;
}
double VESSEL::GetCOG_elev() const {
    VesselRec* me = self(hObj_);
    return me ? host().cogElevation(*me) : 0;
}
bool VESSEL::GroundContact() const {
    VesselRec* me = self(hObj_);
    return me ? me->landed : false;
}
void VESSEL::AddForce(const VECTOR3& F, const VECTOR3& r) {
    VesselRec* me = self(hObj_);
    // Force and torque are running sums, and a single NaN would spoil them for the later calls as
    // well.
    if (me == nullptr || !finite(F) || !finite(r)) return;
    me->force += F;
    // The lever arm comes first in the product. A force of 10 along z applied at 2 along x gives a
    // torque of -20 about y.
    me->torque += crossp(r, F);
    me->forceAdded = true;
}
DWORD VESSEL::GetADCtrlMode() const {
    VesselRec* me = self(hObj_);
    return me ? me->adCtrlMode : 0;
}
void VESSEL::SetADCtrlMode(DWORD mode) {
    if (VesselRec* me = self(hObj_)) me->adCtrlMode = mode;
}

// ---- VESSEL2 defaults ----------------------------------------------------------------

VESSEL2::VESSEL2(OBJHANDLE hVessel, int fmodel) : VESSEL(hVessel, fmodel) {}
VESSEL2::~VESSEL2() = default;

void VESSEL2::clbkSetClassCaps(FILEHANDLE) {}
void VESSEL2::clbkLoadStateEx(FILEHANDLE scn, void* status) {
    // Each call of the reader sets this pointer to the next line, and the loop ends when there are
    // no more. All lines go into the same status record.
    char* line = nullptr;
    while (oapiReadScenario_nextline(scn, line)) ParseScenarioLineEx(line, status);
}
void VESSEL2::clbkPostStep(double, double, double) {}
void VESSEL2::clbkVisualCreated(VISHANDLE, int) {}
void VESSEL2::clbkVisualDestroyed(VISHANDLE, int) {}
// Zero leaves the key to the simulator's own handling.
int VESSEL2::clbkConsumeDirectKey(char*) { return 0; }
int VESSEL2::clbkConsumeBufferedKey(DWORD, bool, char*) { return 0; }

// The host's own HUD: the vessel's name at the top centre and its altitude
// beneath, in the HUD colour; the colour is left as it was found.
void VESSEL2::clbkDrawHUD(int, const HUDPAINTSPEC* hps, HDC hDC) {
    if (hps == nullptr) return;
    TEXTMETRICA tm{};
    GetTextMetricsA(hDC, &tm);
    const COLORREF previous = SetTextColor(hDC, kHostHudColour);
    char line[96];
    int n = std::snprintf(line, sizeof line, "%s", GetName());
    // snprintf returns the length the full text would have had, or a negative value on error.
    // Cutting it to 0 to 95 keeps TextOutA within the buffer: a name of 120 characters is drawn as
    // its first 95.
    n = std::clamp(n, 0, static_cast<int>(sizeof line) - 1);
    // Starts half the estimated text width left of the centre: 10 characters of width 8 around 400
    // begin at 360. The width is an average, so the centring is approximate.
    TextOutA(hDC, hps->CX - n * tm.tmAveCharWidth / 2, tm.tmHeight, line, n);
    // Altitude comes in metres and is shown in kilometres with one decimal, so 12345 reads "ALT
    // 12.3 km".
    n = std::snprintf(line, sizeof line, "ALT %.1f km", GetAltitude() / 1000.0);
    n = std::clamp(n, 0, static_cast<int>(sizeof line) - 1);
    TextOutA(hDC, hps->CX - n * tm.tmAveCharWidth / 2, 2 * tm.tmHeight, line, n);
    SetTextColor(hDC, previous);
}

// ---- The simulator's own scenario lines ---------------------------------------------

void VESSEL2::clbkSaveState(FILEHANDLE scn) {
    // The name is written out in full because Op would put "VESSEL::" in front of it.
    World& w = hostImpl("VESSEL2::clbkSaveState");
    VesselRec* v = w.vesselOf(GetHandle(), "VESSEL2::clbkSaveState");
    if (v == nullptr) return;
    // The handle has to be that of the scenario block now open for writing. A handle from
    // elsewhere, or a call outside saving, is a violation, and nothing is written.
    if (!w.scenario.writerOpen || scn != writerHandle() || w.scenario.out == nullptr) {
        w.violation("oapiWriteScenario_string: not the scenario block being written");
        return;
    }
    writeVesselLines(w, *v);
}

void VESSEL::ParseScenarioLineEx(char* line, void* status) const {
    World& w = hostImpl("VESSEL::ParseScenarioLineEx");
    // The record is reached through the handle, so this const method can still change the vessel.
    VesselRec* v = w.vesselOf(GetHandle(), "VESSEL::ParseScenarioLineEx");
    if (v == nullptr) return;
    if (line == nullptr) {
        w.violation("VESSEL::ParseScenarioLineEx: null line");
        return;
    }
    // Checked for each line, because the cast below depends on it and a vessel's own loading code
    // may call this directly.
    if (!w.isStatus2(status, "VESSEL::ParseScenarioLineEx")) return;
    parseVesselLine(w, *v, line, *static_cast<VESSELSTATUS2*>(status));
}
