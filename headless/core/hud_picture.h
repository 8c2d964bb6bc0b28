// The HUD as a picture: one drawing for the --hud file and for every panel
// of the film strip, which places it scaled.
#pragma once

#include <string>

#include "core/simulator.h"

namespace sim {

// The drawing of hud on a screen of W x H user units: the screen, every
// pixel and every text, or, when hud was never drawn, an empty screen that
// says so.
void appendHudDrawing(std::string& out, const HudRecord& hud, int W, int H);

// One line per text of hud, "x y r,g,b text", in the order drawn.
void appendHudText(std::string& out, const HudRecord& hud);

}  // namespace sim
