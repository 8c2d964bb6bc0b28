// The cargo folder's file names, listed once and shared by every hold set up
// while the folder stays unchanged. Private to cargo/.
#pragma once

#include "cargo/cargo_manager.h"

namespace cargo {

// One listing: at most kConfigListMax names, each with its ".cfg", in the
// order the folder listing gave them. Never changed once made; it lives as
// long as a hold or the module's cache refers to it.
struct ConfigList {
    int refs = 0;
    int count = 0;
    char files[kConfigListMax][kFileNameMax + 1];
};

// The cargo folder's listing as it stands: the one made before when the
// folder's stamp is the same, else a new one. Names a scenario line cannot
// hold and names too long to keep are left out. Null when the folder lists
// nothing or the memory for a listing could not be had.
ConfigListRef ListCargoFolder();

}  // namespace cargo
