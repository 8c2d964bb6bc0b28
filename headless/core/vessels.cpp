// Vessel life: creation from a class, deferred and immediate deletion, the
// clearing of the world, and the visuals handed out after a frame.
#include <algorithm>
#include <cerrno>
#include <iterator>
#include <memory>
#include <new>

#include "core/world.h"

namespace sim {

namespace {

// An empty list rebuilt to take its memory from r.
template <typename T>
void rebind(std::pmr::vector<T>& list, std::pmr::memory_resource* r) {
    std::destroy_at(&list);
    std::construct_at(&list, r);
}

// A block of records whose per-frame lists take their memory from lists.
std::unique_ptr<VesselRec[]> recordChunk(std::pmr::memory_resource* lists) {
    auto chunk = std::make_unique<VesselRec[]>(VesselTable::kChunk);
    for (size_t i = 0; i < VesselTable::kChunk; ++i) {
        VesselRec& v = chunk[i];
        rebind(v.propellants, lists);
        rebind(v.thrusters, lists);
        rebind(v.thrusterLevels, lists);
        rebind(v.meshes, lists);
        rebind(v.animations, lists);
        rebind(v.animationStates, lists);
        rebind(v.attachLinks, lists);
        rebind(v.attachments, lists);
        rebind(v.docks, lists);
        rebind(v.dockLinks, lists);
    }
    return chunk;
}

constexpr size_t kMaxSlots = kSlotMask;  // slot numbers fit the handle
constexpr uint32_t kMaxGeneration = kGenerationMask;

}  // namespace

OBJHANDLE World::createVessel(const std::string& name, const std::string& className, const VESSELSTATUS2* status,
                              std::string* error) {
    auto fail = [&](const std::string& why) -> OBJHANDLE {
        if (error) *error = why;
        return nullptr;
    };
    if (faults.failCreate) {
        faults.failCreate = false;
        return fail("vessel creation refused");
    }
    if (name.empty()) return fail("empty vessel name");
    // Names go into the ATTACHED and DOCKINFO lines of other vessels, which
    // must fit the scenario line reader with their indexes.
    constexpr size_t kMaxVesselName = 256;  // bytes
    if (name.size() > kMaxVesselName) return fail("vessel name is longer than 256 bytes");
    // A scenario block opens with "name:class" on one line, read with the
    // blanks around it trimmed and a line starting with ';' taken as a comment:
    // a name that breaks any of this could not be saved and loaded back.
    for (char c : name)
        if (c == ':' || static_cast<unsigned char>(c) < 0x20) return fail("vessel name \"" + name + "\" cannot be saved");
    if (name.front() == ';' || name.front() == ' ' || name.back() == ' ')
        return fail("vessel name \"" + name + "\" cannot be saved");
    if (findByName(name)) return fail("vessel name \"" + name + "\" is taken");
    // Bodies are found by name without regard to letter case.
    for (const Body& b : bodies)
        if (equalsNoCase(b.name, name)) return fail("vessel name \"" + name + "\" is taken");
    OVC_INIT init = nullptr;
    OVC_EXIT exit = nullptr;
    std::string cfgPath;
    if (!resolveClass(className, init, exit, cfgPath, error)) return nullptr;

    uint32_t slot;
    if (!vessels.freeSlots.empty()) {
        slot = vessels.freeSlots.back();
        vessels.freeSlots.pop_back();
    } else {
        if (vessels.slots.size() >= kMaxSlots) return fail("too many vessels");
        slot = static_cast<uint32_t>(vessels.slots.size());
        if (slot % VesselTable::kChunk == 0) vessels.chunks.push_back(recordChunk(&listMemory));
        vessels.slots.push_back(nullptr);
        vessels.generations.push_back(1);
    }
    VesselRec* v = &vessels.chunks[slot / VesselTable::kChunk][slot % VesselTable::kChunk];
    vessels.slots[slot] = v;
    v->slot = slot;
    v->generation = vessels.generations[slot];
    v->exit = exit;
    v->name = name;
    v->className = className;
    v->handle = handleOf(*v);
    // Made during a frame, its post-step waits for the next one.
    v->waiting = inFrame;
    if (inFrame) vessels.waiting.push_back(v->handle);
    v->refBody = bodies.size() > 1 ? bodyHandle(1) : bodyHandle(0);
    vessels.visualsPending = true;
    vessels.list.push_back(v);
    vessels.byName.emplace(name, v);
    const OBJHANDLE h = v->handle;

    // A module that runs without exceptions returns no vessel when its
    // memory ran out; the allocator says so in errno.
    errno = 0;
    VESSEL* iface = init ? init(h, 1) : nullptr;
    const bool outOfMemory = iface == nullptr && errno == ENOMEM;
    // The constructor may have created or deleted vessels; find ours again.
    v = findVessel(h);
    if (iface == nullptr || v == nullptr) {
        if (v) {
            vessels.byName.erase(v->name);
            vessels.list.erase(std::find(vessels.list.begin(), vessels.list.end(), v));
            releaseSlot(slot);
            vessels.generations[slot] = vessels.generations[slot] % kMaxGeneration + 1;
            vessels.freeSlots.push_back(slot);
        }
        return fail(std::string(outOfMemory ? "out of memory: " : "") + "class \"" + className +
                    "\" could not create vessel \"" + name + "\"");
    }
    v->iface = iface;
    v->callbacks = dynamic_cast<VESSEL2*>(iface);
    if (vessels.focus == nullptr) vessels.focus = h;
    if (events) events->created(*v, originOfChange(), calling ? std::string_view(calling->name) : "");

    if (v->callbacks) {
        // The class file's handle says where the class came from; no vessel reads it.
        FILEHANDLE cfg = cfgPath.empty() ? nullptr : makeHandle<FILEHANDLE>(Kind::File, 1, 0, 2);
        v->callbacks->clbkSetClassCaps(cfg);
    }
    v = findVessel(h);
    if (v) fitDefinition(*v);
    if (v && status) applyStatus(*v, *status);
    if (v && faults.hideNextInterface) {
        faults.hideNextInterface = false;
        faults.hiddenInterface = h;
    }
    return h;
}

// The lists a class set-up filled keep the room they grew into while it
// added one element at a time; a fleet of one class would keep that slack
// in every record. Later additions grow them again as needed.
void World::fitDefinition(VesselRec& v) {
    for (Thruster& t : v.thrusters) t.exhausts.shrink_to_fit();
    v.thrusters.shrink_to_fit();
    v.thrusterLevels.shrink_to_fit();
    for (ThrusterGroup& g : v.groups) g.thrusters.shrink_to_fit();
    v.groups.shrink_to_fit();
    v.propellants.shrink_to_fit();
    v.meshes.shrink_to_fit();
    for (Animation& a : v.animations) a.components.shrink_to_fit();
    v.animations.shrink_to_fit();
    v.animationStates.shrink_to_fit();
    v.beacons.shrink_to_fit();
    v.attachments.shrink_to_fit();
    v.docks.shrink_to_fit();
    v.attachLinks.shrink_to_fit();
    v.dockLinks.shrink_to_fit();
    v.animFrom.shrink_to_fit();
    v.componentIndex.shrink_to_fit();
}

void World::destroyVessel(VesselRec* v) {
    const OBJHANDLE h = v->handle;
    // Release every link first, so no other record points at this one.
    for (size_t i = 0; i < v->attachments.size(); ++i) {
        if (v->attachLinks[i].peer == nullptr) continue;
        if (v->attachments[i].toParent) {
            if (VesselRec* parent = findVessel(v->attachLinks[i].peer)) detach(*parent, v->attachLinks[i].peerIndex, 0);
        } else {
            detach(*v, static_cast<int>(i), 0);
        }
    }
    for (size_t i = 0; i < v->docks.size(); ++i) undock(*v, static_cast<int>(i));

    if (vessels.focus == h) {
        vessels.focus = nullptr;
        for (VesselRec* o : vessels.list) {
            if (o != v && !o->deletionPending) {
                setFocus(o->handle);
                break;
            }
        }
    }
    if (v->visual && v->callbacks) v->callbacks->clbkVisualDestroyed(v->visual, 0);
    VESSEL* iface = v->iface;
    OVC_EXIT exit = v->exit;
    v->iface = nullptr;
    v->callbacks = nullptr;
    if (iface && exit) exit(iface);

    v = findVessel(h);
    if (v == nullptr) return;
    stopAnimating(*v);
    beaconTotal -= v->beacons.size();
    vessels.byName.erase(v->name);
    // Clearing the world takes vessels from the back: search from there.
    vessels.list.erase(std::next(std::find(vessels.list.rbegin(), vessels.list.rend(), v)).base());
    const uint32_t slot = v->slot;
    releaseSlot(slot);
    vessels.generations[slot] = vessels.generations[slot] % kMaxGeneration + 1;
    vessels.freeSlots.push_back(slot);
}

void World::requestDelete(OBJHANDLE h, OBJHANDLE alt) {
    VesselRec* v = findVessel(h);
    if (v == nullptr || v->deletionPending) return;
    v->deletionPending = true;
    if (events) events->deleted(*v, originOfChange(), calling ? std::string_view(calling->name) : "");
    vessels.pendingDelete.push_back(h);
    vessels.pendingDeleteAlt.push_back(alt);
    if (!inFrame && !loading) flushDeletions();
}

void World::flushDeletions() {
    // A deletion may request more deletions (ovcExit of a carrier, say); walk
    // until the queue stays empty.
    for (size_t i = 0; i < vessels.pendingDelete.size(); ++i) {
        VesselRec* v = findVessel(vessels.pendingDelete[i]);
        if (v == nullptr) continue;
        const OBJHANDLE alt = vessels.pendingDeleteAlt[i];
        VesselRec* altRec = findVessel(alt);
        if (vessels.focus == v->handle && altRec && altRec != v && !altRec->deletionPending) setFocus(alt);
        destroyVessel(v);
    }
    vessels.pendingDelete.clear();
    vessels.pendingDeleteAlt.clear();
}

void World::clearWorld() {
    flushDeletions();
    while (!vessels.list.empty()) {
        VesselRec* v = vessels.list.back();
        v->deletionPending = true;
        destroyVessel(v);
    }
    vessels.focus = nullptr;
    vessels.waiting.clear();
    input.keyQueue.clear();
    input.boxOpen = false;
    input.boxClbk = nullptr;
    // The HUD drawn belongs to the world that drew it.
    hud.clear();
}

void World::releaseSlot(uint32_t slot) {
    // The record goes back to its defaults, giving up what it holds; its
    // lists keep their memory.
    *vessels.slots[slot] = VesselRec{};
    vessels.slots[slot] = nullptr;
}

void World::createVisuals() {
    // Vessels made while visuals are handed out get theirs after the next frame.
    if (!vessels.visualsPending) return;
    vessels.visualsPending = false;
    const size_t n = vessels.list.size();
    for (size_t i = 0; i < n && i < vessels.list.size(); ++i) {
        VesselRec* v = vessels.list[i];
        if (v->visual) continue;
        // A fresh number for every visual: index and slot fields together count them.
        constexpr uint64_t kPerSlot = uint64_t(kMaxIndex) + 1;
        v->visual = makeHandle<VISHANDLE>(Kind::Visual, 1, static_cast<uint32_t>((vessels.nextVisual / kPerSlot) & kSlotMask),
                                          static_cast<uint32_t>(vessels.nextVisual % kPerSlot));
        ++vessels.nextVisual;
        v->hasVisual = true;
        if (v->callbacks) v->callbacks->clbkVisualCreated(v->visual, 1);
    }
}

}  // namespace sim
