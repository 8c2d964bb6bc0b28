// The world behind a simulator: its vessels and bodies with the operations
// that act on them (creation and deletion, state, motion, links), and the
// parts it owns. Private to headless/core; everything outside sees only
// simulator.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/event_source.h"
#include "core/handles.h"
#include "core/list_memory.h"
#include "core/simulator.h"
#include "core/text.h"
#include "core/vessel_record.h"
#include "core/world_parts.h"

namespace sim {

// The vessels: records by slot (null when free) and in list order. A
// handle's record is one indexed load and a compare with the handle the
// record holds (World::findVessel). The records are kept kChunk to a block,
// slot after slot, so that the vessels of a scenario lie side by side and a
// walk over them reads few pages.
struct VesselTable {
    static constexpr size_t kChunk = 64;
    std::vector<std::unique_ptr<VesselRec[]>> chunks;
    std::vector<VesselRec*> slots;
    std::vector<uint32_t> generations;  // per slot, bumped when a vessel goes
    std::vector<uint32_t> freeSlots;
    std::vector<VesselRec*> list;                        // vessel order
    std::unordered_map<std::string, VesselRec*> byName;  // the same vessels by name
    OBJHANDLE focus = nullptr;

    std::vector<OBJHANDLE> pendingDelete;     // deletions asked for, carried out after the post-steps
    std::vector<OBJHANDLE> pendingDeleteAlt;  // the camera target each names
    std::vector<OBJHANDLE> waiting;           // vessels created during the current frame (VesselRec::waiting)
    bool visualsPending = false;              // a vessel was created since visuals were last handed out
    uint64_t nextVisual = 1;
};

// Scratch and marks of the walks over docks and attachments, kept between
// frames so that the walks allocate nothing.
struct LinkWalks {
    uint64_t walkStamp = 0;
    std::vector<VesselRec*> assembly;  // the dock walk's members, in walk order
    size_t attachedChildren = 0;       // vessels hanging on a parent; none: nothing to follow
    uint64_t placeStamp = 0;
    std::vector<VesselRec*> chain;     // followParents' chain of parents
    uint64_t attachEpoch = 1;          // bumped by every attachment made or broken
    std::vector<VesselRec*> topChain;  // topOf's chain of parents
};

struct World {
    ListMemory listMemory;  // outlives the records, whose lists it holds
    Options options;
    ViolationHandler handler;
    bool inFrame = false;
    bool loading = false;

    VesselTable vessels;
    std::vector<Body> bodies;
    LinkWalks links;
    Registry registry;
    Clock clock;
    Input input;
    HudRecorder hud;
    ScenarioIO scenario;
    Faults faults;
    // Present while some sink listens; every change the events tell calls it
    // when it is there.
    std::unique_ptr<EventSource> events;
    // The vessel whose callback runs, for the events that say who did what.
    const VesselRec* calling = nullptr;

