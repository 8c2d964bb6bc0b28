// Comparisons of names and scenario keys without regard to letter case. Case
// is folded for ASCII letters only: the names and keys are ASCII.
#pragma once

constexpr char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool EqualsNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (LowerAscii(*a) != LowerAscii(*b)) return false;
    return *a == *b;
}

// Whether text begins with prefix, compared over the prefix's length only
// ("DRIFT" begins with "DR"); a text shorter than the prefix never does, and
// is not read past its end.
constexpr bool StartsWithNoCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix)
        if (*text == '\0' || LowerAscii(*text) != LowerAscii(*prefix)) return false;
    return true;
}
