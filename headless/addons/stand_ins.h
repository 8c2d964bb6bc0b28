// Entry points of the built-in stand-in classes, which registerAddonClasses
// hands to a Simulator. Each pair behaves like a vessel
// module's ovcInit and ovcExit.
#pragma once

#include "host/api.h"

namespace addons {

// "UMmu": a crew member outside a ship.
VESSEL* crewVesselInit(OBJHANDLE h, int fmodel);
void crewVesselExit(VESSEL* v);

// "UCGO\\Cargos\\<name>": a cargo made from its configuration file; null
// when the file is missing or the name is not a plain file name.
VESSEL* cargoVesselInit(OBJHANDLE h, int fmodel);
void cargoVesselExit(VESSEL* v);

// "KxTender": a plain docking partner, optionally publishing an airlock.
VESSEL* tenderInit(OBJHANDLE h, int fmodel);
void tenderExit(VESSEL* v);

}  // namespace addons
