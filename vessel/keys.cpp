// Keyboard commands: the buffered key callback (presses, releases and the
// codes other modules send) and the direct key callback (held keys). The keys
// themselves are rows: the ship's own below, each subsystem's in its folder.
#include "vessel/ship_keys.h"

#include <cstring>

#include "common/mechanism.h"
#include "vessel/Karvex.h"

namespace {

// Codes above the keyboard range that other modules send.
constexpr DWORD kCodeReleaseBay = 257;    // kstate points to an int bay number 1..3
constexpr DWORD kCodePresenceQuery = 258;
constexpr DWORD kLastKeyboardCode = 255;

constexpr double kCodeReleaseSpeed = 1.0;  // m/s, separation of a craft released by code

// The ship's own keys: bays, lights, door, panels and views.
constexpr KeyRow<Karvex> kShipKeys[] = {
    // key        modifiers                   what                                         action
    {OAPI_KEY_5,  KeyModifiers::kNone,        "next of the five camera views",             [](Karvex& k) { k.NextView(); }},
    {OAPI_KEY_5,  KeyModifiers::kShift,       "select the next bay; its indicator lights", [](Karvex& k) { k.SelectNextBay(); }},
    {OAPI_KEY_G,  KeyModifiers::kNone,        "switch the bays' capture mode",             [](Karvex& k) { k.ToggleCaptureMode(); }},
    {OAPI_KEY_G,  KeyModifiers::kShift,       "switch the navigation strobes",             [](Karvex& k) { k.ToggleStrobes(); }},
    {OAPI_KEY_J,  KeyModifiers::kNone,        "release the craft in the selected bay",     [](Karvex& k) { k.DetachSelectedBay(); }},
    {OAPI_KEY_K,  KeyModifiers::kNone,        "open or close the cargo door",              [](Karvex& k) { ToggleMechanism(k.door_status); }},
    {OAPI_KEY_B,  KeyModifiers::kCtrlNoShift, "open or close the SS panels",               [](Karvex& k) { ToggleMechanism(k.panel_status); }},
    {OAPI_KEY_F8, KeyModifiers::kNone,        "switch the inside (bridge) view",           [](Karvex& k) { k.ToggleInsideView(); }},
};

}  // namespace

std::span<const KeyRow<Karvex>> ShipKeyRows() { return kShipKeys; }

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
    // Every table below, in this order. A key and modifier state is in one row
    // of one table at most (checked by a test), so the order decides nothing
    // but the search time.
    crew::ShipCrew crew = CrewParts();
    if (ConsumeKeyRow(crew::CrewKeyRows(), crew, key, shift, ctrl)) return 1;
    cargo::ShipHold hold = HoldParts();
    if (ConsumeKeyRow(cargo::CargoKeyRows(), hold, key, shift, ctrl)) return 1;
    if (ConsumeKeyRow(ShipKeyRows(), *this, key, shift, ctrl)) return 1;
    if (ConsumeKeyRow(ftl::DriveKeyRows(), drive, key, shift, ctrl)) return 1;
    return 0;
}

int Karvex::clbkConsumeDirectKey(char* kstate) { return drive.ConsumeHeldKeys(kstate); }
