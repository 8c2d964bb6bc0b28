// The memory behind the element lists that a vessel's per-frame host calls
// index (levels, animation states, tanks, thrusters, meshes, attachment
// points, docking ports and their links). A frame of a fleet touches a few
// of these lists of every ship; from the general heap they lie between the
// ships' own large objects, each on a page of its own, and the walk waits on
// the page tables for nearly every one. Cut in order from chunks of their
// own, the lists of a thousand ships share a few hundred pages, and they do
// not lie between the ships' objects and move those about as they change.
//
// Blocks run from kMinBlock to kDirect bytes, four sizes to each doubling
// (64, 80, 96, 112, 128, 160 ...), so that a list takes at most a quarter
// more than it asks for; a freed block waits on its size's free list for the
// next list of that size, and the chunks go with the world. Larger requests, and every request in a build with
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
    static constexpr size_t kBlockAlignment = 16;  // every block size is a multiple of it
    static constexpr int kStepsPerDoubling = 4;
    // The block size of class c: kMinBlock doubled c / 4 times, and a
    // quarter of that added c % 4 times.
    static constexpr size_t blockSize(int c) {
        const size_t base = kMinBlock << (c / kStepsPerDoubling);
        return base + static_cast<size_t>(c % kStepsPerDoubling) * (base / kStepsPerDoubling);
    }
    static constexpr int kClasses = 12 * kStepsPerDoubling + 1;  // the last is kMinBlock << 12, kDirect
    static int sizeClass(size_t bytes);

    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void* p, size_t bytes, size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    std::vector<void*> chunks_;
    char* next_ = nullptr;  // free space in the newest chunk
    char* end_ = nullptr;
    void* free_[kClasses] = {};  // each block holds the next of its list
};

}  // namespace sim
