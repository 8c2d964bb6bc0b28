// The per-frame update: the vessel's only clock. Items run in a fixed order
// because later ones read what earlier ones wrote in the same frame (the
// controller before fuel use, the door state to the managers before the door
// moves). Each item asks the host for the step length itself. A subsystem's
// per-frame work is one call at its numbered place.
#include "common/mechanism.h"
#include "vessel/Karvex.h"

namespace {
constexpr double kDoorRate = 0.3;   // stroke per second: 3.33 s for door and panels
constexpr double kPanelRate = 0.3;  // stroke per second
constexpr char kManifestName[] = "KDR Manifest";  // how the add-on notices name this ship

}  // namespace

void Karvex::clbkPostStep(double, double, double) {
    crew::ShipCrew crew = CrewParts();

    // 1. Crew arrivals, announced on the crew line.
    crew::ArrivalStep(crew);

    // 2. Bay capture, or all approach rows dark.
    if (capture_mode == 1) {
        CaptureStep();
    } else {
        DarkenApproachRows();
    }

    // 3. Bay leaves and indicators follow the attachments.
    UpdateBayOccupancy();

    // 4. Drive-effect spin.
    StepSpin();

    // 5. Fuel scoop, only with the SS panels exactly at their 0 end.
    drive.FuelScoopStep(panel_proc);

    // 6. Drive controller, then 7. its fuel use.
    drive.FtlControllerStep();
    drive.FtlFuelUse();

    // 8. Door state, open only when door_status is 1: to every cargo slot,
    //    then the crew manager's airlock.
    const bool doorOpen = door_status == kMechOpen;
    cargo::DoorStep(cargo_mgr, doorOpen);
    crew::AirlockStep(crew, doorOpen);

    // 9. Door and SS panels; a mechanism at rest needs no step length.
    if (IsMoving(door_status) && StepMechanism(door_status, door_proc, kDoorRate, oapiGetSimStep()))
        SetAnimation(anim_door, door_proc);
    if (IsMoving(panel_status) && StepMechanism(panel_status, panel_proc, kPanelRate, oapiGetSimStep()))
        SetAnimation(anim_panels, panel_proc);

    // 10. Drive spool.
    drive.StepSpool();

    // 11. Jump sequence, while it runs.
    drive.JumpSequenceStep();

    // 12. Add-crew dialog's per-frame turn.
    crew::DialogStep(crew);

    // 13. Add-on notices: the cargo manager's, then the crew manager's.
    cargo::NoticeStep(cargo_mgr, kManifestName);
    crew::NoticeStep(crew, kManifestName);
}
