// The Karvex vessel class: its state record and its callbacks.
//
// The fields below are the whole state of one ship, in declaration order.
// Defaults are those after construction and class set-up, before any
// scenario line is read. Each subsystem owns its state and rules in its own
// folder (ftl/, and crew/ and cargo/ for the managers) and reaches the ship
// through host/ and what the ship hands it; vessel/ composes them.
//
// How a subsystem joins the ship:
// - State: one member of the subsystem's own type below, constructed with
//   what it needs of the ship (see `drive`), and brought into service in
//   clbkSetClassCaps (setup.cpp for the managers, definition.cpp for the drive).
// - Key rows: the subsystem exports a std::span<const KeyRow<T>> of its
//   buffered keys (common/key_rows.h); keys.cpp lists every span in
//   kKeyTables, which the handler walks and a test checks for overlaps.
// - Scenario lines: one row in kScenarioRows (scenario_state.cpp). A manager's
//   row has no key: its reader is offered every line and says whether it took
//   it, and its writer writes all its lines. Rows are written in table order
//   and offered lines in table order.
// - Per-frame work: a call at its numbered item of clbkPostStep (poststep.cpp).
// - Messages: the notification lines hud->cargo_msg and hud->crew_msg
//   (common/notification.h), handed to the subsystem or posted by its key row.
#pragma once

#include <memory>
#include <new>

#include "cargo/cargo_manager.h"
#include "common/mechanism.h"
#include "common/notification.h"
#include "crew/crew.h"
#include "ftl/drive.h"
#include "host/api.h"

constexpr int kStreakCount = 100;
constexpr int kCargoMsgSize = 256;
constexpr int kCrewMsgSize = 260;
constexpr int kHullLightCount = 55;
constexpr int kNavStrobeCount = 16;
constexpr int kJumpFlashCount = ftl::kJumpFlashCount;
constexpr int kBayLightCount = 4;
constexpr int kBayCount = 3;
constexpr int kApproachLightsPerBay = 18;
constexpr int kGunCount = 2;

// The ship's light records (9.5 KB), which the simulator reads through the
// pointers the ship hands it, and the HUD's state (3.7 KB: the notification
// lines, the font's metrics and the streak particles), which the focus ship's
// HUD reads and a message now and then writes. Each lives in a block of its
// own, so that the ship object holds what a frame reads and little else.
struct ShipLights {
    BEACONLIGHTSPEC nav_strobe[kNavStrobeCount]{};
    BEACONLIGHTSPEC jump_flash[kJumpFlashCount]{};  // switched and placed by the drive
    BEACONLIGHTSPEC bay_light[kBayLightCount]{};
    BEACONLIGHTSPEC hull_light[kHullLightCount]{};
    BEACONLIGHTSPEC approach_light[kBayCount][kApproachLightsPerBay]{};
};

struct HudState {
    NotificationLine<kCargoMsgSize> cargo_msg{};
    NotificationLine<kCrewMsgSize> crew_msg{};
    TEXTMETRICA hud_tm{};
    double star_x[kStreakCount]{}, star_y[kStreakCount]{};
    double star_vx[kStreakCount]{}, star_vy[kStreakCount]{};
};

class Karvex : public VESSEL2 {
public:
    Karvex(OBJHANDLE hVessel, int flightmodel);
    ~Karvex() override;

    // Ships come from a pool of their own, in the order they are made, so
    // that a fleet's objects lie next to each other (module.cpp). The module
    // runs without exceptions: a ship is made with new (std::nothrow).
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void* operator new(std::size_t size) = delete;
    static void operator delete(void* p, std::size_t size) noexcept;
    // Whether every block of its own (cargo hold, crew roster, light records,
    // HUD) could be had; a ship without one is given up.
    bool HasBlocks() const { return cargo_mgr.HasHold() && crew_mgr.HasRoster() && lights && hud; }

    // Simulator callbacks.
    void clbkSetClassCaps(FILEHANDLE cfg) override;
    void clbkSaveState(FILEHANDLE scn) override;
    void clbkLoadStateEx(FILEHANDLE scn, void* status) override;
    void clbkPostStep(double simt, double simdt, double mjd) override;
    void clbkVisualCreated(VISHANDLE vis, int refcount) override;
    void clbkDrawHUD(int mode, const HUDPAINTSPEC* hps, HDC hDC) override;
    int clbkConsumeDirectKey(char* kstate) override;
    int clbkConsumeBufferedKey(DWORD key, bool down, char* kstate) override;

