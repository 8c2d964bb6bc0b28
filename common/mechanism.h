// The mechanism pair that the cargo door, the SS panels, the drive spool and
// the jump sequence share: an int state and a position from 0 to 1, with the
// one toggle rule and the one stepping rule that move them.
#pragma once

enum MechanismState : int {
    kMechClosed = 0,   // at rest, position 0
    kMechOpen = 1,     // at rest, position 1
    kMechClosing = 2,
    kMechOpening = 3,  // and any larger value
};

// A mechanism moves while closing or opening; at rest (closed, open, or any
// state below those) it needs no step, so callers need not ask for the step
// length either.
constexpr bool IsMoving(int status) { return status >= kMechClosing; }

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
