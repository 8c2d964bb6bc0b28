// The simulator's inner state: vessel records, celestial bodies, handle
// encoding, input queues, the HUD recorder and the scenario reader/writer.
// Private to headless/core; everything outside sees only simulator.h.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <memory_resource>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/simulator.h"
#include "core/text.h"

namespace sim {

// ---- Handles ---------------------------------------------------------------
// Every handle the simulator hands out is a small integer coded into the
// pointer value: kind in the top bits, then the owning object's generation and
// slot, then an index inside the object. A handle of a deleted vessel keeps
// its old generation and is caught; a handle that was never ours decodes to
// no kind at all.
enum class Kind : uint32_t {
    None = 0,
    Vessel = 1,
    Body = 2,
    Thruster = 3,
    Group = 4,
    Propellant = 5,
    Attachment = 6,
    Dock = 7,
    AnimComponent = 8,
    Mesh = 9,
    Surface = 10,
    Dc = 11,
    File = 12,
    Visual = 13,
};

struct HandleParts {
    Kind kind = Kind::None;
    uint32_t generation = 0;  // 24 bits
    uint32_t slot = 0;        // 20 bits
    uint32_t index = 0;       // 16 bits, index inside the object
};

constexpr int kKindShift = 60;
constexpr int kGenerationShift = 36;
constexpr int kSlotShift = 16;
constexpr uint64_t kGenerationMask = 0xFFFFFF;
constexpr uint64_t kSlotMask = 0xFFFFF;
constexpr uint64_t kIndexMask = 0xFFFF;
constexpr uint32_t kMaxIndex = 0xFFFE;  // index + 1 is stored, so 0 never appears
static_assert(sizeof(void*) == 8, "handles are coded into 64-bit pointer values");

inline uint64_t encodeHandle(Kind kind, uint32_t generation, uint32_t slot, uint32_t index) {
    return (uint64_t(kind) << kKindShift) | ((uint64_t(generation) & kGenerationMask) << kGenerationShift) |
           ((uint64_t(slot) & kSlotMask) << kSlotShift) | ((uint64_t(index) + 1) & kIndexMask);
}
inline HandleParts decodeHandle(const void* p) {
    const uint64_t v = reinterpret_cast<uintptr_t>(p);
    HandleParts h;
    const uint64_t kind = v >> kKindShift;
    const uint64_t idx = v & kIndexMask;
    if (kind == 0 || kind > uint64_t(Kind::Visual) || idx == 0) return h;
    h.kind = Kind(kind);
    h.generation = uint32_t((v >> kGenerationShift) & kGenerationMask);
    h.slot = uint32_t((v >> kSlotShift) & kSlotMask);
    h.index = uint32_t(idx - 1);
    return h;
}
template <typename H>
H makeHandle(Kind kind, uint32_t generation, uint32_t slot, uint32_t index) {
    return reinterpret_cast<H>(static_cast<uintptr_t>(encodeHandle(kind, generation, slot, index)));
}

// ---- Records -----------------------------------------------------------------

struct AttachLink {
    OBJHANDLE peer = nullptr;  // vessel at the other end
    int peerIndex = -1;        // index of the point on the peer
};

struct DockLink {
    OBJHANDLE mate = nullptr;
    int matePort = -1;
};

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

// An attitude matrix and its angles, with which of the two conversions the
// pair is known to come from: both, once a matrix turned into angles turns
// back into the same matrix to the bit.
struct AttitudeMemo {
    MATRIX3 rot{};
    VECTOR3 arot{0, 0, 0};
    bool anglesOfRot = false;  // arot is eulerFromRotation(rot)
    bool rotOfAngles = false;  // rot is rotationFromEuler(arot)
};

struct alignas(64) VesselRec {
    // What every frame reads of every vessel comes first, beside the
    // generation that every handle lookup checks, and then the start of the
    // view: a frame's walk over an orbiting vessel that neither thrusts nor
    // turns reads the first two cache lines of its record only.
    uint32_t slot = 0;
    uint32_t generation = 0;
    // False only while every thruster is known to be at level 0: each setter
    // of a level above 0 raises it, the motion step lowers it when it finds
    // every level at 0, and skips the thrusters while it is down.
    bool thrustMayBeLit = false;
    bool forceAdded = false;  // AddForce was called this step: force and torque hold something
    bool waiting = false;     // created during the current frame: its post-step runs from the next one
    uint8_t hotCount = 0;     // lines in hotLines, with kHotKept while the list is kept
    uint16_t dockedPorts = 0;  // ports holding a mate; none: the vessel moves alone
    uint16_t childCount = 0;   // vessels hanging on its points; with no mate and no parent either, it moves alone
    VESSEL2* callbacks = nullptr;  // the interface as VESSEL2, null for a plain VESSEL
    OBJHANDLE parent = nullptr;    // the vessel this one hangs on
    VesselView view;
    // Links parallel to view.attachments.
    std::pmr::vector<AttachLink> attachLinks;
    // Cache lines past the record's head that the host calls of the vessel's
    // post-step touched, for the post-step walk to ask for a few vessels
    // ahead: each as its distance in lines from the record's first line, so
    // that the first eight share a line with the attachment links' header
    // (an idle ship's calls touch no more) and the rest the next line. A
    // line farther than an entry can say is not noted. A ship makes the same
    // calls every frame, so the list is drawn up in one frame of every
    // kHotRefreshFrames (hotCount 0, then counting) and kept in the others
    // (kHotKept set, which the notes take as a full list and skip). A
    // warping ship's calls touch eleven lines, an idle one's five.
    static constexpr size_t kHotLines = 12;
    static constexpr size_t kHotLinesBesideLinks = 8;  // the entries in the attachment links' line
    static constexpr uint8_t kHotKept = 0x80;
    static constexpr uint64_t kHotRefreshFrames = 16;
    int32_t hotLines[kHotLines] = {};
    uint32_t hotLineCount() const { return hotCount & ~uint32_t{kHotKept}; }
    // Thrusters outside litBegin..litEnd are known to stand at level 0, so
    // the motion step's walk over a lit vessel's thrusters covers only that
    // range (a ship with one engine lit among a dozen reads one).
    uint32_t litBegin = 0;
    uint32_t litEnd = 0;
    // Where the vessel stands farther from its body than that body's own
    // reach (see Body::reach2): the body that pulled hardest at the last full
    // check, as 1 + its index (0: none), and how far from that check's
    // position the vessel may be while that body still pulls hardest: within
    // domReach2 (squared) of domAnchor, relative to that body, the walk over
    // the bodies would give it again. With the lit range, in the line that
    // the motion step reads of a ship its drive moves.
    double domReach2 = -1;
    VECTOR3 domAnchor{0, 0, 0};
    uint16_t domBody = 0;
    // The frame (its low 32 bits) whose post-step last noted the state lines
    // (noteStateTouch), so that a status read and the set that follows it
    // note them once. A frame 2^32 later taken for it leaves them unnoted
    // for one refresh: the notes only ask for lines early.
    uint32_t stateNotedFrame = 0;
    // The last attitude turned into angles or angles turned into an
    // attitude: a status read or set with the same bits again (a ship moved
    // by its drive every frame) reuses the result. Two lines of its own.
    alignas(64) mutable AttitudeMemo attitudeMemo;
    std::vector<DockLink> dockLinks;  // parallel to view.docks
    uint64_t visitStamp = 0;  // frame of the last walk over its dock assembly
    OVC_EXIT exit = nullptr;
    size_t walkIndex = 0;     // its place in World::assembly during that walk
    uint64_t placeStamp = 0;  // last followParents pass that placed it
    OBJHANDLE top = nullptr;  // top of its chain of parents, while topStamp is World::attachEpoch
    uint64_t topStamp = 0;
    VISHANDLE visual = nullptr;
    VECTOR3 force{0, 0, 0};   // vessel frame, this step only
    VECTOR3 torque{0, 0, 0};  // vessel frame, this step only
    int parentPoint = -1;        // our parent-side point index
    int parentChildPoint = -1;   // the parent's child-side point index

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

// offsetof on these records (their lists carry an allocator, which makes
// them non-standard-layout) is supported by both compilers the host builds
// with; the warning only says the standard does not require it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(VesselRec, view) + offsetof(VesselView, mass) + sizeof(double) <= 128,
              "the motion step's fields fit the record's first two cache lines");
static_assert(offsetof(VesselRec, view) + offsetof(VesselView, className) + sizeof(std::string) <= 192,
              "what a search reads fits the record's third cache line");
static_assert(offsetof(VesselRec, attachLinks) % 64 == 0 &&
                  offsetof(VesselRec, hotLines) + VesselRec::kHotLinesBesideLinks * sizeof(int32_t) <=
                      offsetof(VesselRec, attachLinks) + 64 &&
                  offsetof(VesselRec, litBegin) >= offsetof(VesselRec, attachLinks) + 64 &&
                  offsetof(VesselRec, stateNotedFrame) + sizeof(uint32_t) <= offsetof(VesselRec, attachLinks) + 2 * 64,
              "the attachment links' header and the first hot lines fill one line; the other hot lines, the lit range, "
              "the reach and the noted frame the next");
static_assert(sizeof(AttitudeMemo) <= 2 * 64, "the attitude memo fills two lines");
#pragma GCC diagnostic pop

// The kind, generation and slot fields of the handles of a record's vessel
// and elements (the index field is 0): encodeHandle without its masks, as a
// record's generation and slot stay within their fields (createVessel).
inline uint64_t recordHandleBits(Kind kind, const VesselRec& v) {
    return (uint64_t(kind) << kKindShift) | (uint64_t(v.generation) << kGenerationShift) |
           (uint64_t(v.slot) << kSlotShift);
}

struct Body {
    std::string name;
    double radius;
    double gm;
    VECTOR3 pos;
    MATRIX3 rot;  // body frame to global
    // Squared distance from the centre within which this body pulls harder
    // than every other (with a margin rounding cannot cross): a vessel
    // referred to it and nearer keeps it without a walk over the bodies.
    double reach2 = -1;
};

struct ClassEntry {
    std::string name;  // exact name, or prefix
    bool isPrefix = false;
    OVC_INIT init = nullptr;
    OVC_EXIT exit = nullptr;
};

struct ModuleEntry {
    std::string name;  // lower case module name
    void* handle = nullptr;
    OVC_INIT init = nullptr;
    OVC_EXIT exit = nullptr;
};

struct MeshTemplate {
    std::string name;
    int groups = 0;
};

struct KeyEvent {
    DWORD key;
    bool down;
    std::vector<DWORD> heldWith;
    bool isCode;
    int value;
};

// Scenario lines handed to one vessel's clbkLoadStateEx.
constexpr size_t kScenarioLineBuffer = 512;  // longer lines are cut
struct ScenarioReader {
    const std::vector<std::string>* lines = nullptr;
    const std::vector<size_t>* numbers = nullptr;  // 1-based file line of each
    size_t next = 0;
    std::array<char, kScenarioLineBuffer> buffer{};
};
struct ScenarioWriter {
    std::string* out = nullptr;
};

constexpr COLORREF kHostHudColour = RGB(0, 200, 255);

// Vessel records in one region of kBytes aligned to its size, which the
// kernel is asked to back with a single huge page. A frame walks every
// record twice; on ordinary 4 KiB pages 10,000 records span 4,000 pages, far
// more than the processor's address cache holds, and each walk then waits on
// the page tables for nearly every record. Where the kernel declines, the
// block is ordinary memory and nothing else changes.
// The size of the huge pages the host asks for, and of the regions it asks
// them for.
constexpr size_t kHugePageBytes = size_t{2} << 20;

class RecordBlock {
public:
    static constexpr size_t kBytes = kHugePageBytes;
    static constexpr size_t kRecords = kBytes / sizeof(VesselRec);

