// Text helpers of the simulator core. Letter case is folded for ASCII only,
// as names in scenario and class files are ASCII.
#pragma once

#include <string>
#include <string_view>

#include "host/values.h"  // isBlank, the blanks between the words of a line, as the module reads them

namespace sim {

// The blanks a caller trims: scenario lines keep every other byte, class
// files drop line ends and any other white space as well.
inline constexpr std::string_view kLineBlanks = " \t";
inline constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

inline char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// Root-relative paths take either slash.
inline bool isPathSeparator(char c) { return c == '\\' || c == '/'; }

std::string trim(std::string_view s, std::string_view blanks);
// Splits off the next argument: a word, or a double-quoted text that may hold
// blanks. False with *why set for an unterminated quote or nothing left.
// "missing argument" is the reason when nothing is left.
bool nextArg(std::string_view& rest, std::string& out, std::string* why);
bool equalsNoCase(std::string_view a, std::string_view b);
bool startsWithNoCase(std::string_view text, std::string_view prefix);
std::string lowerCase(std::string s);

}  // namespace sim
