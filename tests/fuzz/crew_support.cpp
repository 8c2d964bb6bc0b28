/*
 * Measures a roster against its limits through its getters, and reduces a saved scenario to its
 * crew lines. Neither function changes what it is given, so a target can check after each line it
 * loads. The extracted lines form one string, so two saves compare with a single test.
 */
#include "fuzz/crew_support.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace fuzz {

void checkRoster(const crew::CrewManager& crew) {
    const int count = crew.GetCrewCount();
    if (count < 0 || count > crew.GetCapacity() || crew.GetCapacity() > crew::kMaxCrew)
        fail("roster", "crew count " + std::to_string(count) + " with capacity " + std::to_string(crew.GetCapacity()));
    for (int i = 0; i < count; ++i) {
        const std::string name = crew.GetCrewName(i);
        const std::string function = crew.GetCrewFunction(i);
        const std::string who = "member " + std::to_string(i) + " '" + name + "' ";
        // An arrival may bring an empty name; the roster takes it as it is.
        if (name.size() > crew::kNameMax) fail("roster", who + "has a name over 25 characters");
        for (unsigned char c : name)
            if (!std::isalnum(c) && c != ' ') fail("roster", who + "has a character outside letters, digits, blank");
        if (function.size() > crew::kFunctionMax) fail("roster", who + "has a function over 4 characters");
        const int age = crew.GetCrewAge(i);
        if (age < crew::kAgeMin || age > crew::kAgeMax) fail("roster", who + "has age " + std::to_string(age));
    }
    // The bound grows by 300 kg a member: two members allow 600 kg, and an empty roster must weigh
    // 0, with 1e-9 left for rounding.
    const double total = crew.GetTotalCrewWeight();
    if (!std::isfinite(total) || total < 0 || total > 300.0 * count + 1e-9)
        fail("roster", "total crew weight " + std::to_string(total) + " for " + std::to_string(count) + " members");
}

std::string crewLines(const std::string& saved) {
    std::string out;
    // The tag counts anywhere in a line, and the whole text is searched, whichever ship a line
    // belongs to.
    for (const std::string& line : splitLines(saved))
        if (line.find("UMMUCREW") != std::string::npos) out += line + "\n";
    return out;
}

}  // namespace fuzz
