#include "addons/addons.h"

namespace sim {
// Placeholder until the stand-in classes land.
void registerAddonClasses(Simulator&) {}
}  // namespace sim
