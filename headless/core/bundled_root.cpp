// Where the bundled simulator root lives; fixed when the library is built.
#include "core/simulator.h"

namespace sim {
std::string bundledRoot() { return KARVEX_SOURCE_ROOT; }
}  // namespace sim
