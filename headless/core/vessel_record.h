// The host's record of one vessel and of one celestial body.
#pragma once

#include <cstdint>
#include <memory_resource>
#include <string>
#include <utility>
#include <vector>

#include "core/attitude.h"
#include "core/handles.h"
#include "core/simulator.h"

namespace sim {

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
};
struct PendingDock {
    int port = -1;
    int matePort = -1;
    std::string mate;
};

struct VesselRec {
    uint32_t slot = 0;
    uint32_t generation = 0;
    VESSEL2* callbacks = nullptr;  // the interface as VESSEL2, null for a plain VESSEL
    OVC_EXIT exit = nullptr;
    VISHANDLE visual = nullptr;
    bool waiting = false;  // created during the current frame: its post-step runs from the next one

    // What the events follow of the animations while a sink listens
    // (world_events.cpp): the first 64 that are moving, those of them set
    // to a new state in this frame, and the state each moving one left.
    uint64_t animMoving = 0, animChanged = 0;
    std::vector<double> animFrom;

    // False only while every thruster is known to be at level 0: each setter
    // of a level above 0 raises it, and the motion step lowers it when it
    // finds every level at 0 and skips the thrusters while it is down.
    bool thrustMayBeLit = false;
    bool forceAdded = false;  // AddForce was called this step: force and torque hold something
    VECTOR3 force{0, 0, 0};   // vessel frame, this step only
    VECTOR3 torque{0, 0, 0};  // vessel frame, this step only

    // Attachments: links parallel to view.attachments, and the parent this
    // vessel hangs on with the two points that join them.
    std::pmr::vector<AttachLink> attachLinks;
    OBJHANDLE parent = nullptr;
    int parentPoint = -1;       // our parent-side point index
    int parentChildPoint = -1;  // the parent's child-side point index
    uint16_t childCount = 0;    // vessels hanging on its points

    // Docking: links parallel to view.docks.
    std::vector<DockLink> dockLinks;
    uint16_t dockedPorts = 0;  // ports holding a mate

    VesselView view;  // what the simulator shows of the vessel (simulator.h)
    mutable AttitudeMemo attitude;  // view.rot and its angles, as status reads and sets last converted them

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
    for (const GroupView& g : v.view.groups) {
        if (g.type != type) continue;
        found = true;
        for (int t : g.thrusters) v.view.thrusterLevels[static_cast<size_t>(t)] = level;
        if (level > 0) v.thrustMayBeLit = true;
    }
    return found;
}

struct Body {
    std::string name;
    double radius;
    double gm;
    VECTOR3 pos;
    MATRIX3 rot;  // body frame to global
};

}  // namespace sim
