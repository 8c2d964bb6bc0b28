// Module entry points and the construction of a Karvex vessel object.
#include <memory>
#include <new>

#include "vessel/Karvex.h"
#include "vessel/setup.h"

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

// Every field is named here in declaration order (the compiler checks the
// order); {} is zero, a null handle, an empty text or an all-zero record.
Karvex::Karvex(OBJHANDLE hVessel, int flightmodel, std::unique_ptr<SideRecords>&& records)
    : VESSEL2(hVessel, flightmodel),
      side_{std::move(records)},
      // Class set-up brings the managers into service, posts both lines and
      // fills the handles and the light records.
      cargo_mgr{}, cargo_msg{}, cargo_sel{-1},
      crew_mgr{}, crew_sel{}, crew_msg{}, crew_add{},
      // The drive keeps where the jump-flash records are; they are filled by
      // class set-up.
      drive{*this, side_->jump_flash},
      view_index{}, capture_mode{}, strobes_off{},
      door_status{kMechClosed}, panel_status{kMechOpen},
      thg_main{}, thg_retro{}, thg_hover{},
      nav_strobe{side_->nav_strobe}, jump_flash{side_->jump_flash}, bay_light{side_->bay_light},
      approach_light{side_->approach_light}, approach_lit_row{-1},
      att_aps{}, att_gun{},
      panel_proc{1.0}, spin_proc{}, door_proc{},
      anim_spin{}, anim_door{}, anim_panels{}, anim_bay{},
      hud_tm{}, inside_view{}, bay_sel{1},
      star_x{side_->star_x}, star_y{side_->star_y}, star_vx{side_->star_vx}, star_vy{side_->star_vy},
      ph_main{}, th_main{}, th_retro{}, th_hover{}, th_rcs{}, th_lin{} {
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

// Each new visual starts from untransformed meshes: the hold turns its cargo
// meshes in it again.
void Karvex::clbkVisualCreated(VISHANDLE vis, int) { cargo_mgr.OnVisualCreated(vis); }

DLLCLBK VESSEL* ovcInit(OBJHANDLE hvessel, int flightmodel) {
    // The module is built without exceptions: a failed allocation is a null
    // object, which the simulator takes as "cannot be made". The side records
    // and the roster's seats are made with the ship, so that a ship that is
    // made has them.
    std::unique_ptr<SideRecords> records(new (std::nothrow) SideRecords);
    if (!records) return nullptr;
    std::unique_ptr<Karvex> ship(new (std::nothrow) Karvex(hvessel, flightmodel, std::move(records)));
    if (!ship || !ship->crew_mgr.MakeRoom(kShipSeats)) return nullptr;
    return ship.release();
}

DLLCLBK void ovcExit(VESSEL* vessel) {
    if (vessel == nullptr) return;
    delete static_cast<Karvex*>(vessel);
}
