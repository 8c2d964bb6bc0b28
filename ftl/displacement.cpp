// What the drive does to the world: the displacement along the ship's nose,
// the single-jump sequence, and the fuel scoop near celestial body 0.
#include <algorithm>
#include <cstring>

#include "ftl/drive.h"
#include "vessel/Karvex.h"
#include "vessel/lights.h"
#include "vessel/mechanism.h"

void Karvex::FtlDisplace(double distance) {
    OBJHANDLE body0 = oapiGetGbodyByIndex(0);
    GetRelativePos(body0, disp_rpos);
    // The nose direction in the global frame, scaled: the same as converting
    // the relative position to the vessel frame, moving it along z and back,
    // without passing through the large global coordinates.
    disp_local = _V(0.0, 0.0, distance);
    VECTOR3 shift;
    GlobalRot(disp_local, shift);
    disp_newpos = disp_rpos + shift;

    VESSELSTATUS2 vs;
    std::memset(&vs, 0, sizeof vs);
    vs.version = 2;
    GetStatusEx(&vs);
    GetRelativeVel(body0, disp_rvel);
    vs.rbody = body0;
    vs.rpos = disp_newpos;
    vs.rvel = disp_rvel;
    DefSetStateEx(&vs);
}

void Karvex::JumpSequenceStep() {
    if (jump_status < kMechClosing) return;
    double s = ftl::kJumpRate * oapiGetSimStep();
    if (jump_status > kMechClosing) {
        // Opening (3, or any value above).
        if (jump_proc >= 1.0) {
            jump_status = kMechOpen;
            ToggleMechanism(jump_status);
        } else {
            jump_proc = std::min(jump_proc + s, ftl::kJumpProgressCap);
            if (oapiCameraInternal()) oapiCameraSetAperture(jump_proc * ftl::kJumpAperturePerProgress);
            jump_flash[kForeStreakFlash].active = true;
            jump_flash[kAftStreakFlash].active = true;
        }
    } else if (jump_proc > 0.0) {
        if (oapiCameraInternal()) oapiCameraSetAperture(jump_proc * ftl::kJumpAperturePerProgress);
        jump_proc = std::max(jump_proc - s, 0.0);
        jump_flash[kForeStreakFlash].active = true;
        jump_flash[kAftStreakFlash].active = true;
        if (jump_proc > ftl::kJumpSignalProgress) {
            jump_flash[kSignalFlash].active = true;
            jump_flash[kForeStreakFlash].active = false;
            jump_flash[kAftStreakFlash].active = false;
        }
    } else {
        // The jump itself, with the factor and distance of this frame.
        jump_status = kMechClosed;
        jump_flash[kSignalFlash].active = false;
        jump_flash[kForeStreakFlash].active = false;
        jump_flash[kAftStreakFlash].active = false;
        FtlDisplace(ftl_factor * jump_dist);
        oapiCameraSetAperture(saved_aperture);
    }

    jump_flash[kForeStreakFlash].pos = &flash_pos[0];
    jump_flash[kAftStreakFlash].pos = &flash_pos[1];
    flash_pos[0].z = jump_proc * ftl::kJumpStreakReach;
    flash_pos[1].z = -flash_pos[0].z;
}

void Karvex::UpdateBodyRange() {
    OBJHANDLE body0 = oapiGetGbodyByIndex(0);
    VECTOR3 own, body;
    oapiGetGlobalPos(GetHandle(), &own);
    oapiGetGlobalPos(body0, &body);
    gbody_radius = oapiGetSize(body0);
    gbody_alt = length(own - body) - gbody_radius;
    scoop_limit = gbody_radius + ftl::kScoopAltitude;
}

void Karvex::ScoopFuel() {
    if (!(scoop_limit > gbody_alt)) return;
    double mass = GetPropellantMass(ph_main);
    if (mass < ftl::kTankCapacity) SetPropellantMass(ph_main, mass + ftl::kScoopPerFrame);
}
