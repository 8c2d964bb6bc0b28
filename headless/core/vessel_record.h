// The host's record of one vessel and of one celestial body.
#pragma once

#include <cstdint>
#include <memory_resource>
#include <string>
#include <utility>
#include <vector>

#include "core/attitude.h"
#include "core/handles.h"
#include "host/api.h"

namespace sim {

// The elements a vessel's module built, as the host keeps them. A
// simulator's VesselView (simulator.h) is a copy made from the record when
// asked (vessel_view.cpp).

struct Tank {
    PROPELLANT_HANDLE handle;
    double maxMass, mass, efficiency;
    // The mass last asked for (creation, SetPropellantMass), before the tank
    // held it to 0..maxMass.
    double requestedMass;
};

struct Exhaust {
    double lscale, wscale;
    VECTOR3 pos, dir;
    uint32_t texture;  // 1 + its place in the world's textures (Registry::textures), 0 for none
};

struct Thruster {
    THRUSTER_HANDLE handle;
    VECTOR3 pos, dir;
    double maxThrust, isp;
    PROPELLANT_HANDLE tank;
    double ispRef, pRef;
    std::vector<Exhaust> exhausts;
};

struct ThrusterGroup {
    THGROUP_TYPE type;
    std::vector<int> thrusters;  // thruster indexes, in the order handed over
};

struct MeshEntry {
    std::string name;  // the name it was loaded by
    WORD visibility;
    VECTOR3 offset;
    int groups;  // group count of the mesh file
};

struct AnimComponent {
    double state0, state1;
    const MGROUP_TRANSFORM* transform;  // the module's own
    ANIMATIONCOMPONENT_HANDLE parent;
};

struct Animation {
    double initialState;
    std::vector<AnimComponent> components;
};

// An attachment point; what hangs on it is in the vessel's attachLinks.
struct AttachPoint {
    ATTACHMENTHANDLE handle;
    bool toParent;
    std::string id;
    VECTOR3 pos, dir, rot;
    bool loose;
};

// A docking port; its mate is in the vessel's dockLinks.
struct DockPort {
    DOCKHANDLE handle;
    VECTOR3 pos, dir, rot;
};

struct MeshTransformCall {
    VISHANDLE visual;
    MESHGROUP_TRANSFORM transform;
};

struct AttachLink {
    OBJHANDLE peer = nullptr;  // vessel at the other end
    int peerIndex = -1;        // index of the point on the peer
};

struct DockLink {
    OBJHANDLE mate = nullptr;
    int matePort = -1;
};

// Links a scenario block names, made once every vessel of the scenario exists.
struct PendingAttach {
    int childPoint = -1;
    int parentPoint = -1;
    std::string parent;
    size_t line = 0;  // of the scenario, for a warning
};
struct PendingDock {
    int port = -1;
    int matePort = -1;
    std::string mate;
    size_t line = 0;
};

// The host's record of a vessel: first how the host runs it (its callbacks,
// the frame's flags and forces, its links), then the vessel as its module
// built it (identity, state, definition, elements), then what the walks,
// the animations' handles and the scenario loader keep of it.
struct VesselRec {
    uint32_t slot = 0;
    uint32_t generation = 0;
    VESSEL2* callbacks = nullptr;  // the interface as VESSEL2, null for a plain VESSEL
    OVC_EXIT exit = nullptr;
    VISHANDLE visual = nullptr;
    bool waiting = false;  // created during the current frame: its post-step runs from the next one

    // What the events follow of the animations while a sink listens
    // (world_events.cpp): the vessel's entry in the world's list of moving
    // animations, and the state each moving one left.
    static constexpr uint32_t kNotAnimating = UINT32_MAX;
    uint32_t animEntry = kNotAnimating;
    std::vector<double> animFrom;

    // False only while every thruster is known to be at level 0: each setter
    // of a level above 0 raises it, and the motion step lowers it when it
    // finds every level at 0 and skips the thrusters while it is down.
    bool thrustMayBeLit = false;
    bool forceAdded = false;  // AddForce was called this step: force and torque hold something
    VECTOR3 force{0, 0, 0};   // vessel frame, this step only
    VECTOR3 torque{0, 0, 0};  // vessel frame, this step only

    // Attachments: links parallel to attachments, and the parent this
    // vessel hangs on with the two points that join them.
    std::pmr::vector<AttachLink> attachLinks;
    OBJHANDLE parent = nullptr;
    int parentPoint = -1;       // our parent-side point index
    int parentChildPoint = -1;  // the parent's child-side point index
    uint16_t childCount = 0;    // vessels hanging on its points

    // Docking: links parallel to docks.
    std::pmr::vector<DockLink> dockLinks;
    uint16_t dockedPorts = 0;  // ports holding a mate

    // Identity.
    OBJHANDLE handle = nullptr;
    std::string name;
    std::string className;
    VESSEL* iface = nullptr;
    bool hasVisual = false;
    bool deletionPending = false;