    // ---- Look-ups and contract violations (world.cpp) ----
    void violation(const std::string& rule) const;
    // True when status points to a version-2 status record; otherwise reports
    // what is wrong with it (null, another version) as a violation at where.
    bool isStatus2(const void* status, const char* where) const;
    // What is wrong with a status record handed in (": null status record"),
    // null when it is a version-2 record.
    static const char* status2Problem(const void* status);
    VesselRec* vesselOf(OBJHANDLE h, const char* where) const {  // violation when stale or foreign
        if (VesselRec* v = findVessel(h)) [[likely]]
            return v;
        return badVessel(h, where);
    }
    VesselRec* badVessel(OBJHANDLE h, const char* where) const;  // reports what is wrong, null
    VesselRec* findVessel(OBJHANDLE h) const;                   // null when not a live vessel
    VesselRec* slotOf(const void* h) const;                     // the record in the slot h names, or null
    VesselRec* findByName(const std::string& name) const;
    // A copy of what the record holds, as the simulator hands it out (vessel_view.cpp).
    VesselView viewOf(const VesselRec& v) const;
    // The focus on the vessel of handle h (a live one).
    void setFocus(OBJHANDLE h);
    // ---- Events (world_events.cpp) ----
    // An animation of v set from old to a new state: marked as moving in
    // this frame, and told when it starts.
    void noteAnimation(VesselRec& v, UINT anim, double old, double now) {
        if (anim >= 64) return;  // the first 64 are followed
        const uint64_t bit = uint64_t{1} << anim;
        if (v.animEntry != VesselRec::kNotAnimating) {
            MovingAnimations& m = animating[v.animEntry];
            m.changed |= bit;
            if (m.moving & bit) return;
        }
        startAnimation(v, anim, old, now);
    }
    void startAnimation(VesselRec& v, UINT anim, double old, double now);
    // The end of a frame for the events: the HUD, the debug line, the
    // animations that stopped and the lights switched.
    void endFrameEvents(bool hudDrawn);
    // A vessel with a moving animation: which of its first 64 are moving, and
    // which of those were set to a new state in this frame. Kept here rather
    // than in the records, so that the end of a frame reads one short list and
    // not every moving vessel's record.
    struct MovingAnimations {
        VesselRec* vessel;
        uint64_t moving = 0, changed = 0;
    };
    std::vector<MovingAnimations> animating;  // a vessel leaves it as it goes (VesselRec::animEntry)
    void stopAnimating(VesselRec& v);
    size_t beaconTotal = 0;  // the lights of every vessel, for how the events compare them
    size_t lightSweep = 0;             // the next vessel the lights sweep compares
    // Who is making a change: the module of the vessel whose callback runs,
    // the scenario being loaded, or else the program (a script's command).
    Origin originOfChange() const {
        return calling ? Origin::Module : loading ? Origin::Scenario : Origin::Script;
    }
    // A vessel by its exact name, else a body by its name in any letter case;
    // null when neither exists.
    OBJHANDLE objectByName(const std::string& name) const;
    const Body* bodyOf(OBJHANDLE h) const {  // null when not a body
        const int i = bodyIndex(h);
        return i < 0 ? nullptr : &bodies[static_cast<size_t>(i)];
    }
    static OBJHANDLE bodyHandle(size_t index) {
        return makeHandle<OBJHANDLE>(Kind::Body, 1, static_cast<uint32_t>(index), 0);
    }
    int bodyIndex(OBJHANDLE h) const {  // -1 when not a body
        const uint64_t slot = slotOfHandle(h);
        if (slot >= bodies.size() || h != bodyHandle(slot)) return -1;
        return static_cast<int>(slot);
    }
    std::string_view bodyName(OBJHANDLE h) const {  // empty when not a body
        const Body* b = bodyOf(h);
        return b ? std::string_view(b->name) : std::string_view();
    }
    static OBJHANDLE handleOf(const VesselRec& v) { return elementHandle<OBJHANDLE>(v, Kind::Vessel, 0); }
    // The handle of the texture at index of registry.textures.
    static SURFHANDLE textureHandle(size_t index) {
        return makeHandle<SURFHANDLE>(Kind::Surface, 1, 0, static_cast<uint32_t>(index));
    }

    // ---- Vessel life (vessels.cpp) ----
    OBJHANDLE createVessel(const std::string& name, const std::string& className, const VESSELSTATUS2* status,
                           std::string* error);
    void destroyVessel(VesselRec* v);
    void fitDefinition(VesselRec& v);  // gives the lists a class set-up filled back their slack
    void releaseSlot(uint32_t slot);  // the slot's record gone and the slot free for reuse
    void requestDelete(OBJHANDLE h, OBJHANDLE alt);
    void flushDeletions();
    void clearWorld();
    void createVisuals();

