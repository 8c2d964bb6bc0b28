// The Karvex vessel class: its state record and its callbacks.
//
// The fields below are the whole state of one ship, in the order of their
// meaning: the managers and notification lines, the drive, mode and selection
// state, the definition handles and light records, the mechanism positions
// and animations, the HUD and view state, and the propellant and thrusters.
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
//   buffered keys (common/key_rows.h) over what of the ship it works on
//   (crew::ShipCrew, cargo::ShipHold, ftl::Drive); the key handler in
//   keys.cpp walks every span, and a test checks them for overlaps.
// - Scenario lines: one row in kScenarioRows (scenario_state.cpp). A manager's
//   row has no key: its reader is offered every line and says whether it took
//   it, and its writer writes all its lines. Rows are written in table order
//   and offered lines in table order.
// - Per-frame work: the subsystem exports its frame steps (crew/ship_crew.h,
//   cargo/ship_hold.h, the drive's own), and clbkPostStep (poststep.cpp)
//   calls each at its numbered item; any other ship that carries a manager
//   calls the same steps in the same order.
// - Messages: the notification lines cargo_msg and crew_msg
//   (common/notification.h), handed to the subsystem or posted by its key row.
#pragma once

#include <memory>

#include "cargo/cargo_manager.h"
#include "cargo/ship_hold.h"
#include "common/mechanism.h"
#include "common/notification.h"
#include "crew/crew.h"
#include "crew/ship_crew.h"
#include "ftl/drive.h"
#include "host/api.h"
#include "vessel/lights.h"
#include "vessel/side_records.h"

constexpr int kGunCount = 2;

class Karvex : public VESSEL2 {
public:
    // The ship keeps its light records and streak particles in the block
    // given (side_records.h), which it owns from then on; records is not null.
    Karvex(OBJHANDLE hVessel, int flightmodel, std::unique_ptr<SideRecords>&& records);
    ~Karvex() override;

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

    // What of the ship the crew and the hold work on, for their key rows and
    // their frame steps.
    crew::ShipCrew CrewParts() { return {*this, crew_mgr, crew_add, crew_sel, crew_msg}; }
    cargo::ShipHold HoldParts() { return {cargo_mgr, cargo_sel, cargo_msg}; }

    // Notification lines: arm the 15 s timer and return the buffer to fill.
    char* PostCargoMessage() { return cargo_msg.Post(); }
    char* PostCrewMessage() { return crew_msg.Post(); }

private:
    std::unique_ptr<SideRecords> side_;

public:
    // --- State record -----------------------------------------------------

    // Managers and notification lines.
    CargoManager cargo_mgr;  // 40 cargo slots
    NotificationLine<cargo::kLineSize> cargo_msg;
    int cargo_sel;
    crew::CrewManager crew_mgr;  // crew roster, airlock and the crew add-on's vessels
    int crew_sel;
    NotificationLine<crew::kLineSize> crew_msg;
    crew::CrewAddDialog crew_add;

    // Drive, mode and selection state. The drive holds its own modes,
    // positions, figures and effect thrusters (ftl/drive.h).
    ftl::Drive drive;
    int view_index;
    int capture_mode;
    int strobes_off;
    int door_status;
    int panel_status;

    // Definition handles and light records. The simulator reads the light
    // records every frame through the pointers the ship handed it; they lie
    // in the ship's side records, as the streak particles below.
    THGROUP_HANDLE thg_main, thg_retro, thg_hover;
    BEACONLIGHTSPEC (&nav_strobe)[kNavStrobeCount];
    BEACONLIGHTSPEC (&jump_flash)[kJumpFlashCount];  // switched and placed by the drive
    BEACONLIGHTSPEC (&bay_light)[kBayLightCount];
    BEACONLIGHTSPEC (&approach_light)[kBayCount][kApproachLightsPerBay];
    int approach_lit_row;  // the row SetApproachRows last lit, -1 while all are dark
    ATTACHMENTHANDLE att_aps[kBayCount];
    ATTACHMENTHANDLE att_gun[kGunCount];

    // Mechanism positions and animation identifiers.
    double panel_proc;
    double spin_proc;
    double door_proc;
    UINT anim_spin, anim_door, anim_panels;
    UINT anim_bay[kBayCount];

    // HUD and view state.
    TEXTMETRICA hud_tm;
    int inside_view;
    int bay_sel;
    double (&star_x)[kStreakCount], (&star_y)[kStreakCount];
    double (&star_vx)[kStreakCount], (&star_vy)[kStreakCount];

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
