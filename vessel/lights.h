// The ship's point lights: which record of each group is which.
//
// The records live in the vessel object (Karvex.h), but for the hull lights,
// which never change: all vessels of the class hand over the same records.
// Positions and colours are constant tables shared by all vessels of the
// class, except the two moving jump-flash lights, whose positions are the
// drive's flash_pos.
#pragma once

#include <span>

#include "host/api.h"

class Karvex;

constexpr int kHullLightCount = 55;

// The hull lights' records, handed over first, all lit.
std::span<const BEACONLIGHTSPEC, kHullLightCount> HullLights();

// bay_light: record 0 is the airlock light, lit for the vessel's life;
// records 1 to 3 are the indicators of bays APS1 to APS3 (record = bay number).
constexpr int kAirlockLight = 0;
constexpr int kFirstBayIndicator = 1;

// jump_flash: which record is which is the drive's (ftl/drive.h); the drive
// places records 1 and 2 through its flash_pos.

// A run of consecutive light records that the ship hands the simulator
// together; the simulator's light indexes follow the rows in order.
struct LightGroupRow {
    const char* name;
    int count;
    BEACONLIGHTSPEC* (*records)(Karvex&);  // the first of the run
    const char* what;
};
std::span<const LightGroupRow> LightGroupRows();
