// What the drive does to the world: the displacement along the ship's nose,
// the single-jump sequence, and the fuel scoop near celestial body 0.
#include <algorithm>
#include <cstring>

#include "common/mechanism.h"
#include "ftl/drive.h"

namespace ftl {

void Drive::FtlDisplace(double distance) {
    OBJHANDLE body0 = oapiGetGbodyByIndex(0);
    ship_.GetRelativePos(body0, disp_rpos);
    // The nose direction in the global frame, scaled: the same as converting
    // the relative position to the vessel frame, moving it along z and back,
    // without passing through the large global coordinates.
    disp_local = _V(0.0, 0.0, distance);
    VECTOR3 shift;
    ship_.GlobalRot(disp_local, shift);
    disp_newpos = disp_rpos + shift;

    VESSELSTATUS2 vs;
    std::memset(&vs, 0, sizeof vs);
    vs.version = 2;
    ship_.GetStatusEx(&vs);
    ship_.GetRelativeVel(body0, disp_rvel);
    vs.rbody = body0;
    vs.rpos = disp_newpos;
    vs.rvel = disp_rvel;
    // A landed record would put the ship down on body 0 at its old surface
    // coordinates: the displaced ship is in free flight wherever it stood.
    vs.status = 0;
    ship_.DefSetStateEx(&vs);
}

void Drive::JumpSequenceStep() {
    if (!IsMoving(jump_status)) return;
    double s = kJumpRate * oapiGetSimStep();
    if (jump_status > kMechClosing) {
        // Opening (3, or any value above).
        if (jump_proc >= 1.0) {
            jump_status = kMechOpen;
            ToggleMechanism(jump_status);
        } else {
            jump_proc = std::min(jump_proc + s, kJumpProgressCap);
            if (oapiCameraInternal()) oapiCameraSetAperture(jump_proc * kJumpAperturePerProgress);
            jump_flash_[kForeStreakFlash].active = true;
            jump_flash_[kAftStreakFlash].active = true;
        }
    } else if (jump_proc > 0.0) {
        if (oapiCameraInternal()) oapiCameraSetAperture(jump_proc * kJumpAperturePerProgress);
        jump_proc = std::max(jump_proc - s, 0.0);
        jump_flash_[kForeStreakFlash].active = true;
        jump_flash_[kAftStreakFlash].active = true;
        if (jump_proc > kJumpSignalProgress) {
            jump_flash_[kSignalFlash].active = true;
            jump_flash_[kForeStreakFlash].active = false;
            jump_flash_[kAftStreakFlash].active = false;
        }
    } else {
        // The jump itself, with the factor and distance of this frame.
        jump_status = kMechClosed;
        jump_flash_[kSignalFlash].active = false;
        jump_flash_[kForeStreakFlash].active = false;
        jump_flash_[kAftStreakFlash].active = false;
        FtlDisplace(ftl_factor * jump_dist);
        oapiCameraSetAperture(saved_aperture);
    }

    jump_flash_[kForeStreakFlash].pos = &flash_pos[0];
    jump_flash_[kAftStreakFlash].pos = &flash_pos[1];
    flash_pos[0].z = jump_proc * kJumpStreakReach;
    flash_pos[1].z = -flash_pos[0].z;
}

// The distance to body 0 is measured, and the scoop works, only with the SS
// panels exactly at their 0 end.
void Drive::FuelScoopStep(double panel_proc) {
    if (panel_proc != 0.0) return;
    OBJHANDLE body0 = oapiGetGbodyByIndex(0);
    VECTOR3 own, body;
    oapiGetGlobalPos(ship_.GetHandle(), &own);
    oapiGetGlobalPos(body0, &body);
    gbody_radius = oapiGetSize(body0);
    gbody_alt = length(own - body) - gbody_radius;
    scoop_limit = gbody_radius + kScoopAltitude;

    if (!(scoop_limit > gbody_alt)) return;
    double mass = ship_.GetPropellantMass(tank_);
    if (mass < kTankCapacity) ship_.SetPropellantMass(tank_, mass + kScoopPerFrame);
}

}  // namespace ftl
