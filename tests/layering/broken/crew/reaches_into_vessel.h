// A subsystem that includes the ship.
#pragma once
#include "crew/crew.h"
#include "vessel/Karvex.h"
