// Result codes turned into the fixed texts a notification line shows: one row
// per code, looked up by the code.
#pragma once

#include <span>

struct ResultText {
    int code;
    const char* text;
};

// The row's text for the code, or `other` when no row has it.
constexpr const char* TextForResult(std::span<const ResultText> table, int code, const char* other = nullptr) {
    for (const ResultText& r : table)
        if (r.code == code) return r.text;
    return other;
}