    // Records whose per-frame lists take their memory from lists.
    explicit RecordBlock(std::pmr::memory_resource* lists);
    ~RecordBlock();
    RecordBlock(const RecordBlock&) = delete;
    RecordBlock& operator=(const RecordBlock&) = delete;

    VesselRec& operator[](size_t i) { return records_[i]; }

private:
    VesselRec* records_;
};

// The memory behind the per-frame lists of a world's records: blocks of a
// power of two from kMinBlock to kDirect bytes, cut in order from chunks of
// kHugePageBytes aligned to their size and asked to be huge pages, so
// that the element lists a frame reads of 10,000 ships share a few dozen
// address-cache entries instead of needing several each. A freed block waits
// on its size's free list for the next list of that size; the chunks go with
// the world. Larger requests, and every request in a build with the address
// sanitizer (which then checks the lists as any other memory), are ordinary
// memory given back when freed. It outlives the records, so it comes first
// in World.
class ListMemory : public std::pmr::memory_resource {
public:
    static constexpr size_t kMinBlock = 64;
    static constexpr size_t kDirect = size_t{256} << 10;
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool kAllFromHeap = true;
#elif defined(__has_feature)
    static constexpr bool kAllFromHeap = __has_feature(address_sanitizer);
#else
    static constexpr bool kAllFromHeap = false;
#endif
    ListMemory() = default;
    ListMemory(const ListMemory&) = delete;
    ListMemory& operator=(const ListMemory&) = delete;
    ~ListMemory() override;

private:
    static constexpr int kClasses = 13;  // kMinBlock << 12 == kDirect
    static_assert((kMinBlock << (kClasses - 1)) == kDirect);

    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void* p, size_t bytes, size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    std::vector<void*> chunks_;
    char* next_ = nullptr;  // free space in the newest chunk
    char* end_ = nullptr;
    void* free_[kClasses] = {};  // each block holds the next of its list
};

// The world behind the current simulator. Simulator::Impl is this record.
struct World {
    Options options;
    ViolationHandler handler;
    ListMemory listMemory;

