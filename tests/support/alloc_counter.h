// Counts every global operator new in the process (the module's code
// included), so a test can assert that a per-frame path allocates nothing.
#pragma once

#include <cstdint>

namespace testsupport {
uint64_t allocationCount();
// The next non-throwing operator new in the process returns null, as it
// does when memory runs out.
void failNextNothrowAllocation();
}  // namespace testsupport
