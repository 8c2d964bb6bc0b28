// The per-frame update: the vessel's only clock. Items run in a fixed order
// because later ones read what earlier ones wrote in the same frame (the
// controller before fuel use, the door state to the managers before the door
// moves). Each item asks the host for the step length itself.
#include "ftl/drive.h"
#include "vessel/Karvex.h"
#include "vessel/mechanism.h"

namespace {
constexpr double kDoorRate = 0.3;   // stroke per second: 3.33 s for door and panels
constexpr double kPanelRate = 0.3;  // stroke per second
}  // namespace

void Karvex::clbkPostStep(double, double, double) {
    // 1. Crew arrivals: the crew manager's turn, which lands with the crew
    //    manager.

    // 2. Bay capture, or all approach rows dark.
    if (capture_mode == 1) {
        CaptureStep();
    } else {
        for (auto& row : approach_light)
            for (BEACONLIGHTSPEC& light : row) light.active = false;
    }

    // 3. Bay leaves follow the attachments.
    UpdateBayOccupancy();

    // 4. Drive-effect spin.
    StepSpin();

    // 5. Fuel scoop, only with the SS panels exactly at their 0 end.
    if (panel_proc == 0.0) {
        UpdateBodyRange();
        ScoopFuel();
    }

    // 6. Drive controller, then 7. its fuel use.
    FtlControllerStep();
    FtlFuelUse();

    // 8. Door state to the cargo and crew managers: lands with the managers.

    // 9. Door and SS panels.
    if (StepMechanism(door_status, door_proc, kDoorRate, oapiGetSimStep())) SetAnimation(anim_door, door_proc);
    if (StepMechanism(panel_status, panel_proc, kPanelRate, oapiGetSimStep()))
        SetAnimation(anim_panels, panel_proc);

    // 10. Drive spool; the percentage is refreshed only while it moves.
    if (StepMechanism(ftl_status, ftl_proc, ftl::kSpoolRate, oapiGetSimStep())) spool_pct = ftl_proc * 100.0;

    // 11. Jump sequence.
    if (jump_status >= kMechClosing) JumpSequenceStep();

    // 12. Add-crew dialog's turn: lands with the crew manager.

    // 13. Cargo and crew add-on notices: land with the managers.
}
