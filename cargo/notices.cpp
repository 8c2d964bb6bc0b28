// The debug-line notices: for 30 s of system time after set-up when the cargo
// add-on is missing, and for as long as the ship's set-up calls are out of
// order when it is present. Runs every frame: no allocation, no file.
#include <cmath>
#include <cstdio>

#include "cargo/cargo_manager.h"

namespace {

constexpr char kForgotDeclare[] = "UCGO SDK ERROR: You forgot to call DeclareCargoSlot() in your code. See Doc!";
constexpr char kForgotInit[] = "UCGO SDK ERROR: You forgot to call Init() in your code. See doc !";
constexpr char kCompatibleFormat[] =
    "%s is compatible with \"Universal Cars & Cargo\" (UCGO) addon. Download at %s (%0.0f)";
constexpr char kPushFormat[] = "UCGO will push this addon one step further. (%0.0f)";
constexpr char kDontMissFormat[] = "Don't Miss universal Cars & Cargo for Orbiter (UCGO) (%0.0f)";
constexpr char kDownloadAddress[] = "your simulator's add-on library";

// The notice alternates on 15 s of system time: the compatibility notice for
// the first 10, the "push" text for the last 5; in its last 5 s it blinks,
// shown for 0.75 s of each second.
constexpr double kCycle = 15.0, kCompatibleShare = 10.0;
constexpr double kBlinkFrom = 5.0, kBlinkOn = 0.75;

}  // namespace

void CargoManager::UpdateNotices(const char* displayName) {
    char* line = oapiDebugString();
    if (kitPresent_ && !SlotDeclared()) {
        std::snprintf(line, OAPI_DEBUGSTRING_SIZE, "%s",
                      initState_ == InitState::kInitialised ? kForgotDeclare : kForgotInit);
        return;
    }
    if (noticeDeadline_ <= 0) return;
    const double t = oapiGetSysTime();
    const double left = noticeDeadline_ - t;
    const double shown = static_cast<float>(left);
    if (left > kBlinkFrom) {
        if (std::fmod(t, kCycle) < kCompatibleShare)
            std::snprintf(line, OAPI_DEBUGSTRING_SIZE, kCompatibleFormat, displayName ? displayName : "",
                          kDownloadAddress, shown);
        else
            std::snprintf(line, OAPI_DEBUGSTRING_SIZE, kPushFormat, shown);
    } else if (std::fmod(t, 1.0) < kBlinkOn) {
        std::snprintf(line, OAPI_DEBUGSTRING_SIZE, kDontMissFormat, shown);
    } else {
        line[0] = '\0';
    }
    if (noticeDeadline_ < t) {
        line[0] = '\0';
        noticeDeadline_ = -1;
    }
}
