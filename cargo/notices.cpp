// The debug-line notices: for 30 s of system time after set-up when the cargo
// add-on is missing, and for as long as the ship's set-up calls are out of
// order when it is present. Runs every frame: no allocation, no file.
#include <cmath>
#include <cstdio>

#include "cargo/cargo_manager.h"
#include "common/notice_text.h"

namespace {

constexpr char kForgotDeclare[] = "UCGO SDK ERROR: You forgot to call DeclareCargoSlot() in your code. See Doc!";
constexpr char kForgotInit[] = "UCGO SDK ERROR: You forgot to call Init() in your code. See doc !";
// The notices, split where the name and the seconds go.
constexpr char kCompatibleText[] = " is compatible with \"Universal Cars & Cargo\" (UCGO) addon. Download at ";
constexpr char kPushText[] = "UCGO will push this addon one step further. (";
constexpr char kDontMissText[] = "Don't Miss universal Cars & Cargo for Orbiter (UCGO) (";
constexpr char kDownloadAddress[] = "your simulator's add-on library";

// The notice alternates on 15 s of system time: the compatibility notice for
// the first 10, the "push" text for the last 5; in its last 5 s it blinks,
// shown for 0.75 s of each second.
constexpr double kCycle = 15.0, kCompatibleShare = 10.0;
constexpr double kBlinkFrom = 5.0, kBlinkOn = 0.75;

}  // namespace

void CargoManager::UpdateNotices(const char* displayName) {
    char* const out = oapiDebugString();
    if (kitPresent_ && !SlotDeclared()) {
        BoundedText(out, OAPI_DEBUGSTRING_SIZE)
            << (initState_ == InitState::kInitialised ? kForgotDeclare : kForgotInit);
        return;
    }
    if (noticeDeadline_ <= 0) return;
    const double t = oapiGetSysTime();
    const double left = noticeDeadline_ - t;
    const double shown = static_cast<float>(left);
    BoundedText line(out, OAPI_DEBUGSTRING_SIZE);  // from here on the line is written or emptied
    if (noticeDeadline_ < t) {
        noticeDeadline_ = -1;
    } else if (left > kBlinkFrom) {
        if (std::fmod(t, kCycle) < kCompatibleShare)
            line << (displayName ? displayName : "") << kCompatibleText << kDownloadAddress << " ("
                 << noticeSeconds_.Text(shown) << ")";
        else
            line << kPushText << noticeSeconds_.Text(shown) << ")";
    } else if (std::fmod(t, 1.0) < kBlinkOn) {
        line << kDontMissText << noticeSeconds_.Text(shown) << ")";
    }
}
