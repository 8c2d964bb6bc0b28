// Module entry points and the construction of a Karvex vessel object.
#include <new>

#include "common/block_pool.h"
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

// The last ship of the class made and still alive: the next one made links
// behind it (Karvex::next_made).
Karvex* g_last_made = nullptr;

// 64 ships to a chunk, about 85 KB. A fleet's frame reads a few lines of each
// ship; with three ships to a 4 KB page it waits on a third as many page
// walks as with one.
static_assert(alignof(Karvex) <= BlockPool::kMaxAlign);
static_assert(sizeof(Karvex) <= 4096 / 3, "three ship objects share a page");
constexpr std::size_t kShipsPerChunk = 64;
BlockPool g_ships{sizeof(Karvex), kShipsPerChunk};

}  // namespace

// Every field is named here in declaration order (the compiler checks the
// order); {} is zero, a null handle, an empty text or an all-zero record.
Karvex::Karvex(OBJHANDLE hVessel, int flightmodel)
    : VESSEL2(hVessel, flightmodel),
      // Class set-up brings the managers into service, posts both lines and
      // fills the handles and the light records.
      cargo_mgr{}, drive{*this, lights ? lights->jump_flash : nullptr},
      view_index{}, capture_mode{}, strobes_off{},
      door_status{kMechClosed}, panel_status{kMechOpen},
      att_aps{}, att_gun{},
      panel_proc{1.0}, spin_proc{}, door_proc{},
      anim_spin{}, anim_door{}, anim_panels{}, anim_bay{},
      crew_add{}, crew_mgr{},
      cargo_sel{-1}, crew_sel{},
      thg_main{}, thg_retro{}, thg_hover{},
      inside_view{}, bay_sel{1},
      ph_main{}, th_main{}, th_retro{}, th_hover{}, th_rcs{}, th_lin{} {
    prev_made = g_last_made;
    if (g_last_made) g_last_made->next_made = this;
    g_last_made = this;
    CreateAnimations();

    if (hud == nullptr) return;  // a ship ovcInit gives up
    // Four draws per particle, in the order sign x, magnitude x, sign y,
    // magnitude y; scripted chance in the tests relies on this order.
    for (int i = 0; i < kStreakCount; ++i) {
        hud->star_x[i] = 0.0;
        hud->star_y[i] = 0.0;
        hud->star_vx[i] = RandomStreakVelocity();
        hud->star_vy[i] = RandomStreakVelocity();
    }
}

// An object of a class derived from Karvex (the tests make some) may not
// fit a block: it comes from the heap, and its size tells delete where.
void* Karvex::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (size == g_ships.BlockSize()) return g_ships.Allocate();
    return ::operator new(size, std::align_val_t{alignof(Karvex)}, std::nothrow);
}

void Karvex::operator delete(void* p, std::size_t size) noexcept {
    if (size == g_ships.BlockSize()) {
        g_ships.Free(p);
    } else {
        ::operator delete(p, std::align_val_t{alignof(Karvex)});
    }
}

// Destruction runs no vessel logic; the simulator owns every handle.
Karvex::~Karvex() {
    if (prev_made) prev_made->next_made = next_made;
    (next_made ? next_made->prev_made : g_last_made) = prev_made;
}

// Each new visual starts from untransformed meshes: the hold turns its cargo
// meshes in it again.
void Karvex::clbkVisualCreated(VISHANDLE vis, int) { cargo_mgr.OnVisualCreated(vis); }

DLLCLBK VESSEL* ovcInit(OBJHANDLE hvessel, int flightmodel) {
    // The module is built without exceptions: a failed allocation (of the
    // ship or of one of its blocks) is a null object, which the simulator
    // takes as "cannot be made".
    Karvex* ship = new (std::nothrow) Karvex(hvessel, flightmodel);
    if (ship != nullptr && !ship->HasBlocks()) {
        delete ship;
        return nullptr;
    }
    return ship;
}

DLLCLBK void ovcExit(VESSEL* vessel) {
    if (vessel == nullptr) return;
    delete static_cast<Karvex*>(vessel);
}