    // Vessels. The records live in blocks (RecordBlock), slot after slot, so
    // that vessels created one after the other (a scenario's) lie side by
    // side and a frame's walk over them reads memory in order. slots points
    // at the live ones (null when free): a handle's record is one indexed
    // load and a generation compare. list is the vessel order.
    std::vector<std::unique_ptr<RecordBlock>> recordBlocks;
    std::vector<VesselRec*> slots;
    std::vector<uint32_t> generations;  // per slot, bumped when a vessel goes
    std::vector<uint32_t> freeSlots;
    std::vector<VesselRec*> list;
    std::unordered_map<std::string, VesselRec*> byName;  // the same vessels by name
    std::vector<OBJHANDLE> pendingDelete;
    std::vector<OBJHANDLE> pendingDeleteAlt;
    bool inFrame = false;
    bool loading = false;
    std::vector<OBJHANDLE> waiting;  // vessels created during the current frame (VesselRec::waiting)
    bool visualsPending = false;  // a vessel was created since visuals were last handed out
    uint64_t walkStamp = 0;
    std::vector<VesselRec*> assembly;  // scratch for the dock walk, kept between frames
    size_t attachedChildren = 0;       // vessels hanging on a parent; none: nothing to follow
    uint64_t placeStamp = 0;
    std::vector<VesselRec*> chain;  // scratch for followParents, kept between frames
    uint64_t attachEpoch = 1;          // bumped by every attachment made or broken
    std::vector<VesselRec*> topChain;  // scratch for topOf, kept between frames
    OBJHANDLE focus = nullptr;

