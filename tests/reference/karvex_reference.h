// The README's reference of the Karvex, built from the module's own tables:
// animations, lights, thrusters and their groups, keys and scenario lines.
// The karvex-reference program writes it into the README, and a test checks
// that the README holds it as it stands.
#pragma once

#include <string>

namespace reference {

// The README's section that holds it (support/readme_sections.h).
inline constexpr char kSection[] = "karvex reference";

// The reference, as the section's text.
std::string karvexReference();

}  // namespace reference
