// Registers the stand-in classes of the outside add-ons and the docking
// partner with a simulator.
#include "addons/addons.h"

#include "addons/stand_ins.h"
#include "core/simulator.h"
#include "host/outside_addons.h"

namespace sim {

void registerAddonClasses(Simulator& simulator) {
    simulator.registerBuiltin(addon::kUmmuVesselClass, false, &addons::crewVesselInit, &addons::crewVesselExit);
    simulator.registerBuiltin(addon::kUcgoClassPrefix, true, &addons::cargoVesselInit, &addons::cargoVesselExit);
    simulator.registerBuiltin("KxTender", false, &addons::tenderInit, &addons::tenderExit);
}

}  // namespace sim
