// The cargo keys of the ship: which key runs which hold operation, and the
// text each result shows on the cargo notification line. The ship walks
// kCargoKeys in its buffered-key callback and hands the matching command to
// RunCargoCommand with its cargo line.
#pragma once

#include <cstddef>

#include "cargo/cargo_manager.h"
#include "host/keys.h"

namespace cargo {

enum class Command { kSelectNext, kAddSelected, kGrapple, kRelease, kReport };

// A row applies only with exactly its modifiers: kNone = neither Shift nor
// Ctrl, kShiftNoCtrl = Shift held and Ctrl not.
enum class KeyModifiers { kNone, kShiftNoCtrl };

struct KeyRow {
    DWORD key;
    KeyModifiers modifiers;
    Command command;
};

inline constexpr KeyRow kCargoKeys[] = {
    // key          modifiers                    command
    {OAPI_KEY_9,   KeyModifiers::kNone,         Command::kSelectNext},
    {OAPI_KEY_9,   KeyModifiers::kShiftNoCtrl,  Command::kAddSelected},
    {OAPI_KEY_C,   KeyModifiers::kNone,         Command::kGrapple},
    {OAPI_KEY_C,   KeyModifiers::kShiftNoCtrl,  Command::kRelease},
    {OAPI_KEY_8,   KeyModifiers::kNone,         Command::kReport},
};

// The row for a key pressed with these modifiers, or null.
const KeyRow* FindCargoKey(DWORD key, bool shift, bool ctrl);

// Texts of the operations' results.
const char* GrappleText(int code);
const char* AddText(int code, bool automaticSlot);
const char* ReleaseText(int code);

// Runs the command on the hold (slot: the ship's selection, -1 = automatic)
// and writes the text to show into line (size bytes, always terminated).
// Allocates nothing.
void RunCargoCommand(CargoManager& hold, Command command, int slot, char* line, size_t size);

}  // namespace cargo
