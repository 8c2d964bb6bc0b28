// The Karvex vessel class: its state record and its callbacks.
//
// The fields below are the whole state of one ship, in declaration order.
// Defaults are those after construction and class set-up, before any
// scenario line is read.
#pragma once

#include "host/api.h"

// Mechanism states, shared by the cargo door, the SS panels, the drive spool
// and the jump sequence.
enum MechanismState : int {
    kMechClosed = 0,   // at rest, position 0
    kMechOpen = 1,     // at rest, position 1
    kMechClosing = 2,
    kMechOpening = 3,  // and any larger value
};

constexpr int kStreakCount = 100;
constexpr int kCargoMsgSize = 256;
constexpr int kCrewMsgSize = 260;
constexpr int kHullLightCount = 55;
constexpr int kNavStrobeCount = 16;
constexpr int kJumpFlashCount = 3;
constexpr int kBayLightCount = 4;
constexpr int kBayCount = 3;
constexpr int kApproachLightsPerBay = 18;
constexpr int kGunCount = 2;

// State of the add-crew dialog: stage 0 idle .. 7 function entered.
struct CrewAddDialog {
    unsigned char stage;
    char name[40];
    char age[40];
    char function[40];
};

class Karvex : public VESSEL2 {
public:
    Karvex(OBJHANDLE hVessel, int flightmodel);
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
    void DefinePhysics();
    void DefineAttachments();
    void DefineLights();
    void DefinePropulsion();  // exhaust texture, tank, thrusters, groups, flames
    void DefineMeshes();

    // Lights.
    void ApplyStrobes();
    void SelectBayIndicator();

    // Animations (created during construction).
    void CreateAnimations();

    // Per-step pieces.
    void UpdateBayOccupancy();
    void CaptureStep();
    void StepSpin();

    // Drive controller.
    void FtlToggleSpool();
    void FtlCommand();
    void FtlFactorDown();
    void FtlFactorUp();
    void FtlCycleStepMode();
    void TogglePadMode();
    void FtlControllerStep();
    void FtlFuelUse();

    // Drive displacement, jump sequence, fuel scoop.
    void FtlDisplace(double distance);
    void JumpSequenceStep();
    void UpdateBodyRange();
    void ScoopFuel();

    // Bays.
    void SelectNextBay();
    void ToggleCaptureMode();
    void DetachSelectedBay();
    bool ReleaseBay(int bay, double velocity);  // bay 1..3

    // Views.
    void ApplyView();
    void ToggleInsideView();

    // Notification lines: arm the 15 s timer and return the buffer to fill.
    char* PostCargoMessage();
    char* PostCrewMessage();

    // --- State record -----------------------------------------------------

    // Managers and notification lines.
    // The cargo manager (cargo_mgr) is declared here, before cargo_msg, when the
    // cargo subsystem lands.
    char cargo_msg[kCargoMsgSize];
    double cargo_msg_timer;
    int cargo_sel;
    // The crew manager (crew_mgr) is declared here, before crew_sel, when the
    // crew subsystem lands.
    int crew_sel;
    char crew_msg[kCrewMsgSize];
    double crew_msg_timer;
    CrewAddDialog crew_add;

    // Drive, mode and selection state.
    int ftl_fx;
    int ftl_factor;
    int warp_mode;
    int ftl_engaged;
    int flash_done;
    int flash_count;
    int view_index;
    int capture_mode;
    int pad_mode;
    int step_mode;
    int strobes_off;
    int low_fuel;
    int door_status;
    int panel_status;
    int ftl_status;
    int jump_status;

    // Definition handles and light records.
    THGROUP_HANDLE thg_main, thg_retro, thg_hover;
    BEACONLIGHTSPEC nav_strobe[kNavStrobeCount];
    BEACONLIGHTSPEC jump_flash[kJumpFlashCount];
    BEACONLIGHTSPEC bay_light[kBayLightCount];
    BEACONLIGHTSPEC hull_light[kHullLightCount];
    BEACONLIGHTSPEC approach_light[kBayCount][kApproachLightsPerBay];
    ATTACHMENTHANDLE att_aps[kBayCount];
    ATTACHMENTHANDLE att_gun[kGunCount];

    // Mechanism positions and animation identifiers.
    double panel_proc;
    double spin_proc;
    double door_proc;
    double ftl_proc;
    double jump_proc;
    double flash_fade;
    double saved_aperture;
    UINT anim_spin, anim_door, anim_panels;
    UINT anim_bay[kBayCount];
    // Displacement work vectors: position and velocity relative to body 0, the
    // displacement in the ship's own frame (along its z axis), and the
    // displaced position relative to body 0.
    VECTOR3 disp_rpos, disp_rvel, disp_local, disp_newpos;
    VECTOR3 flash_pos[2];  // fore and aft jump-flash lights, vessel frame

    // HUD and view state.
    TEXTMETRICA hud_tm;
    int inside_view;
    int bay_sel;
    double star_x[kStreakCount], star_y[kStreakCount];
    double star_vx[kStreakCount], star_vy[kStreakCount];

    // Drive figures, propellant and thrusters.
    double step_size;
    double gbody_alt;
    double gbody_radius;
    double scoop_limit;
    double jump_dist;
    double spool_pct;
    PROPELLANT_HANDLE ph_main;
    THRUSTER_HANDLE th_main, th_retro;
    THRUSTER_HANDLE th_hover[2];
    THRUSTER_HANDLE th_rcs[4];
    THRUSTER_HANDLE th_lin[2];
    THRUSTER_HANDLE th_warp_flash, th_warp_glow, th_warp_aux;
};

// Module entry points (defined in module.cpp).
DLLCLBK VESSEL* ovcInit(OBJHANDLE hvessel, int flightmodel);
DLLCLBK void ovcExit(VESSEL* vessel);
