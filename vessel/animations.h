// The meshes that the ship's six animations move, by their index in the
// vessel's mesh list (class set-up adds them in this order).
#pragma once

constexpr unsigned kHullMeshIndex = 0;    // "Karvex": door, SS panels, bay leaves
constexpr unsigned kEffectMeshIndex = 1;  // "KarvexS": the spinning drive effect

// Drive-effect spin: wraps to 0 once past 1, then advances by 0.1 per second.
// Returns the new phase, which may exceed 1 for one step before it wraps.
double StepSpinPhase(double phase, double dt);
