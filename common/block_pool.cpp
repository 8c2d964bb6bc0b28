/*
 * Hands out and takes back equal blocks from a linked list of chunks. Allocate walks the list,
 * prefers a chunk's returned blocks to its untouched ones, and appends a new chunk when all are
 * full. Free finds the owning chunk by address and releases the chunk once none of its blocks is
 * in use.
 */
#include "common/block_pool.h"

#include <functional>
#include <new>

void* BlockPool::Allocate() noexcept {
    if constexpr (kAllFromHeap) return ::operator new(blockSize_, std::align_val_t{kMaxAlign}, std::nothrow);
    // After a full walk link points at the last chunk's next, or at chunks_ when the list is
    // empty, which is where a new chunk is attached.
    Chunk** link = &chunks_;
    for (Chunk* c = chunks_; c != nullptr; link = &c->next, c = c->next) {
        if (FreeBlock* b = c->freeList) {
            c->freeList = b->next;
            ++c->used;
            return b;
        }
        if (c->fresh < chunkBlocks_) {
            ++c->used;
            return Blocks(c) + blockSize_ * c->fresh++;
        }
    }
    void* raw = ::operator new(kHeaderBytes + blockSize_ * chunkBlocks_, std::align_val_t{kMaxAlign}, std::nothrow);
    if (raw == nullptr) return nullptr;
    // Block 0 is returned at once, so used and fresh both start at 1.
    Chunk* c = new (raw) Chunk{nullptr, nullptr, 1, 1};
    *link = c;
    return Blocks(c);
}

bool BlockPool::Holds(Chunk* c, const void* block) const {
    // Pointers into different allocations compare through std::less, which
    // orders all pointers.
    const std::less<const void*> before;
    const char* first = Blocks(c);
    return !before(block, first) && before(block, first + blockSize_ * chunkBlocks_);
}

void BlockPool::Free(void* block) noexcept {
    if (block == nullptr) return;
    if constexpr (kAllFromHeap) {
        ::operator delete(block, std::align_val_t{kMaxAlign});
        return;
    }
    for (Chunk** link = &chunks_; *link != nullptr; link = &(*link)->next) {
        Chunk* c = *link;
        if (!Holds(c, block)) continue;
        if (--c->used == 0) {
            *link = c->next;
            c->~Chunk();
            ::operator delete(c, std::align_val_t{kMaxAlign});
            return;
        }
        // The link overwrites the start of the block, so its old contents are lost here.
        c->freeList = new (block) FreeBlock{c->freeList};
        return;
    }
}

std::size_t BlockPool::ChunkCount() const {
    std::size_t n = 0;
    for (const Chunk* c = chunks_; c != nullptr; c = c->next) ++n;
    return n;
}
