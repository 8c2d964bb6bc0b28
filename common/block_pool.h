// Equal blocks handed out from chunks of neighbouring blocks. Objects made
// one after another from one pool lie one after another in memory, a few to
// a page, where the general heap would put whatever else was made in between
// (each object's own buffers) between them. A walk over many such objects
// then stays on few pages.
//
// Not thread-safe: a pool is used from one thread (the simulator's, for the
// vessel objects), as the module's entry points are.
#pragma once

#include <cstddef>

class BlockPool {
public:
    // Chunks start on a multiple of kMaxAlign, so a block is aligned for any
    // type whose alignment is at most kMaxAlign and divides block_size.
    static constexpr std::size_t kMaxAlign = 64;

    // Under the address sanitizer every block is an allocation of its own,
    // so that a block used after it was given back is caught.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool kAllFromHeap = true;
#elif defined(__has_feature)
    static constexpr bool kAllFromHeap = __has_feature(address_sanitizer);
#else
    static constexpr bool kAllFromHeap = false;
#endif

    // Blocks of block_size bytes (at least a pointer's size), chunk_blocks
    // to a chunk.
    constexpr BlockPool(std::size_t block_size, std::size_t chunk_blocks)
        : blockSize_(block_size), chunkBlocks_(chunk_blocks) {}
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // A free block, from the first chunk that has one; null when memory runs
    // out. A block given back is handed out again before the chunk's unused
    // ones.
    void* Allocate() noexcept;
    // Gives back a block of this pool (null is ignored). A chunk whose last
    // block comes back goes back to the heap.
    void Free(void* block) noexcept;

    std::size_t BlockSize() const { return blockSize_; }
    std::size_t ChunkCount() const;

    // Chunks still held when the pool goes away (ships the simulator never
    // gave back) stay allocated: the blocks may still be in use.
    ~BlockPool() = default;

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    // A chunk's header; its blocks follow at the next multiple of kMaxAlign.
    struct Chunk {
        Chunk* next;
        FreeBlock* freeList;  // blocks given back
        std::size_t used;     // blocks handed out and not given back
        std::size_t fresh;    // blocks never handed out start at this index
    };
    static constexpr std::size_t kHeaderBytes = (sizeof(Chunk) + kMaxAlign - 1) / kMaxAlign * kMaxAlign;

    char* Blocks(Chunk* c) const { return reinterpret_cast<char*>(c) + kHeaderBytes; }
    bool Holds(Chunk* c, const void* block) const;

    std::size_t blockSize_, chunkBlocks_;
    Chunk* chunks_ = nullptr;  // in the order they were made
};
