// Stand-ins for the outside add-ons' vessel classes and a plain docking
// partner. The simulator core does not know them: a program or a test that
// wants them registers them with its Simulator before loading a scenario.
#pragma once

namespace sim {
class Simulator;
// Registers "UMmu", every "UCGO\Cargos\<name>" and "KxTender" as built-in classes.
void registerAddonClasses(Simulator& simulator);
}  // namespace sim
