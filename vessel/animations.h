// The meshes that the ship's six animations move, by their index in the
// vessel's mesh list (class set-up adds them in this order).
#pragma once

constexpr unsigned kHullMeshIndex = 0;    // "Karvex": door, SS panels, bay leaves
constexpr unsigned kEffectMeshIndex = 1;  // "KarvexS": the spinning drive effect
