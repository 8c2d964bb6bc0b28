// HUD: the drive panel with its streak field, and the two notification lines.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "vessel/Karvex.h"

namespace {

constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Notification lines: left edge in pixels, and the row in sixtieths of the
// screen height (integer sixtieths, so the rows sit 3 * (H / 60) apart).
constexpr int kMessageX = 5;
constexpr int kCargoMessageRow = 12;
constexpr int kCrewMessageRow = 15;
constexpr int kScreenRows = 60;

// Drive panel lines, in multiples of the font's line height.
constexpr int kLineTitle = 14;
constexpr int kLineStatus = 15;
constexpr int kLineLowFuel = 16;
constexpr int kLineFactor = 17;
constexpr int kLineJumpDistance = 18;
constexpr int kLineTotalDistance = 19;
constexpr int kLineEngaged = 19;
constexpr int kLineStepMode = 20;
constexpr int kLineJumping = 21;
constexpr int kLineBays = 21;
constexpr int kLineBayOccupancy = 22;
constexpr int kLineBodyAltitude = 23;
constexpr int kLineScoopLimit = 24;
constexpr int kLineFuel = 25;

// Bay occupancy marks stand under the digits of "PAD: 1 2 3", in character widths.
constexpr int kBayMarkColumn[kBayCount] = {6, 8, 10};

// One panel line of text at most; longer output is cut.
constexpr int kLineBufferSize = 128;

void DrawText(HDC hdc, int x, int y, const char* text) {
    TextOutA(hdc, x, y, text, static_cast<int>(std::strlen(text)));
}

__attribute__((format(printf, 4, 5))) void DrawFormatted(HDC hdc, int x, int y, const char* format, ...) {
    char buf[kLineBufferSize];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (n < 0) return;
    TextOutA(hdc, x, y, buf, n < kLineBufferSize ? n : kLineBufferSize - 1);
}

// Shows a notification line while its timer runs and counts the timer down by
// the last step; with a step of 0 the line stays up.
template <int Size>
void DrawMessage(HDC hdc, int y, NotificationLine<Size>& line) {
    if (line.timer <= 0.0) return;
    TextOutA(hdc, kMessageX, y, line.text, static_cast<int>(strnlen(line.text, Size)));
    line.timer -= oapiGetSimStep();
    if (line.timer < 0.0) line.timer = 0.0;
}

// A restart draw of one streak velocity component. An exact 0 would leave the
// particle standing still on that axis, so it is drawn once more.
double StreakVelocity() {
    const double v = 6.0 - 10.0 * oapiRand();
    return v == 0.0 ? 4.0 - 6.0 * oapiRand() : v;
}

// Each particle is lit white where it stands, moved one velocity step, sent
// back near the centre once it leaves the screen, and blacked out at its new
// place, so a moving particle leaves a short streak.
void DrawStreakField(Karvex& s, HDC hdc, int W, int H) {
    const int cx = W / 2;
    const int cy = H / 2;
    for (int i = 0; i < kStreakCount; ++i) {
        SetPixel(hdc, static_cast<int>(s.star_x[i]), static_cast<int>(s.star_y[i]), kWhite);
        s.star_x[i] += s.star_vx[i];
        s.star_y[i] += s.star_vy[i];
        // Exactly on the edge still counts as on screen.
        if (s.star_x[i] > W || s.star_x[i] < 0 || s.star_y[i] > H || s.star_y[i] < 0) {
            s.star_x[i] = cx + 3 - 4 * oapiRand();
            s.star_y[i] = cy + 3 - 4 * oapiRand();
            s.star_vx[i] = StreakVelocity();
            s.star_vy[i] = StreakVelocity();
        }
        SetPixel(hdc, static_cast<int>(s.star_x[i]), static_cast<int>(s.star_y[i]), kBlack);
    }
}

// A red text on a green panel: the colour goes back to green behind it.
void DrawWarning(HDC hdc, int x, int y, const char* text) {
    SetTextColor(hdc, kRed);
    DrawText(hdc, x, y, text);
    SetTextColor(hdc, kGreen);
}

enum class Panel { kSingleJump, kContinuousWarp };

// The spool line of either panel; the two differ only in how they word the
// moving states. A state outside 0..3 leaves the line empty.
void DrawSpoolStatus(const Karvex& k, HDC hdc, int w, int h, Panel panel) {
    const bool jump = panel == Panel::kSingleJump;
    const int y = kLineStatus * h;
    switch (k.drive.ftl_status) {
        case kMechClosed: DrawText(hdc, w, y, "OFF-LINE"); break;
        case kMechOpen: DrawText(hdc, w, y, "ON-LINE"); break;
        case kMechClosing:
            DrawFormatted(hdc, w, y, jump ? "SPOOLING DWN: %0.2f%%" : "OFF-LINE IN: %0.2f%%", k.drive.spool_pct);
            break;
        case kMechOpening:
            DrawFormatted(hdc, w, y, jump ? "SPOOLING UP: %0.2f%%" : "ON-LINE IN: %0.2f%%", k.drive.spool_pct);
            break;
        default: break;
    }
}

// The title keeps the colour the context came with; the rest is green.
void DrawJumpPanel(const Karvex& k, HDC hdc, int w, int h) {
    DrawText(hdc, w, kLineTitle * h, "FTL STATUS");
    SetTextColor(hdc, kGreen);
    DrawSpoolStatus(k, hdc, w, h, Panel::kSingleJump);
    DrawFormatted(hdc, w, kLineFactor * h, "FTL FACTOR: %d", k.drive.ftl_factor);
    DrawFormatted(hdc, w, kLineJumpDistance * h, "JD: %7.6em", k.drive.jump_dist);
    DrawFormatted(hdc, w, kLineTotalDistance * h, "TD: %7.6em", k.drive.ftl_factor * k.drive.jump_dist);
    if (k.drive.jump_status != 0) DrawText(hdc, w, kLineJumping * h, "JUMPING");
}

// Lines 16 and 20 are drawn as a blank when they have nothing to say.
void DrawWarpPanel(const Karvex& k, HDC hdc, int w, int h) {
    DrawText(hdc, w, kLineTitle * h, "FTL DRIVE STATUS");
    SetTextColor(hdc, kGreen);
    DrawSpoolStatus(k, hdc, w, h, Panel::kContinuousWarp);
    if (k.drive.low_fuel == 1) {
        DrawWarning(hdc, w, kLineLowFuel * h, "LOW FUEL DISABLE");
    } else {
        DrawText(hdc, w, kLineLowFuel * h, " ");
    }
    DrawFormatted(hdc, w, kLineFactor * h, "FTL FACTOR: %d", k.drive.ftl_factor);
    DrawText(hdc, w, kLineEngaged * h, k.drive.ftl_engaged > 0 ? "FTL DRIVE: ENGAGED" : "FTL DRIVE: DISENGAGED");
    switch (k.drive.step_mode) {
        case 0: DrawText(hdc, w, kLineStepMode * h, " "); break;
        case 1: DrawWarning(hdc, w, kLineStepMode * h, "1 meter"); break;
        case 2: DrawWarning(hdc, w, kLineStepMode * h, "10 meters"); break;
        default: break;
    }
    DrawFormatted(hdc, w, kLineBays * h, "PAD: 1 2 3 - SEL: %d", k.bay_sel);
    for (int bay = 0; bay < kBayCount; ++bay) {
        DrawText(hdc, kBayMarkColumn[bay] * w, kLineBayOccupancy * h,
                 k.GetAttachmentStatus(k.att_aps[bay]) != nullptr ? "X" : "0");
    }
    // The scoop figures are kept up to date only while the SS panels are at 0.
    if (k.panel_proc == 0.0) {
        DrawFormatted(hdc, w, kLineBodyAltitude * h, "SD: %7.6em", k.drive.gbody_alt);
        DrawFormatted(hdc, w, kLineScoopLimit * h, "D: %7.6em", k.drive.scoop_limit);
        DrawFormatted(hdc, w, kLineFuel * h, "FUEL:: %0.4f", k.GetPropellantMass(k.ph_main));
    }
}

}  // namespace

void Karvex::clbkDrawHUD(int mode, const HUDPAINTSPEC* hps, HDC hDC) {
    VESSEL2::clbkDrawHUD(mode, hps, hDC);
    if (hps == nullptr) return;

    // Without the font's metrics there is nowhere to put the panel's lines.
    if (drive.pad_mode == 0 && GetTextMetricsA(hDC, &hud_tm)) {
        const int h = hud_tm.tmHeight;
        const int w = hud_tm.tmAveCharWidth;
        if (drive.ftl_engaged > 0 && inside_view == 1) DrawStreakField(*this, hDC, hps->W, hps->H);
        if (drive.warp_mode == 0) {
            DrawJumpPanel(*this, hDC, w, h);
        } else {
            DrawWarpPanel(*this, hDC, w, h);
        }
    }

    const int row = hps->H / kScreenRows;
    DrawMessage(hDC, kCargoMessageRow * row, cargo_msg);
    DrawMessage(hDC, kCrewMessageRow * row, crew_msg);
}
