// The pool the ship objects come from: blocks in the order they are made,
// given-back blocks handed out again, chunks given back when empty.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/block_pool.h"
#include "support/alloc_counter.h"

namespace {

constexpr std::size_t kBlock = 192;  // three lines
constexpr std::size_t kPerChunk = 3;

std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// A pool whose blocks a test takes and gives back through the fixture, which
// gives back the rest at the end: the pool then holds no chunk.
class BlockPoolTest : public testing::Test {
protected:
    void SetUp() override {
        if (BlockPool::kAllFromHeap) GTEST_SKIP() << "the sanitizer build takes every block from the heap";
    }
    void* take() {
        void* b = pool_.Allocate();
        if (b != nullptr) held_.push_back(b);
        return b;
    }
    void giveBack(void* b) {
        std::erase(held_, b);
        pool_.Free(b);
    }
    void TearDown() override {
        for (void* b : held_) pool_.Free(b);
        EXPECT_EQ(pool_.ChunkCount(), 0u);
    }
    BlockPool pool_{kBlock, kPerChunk};
    std::vector<void*> held_;
};

TEST_F(BlockPoolTest, BlocksOfAChunkFollowEachOtherInTheOrderTheyAreMade) {
    std::vector<void*> blocks;
    for (int i = 0; i < 7; ++i) blocks.push_back(take());
    EXPECT_EQ(pool_.ChunkCount(), 3u);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        ASSERT_NE(blocks[i], nullptr);
        EXPECT_EQ(address(blocks[i]) % 64, 0u) << "block " << i;
        if (i % kPerChunk != 0) {
            EXPECT_EQ(address(blocks[i]), address(blocks[i - 1]) + kBlock) << "block " << i;
        }
    }
}

TEST_F(BlockPoolTest, AGivenBackBlockIsHandedOutBeforeAnUnusedOne) {
    void* a = take();
    void* b = take();
    giveBack(a);
    EXPECT_EQ(take(), a);
    EXPECT_EQ(address(take()), address(b) + kBlock);
    EXPECT_EQ(pool_.ChunkCount(), 1u);
}

// A full first chunk that loses a block gets it back before a later chunk
// hands out its unused ones: new objects fill the lowest chunk with room.
TEST_F(BlockPoolTest, TheFirstChunkWithRoomServes) {
    std::vector<void*> first;
    for (std::size_t i = 0; i < kPerChunk; ++i) first.push_back(take());
    void* later = take();
    giveBack(first[1]);
    EXPECT_EQ(take(), first[1]);
    EXPECT_EQ(address(take()), address(later) + kBlock);
}

TEST_F(BlockPoolTest, AnEmptyChunkGoesBackAndTheOthersStay) {
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < 2 * kPerChunk; ++i) blocks.push_back(take());
    for (std::size_t i = 0; i < kPerChunk; ++i) giveBack(blocks[i]);
    EXPECT_EQ(pool_.ChunkCount(), 1u);
    // The second chunk's blocks are still there and still its own.
    giveBack(blocks[kPerChunk]);
    EXPECT_EQ(take(), blocks[kPerChunk]);
    pool_.Free(nullptr);
    EXPECT_EQ(pool_.ChunkCount(), 1u);
}

TEST_F(BlockPoolTest, NoMemoryForANewChunkIsANullBlockAndChangesNothing) {
    for (std::size_t i = 0; i < kPerChunk; ++i) take();
    testsupport::failNextNothrowAllocation();
    EXPECT_EQ(take(), nullptr);
    EXPECT_EQ(pool_.ChunkCount(), 1u);
    void* b = take();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(pool_.ChunkCount(), 2u);
}

}  // namespace
