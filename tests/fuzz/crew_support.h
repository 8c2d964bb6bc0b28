// What every roster must hold, whatever was read into it, for the crew targets.
#pragma once

#include <string>

#include "fuzz/fuzz_support.h"

namespace fuzz {

// Fails "roster" when a member breaks the roster's limits: count within the
// capacity, a name of letters, digits and blanks of at most 25
// characters, a function of at most 4, age 1..140, pulse within its bounds,
// weight 5..300 kg, and the weights adding up to the total.
void checkRoster(const crew::CrewManager& crew);

// The crew lines of the vessel's block in a saved scenario, in order.
std::string crewLines(const std::string& saved);

}  // namespace fuzz