    // State: relative to refBody, in the global frame.
    OBJHANDLE refBody = nullptr;
    bool landed = false;
    VECTOR3 rpos{0, 0, 0}, rvel{0, 0, 0};
    MATRIX3 rot{1, 0, 0, 0, 1, 0, 0, 0, 1};
    VECTOR3 vrot{0, 0, 0};
    double surfLng = 0, surfLat = 0, surfHdg = 0;  // radians, when landed
    double emptyMass = 1;
    double mass = 1;  // empty mass and whatever the tanks hold

    // Definition, with the defaults a class set-up starts from.
    double size = 1;
    VECTOR3 pmi{1, 1, 1};
    VECTOR3 cs{1, 1, 1}, rotDrag{0, 0, 0};
    double cw[4] = {1, 1, 1, 1};
    double trimScale = 0;
    double frictionLng = 0.1, frictionLat = 0.5;
    // The default gear: a triangle one metre below the origin.
    VECTOR3 touchdown[3] = {{0, -1, 1}, {-1, -1, -1}, {1, -1, -1}};
    bool transponder = false;
    int navRadios = 0;
    VECTOR3 cameraOffset{0, 0, 0}, cameraDir{0, 0, 1};
    DWORD adCtrlMode = 0;

    // Elements. The lists a vessel's per-frame host calls index take their
    // memory from the world's list memory (list_memory.h).
    std::pmr::vector<Tank> propellants;
    std::pmr::vector<Thruster> thrusters;
    std::pmr::vector<double> thrusterLevels;  // 0..1, parallel to thrusters
    std::vector<ThrusterGroup> groups;
    std::pmr::vector<MeshEntry> meshes;
    std::pmr::vector<Animation> animations;
    std::pmr::vector<double> animationStates;  // parallel to animations
    std::vector<const BEACONLIGHTSPEC*> beacons;  // the module's own records, read live
    std::pmr::vector<AttachPoint> attachments;  // creation order, both sides
    std::pmr::vector<DockPort> docks;
    std::vector<MeshTransformCall> meshTransforms;  // every MeshgroupTransform call

    mutable AttitudeMemo attitude;  // rot and its angles, as status reads and sets last converted them

    // Marks of the walks over the links (World::collectAssembly,
    // followParents, topOf), so that each walk visits a vessel once.
    uint64_t visitStamp = 0;  // the last walk over its dock assembly
    size_t walkIndex = 0;     // its place in World::assembly during that walk
    uint64_t placeStamp = 0;  // last followParents pass that placed it
    OBJHANDLE top = nullptr;  // top of its chain of parents, while topStamp is World::attachEpoch
    uint64_t topStamp = 0;

    // Component handle index -> (animation, component).
    std::vector<std::pair<int, int>> componentIndex;
    int exhaustCount = 0;

    // Lists a parsed scenario block points into from its VESSELSTATUS2, and the
    // links resolved once every vessel of the scenario exists.
    std::vector<VESSELSTATUS2::FUELSPEC> parsedFuel;
    std::vector<VESSELSTATUS2::THRUSTSPEC> parsedThrust;
    std::vector<uint32_t> parsedFuelAt, parsedThrustAt;  // index -> 1 + place in the list above
    std::vector<PendingAttach> pendingAttach;
    std::vector<PendingDock> pendingDocks;

    // The attitude as a scenario gave it, in degrees, and the rotation it made:
    // while the vessel still has that rotation, a save writes these angles.
    VECTOR3 loadedArotDeg{0, 0, 0};
    MATRIX3 loadedRot{};
    bool hasLoadedArot = false;
};

// The handle of a vessel's element of this kind (the vessel's own handle
// for Kind::Vessel and index 0).
template <typename H>
H elementHandle(const VesselRec& v, Kind kind, size_t index) {
    return makeHandle<H>(kind, v.generation, v.slot, static_cast<uint32_t>(index));
}

// Index of a handle of v's element of this kind below count, or -1.
inline int elementIndex(const VesselRec& v, const void* h, Kind kind, size_t count) {
    return indexOfHandle(h, kind, v.generation, v.slot, count);
}

// Sets every thruster of v's groups of the type to level (0 to 1); false when
// v has no group of that type.
inline bool setGroupLevels(VesselRec& v, THGROUP_TYPE type, double level) {
    bool found = false;
    for (const ThrusterGroup& g : v.groups) {
        if (g.type != type) continue;
        found = true;
        for (int t : g.thrusters) v.thrusterLevels[static_cast<size_t>(t)] = level;
        if (level > 0) v.thrustMayBeLit = true;
    }
    return found;
}

// A vessel's mass: its empty mass and whatever its tanks hold.
inline double vesselMass(const VesselRec& v) {
    double m = v.emptyMass;
    for (const Tank& p : v.propellants) m += p.mass;
    return m;
}

struct Body {
    std::string name;
    double radius;
    double gm;
    VECTOR3 pos;
    MATRIX3 rot;  // body frame to global
};

}  // namespace sim
