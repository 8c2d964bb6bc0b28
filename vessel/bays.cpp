// The three craft bays: selection, capture mode with its approach rows, the
// capture search, release, and the leaves and indicators that show occupancy.
#include "vessel/Karvex.h"
#include "vessel/lights.h"

namespace {
// A craft's attachment point must come closer than this to the bay's point.
constexpr double kCaptureDistance = 2.0;  // m

}  // namespace

// Lights row litRow (0..2) and darkens the other two; any other row darkens
// all three. Only this function switches the rows, and they start dark, so
// approach_lit_row names the one row that is lit: a change touches only the
// row going dark and the row coming on, and asking for the row already lit
// (as capture mode does every frame) touches none.
void Karvex::SetApproachRows(int litRow) {
    if (litRow < 0 || litRow >= kBayCount) litRow = -1;
    if (litRow == approach_lit_row) return;
    if (approach_lit_row >= 0)
        for (BEACONLIGHTSPEC& light : approach_light[approach_lit_row]) light.active = false;
    if (litRow >= 0)
        for (BEACONLIGHTSPEC& light : approach_light[litRow]) light.active = true;
    approach_lit_row = litRow;
}

void Karvex::SelectNextBay() {
    bay_sel = (bay_sel >= 1 && bay_sel < kBayCount) ? bay_sel + 1 : 1;
    SelectBayIndicator();
}

void Karvex::ToggleCaptureMode() { capture_mode = capture_mode == 0 ? 1 : 0; }

void Karvex::DetachSelectedBay() { ReleaseBay(bay_sel, 0.0); }

// Releases the craft at bay 1..3 at the separation speed (m/s) along the bay's
// direction. False for a bay number outside 1..3, which changes nothing; true
// otherwise, whether or not a craft was there.
bool Karvex::ReleaseBay(int bay, double velocity) {
    if (bay < 1 || bay > kBayCount) return false;
    DetachChild(att_aps[bay - 1], velocity);
    return true;
}

void Karvex::DarkenApproachRows() { SetApproachRows(-1); }

// A bay's leaves stand closed (0) while it holds a craft and open (1) while it
// is free. An occupied bay's indicator goes dark; it is lit again only by
// selecting a bay.
void Karvex::UpdateBayOccupancy() {
    for (int b = 0; b < kBayCount; ++b) {
        if (GetAttachmentStatus(att_aps[b]) != nullptr) {
            SetAnimation(anim_bay[b], 0.0);
            bay_light[kFirstBayIndicator + b].active = false;
        } else {
            SetAnimation(anim_bay[b], 1.0);
        }
    }
}

void Karvex::CaptureStep() {
    if (bay_sel < 1 || bay_sel > kBayCount) return;
    const int bay = bay_sel - 1;
    SetApproachRows(bay);

    VECTOR3 pos, dir, rot, capture_point;
    GetAttachmentParams(att_aps[bay], pos, dir, rot);
    Local2Global(pos, capture_point);

    const OBJHANDLE self = GetHandle();
    const DWORD count = oapiGetVesselCount();
    for (DWORD i = 0; i < count; ++i) {
        OBJHANDLE h = oapiGetVesselByIndex(static_cast<int>(i));
        if (h == nullptr || h == self) continue;
        // The size test discards distant craft before their points are read.
        VECTOR3 centre;
        oapiGetGlobalPos(h, &centre);
        // size > distance, compared squared (a size of 0 or less never passes).
        const double size = oapiGetSize(h);
        const VECTOR3 d = centre - capture_point;
        if (!(size > 0.0 && size * size > dotp(d, d))) continue;

        VESSEL* craft = oapiGetVesselInterface(h);
        if (craft == nullptr) continue;
        const DWORD points = craft->AttachmentCount(true);
        for (DWORD j = 0; j < points; ++j) {
            ATTACHMENTHANDLE point = craft->GetAttachmentHandle(true, j);
            VECTOR3 ppos, pdir, prot, pglobal;
            craft->GetAttachmentParams(point, ppos, pdir, prot);
            craft->Local2Global(ppos, pglobal);
            if (length(pglobal - capture_point) < kCaptureDistance) {
                // The attempt ends capture mode whether or not the host accepts it.
                capture_mode = 0;
                SetApproachRows(-1);
                AttachChild(h, att_aps[bay], point);
                return;
            }
        }
    }
}
