// The ship's point lights: which record of each group is which.
//
// The records live in the vessel object (Karvex.h); their positions and
// colours are constant tables shared by all vessels of the class, except the
// two moving jump-flash lights, whose positions are the vessel's flash_pos.
#pragma once

// bay_light: record 0 is the airlock light, lit for the vessel's life;
// records 1 to 3 are the indicators of bays APS1 to APS3 (record = bay number).
constexpr int kAirlockLight = 0;
constexpr int kFirstBayIndicator = 1;

// jump_flash: record 0 is the large signal light at the origin; records 1 and
// 2 are the fore and aft streak lights, placed through flash_pos[0] and [1].
constexpr int kSignalFlash = 0;
constexpr int kForeStreakFlash = 1;
constexpr int kAftStreakFlash = 2;
