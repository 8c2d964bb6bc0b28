// The drive controller: spool, command, factor and step keys, the per-frame
// controller step with its fuel lock-out, and the drive's fuel use.
#include "ftl/drive.h"

#include <algorithm>

#include "vessel/Karvex.h"
#include "vessel/animations.h"
#include "vessel/mechanism.h"

void Karvex::FtlToggleSpool() { ToggleMechanism(ftl_status); }

void Karvex::FtlCommand() {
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

void Karvex::FtlFactorDown() {
    if (pad_mode > 0) return;
    ftl_factor = std::max(ftl_factor - 1, ftl::kMinFactor);
}

void Karvex::FtlFactorUp() {
    if (pad_mode > 0) return;
    ftl_factor = std::min(ftl_factor + 1, ftl::kMaxFactor);
}

void Karvex::FtlCycleStepMode() {
    if (warp_mode <= 0) return;
    step_mode = step_mode + 1 < ftl::kStepModeCount ? step_mode + 1 : 0;
}

void Karvex::TogglePadMode() { pad_mode = pad_mode == 0 ? 1 : 0; }

void Karvex::FtlControllerStep() {
    if (oapiGetPropellantMass(ph_main) < ftl::kWarpMinFuel) {
        // Locked out: glow, flash, effect mesh and signal light stay as they are.
        low_fuel = 1;
        ftl_engaged = 0;
        return;
    }
    low_fuel = 0;

    if (ftl_engaged <= 0) {
        SetThrusterLevel(th_warp_glow, 0.0);
        SetMeshVisibilityMode(kEffectMeshIndex, MESHVIS_NEVER);
    }

    if (ftl_engaged > 0 && ftl_status == kMechOpen) {
        if (ftl_fx == 1) SetMeshVisibilityMode(kEffectMeshIndex, MESHVIS_ALWAYS);
        SetThrusterLevel(th_warp_glow, 1.0);
        if (std::optional<double> base = ftl::StepDistance(step_mode)) step_size = *base;
        // Once per frame, not scaled by the step: speed is distance x frame rate.
        if (std::optional<double> mult = ftl::WarpMultiplier(ftl_factor)) FtlDisplace(step_size * *mult);
        if (flash_done == 0) {
            if (flash_fade > ftl::kFlashFadeTime) {
                flash_done = 1;
                flash_fade = 0.0;
                SetThrusterLevel(th_warp_flash, 0.0);
            } else {
                flash_fade += oapiGetSimStep();
                SetThrusterLevel(th_warp_flash, std::max(0.0, 1.0 - flash_fade / ftl::kFlashFadeTime));
            }
        }
    } else {
        // Not warping: re-arm the flash for the next engagement.
        SetThrusterLevel(th_warp_flash, 0.0);
        flash_done = 0;
    }

    if (flash_count > 0) {
        ++flash_count;
        jump_flash[0].active = true;
        if (flash_count > ftl::kSignalLastCount) {
            jump_flash[0].active = false;
            flash_count = 0;
        }
    }
}

void Karvex::FtlFuelUse() {
    double mass = GetPropellantMass(ph_main);
    if (mass < ftl::kDriveCutoutFuel) ftl_status = kMechClosed;
    // Per frame, not scaled by the step length.
    double use = ftl::SpoolFuelPerFrame(ftl_status);
    if (use > 0.0) SetPropellantMass(ph_main, mass - use);
}
