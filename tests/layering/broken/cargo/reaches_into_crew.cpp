// A subsystem that includes another; the line before the includes holds
// what a CMake list would split or join on.
int slots[2]; int count;  // ] [ ; \ are ordinary characters here
#include "cargo/cargo_manager.h"
#include "crew/crew.h"
