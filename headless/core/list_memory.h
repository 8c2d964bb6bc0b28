// The memory behind the element lists that a vessel's per-frame host calls
// index (levels, animation states, tanks, thrusters, meshes, attachment
// points, docking ports and their links). A frame of a fleet touches a few
// of these lists of every ship; from the general heap they lie between the
// ships' own large objects, each on a page of its own, and the walk waits on
// the page tables for nearly every one. Cut in order from chunks of their
// own, the lists of a thousand ships share a few hundred pages, and what the
// host keeps of a ship does not decide where the next ship's objects lie.
//
// Blocks are powers of two from kMinBlock to kDirect bytes; a freed block
// waits on its size's free list for the next list of that size, and the
// chunks go with the world. Larger requests, and every request in a build with
// the address sanitizer (which then checks the lists as any other memory),
// are ordinary memory given back when freed.
#pragma once

#include <cstddef>
#include <memory_resource>
#include <vector>

namespace sim {

class ListMemory : public std::pmr::memory_resource {
public:
    static constexpr size_t kMinBlock = 64;
    static constexpr size_t kDirect = size_t{256} << 10;
    static constexpr size_t kChunkBytes = size_t{2} << 20;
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

}  // namespace sim