    std::vector<Body> bodies;
    std::vector<ClassEntry> classes;
    std::vector<ClassEntry> builtins;
    std::vector<ModuleEntry> modules;
    std::vector<MeshTemplate> meshes;
    std::vector<std::string> textures;
    uint64_t nextVisual = 1;

    // Clock.
    uint64_t frame = 0;
    double simTime = 0;
    double sysTime = 0;
    double lastStep = 0;
    double step = 0.05;
    double mjd = 51544.5;

    // Chance.
    uint64_t rngState = 0;
    std::deque<double> scripted;

    // Input.
    std::vector<KeyEvent> keyQueue;
    std::array<char, OAPI_KEYSTATE_SIZE> held{};
    std::array<int, OAPI_KEYSTATE_SIZE> holdFrames{};
    std::array<char, OAPI_KEYSTATE_SIZE> keyScratch{};
    int codeValue = 0;

    // Input box.
    bool boxOpen = false;
    std::string boxTitle;
    InputBoxClbk boxClbk = nullptr;
    void* boxUser = nullptr;

    // Camera.
    double aperture = 20.0 * 3.14159265358979323846 / 180.0;
    bool cameraInternal = true;

    // HUD.
    bool hudOn = true;
    HudRecord hud;  // the last one drawn
    size_t hudTextsUsed = 0;  // texts of this draw; the rest of hud.texts is reused storage
    // Records of earlier draws that had more texts, kept with their buffers
    // so that a HUD whose text count changes from frame to frame allocates nothing.
    std::vector<HudText> hudSpareTexts;
    bool hudOpen = false;
    COLORREF hudColour = kHostHudColour;
    char debug[OAPI_DEBUGSTRING_SIZE] = {};

