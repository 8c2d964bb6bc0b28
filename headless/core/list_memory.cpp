// The element lists' own memory (list_memory.h).
#include "core/list_memory.h"

#include <new>

namespace sim {

// The smallest class whose blocks hold bytes (1..kDirect).
int ListMemory::sizeClass(size_t bytes) {
    static_assert(blockSize(kClasses - 1) == kDirect && kDirect % kBlockAlignment == 0);
    // The first class that fits is the smallest: 100 bytes pass over 64, 80 and 96 and get class
    // 3, blocks of 112.
    int c = 0;
    while (blockSize(c) < bytes) ++c;
    return c;
}

void* ListMemory::do_allocate(size_t bytes, size_t alignment) {
    if (kAllFromHeap || bytes > kDirect || alignment > kBlockAlignment)
        return ::operator new(bytes, std::align_val_t{alignment});
    const int c = sizeClass(bytes == 0 ? 1 : bytes);
    if (void* p = free_[c]) {
        free_[c] = *static_cast<void**>(p);
        return p;
    }
    const size_t block = blockSize(c);
    // What is left of the old chunk is given up when the block does not fit; a new chunk has room
    // for even the largest, kDirect.
    if (next_ == nullptr || block > static_cast<size_t>(end_ - next_)) {
        chunks_.reserve(chunks_.size() + 1);  // so that a failing push cannot lose the chunk
        next_ = static_cast<char*>(::operator new(kChunkBytes, std::align_val_t{kMinBlock}));
        chunks_.push_back(next_);
        end_ = next_ + kChunkBytes;
    }
    void* p = next_;
    next_ += block;
    return p;
}

void ListMemory::do_deallocate(void* p, size_t bytes, size_t alignment) {
    // The same test as in do_allocate: bytes and alignment must be those of the request, or the
    // block goes back to the wrong place.
    if (kAllFromHeap || bytes > kDirect || alignment > kBlockAlignment) {
        ::operator delete(p, std::align_val_t{alignment});
        return;
    }
    const int c = sizeClass(bytes == 0 ? 1 : bytes);
    *static_cast<void**>(p) = free_[c];
    free_[c] = p;
}

ListMemory::~ListMemory() {
    // Blocks on the free lists or still in use go with their chunks.
    for (void* c : chunks_) ::operator delete(c, std::align_val_t{kMinBlock});
}

}  // namespace sim
