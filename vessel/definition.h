// The ship's thrusters and thruster groups, in the order class set-up creates
// them, which is the order the simulator numbers them in. The same tables are
// the thrusters' reference in the README.
#pragma once

#include <span>

#include "host/api.h"

struct ThrusterRow {
    VECTOR3 pos;
    VECTOR3 dir;
    double maxThrust;  // N
    double isp;        // m/s
    const char* what;
};

// A thruster group: a run of consecutive thrusters under the group's type.
struct GroupRow {
    THGROUP_TYPE type;
    int first;  // thruster number
    int count;
};

std::span<const ThrusterRow> ThrusterRows();
std::span<const GroupRow> ThrusterGroupRows();