    // Scenario I/O.
    ScenarioReader reader;
    bool readerOpen = false;
    ScenarioWriter writer;
    bool writerOpen = false;
    std::string desc;
    std::string otherSections;
    std::string loadFault;  // the first line of the block being read that the host refused  // sections the host does not read, written back as they stand

    // Fault injection.
    bool failCreate = false;
    std::vector<std::string> failedOpens;  // canonical paths
    std::vector<std::string> failedMeshes;  // lower case names

    // --- operations used across the core's files ---
    void violation(const std::string& rule) const;
    // True when status points to a version-2 status record; otherwise reports
    // what is wrong with it (null, another version) as a violation at where.
    bool isStatus2(const void* status, const char* where) const;
    VesselRec* vesselOf(OBJHANDLE h, const char* where) const {  // violation when stale or foreign
        if (VesselRec* v = findVessel(h)) [[likely]]
            return v;
        return badVessel(h, where);
    }
    VesselRec* badVessel(OBJHANDLE h, const char* where) const;  // reports what is wrong, null
    VesselRec* findVessel(OBJHANDLE h) const;                   // null when not a live vessel
    VesselRec* slotOf(const void* h) const;                     // the record in the slot h names, or null
    VesselRec* findByName(const std::string& name) const;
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
        // A body's handle is the one bodyHandle makes of its slot, exactly.
        const uint64_t bits = reinterpret_cast<uintptr_t>(h);
        const uint64_t slot = (bits >> kSlotShift) & kSlotMask;
        if (slot >= bodies.size() || h != bodyHandle(slot)) return -1;
        return static_cast<int>(slot);
    }
    static OBJHANDLE handleOf(const VesselRec& v) {  // index field 1: index 0, as every vessel handle
        return reinterpret_cast<OBJHANDLE>(static_cast<uintptr_t>(recordHandleBits(Kind::Vessel, v) | 1));
    }

    OBJHANDLE createVessel(const std::string& name, const std::string& className, const VESSELSTATUS2* status,
                           std::string* error);
    void destroyVessel(VesselRec* v);
    void releaseSlot(uint32_t slot);  // the slot's record reset and the slot free for reuse (not listed free here)
    void requestDelete(OBJHANDLE h, OBJHANDLE alt);
    void flushDeletions();
    void clearWorld();
    // Empty masses that are not finite and positive are ignored.
    void setEmptyMass(VesselRec& v, double kg);
    // A mesh file by name ("Karvex", "UMmu\\crew"); global loads share one
    // copy per name. Null when missing, unreadable or made to fail.
    MESHHANDLE loadMesh(const std::string& name, bool global);
    // Files below the root (and the writable layer), as the module's
    // hostOpenFile and hostRemoveFile see them; the host's own readers use
    // these directly, so they never depend on which simulator is current.
    FILE* openFile(const std::string& relative, const char* mode);
    int removeFile(const std::string& relative);
    bool openWillFail(const std::string& relative) const;  // told to fail by failOpen
    void createVisuals();

    void registerClass(const std::string& className, OVC_INIT init, OVC_EXIT exit);
    void registerBuiltin(const std::string& nameOrPrefix, bool isPrefix, OVC_INIT init, OVC_EXIT exit);
    void unloadModules();
    void createSolarSystem();
    void computeBodyReaches();  // Body::reach2 of every body, once they all exist
    std::vector<Simulator::BodyView> bodyViews() const;
    void runFrame();
    bool answerInputBox(const std::string& text);  // false when no box is open

    bool resolveClass(const std::string& className, OVC_INIT& init, OVC_EXIT& exit, std::string& cfgPath,
                      std::string* error);

