// The ship's own buffered key rows (keys.cpp); the key handler walks them
// together with the rows each subsystem exports.
#pragma once

#include <span>

#include "common/key_rows.h"

class Karvex;

std::span<const KeyRow<Karvex>> ShipKeyRows();
// The crew manager's keys (crew::kCrewKeys), as rows over the ship that owns
// the roster, the dialog, the selection and the crew line.
std::span<const KeyRow<Karvex>> CrewKeyRows();
