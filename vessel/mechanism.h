// The two rules that move every mechanism of the ship: the cargo door, the SS
// panels, the drive spool and (with its own stepping) the jump sequence.
#pragma once

#include "vessel/Karvex.h"

// Toggle command: a closed or closing mechanism starts opening; an open or
// opening one (or any unknown state) starts closing, from where it stands.
inline void ToggleMechanism(int& status) {
    status = (status == kMechClosed || status == kMechClosing) ? kMechOpening : kMechClosing;
}

// One step of a moving mechanism at rate (fraction of a stroke per second)
// over dt seconds. The position arrives at its end in one step and the state
// comes to rest in the following step. Returns false for a mechanism at rest
// (state below 2), true when it ran, so the caller refreshes what shows the
// position (animation, spool percentage) in every frame of the movement.
bool StepMechanism(int& status, double& position, double rate, double dt);

// Drive-effect spin: wraps to 0 once past 1, then advances by 0.1 per second.
// Returns the new phase, which may exceed 1 for one step before it wraps.
double StepSpinPhase(double phase, double dt);