    // Physics and state.
    VECTOR3 globalPos(const VesselRec& v) const;
    // The body that pulls hardest, and when note is set, how far the vessel
    // may move before another could (noteDominance).
    const Body* takeDominantReference(VesselRec& v, const Body& current, bool note = true);
    void noteDominance(VesselRec& v, const Body& best, const VECTOR3& global) const;
    bool rebase(VesselRec& v, const Body& to, const VECTOR3& rebased);  // false: out of bounds, reference kept
    // takeDominantReference's answer, without the walk while v is within its
    // body's reach or within the reach of its last full check.
    const Body* dominantBody(VesselRec& v, const Body& current);
    // The motion step of a vessel that moves alone: no parent, no mates, no
    // force added and no thruster lit.
    void moveAlone(VesselRec& v, double dt);
    VECTOR3 globalVel(const VesselRec& v) const;
    void applyStatus(VesselRec& v, const VESSELSTATUS2& s);
    void fillStatus(const VesselRec& v, VESSELSTATUS2& s) const;
    void placeLanded(VesselRec& v);
    void moveVessels(double dt);
    // Fills assembly with first and every vessel docked to it, directly or not,
    // in walk order (each member after one it is docked to).
    void collectAssembly(VesselRec& first);
    // Moves every member of assembly from the second on onto the port of a
    // member before it. Members hanging on a parent are left to it, and so
    // is hold, when given.
    void followDocked(const VesselRec* hold = nullptr);
    // The vessel at the top of v's chain of parents (v itself when it hangs
    // on none). Remembered until an attachment is made or broken, so that
    // asking for every vessel costs their number.
    VesselRec& topOf(VesselRec& v);
    // A vessel in free flight that comes down to its touchdown points stands on
    // the surface where it touched, keeping its heading.
    void touchDown(VesselRec& v, const Body& b);
    void followParents();
    // A vessel whose state was set (DefSetStateEx, a new rotation, a host
    // command) carries what is docked to it and what hangs on it, directly or
    // not, before anything reads or saves the world; as in followParents, a
    // member hanging on a parent is left to it.
    void followMoved(VesselRec& v);
    // Whether v already stands at this pose (position relative to the anchor's body).
    bool closePose(const VesselRec& v, const VesselRec& anchor, const MATRIX3& rot, const VECTOR3& rpos) const;
    double cogElevation(const VesselRec& v) const;
    // Refuses a child that is the parent's ancestor unless checkRing is false
    // (the caller has ruled rings out itself). While loading, placing the
    // children is left to the end of the load.
    bool attach(VesselRec& parent, int parentPoint, VesselRec& child, int childPoint, bool checkRing = true);
    bool detach(VesselRec& parent, int parentPoint, double vel);
    int dock(VesselRec& a, int portA, VesselRec& b, int portB);  // a DOCK_ result
    bool undock(VesselRec& a, int port);

    double rand();
};

// The record in the slot a handle names, or null; whether the handle is
// that vessel's is for the caller to check (findVessel, elementIndex).
inline VesselRec* World::slotOf(const void* h) const {
    const uint64_t slot = (reinterpret_cast<uintptr_t>(h) >> kSlotShift) & kSlotMask;
    return slot < slots.size() ? slots[slot] : nullptr;
}

// Index of a handle of v's element of this kind, or -1. Such a handle differs
// from v's first element's only in the index field, which holds index + 1
// (0 wraps to past any count).
inline int elementIndex(const VesselRec& v, const void* h, Kind kind, size_t count) {
    const uint64_t bits = reinterpret_cast<uintptr_t>(h);
    const uint64_t index = (bits & kIndexMask) - 1;
    if ((bits & ~kIndexMask) == recordHandleBits(kind, v) && index < count) return static_cast<int>(index);
    return -1;
}

// Inline: every host call on a vessel starts here. A vessel's handle is the
// one its record codes: its slot picks the record, and the whole value must
// match that record's handle.
inline VesselRec* World::findVessel(OBJHANDLE h) const {
    VesselRec* v = slotOf(h);
    return v != nullptr && h == handleOf(*v) ? v : nullptr;
}

