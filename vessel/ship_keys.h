// The ship's own buffered key rows (keys.cpp); the key handler walks them
// together with the rows each subsystem exports.
#pragma once

#include <span>

#include "common/key_rows.h"

class Karvex;

std::span<const KeyRow<Karvex>> ShipKeyRows();
