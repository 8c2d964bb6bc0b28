// The README's reference of the Karvex, built from the module's own tables:
// animations, lights, thrusters and their groups, keys and scenario lines.
// The karvex-reference program writes it into the README, and a test checks
// that the README holds it as it stands.
#pragma once

#include <optional>
#include <string>

namespace reference {

// The marks around the reference in the README.
inline constexpr char kOpenMark[] = "<!-- karvex reference -->\n";
inline constexpr char kCloseMark[] = "<!-- end karvex reference -->";

// The reference, as the text between the two marks.
std::string karvexReference();

// The text between the marks in readme; nothing when the marks are missing.
std::optional<std::string> markedSection(const std::string& readme);
// readme with the text between the marks replaced; nothing when they are missing.
std::optional<std::string> withSection(const std::string& readme, const std::string& section);

}  // namespace reference