// Asks for the first lines of a record some vessels ahead of a walk over the
// list (the view's hot fields end within them), so that a walk over many
// vessels waits on memory once rather than once per vessel.
constexpr size_t kPrefetchAhead = 8;
inline void prefetchRecord(const VesselRec* v) {
    const char* p = reinterpret_cast<const char*>(v);
    __builtin_prefetch(p);
    __builtin_prefetch(p + 64);
}

// Thruster index of v was set to a level above 0.
inline void noteLit(VesselRec& v, size_t index) {
    const auto i = static_cast<uint32_t>(index);
    if (!v.thrustMayBeLit) {  // every other thruster stands at 0
        v.thrustMayBeLit = true;
        v.litBegin = i;
        v.litEnd = i + 1;
        return;
    }
    v.litBegin = std::min(v.litBegin, i);
    v.litEnd = std::max(v.litEnd, i + 1);
}

// Sets every thruster of v's groups of the type to level (0 to 1); false when
// v has no group of that type.
inline bool setGroupLevels(VesselRec& v, THGROUP_TYPE type, double level) {
    bool found = false;
    for (const GroupView& g : v.view.groups) {
        if (g.type != type) continue;
        found = true;
        for (int t : g.thrusters) {
            v.view.thrusterLevels[static_cast<size_t>(t)] = level;
            if (level > 0) noteLit(v, static_cast<size_t>(t));
        }
    }
    return found;
}

// The line of p as hotLines holds it: its distance in lines from the first
// line of v; false when that does not fit.
inline bool hotLineOf(const VesselRec& v, const void* p, int32_t& line) {
    const auto d = static_cast<int64_t>((reinterpret_cast<uintptr_t>(p) >> 6) - (reinterpret_cast<uintptr_t>(&v) >> 6));
    if (d < INT32_MIN || d > INT32_MAX) return false;
    line = static_cast<int32_t>(d);
    return true;
}
inline const void* hotLineAddress(const VesselRec& v, int32_t line) {
    return reinterpret_cast<const void*>(
        ((reinterpret_cast<uintptr_t>(&v) >> 6) + static_cast<uintptr_t>(static_cast<int64_t>(line))) << 6);
}

// Notes line, unless the list is full (or kept from an earlier frame) or the
// line repeats one of the last two noted: calls that alternate between two
// lists (a bay's attachment, then its animation) note each line once.
inline void noteLine(VesselRec& v, int32_t line) {
    const uint32_t n = v.hotCount;
    if (n >= VesselRec::kHotLines) return;
    if ((n >= 1 && v.hotLines[n - 1] == line) || (n >= 2 && v.hotLines[n - 2] == line)) return;
    v.hotLines[v.hotCount++] = line;
}
// Notes the line of an element a host call of v touches (see hotLines).
inline void noteTouch(VesselRec& v, const void* element) {
    int32_t line;
    if (v.hotCount < VesselRec::kHotLines && hotLineOf(v, element, line)) noteLine(v, line);
}
// Every line from first up to (not including) end, which lie in v. Only the
// first can repeat one of the last two noted: the others follow it.
inline void noteTouchRange(VesselRec& v, const void* first, const void* end) {
    int32_t line, last;
    if (!hotLineOf(v, first, line) || !hotLineOf(v, static_cast<const char*>(end) - 1, last)) return;
    noteLine(v, line);
    while (++line <= last && v.hotCount < VesselRec::kHotLines) v.hotLines[v.hotCount++] = line;
}
// What reading or setting a vessel's whole state touches past the record's
// head: the view's mass, attitude and list fields (less the headers that
// prefetchObject asks for) and the attitude memo. Once per frame: the list
// is emptied only when the post-step starts, so a second call in the same
// frame would find every line noted already.
inline void noteStateTouch(VesselRec& v, uint64_t frame) {
    const auto low = static_cast<uint32_t>(frame);
    if (v.hotCount >= VesselRec::kHotLines || v.stateNotedFrame == low) return;
    v.stateNotedFrame = low;
    noteTouch(v, &v.view.emptyMass);
    noteTouchRange(v, &v.view.rot, &v.view.thrusters + 1);
    noteTouchRange(v, &v.attitudeMemo, &v.attitudeMemo + 1);
}