    // ---- Classes, modules, meshes and files (registry.cpp, files.cpp, solar_system.cpp) ----
    void registerClass(const std::string& className, OVC_INIT init, OVC_EXIT exit);
    void registerBuiltin(const std::string& nameOrPrefix, bool isPrefix, OVC_INIT init, OVC_EXIT exit);
    bool resolveClass(const std::string& className, OVC_INIT& init, OVC_EXIT& exit, std::string& cfgPath,
                      std::string* error);
    void unloadModules();
    // A mesh file by name ("Karvex", "UMmu\\crew"); global loads share one
    // copy per name. Null when missing, unreadable or made to fail.
    MESHHANDLE loadMesh(const std::string& name, bool global);
    // Files below the root (and the writable layer), as the module's
    // hostOpenFile and hostRemoveFile see them; the host's own readers use
    // these directly, so they never depend on which simulator is current.
    FILE* openFile(const std::string& relative, const char* mode);
    int removeFile(const std::string& relative);
    void createSolarSystem();
    std::vector<Simulator::BodyView> bodyViews() const;

    // ---- One frame and the input box (frame.cpp) ----
    void runFrame();
    bool answerInputBox(const std::string& text);  // false when no box is open

    // ---- Status records and placement (status.cpp) ----
    VECTOR3 globalPos(const VesselRec& v) const;
    VECTOR3 globalVel(const VesselRec& v) const;
    void applyStatus(VesselRec& v, const VESSELSTATUS2& s);
    void fillStatus(const VesselRec& v, VESSELSTATUS2& s) const;
    void placeLanded(VesselRec& v);
    double cogElevation(const VesselRec& v) const;
    // Empty masses that are not finite and positive are ignored.
    void setEmptyMass(VesselRec& v, double kg);

    // ---- Motion (motion.cpp) ----
    void moveVessels(double dt);
    // The body that pulls hardest on a vessel in free flight, to which it is
    // then referred (current when rebasing would put it out of bounds).
    const Body* dominantBody(VesselRec& v, const Body& current);
    // A vessel in free flight that comes down to its touchdown points stands on
    // the surface where it touched, keeping its heading.
    void touchDown(VesselRec& v, const Body& b);

    // ---- Attachments and docking (links.cpp) ----
    // Fills links.assembly with first and every vessel docked to it, directly
    // or not, in walk order (each member after one it is docked to).
    void collectAssembly(VesselRec& first);
    // Moves every member of the assembly from the second on onto the port of
    // a member before it. Members hanging on a parent are left to it, and so
    // is hold, when given.
    void followDocked(const VesselRec* hold = nullptr);
    // The vessel at the top of v's chain of parents (v itself when it hangs
    // on none). Remembered until an attachment is made or broken, so that
    // asking for every vessel costs their number.
    VesselRec& topOf(VesselRec& v);
    // The first of what is docked to v, directly or not, that hangs on a
    // chain of parents whose top is not v: the one whose docks carry v.
    // Null when there is none.
    VesselRec* hangingMate(VesselRec& v);
    void followParents();
    // A vessel whose state was set (DefSetStateEx, a new rotation, a host
    // command) carries what is docked to it and what hangs on it, directly or
    // not, before anything reads or saves the world; as in followParents, a
    // member hanging on a parent is left to it.
    void followMoved(VesselRec& v);
    // Whether v already stands at this pose (position relative to the anchor's body).
    bool closePose(const VesselRec& v, const VesselRec& anchor, const MATRIX3& rot, const VECTOR3& rpos) const;
    // Refuses a child that is the parent's ancestor unless checkRing is false
    // (the caller has ruled rings out itself). While loading, placing the
    // children is left to the end of the load.
    bool attach(VesselRec& parent, int parentPoint, VesselRec& child, int childPoint, bool checkRing = true);
    bool detach(VesselRec& parent, int parentPoint, double vel);
    int dock(VesselRec& a, int portA, VesselRec& b, int portB);  // a DOCK_ result
    bool undock(VesselRec& a, int port);
};

inline VesselRec* World::slotOf(const void* h) const {
    const uint64_t slot = slotOfHandle(h);
    return slot < vessels.slots.size() ? vessels.slots[slot] : nullptr;
}

// A vessel's handle is the one its record holds: its slot picks the record,
// and the whole value must match that record's handle.
inline VesselRec* World::findVessel(OBJHANDLE h) const {
    VesselRec* v = slotOf(h);
    return v != nullptr && h == v->handle ? v : nullptr;
}

}  // namespace sim
