// The README's marked sections, which the code's own tables fill: the text
// between a line "<!-- NAME -->" and "<!-- end NAME -->". Header-only, for
// the tests and for the program that writes the Karvex's reference.
#pragma once

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

namespace testsupport {

inline std::string fileText(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Where section NAME's text begins and ends in text; nothing without both marks.
inline std::optional<std::pair<size_t, size_t>> sectionBounds(const std::string& text, std::string_view name) {
    const std::string open = "<!-- " + std::string(name) + " -->\n", close = "<!-- end " + std::string(name) + " -->";
    const size_t a = text.find(open), b = text.find(close);
    if (a == std::string::npos || b == std::string::npos || b < a + open.size()) return std::nullopt;
    return std::make_pair(a + open.size(), b);
}

inline std::optional<std::string> markedSection(const std::string& text, std::string_view name) {
    const auto at = sectionBounds(text, name);
    if (!at) return std::nullopt;
    return text.substr(at->first, at->second - at->first);
}

// text with section NAME's text replaced; nothing without both marks.
inline std::optional<std::string> withMarkedSection(const std::string& text, std::string_view name,
                                                    const std::string& section) {
    const auto at = sectionBounds(text, name);
    if (!at) return std::nullopt;
    return text.substr(0, at->first) + section + text.substr(at->second);
}

// A table cell: one line, its bars escaped.
inline std::string tableCell(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '|') out += '\\';
        out += c == '\n' ? ' ' : c;
    }
    return out;
}

}  // namespace testsupport