// The post-step walk asks for the head of a record kPrefetchAhead vessels
// ahead; kPrefetchObject ahead, with that head in, for the vessel object's
// first lines and, for a vessel whose host calls touched element lists in
// its last post-step, for the list headers and hotLines; and
// kPrefetchElements ahead for the lines hotLines names. A vessel that makes
// no host calls costs the walk its head and its object only.
constexpr size_t kPrefetchObject = 4;
constexpr size_t kPrefetchElements = 2;
// The lines of hotLines in use, for prefetchElements two vessels later.
inline void prefetchHotList(const VesselRec* v) {
    __builtin_prefetch(&v->hotLines[0]);
    if (v->hotLineCount() > VesselRec::kHotLinesBesideLinks)
        __builtin_prefetch(&v->hotLines[VesselRec::kHotLinesBesideLinks]);
}
inline void prefetchObject(const VesselRec* v) {
    if (const char* o = reinterpret_cast<const char*>(v->callbacks)) {
        __builtin_prefetch(o);
        __builtin_prefetch(o + 64);
    }
    if (v->hotLineCount() == 0) return;
    __builtin_prefetch(&v->view.propellants);
    __builtin_prefetch(&v->view.animationStates);
    __builtin_prefetch(&v->attachLinks);
    prefetchHotList(v);
}
inline void prefetchElements(const VesselRec* v) {
    for (uint32_t k = 0, n = v->hotLineCount(); k < n; ++k) __builtin_prefetch(hotLineAddress(*v, v->hotLines[k]));
}
// The motion step's walk over a lit vessel's thrusters reads the list
// headers, litEnd and the levels and tanks its host calls set in the last
// post-step: kPrefetchObject ahead the record lines, kPrefetchElements ahead
// (prefetchElements) the element lines.
inline void prefetchThrustHeads(const VesselRec* v) {
    __builtin_prefetch(&v->view.thrusters);
    __builtin_prefetch(&v->view.thrusterLevels);
    __builtin_prefetch(&v->view.propellants);
    __builtin_prefetch(&v->litEnd);
    prefetchHotList(v);
}
// No host call reads the thrusters a frame lights, so hotLines does not name
// their records: kPrefetchElements ahead, with the heads in, the walk asks
// for the records from litBegin to litEnd, up to kLitLines lines of them.
constexpr size_t kLitLines = 8;
inline void prefetchLitThrusters(const VesselRec* v) {
    const ThrusterView* t = v->view.thrusters.data();
    const size_t end = std::min(size_t{v->litEnd}, v->view.thrusters.size());
    if (v->litBegin >= end) return;
    const uintptr_t first = reinterpret_cast<uintptr_t>(t + v->litBegin) >> 6;
    const uintptr_t last = std::min((reinterpret_cast<uintptr_t>(t + end) - 1) >> 6, first + kLitLines - 1);
    for (uintptr_t line = first; line <= last; ++line) __builtin_prefetch(reinterpret_cast<const void*>(line << 6));
}

// The world of the current simulator, null while none is current; kept
// beside Simulator::current() so that host calls reach it with one load.
extern World* g_currentWorld;

[[noreturn]] void noCurrentSimulator(const char* where);

// The current simulator's state; a host call without one is a contract
// violation that aborts (there is no handler to report it to).
inline World& hostImpl(const char* where) {
    if (g_currentWorld == nullptr) [[unlikely]]
        noCurrentSimulator(where);
    return *g_currentWorld;
}

struct Simulator::Impl : World {};

// Makes a simulator current while it calls into vessel code (frames, loading,
// saving), so that a program holding two simulators never has one's vessels
// act on the other; the previous one is current again afterwards.
class CurrentScope {
public:
    explicit CurrentScope(const Simulator* s);
    ~CurrentScope();
    CurrentScope(const CurrentScope&) = delete;
    CurrentScope& operator=(const CurrentScope&) = delete;

private:
    Simulator* previous_;
};

struct HostAccess {
    static World& world(Simulator& s) { return *s.impl_; }
    static const World& world(const Simulator& s) { return *s.impl_; }
};

// Attitude conventions shared by the state code and the scenario code.
MATRIX3 rotationFromEuler(const VECTOR3& arot);
VECTOR3 eulerFromRotation(const MATRIX3& r);
MATRIX3 transpose(const MATRIX3& m);

}  // namespace sim
