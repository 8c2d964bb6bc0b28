// Keyboard commands: the buffered key callback (presses, releases and the
// codes other modules send) and the direct key callback (held keys).
#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "ftl/drive.h"
#include "vessel/Karvex.h"
#include "vessel/mechanism.h"

namespace {

// Codes above the keyboard range that other modules send.
constexpr DWORD kCodeReleaseBay = 257;    // kstate points to an int bay number 1..3
constexpr DWORD kCodePresenceQuery = 258;
constexpr DWORD kLastKeyboardCode = 255;

constexpr double kCodeReleaseSpeed = 1.0;  // m/s, separation of a craft released by code

// Held-key change of the jump distance, metres per frame.
constexpr double kJumpStepShift = 5'000'000.0;
constexpr double kJumpStepCtrl = 1'000'000.0;

using KeyAction = void (*)(Karvex&);

// Crew and cargo keys: a row applies only with exactly its modifiers.
enum class Modifiers { kNone, kShiftNoCtrl, kAny };

struct ManagerKey {
    DWORD key;
    Modifiers modifiers;
    KeyAction action;
};

bool ModifiersMatch(Modifiers wanted, bool shift, bool ctrl) {
    switch (wanted) {
        case Modifiers::kNone: return !shift && !ctrl;
        case Modifiers::kShiftNoCtrl: return shift && !ctrl;
        case Modifiers::kAny: return true;
    }
    return false;
}

// The crew keys (M, E, 1, 2, A, S) and the cargo keys (9, Shift+9, C, Shift+C,
// 8) join this table with their managers, one row each.
constexpr std::array<ManagerKey, 0> kManagerKeys{};

// Actions of the drive, bay, light and view keys.
void FactorDown(Karvex& k) { k.FtlFactorDown(); }
void CycleStepMode(Karvex& k) { k.FtlCycleStepMode(); }
void FactorUp(Karvex& k) { k.FtlFactorUp(); }
void NextView(Karvex& k) {
    k.view_index = k.view_index >= 4 ? 0 : k.view_index + 1;
    k.ApplyView();
}
void NextBay(Karvex& k) { k.SelectNextBay(); }
void SwitchCapture(Karvex& k) { k.ToggleCaptureMode(); }
void SwitchStrobes(Karvex& k) {
    k.strobes_off = k.strobes_off == 0 ? 1 : 0;
    k.ApplyStrobes();
}
void DetachBay(Karvex& k) { k.DetachSelectedBay(); }
void ToggleDoor(Karvex& k) { ToggleMechanism(k.door_status); }
void TogglePanels(Karvex& k) { ToggleMechanism(k.panel_status); }
void SwitchInsideView(Karvex& k) { k.ToggleInsideView(); }
void SwitchPadMode(Karvex& k) { k.TogglePadMode(); }
void ToggleSpool(Karvex& k) { k.FtlToggleSpool(); }
void CommandDrive(Karvex& k) { k.FtlCommand(); }

// Drive, bay, light and view keys. With Shift held (Ctrl or not) the shift
// column applies, else with Ctrl the ctrl column, else the plain column; an
// empty entry leaves the key unconsumed.
struct CommandKey {
    DWORD key;
    KeyAction plain;
    KeyAction shift;
    KeyAction ctrl;
};

constexpr CommandKey kCommandKeys[] = {
    // key          plain              shift            ctrl
    {OAPI_KEY_3,   FactorDown,        CycleStepMode,   nullptr},
    {OAPI_KEY_4,   FactorUp,          nullptr,         nullptr},
    {OAPI_KEY_5,   NextView,          NextBay,         nullptr},
    {OAPI_KEY_G,   SwitchCapture,     SwitchStrobes,   nullptr},
    {OAPI_KEY_J,   DetachBay,         nullptr,         nullptr},
    {OAPI_KEY_K,   ToggleDoor,        nullptr,         nullptr},
    {OAPI_KEY_B,   nullptr,           nullptr,         TogglePanels},
    {OAPI_KEY_F8,  SwitchInsideView,  nullptr,         SwitchPadMode},
    {OAPI_KEY_F11, nullptr,           nullptr,         ToggleSpool},
    {OAPI_KEY_F12, nullptr,           nullptr,         CommandDrive},
};
static_assert(std::size(kCommandKeys) == 10, "3, 4, 5, G, J, K, B, F8, F11, F12");

}  // namespace

int Karvex::clbkConsumeBufferedKey(DWORD key, bool down, char* kstate) {
    // Codes from other modules: kstate is their data, not a keyboard state,
    // and the press flag means nothing.
    if (key == kCodeReleaseBay) {
        if (kstate == nullptr) return 0;
        int bay = 0;
        std::memcpy(&bay, kstate, sizeof bay);  // the sender's int need not be aligned for us
        if (bay < 1 || bay > kBayCount) return 0;
        ReleaseBay(bay, kCodeReleaseSpeed);
        return 1;
    }
    if (key == kCodePresenceQuery) return 1;
    if (key > kLastKeyboardCode || kstate == nullptr) return 0;
    if (!down) return 0;

    const bool shift = KEYMOD_SHIFT(kstate);
    const bool ctrl = KEYMOD_CONTROL(kstate);

    for (const ManagerKey& row : kManagerKeys) {
        if (row.key == key && ModifiersMatch(row.modifiers, shift, ctrl)) {
            row.action(*this);
            return 1;
        }
    }

    for (const CommandKey& row : kCommandKeys) {
        if (row.key != key) continue;
        const KeyAction action = shift ? row.shift : ctrl ? row.ctrl : row.plain;
        if (action == nullptr) return 0;
        action(*this);
        return 1;
    }
    return 0;
}

// Held Shift or Ctrl with 2 raises, with 1 lowers the jump distance every
// frame; the digit is cleared so the simulator does not act on it too.
int Karvex::clbkConsumeDirectKey(char* kstate) {
    if (kstate == nullptr || pad_mode > 0) return 0;
    double step = 0.0;
    if (KEYMOD_SHIFT(kstate)) {
        step = kJumpStepShift;
    } else if (KEYMOD_CONTROL(kstate)) {
        step = kJumpStepCtrl;
    } else {
        return 0;
    }
    if (KEYDOWN(kstate, OAPI_KEY_2)) {
        jump_dist = std::min(jump_dist + step, ftl::kMaxJumpDistance);
        RESETKEY(kstate, OAPI_KEY_2);
    }
    if (KEYDOWN(kstate, OAPI_KEY_1)) {
        jump_dist = std::max(jump_dist - step, 0.0);
        RESETKEY(kstate, OAPI_KEY_1);
    }
    return 0;
}
