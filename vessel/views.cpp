// Camera presets and the inside (bridge) view.
#include <iterator>

#include "vessel/Karvex.h"
#include "vessel/animations.h"
#include "vessel/views.h"

namespace {

struct ViewPreset {
    bool defined;     // index 3 has no preset: selecting it leaves the camera
    VECTOR3 offset;   // vessel frame, metres
    VECTOR3 direction;
};

// Indexed by view_index.
constexpr ViewPreset kViewPresets[] = {
    {true, kBowCameraOffset, {0.0, 0.0, 1.0}},           // bow, where class set-up puts the camera
    {true, {0.0, 11.202, -189.16}, {0.0, 0.0, -1.0}},    // stern, looking aft
    {true, {0.0, 7.034, 3.3819}, {0.0, 0.0, 1.0}},
    {false, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}},
    {true, {12.151, 1.6358, -59.665}, {0.0, 0.0, 1.0}},
};
static_assert(std::size(kViewPresets) == 5, "view_index runs 0 to 4");

constexpr VECTOR3 kInsideViewOffset = {0.0, 0.135, 5.2561};
constexpr VECTOR3 kForward = {0.0, 0.0, 1.0};

}  // namespace

// Steps through every index of the table, the one without a preset included.
void Karvex::NextView() {
    view_index = view_index + 1 < static_cast<int>(std::size(kViewPresets)) ? view_index + 1 : 0;
    ApplyView();
}

void Karvex::ApplyView() {
    if (view_index < 0 || view_index >= static_cast<int>(std::size(kViewPresets))) return;
    const ViewPreset& preset = kViewPresets[view_index];
    if (!preset.defined) return;
    SetCameraDefaultDirection(preset.direction);
    SetCameraOffset(preset.offset);
}

// Leaves view_index alone, and switching off keeps the camera at the inside
// position: the next view key moves it on to the following preset.
void Karvex::ToggleInsideView() {
    SetCameraDefaultDirection(kForward);
    inside_view = inside_view == 0 ? 1 : 0;
    // Inside, the hull no longer blocks the bridge view. With no mesh loaded
    // at all there is no hull entry to switch.
    const WORD hull = inside_view == 1 ? MESHVIS_EXTERNAL : MESHVIS_ALWAYS;
    if (GetMeshCount() > kHullMeshIndex) SetMeshVisibilityMode(kHullMeshIndex, hull);
    SetCameraOffset(kInsideViewOffset);
}
