// The memory behind a world's per-frame vessel lists: every block holds the
// bytes asked for at the alignment asked for, live blocks never overlap, and
// a freed block serves the next request of its size instead of new memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/list_memory.h"

namespace {

struct Block {
    void* p;
    size_t bytes;
    size_t alignment;
    unsigned char fill;
};

TEST(ListMemory, BlocksHoldTheirBytesAlignedAndApart) {
    const size_t kSizes[] = {1, 8, 63, 64, 65, 100, 1000, 4096, 4097, 65536, 256 * 1024, 256 * 1024 + 1, 3 << 20};
    const size_t kAlignments[] = {8, 16, 64, 128};
    sim::ListMemory memory;
    std::vector<Block> live;
    unsigned char fill = 1;
    // Two of each, so that neighbours of the same size are checked too.
    for (int round = 0; round < 2; ++round)
        for (size_t bytes : kSizes)
            for (size_t alignment : kAlignments) {
                void* p = memory.allocate(bytes, alignment);
                ASSERT_NE(p, nullptr);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << bytes << " bytes at " << alignment;
                std::memset(p, fill, bytes);
                live.push_back({p, bytes, alignment, fill});
                fill = static_cast<unsigned char>(fill % 250 + 1);
            }
    // A block that overlapped a later one would have lost its fill.
    for (const Block& b : live) {
        const auto* bytes = static_cast<const unsigned char*>(b.p);
        size_t wrong = 0;
        for (size_t i = 0; i < b.bytes; ++i) wrong += bytes[i] != b.fill;
        EXPECT_EQ(wrong, 0u) << b.bytes << " bytes at " << b.alignment;
    }
    for (const Block& b : live) memory.deallocate(b.p, b.bytes, b.alignment);
}

// A list takes at most a quarter more than it asks for: two lists made one
// after the other from fresh memory lie no further apart than that.
TEST(ListMemory, BlocksAreAtMostAQuarterLargerThanAsked) {
    if (sim::ListMemory::kAllFromHeap) GTEST_SKIP() << "the address sanitizer's build takes list memory from the heap";
    const size_t kSizes[] = {40, 65, 100, 200, 768, 1000, 3000, 5000, 100000};
    for (size_t bytes : kSizes) {
        sim::ListMemory memory;
        auto* a = static_cast<char*>(memory.allocate(bytes, 8));
        auto* b = static_cast<char*>(memory.allocate(bytes, 8));
        const size_t apart = static_cast<size_t>(b - a);
        EXPECT_GE(apart, bytes) << bytes;
        EXPECT_LE(apart, std::max<size_t>(64, bytes + bytes / 4)) << bytes;
        memory.deallocate(b, bytes, 8);
        memory.deallocate(a, bytes, 8);
    }
}

// A list that grows and is freed over and over, as the lists of vessels that
// come and go, keeps taking the same blocks. The address sanitizer's build
// hands every request to the heap so that it can check them; there the
// blocks need not repeat.
TEST(ListMemory, FreedBlocksServeTheNextListOfTheirSize) {
    if (sim::ListMemory::kAllFromHeap) GTEST_SKIP() << "the address sanitizer's build takes list memory from the heap";
    sim::ListMemory memory;
    std::vector<const void*> first;
    for (int cycle = 0; cycle < 3; ++cycle) {
        std::pmr::vector<double> list(&memory);
        std::vector<const void*> seen;
        for (int i = 0; i < 5000; ++i) {
            list.push_back(i);
            if (seen.empty() || seen.back() != list.data()) seen.push_back(list.data());
        }
        if (cycle == 0)
            first = seen;
        else
            EXPECT_EQ(seen.back(), first.back()) << "cycle " << cycle;
    }
}

}  // namespace
