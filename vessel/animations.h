// The ship's six animations and the rates of the mechanisms that drive them.
#pragma once

// Meshes the animations move (in the order class set-up adds them).
constexpr unsigned kHullMeshIndex = 0;    // "Karvex"
constexpr unsigned kEffectMeshIndex = 1;  // "KarvexS", the drive effect

// Fractions of a full stroke per second.
constexpr double kDoorRate = 0.3;   // cargo door: 3⅓ s a stroke
constexpr double kPanelRate = 0.3;  // SS panels: 3⅓ s a stroke
