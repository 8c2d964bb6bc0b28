// Key rows: how a subsystem tells the ship's key handler which buffered keys
// it takes. Each subsystem keeps a constexpr array of KeyRow<Target> over the
// object its actions work on, one row per key and modifier state, and exports
// it as a span; the handler walks every span with ConsumeKeyRow and the first
// row whose key and modifiers match is run. The same rows, with their `what`,
// are the keys' reference in the README.
#pragma once

#include <span>

#include "host/keys.h"

// Which modifier states a row accepts. Shift is either Shift key, Ctrl either
// Ctrl key; Alt is never looked at.
enum class KeyModifiers {
    kNone,         // neither Shift nor Ctrl
    kShift,        // Shift, with or without Ctrl
    kShiftNoCtrl,  // Shift without Ctrl
    kCtrlNoShift,  // Ctrl without Shift
    kAny,
};

constexpr bool KeyModifiersMatch(KeyModifiers wanted, bool shift, bool ctrl) {
    switch (wanted) {
        case KeyModifiers::kNone: return !shift && !ctrl;
        case KeyModifiers::kShift: return shift;
        case KeyModifiers::kShiftNoCtrl: return shift && !ctrl;
        case KeyModifiers::kCtrlNoShift: return ctrl && !shift;
        case KeyModifiers::kAny: return true;
    }
    return false;
}

// True when some modifier state is accepted by both a and b: two rows of the
// same key with overlapping modifiers would make the later one unreachable.
constexpr bool KeyModifiersOverlap(KeyModifiers a, KeyModifiers b) {
    for (int s = 0; s < 2; ++s)
        for (int c = 0; c < 2; ++c)
            if (KeyModifiersMatch(a, s != 0, c != 0) && KeyModifiersMatch(b, s != 0, c != 0)) return true;
    return false;
}

template <typename Target>
struct KeyRow {
    DWORD key;  // scan code
    KeyModifiers modifiers;
    const char* what;  // what the key does, for the pilot's reference
    void (*action)(Target&);
};

// Runs the first row of rows that matches; true when one did (the key is then
// consumed, whatever the action made of it).
template <typename Target>
bool ConsumeKeyRow(std::span<const KeyRow<Target>> rows, Target& target, DWORD key, bool shift, bool ctrl) {
    for (const KeyRow<Target>& row : rows) {
        if (row.key == key && KeyModifiersMatch(row.modifiers, shift, ctrl)) {
            row.action(target);
            return true;
        }
    }
    return false;
}
