// Handles: every handle the simulator hands out is a small integer coded into
// the pointer value: kind in the top bits, then the owning object's
// generation and slot, then an index inside the object. A handle of a deleted
// vessel keeps its old generation and is caught; a handle that was never ours
// decodes to no kind at all.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim {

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

// The slot field of a handle.
inline uint64_t slotOfHandle(const void* h) { return (reinterpret_cast<uintptr_t>(h) >> kSlotShift) & kSlotMask; }

// Index of a handle of the given kind, generation and slot whose index is
// below count, or -1 for any other handle. Such a handle differs from the
// first one of its kind only in the index field, which holds index + 1 (so
// 0 wraps to past any count).
inline int indexOfHandle(const void* h, Kind kind, uint32_t generation, uint32_t slot, size_t count) {
    const uint64_t bits = reinterpret_cast<uintptr_t>(h);
    const uint64_t index = (bits & kIndexMask) - 1;
    if ((bits & ~kIndexMask) != (encodeHandle(kind, generation, slot, 0) & ~kIndexMask) || index >= count) return -1;
    return static_cast<int>(index);
}

}  // namespace sim
