/*
 * Trims, compares and splits text byte by byte, without a locale. The comparisons fold both sides
 * with lowerAscii, and the prefix test is the equality test on the text's front. The argument
 * splitter shortens the caller's view, so repeated calls walk along a line.
 */
#include "core/text.h"

namespace sim {

std::string trim(std::string_view s, std::string_view blanks) {
    const size_t b = s.find_first_not_of(blanks);
    if (b == std::string_view::npos) return {};
    const size_t e = s.find_last_not_of(blanks);
    return std::string(s.substr(b, e - b + 1));
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

std::string lowerCase(std::string s) {
    for (char& c : s) c = lowerAscii(c);
    return s;
}

bool nextArg(std::string_view& rest, std::string& out, std::string* why) {
    while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
    if (rest.empty()) {
        *why = "missing argument";
        return false;
    }
    if (rest.front() == '"') {
        // There is no escape: the next quote ends the argument, and an empty pair of quotes is a
        // valid empty argument.
        size_t end = rest.find('"', 1);
        if (end == std::string_view::npos) {
            *why = "unterminated quote";
            return false;
        }
        out.assign(rest.substr(1, end - 1));
        rest.remove_prefix(end + 1);
        // This failure comes after out and rest have changed: "a b"c leaves a b in out and c in
        // rest.
        if (!rest.empty() && !isBlank(rest.front())) {
            *why = "text after closing quote";
            return false;
        }
        return true;
    }
    size_t end = 0;
    while (end < rest.size() && !isBlank(rest[end])) ++end;
    out.assign(rest.substr(0, end));
    rest.remove_prefix(end);
    return true;
}

}  // namespace sim
