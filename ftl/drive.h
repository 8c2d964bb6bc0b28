// The FTL drive: its state, its operations and key rows, and its figures
// (fuel rules, warp factor and base distance tables, jump sequence, fuel
// scoop). The controller is in drive.cpp, what the drive does to the world in
// displacement.cpp. The drive reaches the ship only through the VESSEL
// interface and the records the ship hands it.
#pragma once

#include <optional>
#include <span>

#include "common/key_rows.h"
#include "common/mechanism.h"
#include "host/api.h"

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
    // state               kg per frame
    {0 /* off-line */,      0.0},
    {1 /* on-line */,       1.0},
    {2 /* spooling down */, 2.0},
    {3 /* spooling up */,   5.0},
};
constexpr int kSpoolStateCount = 4;
static_assert(sizeof(kSpoolFuel) / sizeof(kSpoolFuel[0]) == kSpoolStateCount, "one row per spool state");
static_assert(kSpoolFuel[0].state == 0 && kSpoolFuel[1].state == 1 && kSpoolFuel[2].state == 2 &&
                  kSpoolFuel[3].state == 3,
              "rows in state order, so that a state indexes its row");

constexpr double SpoolFuelPerFrame(int state) {
    if (state < 0) return 0.0;
    if (state >= kSpoolStateCount) state = kSpoolStateCount - 1;
    return kSpoolFuel[state].kgPerFrame;
}

// Factor range shared by continuous warp and single jumps.
constexpr int kMinFactor = 1;
constexpr int kMaxFactor = 10;

// Continuous warp: distance per frame = base distance of the step mode x the
// multiplier of the factor. Factor 10 at step mode 0 is 1e9 m per frame.
struct WarpFactorRow {
    int factor;
    double multiplier;
};
constexpr WarpFactorRow kWarpFactors[] = {
    // factor  multiplier
    {1,        1.0},
    {2,        3.0},
    {3,        5.0},
    {4,        10.0},
    {5,        15.0},
    {6,        20.0},
    {7,        100.0},
    {8,        250.0},
    {9,        500.0},
    {10,       10000.0},
};
static_assert(sizeof(kWarpFactors) / sizeof(kWarpFactors[0]) == kMaxFactor - kMinFactor + 1,
              "one row per factor");
static_assert(kWarpFactors[0].factor == kMinFactor && kWarpFactors[9].factor == kMaxFactor,
              "rows in factor order");

// Base distance of each step mode, metres per frame.
struct StepModeRow {
    int step_mode;
    double distance;  // m
};
constexpr StepModeRow kStepModes[] = {
    // mode  distance
    {0,      100000.0},  // cruise
    {1,      1.0},
    {2,      10.0},
};
constexpr int kStepModeCount = 3;
static_assert(sizeof(kStepModes) / sizeof(kStepModes[0]) == kStepModeCount, "one row per step mode");

// Nothing for a factor outside 1..10: such a factor makes no displacement.
constexpr std::optional<double> WarpMultiplier(int factor) {
    if (factor < kMinFactor || factor > kMaxFactor) return std::nullopt;
    return kWarpFactors[factor - kMinFactor].multiplier;
}

// Nothing for a step mode outside 0..2: the step size then stays as it was.
constexpr std::optional<double> StepDistance(int step_mode) {
    if (step_mode < 0 || step_mode >= kStepModeCount) return std::nullopt;
    return kStepModes[step_mode].distance;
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

// The ship's jump-flash light records that the drive switches and places:
// record 0 the large signal light, 1 and 2 the fore and aft streak lights.
constexpr int kJumpFlashCount = 3;
constexpr int kSignalFlash = 0;
constexpr int kForeStreakFlash = 1;
constexpr int kAftStreakFlash = 2;

// Held-key change of the jump distance, metres per frame.
constexpr double kJumpStepShift = 5'000'000.0;
constexpr double kJumpStepCtrl = 1'000'000.0;

class Drive {
public:
    // The drive of ship, switching and placing the ship's jump-flash records,
    // which stay where they are for the ship's life. Fields start at their
    // construction values; the tank and the effect mesh are handed over by
    // Fit, the effect thrusters set by the ship's thruster table.
    Drive(VESSEL& ship, std::span<BEACONLIGHTSPEC, kJumpFlashCount> jump_flash);
    Drive(const Drive&) = delete;
    Drive& operator=(const Drive&) = delete;

    // Class set-up, once the ship has created them: its single tank and the
    // index of the drive-effect mesh, NO_INDEX when the ship flies without it
    // (its file missing or unreadable).
    void Fit(PROPELLANT_HANDLE tank, UINT effect_mesh);

    // Commands (the key rows below).
    void FtlToggleSpool();
    void FtlCommand();  // engage/disengage, or start/reverse a jump; only on-line
    void FtlFactorDown();
    void FtlFactorUp();
    void FtlCycleStepMode();
    void TogglePadMode();
    // Held Shift or Ctrl with 2 raises, with 1 lowers the jump distance; the
    // digits used are cleared in kstate. Returns 0, as the direct key callback.
    int ConsumeHeldKeys(char* kstate);

    // Per-frame work, in the ship's post-step order.
    void FuelScoopStep(double panel_proc);  // only with the SS panels exactly at 0
    void FtlControllerStep();
    void FtlFuelUse();
    void StepSpool();  // the percentage is refreshed only while the spool moves
    void JumpSequenceStep();  // only while a jump sequence runs
    // Moves the ship along its nose by distance metres (negative: backwards),
    // its velocity kept; the warp and the jump both displace through this.
    void FtlDisplace(double distance);

    // Modes and selections.
    int ftl_fx = 1;
    int ftl_factor = 1;
    int warp_mode = 1;
    int ftl_engaged = 0;
    int flash_done = 0;
    int flash_count = 0;
    int pad_mode = 0;
    int step_mode = 0;
    int low_fuel = 0;
    int ftl_status = 0;
    int jump_status = 0;

    // Positions and progress.
    double ftl_proc = 0.0;
    double jump_proc = 0.0;
    double flash_fade = 0.0;
    double saved_aperture = 0.0;
    // Displacement work vectors: position and velocity relative to body 0, the
    // displacement in the ship's own frame (along its z axis), and the
    // displaced position relative to body 0.
    VECTOR3 disp_rpos{}, disp_rvel{}, disp_local{}, disp_newpos{};
    VECTOR3 flash_pos[2]{};  // fore and aft jump-flash lights, vessel frame

    // Figures.
    double step_size = 0.0;
    double gbody_alt = 0.0;
    double gbody_radius = 0.0;
    double scoop_limit = 0.0;
    double jump_dist = 0.0;
    double spool_pct = 0.0;

    // Effect thrusters.
    THRUSTER_HANDLE th_warp_flash{}, th_warp_glow{}, th_warp_aux{};

private:
    void SetEffectMeshVisibility(WORD mode) {
        if (effect_mesh_ != NO_INDEX) ship_.SetMeshVisibilityMode(effect_mesh_, mode);
    }

    VESSEL& ship_;
    std::span<BEACONLIGHTSPEC, kJumpFlashCount> jump_flash_;
    PROPELLANT_HANDLE tank_{};
    UINT effect_mesh_ = NO_INDEX;
};

// The drive's buffered keys: 3, Shift+3, 4, Ctrl+F8, Ctrl+F11, Ctrl+F12.
std::span<const KeyRow<Drive>> DriveKeyRows();

}  // namespace ftl
