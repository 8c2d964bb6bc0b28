/*
 * Replaces the global operator new and delete of the program it is linked into. Memory comes from
 * malloc or aligned_alloc, and free releases both, so the forms of delete need no record of which
 * was used. The forms of new add to one counter, and the non-throwing ones also consult a
 * countdown that tests set to make a single later request fail.
 */
#include "support/alloc_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Both atomics are constant-initialized, so they are ready for allocations made by constructors of
// other globals.
std::atomic<uint64_t> g_allocations{0};
std::atomic<int> g_nothrowBeforeFailure{-1};  // -1: no failure asked for

// Whether this non-throwing allocation is the one asked to fail.
bool failThisNothrow() {
    int left = g_nothrowBeforeFailure.load();
    // A failed exchange reloads `left` and tries again, so no two threads take the same step.
    // Started at 2, two calls take it to 1 and 0 and succeed; the third takes it to -1 and fails,
    // which also ends the request.
    while (left >= 0 && !g_nothrowBeforeFailure.compare_exchange_weak(left, left - 1)) {
    }
    return left == 0;
}
}

namespace testsupport {
// Relaxed order is enough for a plain tally that guards no other data.
uint64_t allocationCount() { return g_allocations.load(std::memory_order_relaxed); }
void failNextNothrowAllocation() { failNothrowAllocationAfter(0); }
void failNothrowAllocationAfter(int successes) { g_nothrowBeforeFailure.store(successes); }
bool nothrowFailurePending() { return g_nothrowBeforeFailure.load() >= 0; }
}  // namespace testsupport

namespace {
// aligned_alloc wants a size that is a multiple of the alignment.
void* alignedBlock(std::size_t size, std::align_val_t align) {
    // Rounds up: 20 bytes at alignment 16 become 35 / 16 * 16 = 32.
    const std::size_t a = static_cast<std::size_t>(align);
    return std::aligned_alloc(a, (size + a - 1) / a * a);
}
}  // namespace

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure, so at least one byte is asked
    // for.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Forwards, so an array counts once.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // Counted before the failure check, so a request made to fail is in the tally too.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (failThisNothrow()) return nullptr;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The aligned array forms aren't replaced: the library's defaults call these.
void* operator new(std::size_t size, std::align_val_t align) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = alignedBlock(size ? size : 1, align)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (failThisNothrow()) return nullptr;
    return alignedBlock(size ? size : 1, align);
}
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
