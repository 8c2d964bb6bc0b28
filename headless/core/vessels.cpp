// Vessel life: creation from a class, deferred and immediate deletion, the
// clearing of the world, and the visuals handed out after a frame.
#include <sys/mman.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <new>

#include "core/world.h"

namespace sim {

namespace {

// A region of bytes aligned to kHugePageBytes, which the kernel is asked to
// back with huge pages; only a hint: a kernel that refuses it leaves
// ordinary pages.
void* hugeRegion(size_t bytes) {
    void* p = ::operator new(bytes, std::align_val_t{kHugePageBytes});
    (void)madvise(p, bytes, MADV_HUGEPAGE);
    return p;
}

// An empty list rebuilt to take its memory from r.
template <typename T>
void rebind(std::pmr::vector<T>& list, std::pmr::memory_resource* r) {
    std::destroy_at(&list);
    std::construct_at(&list, r);
}

// The size class of a block for bytes (1..ListMemory::kDirect): 0 for up to
// kMinBlock bytes, each next class twice as large.
int sizeClass(size_t bytes) {
    int c = 0;
    for (size_t block = ListMemory::kMinBlock; block < bytes; block <<= 1) ++c;
    return c;
}

}  // namespace

RecordBlock::RecordBlock(std::pmr::memory_resource* lists) {
    records_ = static_cast<VesselRec*>(hugeRegion(kBytes));
    std::uninitialized_default_construct_n(records_, kRecords);
    for (size_t i = 0; i < kRecords; ++i) {
        VesselRec& v = records_[i];
        rebind(v.view.propellants, lists);
        rebind(v.view.thrusters, lists);
        rebind(v.view.meshes, lists);
        rebind(v.view.animations, lists);
        rebind(v.view.thrusterLevels, lists);
        rebind(v.view.animationStates, lists);
        rebind(v.attachLinks, lists);
    }
}

RecordBlock::~RecordBlock() {
    std::destroy_n(records_, kRecords);
    ::operator delete(static_cast<void*>(records_), std::align_val_t{kBytes});
}

void* ListMemory::do_allocate(size_t bytes, size_t alignment) {
    if (kAllFromHeap || bytes > kDirect || alignment > kMinBlock)
        return ::operator new(bytes, std::align_val_t{alignment});
    const int c = sizeClass(bytes == 0 ? 1 : bytes);
    if (void* p = free_[c]) {
        free_[c] = *static_cast<void**>(p);
        return p;
    }
    const size_t block = kMinBlock << c;
    if (next_ == nullptr || block > static_cast<size_t>(end_ - next_)) {
        chunks_.reserve(chunks_.size() + 1);  // so that a failing push cannot lose the chunk
        next_ = static_cast<char*>(hugeRegion(kHugePageBytes));
        chunks_.push_back(next_);
        end_ = next_ + kHugePageBytes;
    }
    void* p = next_;
    next_ += block;
    return p;
}

void ListMemory::do_deallocate(void* p, size_t bytes, size_t alignment) {
    if (kAllFromHeap || bytes > kDirect || alignment > kMinBlock) {
        ::operator delete(p, std::align_val_t{alignment});
        return;
    }
    const int c = sizeClass(bytes == 0 ? 1 : bytes);
    *static_cast<void**>(p) = free_[c];
    free_[c] = p;
}

ListMemory::~ListMemory() {
    for (void* c : chunks_) ::operator delete(c, std::align_val_t{kHugePageBytes});
}

namespace {

constexpr size_t kMaxSlots = kSlotMask;  // slot numbers fit the handle
constexpr uint32_t kMaxGeneration = kGenerationMask;
static_assert(kMaxSlots - 1 <= kSlotMask && kMaxGeneration <= kGenerationMask,
              "a record's slot and generation fit their handle fields unmasked (recordHandleBits)");

}  // namespace

namespace {

void initialView(VesselView& v) {
    v.iface = nullptr;
    v.landed = false;
    v.refBody = nullptr;
    v.rpos = v.rvel = v.vrot = VECTOR3{0, 0, 0};
    v.rot = identity3();
    v.surfLng = v.surfLat = v.surfHdg = 0;
    v.size = 1;
    v.emptyMass = 1;
    v.mass = 1;
    v.cs = VECTOR3{1, 1, 1};
    v.pmi = VECTOR3{1, 1, 1};
    v.rotDrag = VECTOR3{0, 0, 0};
    for (double& c : v.cw) c = 1;
    v.trimScale = 0;
    v.frictionLng = 0.1;
    v.frictionLat = 0.5;
    // The default gear: a triangle one metre below the origin.
    v.touchdown[0] = VECTOR3{0, -1, 1};
    v.touchdown[1] = VECTOR3{-1, -1, -1};
    v.touchdown[2] = VECTOR3{1, -1, -1};
    v.transponder = false;
    v.navRadios = 0;
    v.cameraOffset = VECTOR3{0, 0, 0};
    v.cameraDir = VECTOR3{0, 0, 1};
    v.adCtrlMode = 0;
    v.hasVisual = false;
    v.deletionPending = false;
}

}  // namespace

OBJHANDLE World::createVessel(const std::string& name, const std::string& className, const VESSELSTATUS2* status,
                              std::string* error) {
    auto fail = [&](const std::string& why) -> OBJHANDLE {
        if (error) *error = why;
        return nullptr;
    };
    if (failCreate) {
        failCreate = false;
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
    if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
    } else {
        if (slots.size() >= kMaxSlots) return fail("too many vessels");
        slot = static_cast<uint32_t>(slots.size());
        if (slot % RecordBlock::kRecords == 0) recordBlocks.push_back(std::make_unique<RecordBlock>(&listMemory));
        slots.push_back(nullptr);
        generations.push_back(1);
    }
    VesselRec* v = &(*recordBlocks[slot / RecordBlock::kRecords])[slot % RecordBlock::kRecords];
    v->slot = slot;
    v->generation = generations[slot];
    v->exit = exit;
    initialView(v->view);
    v->view.name = name;
    v->view.className = className;
    v->view.handle = handleOf(*v);
    // Made during a frame, its post-step waits for the next one.
    v->waiting = inFrame;
    if (inFrame) waiting.push_back(v->view.handle);
    v->view.refBody = bodies.size() > 1 ? bodyHandle(1) : bodyHandle(0);
    slots[slot] = v;
    visualsPending = true;
    list.push_back(v);
    byName.emplace(name, v);
    const OBJHANDLE h = v->view.handle;

    VESSEL* iface = init ? init(h, 1) : nullptr;
    // The constructor may have created or deleted vessels; find ours again.
    v = findVessel(h);
    if (iface == nullptr || v == nullptr) {
        if (v) {
            byName.erase(v->view.name);
            list.erase(std::find(list.begin(), list.end(), v));
            releaseSlot(slot);
            generations[slot] = generations[slot] % kMaxGeneration + 1;
            freeSlots.push_back(slot);
        }
        return fail("class \"" + className + "\" could not create vessel \"" + name + "\"");
    }
    v->view.iface = iface;
    v->callbacks = dynamic_cast<VESSEL2*>(iface);
    if (focus == nullptr) focus = h;

    if (v->callbacks) {
        // The class file's handle says where the class came from; no vessel reads it.
        FILEHANDLE cfg = cfgPath.empty() ? nullptr : makeHandle<FILEHANDLE>(Kind::File, 1, 0, 2);
        v->callbacks->clbkSetClassCaps(cfg);
    }
    v = findVessel(h);
    if (v && status) applyStatus(*v, *status);
    return h;
}

void World::destroyVessel(VesselRec* v) {
    const OBJHANDLE h = v->view.handle;
    // Release every link first, so no other record points at this one.
    for (size_t i = 0; i < v->view.attachments.size(); ++i) {
        if (v->attachLinks[i].peer == nullptr) continue;
        if (v->view.attachments[i].toParent) {
            if (VesselRec* parent = findVessel(v->attachLinks[i].peer)) detach(*parent, v->attachLinks[i].peerIndex, 0);
        } else {
            detach(*v, static_cast<int>(i), 0);
        }
    }
    for (size_t i = 0; i < v->view.docks.size(); ++i) undock(*v, static_cast<int>(i));

    if (focus == h) {
        focus = nullptr;
        for (VesselRec* o : list) {
            if (o != v && !o->view.deletionPending) {
                focus = o->view.handle;
                break;
            }
        }
    }
    if (v->visual && v->callbacks) v->callbacks->clbkVisualDestroyed(v->visual, 0);
    VESSEL* iface = v->view.iface;
    OVC_EXIT exit = v->exit;
    v->view.iface = nullptr;
    v->callbacks = nullptr;
    if (iface && exit) exit(iface);

    v = findVessel(h);
    if (v == nullptr) return;
    byName.erase(v->view.name);
    // Clearing the world takes vessels from the back: search from there.
    list.erase(std::next(std::find(list.rbegin(), list.rend(), v)).base());
    const uint32_t slot = v->slot;
    releaseSlot(slot);
    generations[slot] = generations[slot] % kMaxGeneration + 1;
    freeSlots.push_back(slot);
}

void World::requestDelete(OBJHANDLE h, OBJHANDLE alt) {
    VesselRec* v = findVessel(h);
    if (v == nullptr || v->view.deletionPending) return;
    v->view.deletionPending = true;
    pendingDelete.push_back(h);
    pendingDeleteAlt.push_back(alt);
    if (!inFrame && !loading) flushDeletions();
}

void World::flushDeletions() {
    // A deletion may request more deletions (ovcExit of a carrier, say); walk
    // until the queue stays empty.
    for (size_t i = 0; i < pendingDelete.size(); ++i) {
        VesselRec* v = findVessel(pendingDelete[i]);
        if (v == nullptr) continue;
        const OBJHANDLE alt = pendingDeleteAlt[i];
        VesselRec* altRec = findVessel(alt);
        if (focus == v->view.handle && altRec && altRec != v && !altRec->view.deletionPending) focus = alt;
        destroyVessel(v);
    }
    pendingDelete.clear();
    pendingDeleteAlt.clear();
}

void World::clearWorld() {
    flushDeletions();
    while (!list.empty()) {
        VesselRec* v = list.back();
        v->view.deletionPending = true;
        destroyVessel(v);
    }
    focus = nullptr;
    waiting.clear();
    keyQueue.clear();
    boxOpen = false;
    boxClbk = nullptr;
    // The HUD drawn belongs to the world that drew it.
    hud.frame = 0;
    hud.W = hud.H = 0;
    hud.texts.clear();
    hud.pixels.clear();
    hudTextsUsed = 0;
}

void World::releaseSlot(uint32_t slot) {
    // The record goes back to its defaults, giving up what it holds; the
    // storage stays for the slot's next vessel.
    *slots[slot] = VesselRec{};
    slots[slot] = nullptr;
}

void World::createVisuals() {
    // Vessels made while visuals are handed out get theirs after the next frame.
    if (!visualsPending) return;
    visualsPending = false;
    const size_t n = list.size();
    for (size_t i = 0; i < n && i < list.size(); ++i) {
        VesselRec* v = list[i];
        if (v->visual) continue;
        // A fresh number for every visual: index and slot fields together count them.
        constexpr uint64_t kPerSlot = uint64_t(kMaxIndex) + 1;
        v->visual = makeHandle<VISHANDLE>(Kind::Visual, 1, static_cast<uint32_t>((nextVisual / kPerSlot) & kSlotMask),
                                          static_cast<uint32_t>(nextVisual % kPerSlot));
        ++nextVisual;
        v->view.hasVisual = true;
        if (v->callbacks) v->callbacks->clbkVisualCreated(v->visual, 1);
    }
}

}  // namespace sim
