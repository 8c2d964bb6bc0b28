// The cargo keys of the ship: which key runs which hold operation, and the
// text each result shows on the cargo notification line. The ship walks
// CargoKeyRows() in its buffered-key callback with a KeyTarget over its hold,
// its slot selection and its cargo line.
#pragma once

#include <cstddef>
#include <span>

#include "cargo/cargo_manager.h"
#include "common/key_rows.h"
#include "common/notification.h"

namespace cargo {

enum class Command { kSelectNext, kAddSelected, kGrapple, kRelease, kReport };

// The cargo notification line's size, zero included.
inline constexpr int kLineSize = 256;

// What a cargo key works on: the ship's hold, its slot selection (-1 lets the
// hold choose) and the line every cargo key posts its result on.
struct KeyTarget {
    CargoManager& hold;
    int slot;
    NotificationLine<kLineSize>& line;
};

// Rows apply only with exactly their modifiers.
std::span<const KeyRow<KeyTarget>> CargoKeyRows();

// Texts of the operations' results.
const char* GrappleText(int code);
const char* AddText(int code, bool automaticSlot);
const char* ReleaseText(int code);

// Runs the command on the hold (slot: the ship's selection, -1 = automatic)
// and writes the text to show into line (size bytes, always terminated).
// Allocates nothing.
void RunCargoCommand(CargoManager& hold, Command command, int slot, char* line, size_t size);

}  // namespace cargo
