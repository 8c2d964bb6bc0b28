// Small helpers shared by the stand-in classes: scenario keys and numbers
// written so that a save, load and save again gives the same text.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace addons {

// The value part of "KEY value" when line begins with key followed by a
// blank; null otherwise.
inline const char* keyValue(const char* line, const char* key) {
    const size_t n = std::strlen(key);
    if (std::strncmp(line, key, n) != 0) return nullptr;
    if (line[n] != ' ' && line[n] != '\t') return nullptr;
    const char* v = line + n;
    while (*v == ' ' || *v == '\t') ++v;
    return v;
}

// Reads count finite numbers separated by blanks; false when fewer are there.
inline bool readNumbers(const char* text, double* out, int count) {
    const char* p = text;
    for (int i = 0; i < count; ++i) {
        while (*p == ' ' || *p == '\t') ++p;
        char* end = nullptr;
        double v = std::strtod(p, &end);
        if (end == p || !std::isfinite(v)) return false;
        out[i] = v;
        p = end;
    }
    return true;
}

// Shortest text that reads back as the same double.
inline void formatNumber(char* buf, size_t size, double v) {
    auto r = std::to_chars(buf, buf + size - 1, v);
    *(r.ec == std::errc() ? r.ptr : buf) = '\0';
}

}  // namespace addons