    // Class set-up pieces, in the order clbkSetClassCaps runs them.
    void SetupCrewAndCargo();  // crew and cargo managers and the greeting lines
    void DefineDock();         // docking port 0, through which crew transfers go
    void DefinePhysics();
    void DefineAttachments();
    void DefineLights();
    void DefinePropulsion();  // exhaust texture, tank, thrusters, groups, flames
    UINT DefineMeshes();  // the effect mesh's index, NO_INDEX when it could not be loaded

    // Lights.
    void ApplyStrobes();
    void ToggleStrobes();
    void SelectBayIndicator();

    // Animations (created during construction) and the spin.
    void CreateAnimations();
    void StepSpin();

    // Bays.
    void SelectNextBay();
    void ToggleCaptureMode();
    void DetachSelectedBay();
    bool ReleaseBay(int bay, double velocity);  // bay 1..3
    void CaptureStep();
    void SetApproachRows(int litRow);  // row 0..2 lit and the others dark; -1 all dark
    void DarkenApproachRows();
    void UpdateBayOccupancy();

    // Views.
    void NextView();
    void ApplyView();
    void ToggleInsideView();

    // Crew key rows run this; a text the crew code writes goes on the crew line.
    void RunCrewKey(crew::CrewKeyAction action);

    // Notification lines: arm the 15 s timer and return the buffer to fill.
    char* PostCargoMessage() { return hud->cargo_msg.Post(); }
    char* PostCrewMessage() { return hud->crew_msg.Post(); }

    // Ships of this class in the order they were made, which is the order a
    // simulator steps them in: while one steps, the fields of the ones behind
    // it load.
    Karvex* prev_made = nullptr;
    Karvex* next_made = nullptr;

    // --- State record -----------------------------------------------------
    //
    // Grouped by how often a frame reads them: the cargo manager's per-frame
    // fields share the object's first line with the vessel base; then
    // everything else the per-step update reads of an idle ship: the drive's
    // front, and side by side the mode fields, the bay and mechanism fields,
    // the add-crew dialog's stage and the crew manager's per-frame fields. A
    // frame of a large fleet waits on a few neighbouring lines per ship
    // instead of a dozen scattered over 40 KB. The bulk of the ship (cargo
    // slots, crew roster, light records, HUD) lives in blocks of its own, so
    // that the objects, which come from a pool in the order they are made,
    // lie three to a page.

    CargoManager cargo_mgr;  // 40 cargo slots; its per-frame fields come first

    // The light records and the HUD's state, in blocks of their own (see
    // ShipLights); null only while ovcInit gives up a ship it could not make.
    std::unique_ptr<ShipLights> lights{new (std::nothrow) ShipLights};
    std::unique_ptr<HudState> hud{new (std::nothrow) HudState};

    // The FTL drive: its state, figures and thruster handles (ftl/drive.h).
    // Its per-frame front starts a cache line, so that it takes two, not three.
    alignas(64) ftl::Drive drive;

    // Mode and selection state.
    int view_index;
    int capture_mode;
    int strobes_off;
    int door_status;
    int panel_status;

    // Bays, mechanism positions and animation identifiers.
    int approach_lit_row = -1;  // the row SetApproachRows last lit, -1 while all are dark
    ATTACHMENTHANDLE att_aps[kBayCount];
    ATTACHMENTHANDLE att_gun[kGunCount];
    double panel_proc;
    double spin_proc;
    double door_proc;
    UINT anim_spin, anim_door, anim_panels;
    UINT anim_bay[kBayCount];

    crew::CrewAddDialog crew_add;  // its stage, read every frame, comes first
    // Crew roster, airlock and the crew add-on's vessels; its per-frame front
    // starts a cache line.
    alignas(64) crew::CrewManager crew_mgr;

    // Selections.
    int cargo_sel;
    int crew_sel;

    // Definition handles.
    THGROUP_HANDLE thg_main, thg_retro, thg_hover;

    // View state.
    int inside_view;
    int bay_sel;

    // Propellant and thrusters.
    PROPELLANT_HANDLE ph_main;
    THRUSTER_HANDLE th_main, th_retro;
    THRUSTER_HANDLE th_hover[2];
    THRUSTER_HANDLE th_rcs[4];
    THRUSTER_HANDLE th_lin[2];
};

// Module entry points (defined in module.cpp).
DLLCLBK VESSEL* ovcInit(OBJHANDLE hvessel, int flightmodel);
DLLCLBK void ovcExit(VESSEL* vessel);
