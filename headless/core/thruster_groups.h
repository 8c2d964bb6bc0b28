// The names of the thruster group types, as the event log, the state and
// the key script's thrust command write them.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "host/types.h"

namespace sim {

struct GroupTypeName {
    THGROUP_TYPE type;
    const char* name;
};

// Every named type, in the order of their numbers.
std::span<const GroupTypeName> groupTypeNames();
// "main", "att-pitchup" ...; nullptr for a type without a name (a user type).
const char* groupTypeName(THGROUP_TYPE type);
std::optional<THGROUP_TYPE> groupTypeNamed(std::string_view name);

}  // namespace sim
