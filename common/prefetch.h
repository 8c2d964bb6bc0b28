// Asking the processor early for memory a frame is about to read. A ship's
// per-frame fields lie in a few neighbouring cache lines; asking for all of
// them at the start of its step lets a large fleet's frame wait on memory once
// per ship rather than once per line. Only a hint: it changes no result.
#pragma once

#include <cstddef>

constexpr std::size_t kCacheLine = 64;

// Every line from first up to (not including) end.
inline void PrefetchLines(const void* first, const void* end) {
#if defined(__GNUC__) || defined(__clang__)
    for (const char* p = static_cast<const char*>(first); p < static_cast<const char*>(end); p += kCacheLine)
        __builtin_prefetch(p);
#else
    (void)first;
    (void)end;
#endif
}
