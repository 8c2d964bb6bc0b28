// Counts every global operator new in the process (the module's code
// included), so a test can assert that a per-frame path allocates nothing.
#pragma once

#include <cstdint>

namespace testsupport {
uint64_t allocationCount();
// The next non-throwing operator new in the process returns null, as it
// does when memory runs out.
void failNextNothrowAllocation();
// The same for the one after the next `successes`; a negative count
// takes back a failure asked for.
void failNothrowAllocationAfter(int successes);
// Whether a failure asked for is still to come.
bool nothrowFailurePending();
}  // namespace testsupport
