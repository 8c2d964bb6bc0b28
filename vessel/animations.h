// The meshes that the ship's six animations move, by their index in the
// vessel's mesh list (class set-up adds them in this order).
#pragma once

#include <span>

#include "host/api.h"

class Karvex;

constexpr unsigned kHullMeshIndex = 0;    // "Karvex": door, SS panels, bay leaves
constexpr unsigned kEffectMeshIndex = 1;  // "KarvexS": the spinning drive effect

// Drive-effect spin: wraps to 0 once past 1, then advances by 0.1 per second.
// Returns the new phase, which may exceed 1 for one step before it wraps.
double StepSpinPhase(double phase, double dt);

// One of the ship's animations: where the ship keeps its identifier and how
// it is made.
struct AnimationRow {
    const char* name;
    UINT& (*id)(Karvex&);
    UINT (*create)(VESSEL&);
    const char* what;  // what it moves, and what its ends mean
};
// In the order the animations are created, which is the order the simulator
// numbers them in.
std::span<const AnimationRow> AnimationRows();
