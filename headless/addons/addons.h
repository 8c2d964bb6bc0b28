// Built-in stand-ins for the outside add-ons' vessel classes and a plain
// docking partner, registered with every Simulator.
#pragma once

namespace sim {
class Simulator;
void registerAddonClasses(Simulator& simulator);
}  // namespace sim
