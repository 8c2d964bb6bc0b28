// Figures of the FTL drive: its fuel rules, the warp factor and base distance
// tables, the jump sequence and the fuel scoop. The operations themselves are
// members of Karvex (drive.cpp, displacement.cpp); the HUD and the key
// handlers read the same figures from here.
#pragma once

#include <optional>

namespace ftl {

// The ship's single propellant tank.
constexpr double kTankCapacity = 1.0e6;  // kg

// Continuous warp runs only while the tank holds at least 15 % of capacity.
constexpr double kWarpMinFuel = 150000.0;  // kg, 15 % of kTankCapacity
static_assert(kWarpMinFuel == 0.15 * kTankCapacity);

// Below this the drive drops off-line from any spool state.
constexpr double kDriveCutoutFuel = 0.2;  // kg

// Spool stroke rate: a full spool-up or spool-down takes 10 s.
constexpr double kSpoolRate = 0.1;  // stroke per second

// Fuel burnt per frame (not per second) by spool state; states above
// spooling-up count as spooling up, as for every mechanism.
struct SpoolFuelRow {
    int state;
    double kgPerFrame;
};
constexpr SpoolFuelRow kSpoolFuel[] = {
    // state         kg per frame
    {0 /* off-line */, 0.0},
    {1 /* on-line */, 1.0},
    {2 /* spooling down */, 2.0},
    {3 /* spooling up */, 5.0},
};
static_assert(sizeof(kSpoolFuel) / sizeof(kSpoolFuel[0]) == 4, "one row per spool state");

constexpr double SpoolFuelPerFrame(int state) {
    if (state < 0) return 0.0;
    if (state > 3) state = 3;
    return kSpoolFuel[state].kgPerFrame;
}

// Factor range shared by continuous warp and single jumps.
constexpr int kMinFactor = 1;
constexpr int kMaxFactor = 10;

// Continuous warp: distance per frame = base distance of the step mode x the
// multiplier of the factor. Factor 10 at step mode 0 is 1e9 m per frame.
constexpr double kWarpMultiplier[] = {
    // factor: 1  2  3   4   5   6    7    8    9      10
    1, 3, 5, 10, 15, 20, 100, 250, 500, 10000,
};
static_assert(sizeof(kWarpMultiplier) / sizeof(kWarpMultiplier[0]) == kMaxFactor - kMinFactor + 1,
              "one multiplier per factor");

// Base distance of each step mode, metres per frame.
constexpr double kStepDistance[] = {
    100000.0,  // 0: cruise
    1.0,       // 1: one metre
    10.0,      // 2: ten metres
};
constexpr int kStepModeCount = 3;
static_assert(sizeof(kStepDistance) / sizeof(kStepDistance[0]) == kStepModeCount, "one distance per step mode");

// Nothing for a factor outside 1..10: such a factor makes no displacement.
constexpr std::optional<double> WarpMultiplier(int factor) {
    if (factor < kMinFactor || factor > kMaxFactor) return std::nullopt;
    return kWarpMultiplier[factor - kMinFactor];
}

// Nothing for a step mode outside 0..2: the step size then stays as it was.
constexpr std::optional<double> StepDistance(int step_mode) {
    if (step_mode < 0 || step_mode >= kStepModeCount) return std::nullopt;
    return kStepDistance[step_mode];
}

// Engagement flash: fades out over just over one second of simulation time.
constexpr double kFlashFadeTime = 1.0;  // s

// Signal light after an engagement command: lit from the next controller step
// until the counter passes this value, four frames in all.
constexpr int kSignalLastCount = 5;

// Jump sequence: progress rises from 0 to 1 and falls back at five per
// second (0.2 s each way); a very long step stops the rise at the cap.
constexpr double kJumpRate = 5.0;             // progress per second
constexpr double kJumpProgressCap = 398.0;    // progress
constexpr double kJumpSignalProgress = 0.9;   // closing above this lights the signal light only
constexpr double kJumpStreakReach = 398.0 * 0.5;  // m fore and aft per unit of progress
constexpr double kJumpAperturePerProgress = 0.01;  // rad of camera aperture per unit of progress

// Jump distance set by the held keys, metres: 0 to 0.1 AU.
constexpr double kMaxJumpDistance = 14959787069.1;

// Fuel scoop: works while the SS panels stand at their 0 end and the ship's
// altitude above celestial body 0 is below the scoop limit, the body's radius
// plus kScoopAltitude; adds a fixed mass per frame.
constexpr double kScoopAltitude = 3.75e8;  // m
constexpr double kScoopPerFrame = 100.0;   // kg per frame

}  // namespace ftl
