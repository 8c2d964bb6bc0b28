// The thruster group types' names.
#include "core/thruster_groups.h"

#include <iterator>

namespace sim {
namespace {

// Both lookups search this table from the top, so a row added here serves number to name and name
// to number alike.
constexpr GroupTypeName kGroupTypes[] = {
    {THGROUP_MAIN,           "main"},
    {THGROUP_RETRO,          "retro"},
    {THGROUP_HOVER,          "hover"},
    {THGROUP_ATT_PITCHUP,    "att-pitchup"},
    {THGROUP_ATT_PITCHDOWN,  "att-pitchdown"},
    {THGROUP_ATT_YAWLEFT,    "att-yawleft"},
    {THGROUP_ATT_YAWRIGHT,   "att-yawright"},
    {THGROUP_ATT_BANKLEFT,   "att-bankleft"},
    {THGROUP_ATT_BANKRIGHT,  "att-bankright"},
    {THGROUP_ATT_RIGHT,      "att-right"},
    {THGROUP_ATT_LEFT,       "att-left"},
    {THGROUP_ATT_UP,         "att-up"},
    {THGROUP_ATT_DOWN,       "att-down"},
    {THGROUP_ATT_FORWARD,    "att-forward"},
    {THGROUP_ATT_BACK,       "att-back"},
    {THGROUP_USER,           "user"},
};
// Numbers 0 to THGROUP_ATT_BACK take THGROUP_ATT_BACK + 1 rows and user one more: 14 + 2 = 16.
// Only the count is checked, not the order or a repeated row.
static_assert(std::size(kGroupTypes) == THGROUP_ATT_BACK + 2, "every type up to the attitude groups, and user");

}  // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const GroupTypeName> groupTypeNames() { return kGroupTypes; }

const char* groupTypeName(THGROUP_TYPE type) {
    for (const GroupTypeName& g : kGroupTypes)
        if (g.type == type) return g.name;
    return nullptr;
}

// The match is exact, case included: "main" is found, "Main" gives nullopt.
std::optional<THGROUP_TYPE> groupTypeNamed(std::string_view name) {
    for (const GroupTypeName& g : kGroupTypes)
        if (name == g.name) return g.type;
    return std::nullopt;
}

}  // namespace sim
