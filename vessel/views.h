// Camera positions shared by class set-up and the view presets.
#pragma once

#include "host/types.h"

// Where class set-up puts the camera: the bow, view 0 of the presets.
inline constexpr VECTOR3 kBowCameraOffset = {0.0, -4.8386, 133.2};  // vessel frame, metres
