/*
 * Reads vertex lines out of mesh text, cutting each field off the front of its line and skipping
 * the line unless every field converts in full.
 */
#include "core/mesh_geometry.h"

#include <charconv>
#include <cmath>

namespace sim {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The next blank-separated word of `rest`, taken off it.
std::string_view word(std::string_view& rest) {
    size_t b = 0;
    while (b < rest.size() && isSpace(rest[b])) ++b;
    size_t e = b;
    while (e < rest.size() && !isSpace(rest[e])) ++e;
    std::string_view w = rest.substr(b, e - b);
    rest.remove_prefix(e);
    return w;
}

template <typename T>
bool whole(std::string_view w, T& out) {
    // from_chars stops at the first character it cannot use, so "12x" yields 12 and is refused
    // because ptr falls short of the end.
    auto [ptr, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
    return !w.empty() && ec == std::errc() && ptr == w.data() + w.size();
}

}  // namespace

std::vector<MeshVertex> parseMeshVertices(std::string_view text, int groups) {
    std::vector<MeshVertex> out;
    while (!text.empty() && out.size() < kMaxMeshVertices) {
        const size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // A last line without a newline takes all that is left; npos + 1 would wrap to 0 and the
        // loop would never end.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (word(line) != "V") continue;
        MeshVertex v;
        double xyz[3];
        if (!whole(word(line), v.group) || v.group < 0 || v.group >= groups) continue;
        if (!whole(word(line), xyz[0]) || !whole(word(line), xyz[1]) || !whole(word(line), xyz[2])) continue;
        // from_chars also reads "inf" and "nan", hence the finite tests.
        if (!word(line).empty() || !std::isfinite(xyz[0]) || !std::isfinite(xyz[1]) || !std::isfinite(xyz[2])) continue;
        v.pos = VECTOR3{xyz[0], xyz[1], xyz[2]};
        out.push_back(v);
    }
    return out;
}

}  // namespace sim
