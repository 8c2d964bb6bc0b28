// The drive controller: spool, command, factor and step keys, the per-frame
// controller step with its fuel lock-out, the drive's fuel use and its key rows.
#include "ftl/drive.h"

#include <algorithm>
#include <iterator>

#include "common/mechanism.h"

namespace ftl {

Drive::Drive(VESSEL& ship, std::span<BEACONLIGHTSPEC, kJumpFlashCount> jump_flash)
    : ship_(ship), jump_flash_(jump_flash) {}

void Drive::Fit(PROPELLANT_HANDLE tank, UINT effect_mesh) {
    tank_ = tank;
    effect_mesh_ = effect_mesh;
}

void Drive::FtlToggleSpool() { ToggleMechanism(ftl_status); }

void Drive::FtlCommand() {
    if (ftl_status != kMechOpen) return;
    if (warp_mode == 0) {
        // A second command reverses a running sequence; the aperture it would
        // read then is the zoomed one, so only the command that starts a
        // sequence stores the pilot's aperture for the jump to restore.
        if (jump_status == kMechClosed) saved_aperture = oapiCameraAperture();
        ToggleMechanism(jump_status);
        return;
    }
    saved_aperture = oapiCameraAperture();
    ftl_engaged = ftl_engaged > 0 ? 0 : 1;
    flash_count = 1;
}

void Drive::FtlFactorDown() {
    if (pad_mode > 0) return;
    // Compared before stepping, so that a loaded factor at the int's limit
    // cannot overflow.
    ftl_factor = ftl_factor > kMinFactor ? ftl_factor - 1 : kMinFactor;
}

void Drive::FtlFactorUp() {
    if (pad_mode > 0) return;
    ftl_factor = ftl_factor < kMaxFactor ? ftl_factor + 1 : kMaxFactor;
}

void Drive::FtlCycleStepMode() {
    if (warp_mode <= 0) return;
    step_mode = step_mode + 1 < kStepModeCount ? step_mode + 1 : 0;
}

void Drive::TogglePadMode() { pad_mode = pad_mode == 0 ? 1 : 0; }

int Drive::ConsumeHeldKeys(char* kstate) {
    if (kstate == nullptr || pad_mode > 0) return 0;
    double step = 0.0;
    if (KEYMOD_SHIFT(kstate)) {
        step = kJumpStepShift;
    } else if (KEYMOD_CONTROL(kstate)) {
        step = kJumpStepCtrl;
    } else {
        return 0;
    }
    if (KEYDOWN(kstate, OAPI_KEY_2)) {
        jump_dist = std::min(jump_dist + step, kMaxJumpDistance);
        RESETKEY(kstate, OAPI_KEY_2);
    }
    if (KEYDOWN(kstate, OAPI_KEY_1)) {
        jump_dist = std::max(jump_dist - step, 0.0);
        RESETKEY(kstate, OAPI_KEY_1);
    }
    return 0;
}

void Drive::FtlControllerStep() {
    if (oapiGetPropellantMass(tank_) < kWarpMinFuel) {
        // Locked out: glow, flash, effect mesh and signal light stay as they are.
        low_fuel = 1;
        ftl_engaged = 0;
        return;
    }
    low_fuel = 0;

    if (ftl_engaged <= 0) {
        ship_.SetThrusterLevel(th_warp_glow, 0.0);
        SetEffectMeshVisibility(MESHVIS_NEVER);
    }

    if (ftl_engaged > 0 && ftl_status == kMechOpen) {
        if (ftl_fx == 1) SetEffectMeshVisibility(MESHVIS_ALWAYS);
        ship_.SetThrusterLevel(th_warp_glow, 1.0);
        if (std::optional<double> base = StepDistance(step_mode)) step_size = *base;
        // Once per frame, not scaled by the step: speed is distance x frame rate.
        if (std::optional<double> mult = WarpMultiplier(ftl_factor)) FtlDisplace(step_size * *mult);
        if (flash_done == 0) {
            if (flash_fade > kFlashFadeTime) {
                flash_done = 1;
                flash_fade = 0.0;
                ship_.SetThrusterLevel(th_warp_flash, 0.0);
            } else {
                flash_fade += oapiGetSimStep();
                ship_.SetThrusterLevel(th_warp_flash, std::max(0.0, 1.0 - flash_fade / kFlashFadeTime));
            }
        }
    } else {
        // Not warping: re-arm the flash for the next engagement.
        ship_.SetThrusterLevel(th_warp_flash, 0.0);
        flash_done = 0;
    }

    // Counting up would pass the last count in this step: the light goes out
    // instead, also for a loaded count far beyond it (the int's limit).
    if (flash_count > 0) {
        const bool lit = flash_count < kSignalLastCount;
        jump_flash_[kSignalFlash].active = lit;
        flash_count = lit ? flash_count + 1 : 0;
    }
}

void Drive::FtlFuelUse() {
    // Off-line the cut-out would set the state it already has and nothing is
    // burnt, so the tank need not be read.
    if (ftl_status == kMechClosed) return;
    double mass = ship_.GetPropellantMass(tank_);
    if (mass < kDriveCutoutFuel) ftl_status = kMechClosed;
    // Per frame, not scaled by the step length.
    double use = SpoolFuelPerFrame(ftl_status);
    if (use > 0.0) ship_.SetPropellantMass(tank_, mass - use);
}

void Drive::StepSpool() {
    if (IsMoving(ftl_status) && StepMechanism(ftl_status, ftl_proc, kSpoolRate, oapiGetSimStep()))
        spool_pct = ftl_proc * 100.0;
}

namespace {

constexpr KeyRow<Drive> kDriveKeys[] = {
    // key         modifiers                   what                                                         action
    {OAPI_KEY_3,   KeyModifiers::kNone,        "lower the warp factor",                                     [](Drive& d) { d.FtlFactorDown(); }},
    {OAPI_KEY_3,   KeyModifiers::kShift,       "next warp base distance (continuous warp)",                 [](Drive& d) { d.FtlCycleStepMode(); }},
    {OAPI_KEY_4,   KeyModifiers::kNone,        "raise the warp factor",                                     [](Drive& d) { d.FtlFactorUp(); }},
    {OAPI_KEY_F8,  KeyModifiers::kCtrlNoShift, "hide or show the drive panel (hidden, 3 and 4 do nothing)", [](Drive& d) { d.TogglePadMode(); }},
    {OAPI_KEY_F11, KeyModifiers::kCtrlNoShift, "spool the drive up or down",                                [](Drive& d) { d.FtlToggleSpool(); }},
    {OAPI_KEY_F12, KeyModifiers::kCtrlNoShift, "engage or disengage the warp, or jump (on-line only)",      [](Drive& d) { d.FtlCommand(); }},
};

}  // namespace

std::span<const KeyRow<Drive>> DriveKeyRows() { return kDriveKeys; }

}  // namespace ftl
