// Module entry points and the construction of a Karvex vessel object.
#include <new>

#include "vessel/Karvex.h"

namespace {

// Streak particles start still at the HUD origin and drift 1 to 4 pixels per
// frame along each axis, either way.
constexpr double kStreakMinSpeed = 1.0;   // pixels per frame
constexpr double kStreakSpeedSpan = 3.0;  // pixels per frame above the minimum

// Two draws of the simulation's chance: first the sign (positive only when the
// draw exceeds one half), then the magnitude.
double RandomStreakVelocity() {
    const double sign = oapiRand() > 0.5 ? 1.0 : -1.0;
    return sign * (kStreakMinSpeed + kStreakSpeedSpan * oapiRand());
}

}  // namespace

Karvex::Karvex(OBJHANDLE hVessel, int flightmodel) : VESSEL2(hVessel, flightmodel) {
    // Class set-up and the managers fill the notification lines, the handles
    // and the light records; they start empty so that nothing reads garbage.
    cargo_msg[0] = '\0';
    cargo_msg_timer = 0.0;
    cargo_sel = -1;
    crew_sel = 0;
    crew_msg[0] = '\0';
    crew_msg_timer = 0.0;
    crew_add = CrewAddDialog{};

    ftl_fx = 1;
    ftl_factor = 1;
    warp_mode = 1;
    ftl_engaged = 0;
    flash_done = 0;
    flash_count = 0;
    view_index = 0;
    capture_mode = 0;
    pad_mode = 0;
    step_mode = 0;
    strobes_off = 0;
    low_fuel = 0;
    door_status = kMechClosed;
    panel_status = kMechOpen;
    ftl_status = kMechClosed;
    jump_status = kMechClosed;

    thg_main = thg_retro = thg_hover = nullptr;
    for (BEACONLIGHTSPEC& b : nav_strobe) b = BEACONLIGHTSPEC{};
    for (BEACONLIGHTSPEC& b : jump_flash) b = BEACONLIGHTSPEC{};
    for (BEACONLIGHTSPEC& b : bay_light) b = BEACONLIGHTSPEC{};
    for (BEACONLIGHTSPEC& b : hull_light) b = BEACONLIGHTSPEC{};
    for (auto& row : approach_light)
        for (BEACONLIGHTSPEC& b : row) b = BEACONLIGHTSPEC{};
    for (ATTACHMENTHANDLE& a : att_aps) a = nullptr;
    for (ATTACHMENTHANDLE& a : att_gun) a = nullptr;

    panel_proc = 1.0;
    spin_proc = 0.0;
    door_proc = 0.0;
    ftl_proc = 0.0;
    jump_proc = 0.0;
    flash_fade = 0.0;
    saved_aperture = 0.0;
    anim_spin = anim_door = anim_panels = 0;
    for (UINT& a : anim_bay) a = 0;
    disp_rpos = disp_rvel = disp_local = disp_newpos = VECTOR3{0, 0, 0};
    flash_pos[0] = flash_pos[1] = VECTOR3{0, 0, 0};

    hud_tm = TEXTMETRICA{};
    inside_view = 0;
    bay_sel = 1;

    step_size = 0.0;
    gbody_alt = 0.0;
    gbody_radius = 0.0;
    scoop_limit = 0.0;
    jump_dist = 0.0;
    spool_pct = 0.0;
    ph_main = nullptr;
    th_main = th_retro = nullptr;
    th_hover[0] = th_hover[1] = nullptr;
    for (THRUSTER_HANDLE& t : th_rcs) t = nullptr;
    th_lin[0] = th_lin[1] = nullptr;
    th_warp_flash = th_warp_glow = th_warp_aux = nullptr;

    CreateAnimations();

    // Four draws per particle, in the order sign x, magnitude x, sign y,
    // magnitude y; scripted chance in the tests relies on this order.
    for (int i = 0; i < kStreakCount; ++i) {
        star_x[i] = 0.0;
        star_y[i] = 0.0;
        star_vx[i] = RandomStreakVelocity();
        star_vy[i] = RandomStreakVelocity();
    }
}

// Destruction runs no vessel logic; the simulator owns every handle.
Karvex::~Karvex() = default;

void Karvex::clbkVisualCreated(VISHANDLE, int) {
    // The cargo manager turns the cargo meshes of each new visual; until it is
    // part of the vessel there is nothing to do here.
}

DLLCLBK VESSEL* ovcInit(OBJHANDLE hvessel, int flightmodel) {
    // The module is built without exceptions: a failed allocation is a null
    // object, which the simulator takes as "cannot be made".
    return new (std::nothrow) Karvex(hvessel, flightmodel);
}

DLLCLBK void ovcExit(VESSEL* vessel) {
    if (vessel == nullptr) return;
    delete static_cast<Karvex*>(vessel);
}
