// The ship's records that its frame does not read: the light records, which
// the simulator reads through the pointers the ship handed it, and the HUD's
// streak particles, which only a ship whose HUD is drawn moves. Each ship
// keeps them in one block of its own, made with the ship and owned by it for
// its life, and reaches them through the references of its state record
// (Karvex.h), so that the fields a frame does read lie close together.
// Measured (bench/fleet_bench.cpp, 1,000 ships, against the records inside
// the ship's own record, several runs): an idle or a warping ship's frame is
// 10 to 22 % shorter.
#pragma once

#include "ftl/drive.h"
#include "host/api.h"

constexpr int kStreakCount = 100;
constexpr int kNavStrobeCount = 16;
constexpr int kJumpFlashCount = ftl::kJumpFlashCount;
constexpr int kBayLightCount = 4;
constexpr int kBayCount = 3;
constexpr int kApproachLightsPerBay = 18;

// Every record starts all zero; class set-up fills the lights, construction
// the particles.
struct SideRecords {
    BEACONLIGHTSPEC nav_strobe[kNavStrobeCount]{};
    BEACONLIGHTSPEC jump_flash[kJumpFlashCount]{};
    BEACONLIGHTSPEC bay_light[kBayLightCount]{};
    BEACONLIGHTSPEC approach_light[kBayCount][kApproachLightsPerBay]{};
    double star_x[kStreakCount]{}, star_y[kStreakCount]{};
    double star_vx[kStreakCount]{}, star_vy[kStreakCount]{};
};
