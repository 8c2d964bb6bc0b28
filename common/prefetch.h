// Asking the processor early for memory a frame is about to read. A ship's
// per-frame fields lie in a few neighbouring cache lines; asking for all of
// them at the start of its step lets a large fleet's frame wait on memory once
// per ship rather than once per line. Only a hint: it changes no result.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t kCacheLine = 64;

// Every line that holds a byte from first up to (not including) end. Always
// inlined, and so should be a function made only of these calls: kept apart,
// such a function has no effect a compiler must keep, and calls to it vanish.
[[gnu::always_inline]] inline void PrefetchLines(const void* first, const void* end) {
#if defined(__GNUC__) || defined(__clang__)
    // From the start of first's line: stepping from first itself would miss
    // the last line when first is not at a line's start.
    const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(first) & ~std::uintptr_t{kCacheLine - 1};
    for (std::uintptr_t a = from; a < reinterpret_cast<std::uintptr_t>(end); a += kCacheLine)
        __builtin_prefetch(reinterpret_cast<const void*>(a));
#else
    (void)first;
    (void)end;
#endif
}
