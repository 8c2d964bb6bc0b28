// How the cargo hold joins a ship: what its keys and its share of the frame
// work on (ShipHold), its key rows with the text each result shows on the
// cargo notification line, and the calls the ship's post-step makes at their
// places in the frame. A ship of any class that carries a cargo manager joins
// it through these, as the Karvex does.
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

// What of the ship the cargo keys and frame steps work on: its hold, its slot
// selection (-1 lets the hold choose) and the line every cargo key posts its
// result on.
struct ShipHold {
    CargoManager& hold;
    int slot;
    NotificationLine<kLineSize>& line;
};

// 9, Shift+9, C, Shift+C and 8; rows apply only with exactly their modifiers.
std::span<const KeyRow<ShipHold>> CargoKeyRows();

// The hold's share of the ship's frame, at two places: the ship's door state
// (open only when fully open) to every slot, before the door moves, and near
// the end the add-on notices on the debug line, before the crew's. Each
// allocates nothing.
void DoorStep(CargoManager& hold, bool doorOpen);
void NoticeStep(CargoManager& hold, const char* displayName);

// Texts of the operations' results.
const char* GrappleText(int code);
const char* AddText(int code, bool automaticSlot);
const char* ReleaseText(int code);

// Runs the command on the hold (slot: the ship's selection, -1 = automatic)
// and writes the text to show into line (size bytes, always terminated).
// Allocates nothing.
void RunCargoCommand(CargoManager& hold, Command command, int slot, char* line, size_t size);

}  // namespace cargo
