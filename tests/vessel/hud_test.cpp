// HUD: the drive panel line by line, the streak field, the notification lines
// and their timers, read from the simulator's HUD recorder.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "addons/addons.h"
#include "support/alloc_counter.h"
#include "support/karvex_fixture.h"

namespace {

constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
// RGB() leaves the top byte of a COLORREF at 0, so this value cannot equal a colour built with it.
// DrivePanelLineByLine swaps it for the real entry colour before it compares.
constexpr COLORREF kEntryColour = 0xFFFFFFFF;  // stands for the colour the context came with

// Both greetings are compared character for character, odd spacing included, so a change to the
// vessel's text must be made here as well.
constexpr char kCargoGreeting[] =
    "Cargo key: C/SHF+C = grapple/release, 9/SHF+9 = add cargo from disk, 8=infos on cargos";
constexpr char kCrewGreeting[] = "Welcome aboard ! E=EVA 1,2=select UMmu A=Open/Close airlock S=info M=add crew";

// One text of the drive panel: line number (y / h), column (x / w), colour, text.
struct PanelText {
    int line, column;
    COLORREF colour;
    std::string text;
    // Lets EXPECT_EQ compare whole vectors: line, column, colour, text and drawing order must all
    // agree.
    bool operator==(const PanelText&) const = default;
};

// GoogleTest finds this by the argument's namespace and prints readable lines when two panels
// differ, instead of raw bytes. It has to stay in the same namespace as PanelText.
std::ostream& operator<<(std::ostream& os, const PanelText& t) {
    return os << "{line " << t.line << ", col " << t.column << ", rgb " << GetRValue(t.colour) << ","
              << GetGValue(t.colour) << "," << GetBValue(t.colour) << ", \"" << t.text << "\"}";
}

// The attribute makes the compiler check the arguments against the format string. The result is
// cut to 127 characters, which is ample for one panel line.
__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...) {
    char buf[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

class KarvexHud : public testsupport::KarvexTest {
protected:
    // The base set-up comes first because load() needs its simulator. A failed ASSERT here makes
    // GoogleTest skip the test body, so tests may use karvex() without checking it again.
    void SetUp() override {
        KarvexTest::SetUp();
        load(testsupport::karvexScenario());
        ASSERT_NE(karvex(), nullptr);
    }

    // A new simulator with another screen size.
    void Restart(int width, int height, const std::string& scenario = testsupport::karvexScenario()) {
        // Starts from the bundled options and changes only the screen, so the vessel classes and
        // data stay those of the other tests. Fetch karvex() again after this call, since earlier
        // pointers belong to the simulator that was replaced.
        sim::Options options = testsupport::bundledOptions();
        options.screenW = width;
        options.screenH = height;
        restart(options);
        load(scenario);
    }

    // Refers to the record of the latest drawn frame. Pointers and references taken from it,
    // including what Message() returns, should be used before the next frame is run.
    const sim::HudRecord& Hud() const { return sim_->lastHud(); }

    // The drive panel's texts: everything from the title on, in drawing order,
    // without the notification lines.
    std::vector<PanelText> Panel() const {
        // The font metrics come from the vessel itself, so the expected tables can be written in
        // lines and columns and do not depend on the font size.
        const Karvex* k = karvex();
        const int h = k->hud_tm.tmHeight;
        const int w = k->hud_tm.tmAveCharWidth;
        EXPECT_GT(h, 0);
        EXPECT_GT(w, 0);
        std::vector<PanelText> out;
        bool started = false;
        for (const sim::HudText& t : Hud().texts) {
            // Once a title is seen, started stays true. The simulator's own lines, drawn before
            // it, are dropped; the two titles belong to the single-jump and the continuous-warp
            // panel.
            if (!started) started = t.text == "FTL STATUS" || t.text == "FTL DRIVE STATUS";
            if (!started || IsMessage(t)) continue;
            // Checked before dividing, because integer division would hide a text that stands a
            // few pixels off its grid position.
            EXPECT_EQ(t.x % w, 0) << t.text;
            EXPECT_EQ(t.y % h, 0) << t.text;
            out.push_back({t.y / h, t.x / w, t.colour, t.text});
        }
        return out;
    }

    // Recognises a notification line by position alone, so it works for any text. The row height
    // is divided first and multiplied afterwards: at H = 800 a row is 13 pixels and the lines
    // stand at 156 and 195, not at 160 and 200.
    bool IsMessage(const sim::HudText& t) const {
        const int row = Hud().H / 60;
        return t.x == 5 && (t.y == 12 * row || t.y == 15 * row);
    }

    // The notification line at row 12 (cargo) or 15 (crew), or null.
    const sim::HudText* Message(int row) const {
        for (const sim::HudText& t : Hud().texts)
            if (t.x == 5 && t.y == row * (Hud().H / 60)) return &t;
        return nullptr;
    }
};

// One row of the panel table. The expected lines are a function, not a fixed list, because some of
// them show values that the frame itself updates, such as the fuel left.
struct PanelCase {
    const char* name;
    std::function<void(Karvex&)> setup;
    std::function<std::vector<PanelText>(const Karvex&)> expected;  // from the state after the frame
};

// Appends the bay lines that end the fixed part of the continuous-warp panel. Each mark is a text
// of its own, at columns 6, 8 and 10; marks must hold at least three characters, "0" for an empty
// bay and "X" for an occupied one.
std::vector<PanelText> WarpBays(std::vector<PanelText> lines, int bay_sel, const char* marks = "000") {
    lines.push_back({21, 1, kGreen, "PAD: 1 2 3 - SEL: " + std::to_string(bay_sel)});
    for (int i = 0; i < 3; ++i) lines.push_back({22, 6 + 2 * i, kGreen, std::string(1, marks[i])});
    return lines;
}

// Each setup runs on a freshly loaded vessel and is followed by one frame, so a row lists only
// what differs from the scenario. Blank lines appear as a single space because the panel does draw
// them; a line number missing from a row means nothing is drawn there.
const PanelCase kPanelCases[] = {
    {"fresh vessel, continuous warp", [](Karvex&) {},
     [](const Karvex&) {
         return WarpBays({{14, 1, kEntryColour, "FTL DRIVE STATUS"},
                          {15, 1, kGreen, "OFF-LINE"},
                          {16, 1, kGreen, " "},
                          {17, 1, kGreen, "FTL FACTOR: 1"},
                          {19, 1, kGreen, "FTL DRIVE: DISENGAGED"},
                          {20, 1, kGreen, " "}},
                         1);
     }},
    {"spooling up on low fuel, 1 m steps, bay 3, SS panels at 0",
     [](Karvex& k) {
         k.drive.ftl_status = kMechOpening;
         // The frame advances the spool by 0.005 before the HUD is drawn, so 0.4 set here reads
         // 40.50%. The rows that spool down lose the same amount: 0.5 reads 49.50%.
         k.drive.ftl_proc = 0.4;
         k.SetPropellantMass(k.ph_main, 100000.0);
         k.drive.ftl_factor = 7;
         k.drive.step_mode = 1;
         k.bay_sel = 3;
         k.panel_status = kMechClosed;
         // Exactly 0 brings up the three scoop lines, 23 to 25. A later row sets 0.0001 and
         // expects them to be absent.
         k.panel_proc = 0.0;
     },
     [](const Karvex& k) {
         std::vector<PanelText> lines =
             WarpBays({{14, 1, kEntryColour, "FTL DRIVE STATUS"},
                       {15, 1, kGreen, "ON-LINE IN: 40.50%"},
                       {16, 1, kRed, "LOW FUEL DISABLE"},
                       {17, 1, kGreen, "FTL FACTOR: 7"},
                       {19, 1, kGreen, "FTL DRIVE: DISENGAGED"},
                       {20, 1, kRed, "1 meter"}},
                      3);
         // The altitude, limit and fuel are read back from the vessel after the frame, so these
         // lines check the format and position, not the numbers themselves. In the format the
         // conversion ends at "e"; the "m" after it is the printed unit.
         lines.push_back({23, 1, kGreen, Format("SD: %7.6em", k.drive.gbody_alt)});
         lines.push_back({24, 1, kGreen, Format("D: %7.6em", k.drive.scoop_limit)});
         lines.push_back({25, 1, kGreen, Format("FUEL:: %0.4f", k.GetPropellantMass(k.ph_main))});
         return lines;
     }},
    {"engaged while spooling down, 10 m steps",
     [](Karvex& k) {
         k.drive.ftl_status = kMechClosing;
         k.drive.ftl_proc = 0.5;
         k.drive.ftl_engaged = 1;
         k.drive.step_mode = 2;
     },
     [](const Karvex&) {
         return WarpBays({{14, 1, kEntryColour, "FTL DRIVE STATUS"},
                          {15, 1, kGreen, "OFF-LINE IN: 49.50%"},
                          {16, 1, kGreen, " "},
                          {17, 1, kGreen, "FTL FACTOR: 1"},
                          {19, 1, kGreen, "FTL DRIVE: ENGAGED"},
                          {20, 1, kRed, "10 meters"}},
                         1);
     }},
    {"on-line; unknown spool state and step mode draw nothing on their lines",
     [](Karvex& k) {
         k.drive.ftl_status = 7;
         k.drive.step_mode = 7;
     },
     [](const Karvex&) {
         return WarpBays({{14, 1, kEntryColour, "FTL DRIVE STATUS"},
                          {16, 1, kGreen, " "},
                          {17, 1, kGreen, "FTL FACTOR: 1"},
                          {19, 1, kGreen, "FTL DRIVE: DISENGAGED"}},
                         1);
     }},
    {"on-line, continuous warp; SS panels just short of 0 hide the scoop lines",
     [](Karvex& k) {
         k.drive.ftl_status = kMechOpen;
         k.drive.ftl_proc = 1.0;
         k.panel_status = kMechClosed;
         k.panel_proc = 0.0001;
     },
     [](const Karvex&) {
         return WarpBays({{14, 1, kEntryColour, "FTL DRIVE STATUS"},
                          {15, 1, kGreen, "ON-LINE"},
                          {16, 1, kGreen, " "},
                          {17, 1, kGreen, "FTL FACTOR: 1"},
                          {19, 1, kGreen, "FTL DRIVE: DISENGAGED"},
                          {20, 1, kGreen, " "}},
                         1);
     }},
    {"single jump, spooling down",
     [](Karvex& k) {
         k.drive.warp_mode = 0;
         k.drive.ftl_status = kMechClosing;
         k.drive.ftl_proc = 0.5;
         k.drive.ftl_factor = 3;
         k.drive.jump_dist = 2.5e9;
     },
     [](const Karvex&) {
         return std::vector<PanelText>{{14, 1, kEntryColour, "FTL STATUS"},
                                       {15, 1, kGreen, "SPOOLING DWN: 49.50%"},
                                       {17, 1, kGreen, "FTL FACTOR: 3"},
                                       {18, 1, kGreen, "JD: 2.500000e+09m"},
                                       {19, 1, kGreen, "TD: 7.500000e+09m"}};
     }},
    {"single jump, spooling up while a jump runs",
     [](Karvex& k) {
         k.drive.warp_mode = 0;
         k.drive.ftl_status = kMechOpening;
         k.drive.ftl_proc = 0.4;
         k.drive.jump_status = kMechOpening;
     },
     [](const Karvex&) {
         return std::vector<PanelText>{{14, 1, kEntryColour, "FTL STATUS"},
                                       {15, 1, kGreen, "SPOOLING UP: 40.50%"},
                                       {17, 1, kGreen, "FTL FACTOR: 1"},
                                       {18, 1, kGreen, "JD: 0.000000e+00m"},
                                       {19, 1, kGreen, "TD: 0.000000e+00m"},
                                       {21, 1, kGreen, "JUMPING"}};
     }},
    {"single jump, on-line and off-line",
     [](Karvex& k) {
         k.drive.warp_mode = 0;
         k.drive.ftl_status = kMechOpen;
         k.drive.ftl_proc = 1.0;
         k.drive.ftl_factor = 10;
         // A distance with more digits than the panel shows: six decimals round 1.49597870691e10
         // to 1.495979e+10, and factor 10 moves only the exponent.
         k.drive.jump_dist = 14959787069.1;
     },
     [](const Karvex&) {
         return std::vector<PanelText>{{14, 1, kEntryColour, "FTL STATUS"},
                                       {15, 1, kGreen, "ON-LINE"},
                                       {17, 1, kGreen, "FTL FACTOR: 10"},
                                       {18, 1, kGreen, "JD: 1.495979e+10m"},
                                       {19, 1, kGreen, "TD: 1.495979e+11m"}};
     }},
};

TEST_F(KarvexHud, DrivePanelLineByLine) {
    for (const PanelCase& tc : kPanelCases) {
        SCOPED_TRACE(tc.name);
        // Reloading keeps one row's settings from leaking into the next. The vessel pointer is
        // fetched after it for the same reason.
        load(testsupport::karvexScenario());
        Karvex* k = karvex();
        ASSERT_NE(k, nullptr);
        tc.setup(*k);
        sim_->runFrame();
        // The title keeps the colour the context had on entry: that of the
        // simulator's own HUD lines, which are drawn first.
        ASSERT_FALSE(Hud().texts.empty());
        const COLORREF entry = Hud().texts.front().colour;
        // If the entry colour were green too, a title wrongly drawn in the panel's own green would
        // pass unnoticed.
        ASSERT_NE(entry, kGreen);
        // Has to follow runFrame(), since the expected lines may read values that the frame has
        // just changed.
        std::vector<PanelText> expected = tc.expected(*k);
        for (PanelText& t : expected)
            if (t.colour == kEntryColour) t.colour = entry;
        EXPECT_EQ(Panel(), expected);
        EXPECT_TRUE(Hud().pixels.empty()) << "no streak field with the drive disengaged or the inside view off";
    }
}

// Docks a crate to the bay with index 1 and expects only the middle mark, at column 8, to change
// to "X". This ties the order of the marks to the order of att_aps.
TEST_F(KarvexHud, BayOccupancyMarks) {
    load(testsupport::karvexScenario("", "Crate:UCGO\\Cargos\\Crate\n  STATUS Orbiting Earth\n"
                                         "  RPOS 7000000.00 0.00 300.00\n  RVEL 0.00 0.00 7546.05\n"
                                         "  AROT 0.00 0.00 0.00\nEND\n"));
    Karvex* k = karvex();
    const std::optional<sim::VesselView> crate = sim_->vessel("Crate");
    ASSERT_TRUE(crate);
    // The last argument is the crate's own attachment point number 0 of the kind that connects to
    // a parent. Without the ASSERT a refused attachment would show up only as a wrong mark.
    ASSERT_TRUE(k->AttachChild(crate->handle, k->att_aps[1], crate->iface->GetAttachmentHandle(true, 0)));
    sim_->runFrame();
    std::vector<PanelText> marks;
    for (const PanelText& t : Panel())
        if (t.line == 22) marks.push_back(t);
    const std::vector<PanelText> expected = {{22, 6, kGreen, "0"}, {22, 8, kGreen, "X"}, {22, 10, kGreen, "0"}};
    EXPECT_EQ(marks, expected);
}

// With the panel hidden only the simulator's HUD and the notification lines
// are drawn: no panel text and no streak field, even while warping inside.
TEST_F(KarvexHud, PadModeDrawsOnlyTheNotificationLines) {
    Karvex* k = karvex();
    // The drive is engaged and the inside view is on, so the streak field would be drawn if
    // pad_mode did not suppress it.
    k->drive.pad_mode = 1;
    k->drive.ftl_engaged = 1;
    k->inside_view = 1;
    sim_->runFrame();
    for (const sim::HudText& t : Hud().texts) {
        for (const char* panelText : {"FTL", "OFF-LINE", "ON-LINE", "PAD:", "LOW FUEL", "JD:", "TD:"})
            EXPECT_NE(t.text.rfind(panelText, 0), 0u) << t.text;
    }
    EXPECT_TRUE(Hud().pixels.empty());
    ASSERT_NE(Message(12), nullptr);
    ASSERT_NE(Message(15), nullptr);
    EXPECT_EQ(Message(12)->text, kCargoGreeting);
    EXPECT_EQ(Message(15)->text, kCrewGreeting);
}

// Rows are whole sixtieths of the screen height.
TEST_F(KarvexHud, NotificationLinePositions) {
    struct Case {
        int H;
        int cargoY, crewY;
    };
    // Height 599 shows the rounding: 599 / 60 is 9, so the rows fall at 108 and 135, whereas 600
    // gives 10 and rows at 120 and 150.
    for (const Case& tc : {Case{600, 120, 150}, Case{599, 108, 135}, Case{800, 156, 195}}) {
        SCOPED_TRACE("H = " + std::to_string(tc.H));
        Restart(1280, tc.H);
        sim_->runFrame();
        std::vector<const sim::HudText*> lines;
        // Searches by text, not with Message(), because Message() relies on the very positions
        // under test. Exactly two hits also rule out a line drawn twice.
        for (const sim::HudText& t : Hud().texts)
            if (t.text == kCargoGreeting || t.text == kCrewGreeting) lines.push_back(&t);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0]->text, kCargoGreeting);
        EXPECT_EQ(lines[0]->x, 5);
        EXPECT_EQ(lines[0]->y, tc.cargoY);
        EXPECT_EQ(lines[1]->text, kCrewGreeting);
        EXPECT_EQ(lines[1]->x, 5);
        EXPECT_EQ(lines[1]->y, tc.crewY);
        EXPECT_EQ(lines[0]->colour, kGreen) << "the drive panel leaves the colour green";
    }
}

// The greetings of class set-up show for 15 s of drawn frames: with 0.4 s
// steps, in frames 1 to 38 (0.2 s left at the start of frame 38) and not in
// frame 39; the timers stop at 0.
TEST_F(KarvexHud, GreetingsShowForFifteenSeconds) {
    EXPECT_EQ(karvex()->cargo_sel, -1) << "the cargo manager chooses the slot";
    EXPECT_EQ(karvex()->crew_sel, 0);
    sim_->setStep(0.4);
    for (int frame = 1; frame <= 39; ++frame) {
        sim_->runFrame();
        const bool shown = frame <= 38;
        EXPECT_EQ(Message(12) != nullptr, shown) << "cargo line, frame " << frame;
        EXPECT_EQ(Message(15) != nullptr, shown) << "crew line, frame " << frame;
    }
    // Frame 38 takes 0.4 s from the 0.2 s that are left, so a timer that did not stop would end at
    // -0.2.
    EXPECT_EQ(karvex()->cargo_msg.timer, 0.0);
    EXPECT_EQ(karvex()->crew_msg.timer, 0.0);
}

// Regression: the host drew the HUD in every view, so with the camera outside
// the ship the notification lines ran out unseen. They count down only in
// drawn frames: 10 frames of 0.5 s outside, then 10 in the cockpit.
TEST_F(KarvexHud, NotificationTimersRunOnlyWhileTheHudIsDrawn) {
    sim_->setStep(0.5);
    struct Phase {
        const char* what;
        bool internal, hudOn;
        double timerAfter;  // s, after ten more frames
    } phases[] = {
        {"outside the ship", false, true, 15.0},
        {"in the cockpit", true, true, 10.0},
        {"HUD switched off", true, false, 10.0},
        {"HUD on again", true, true, 5.0},
    };
    for (const Phase& p : phases) {
        sim_->setCameraInternal(p.internal);
        sim_->setHudOn(p.hudOn);
        frames(10);
        EXPECT_DOUBLE_EQ(karvex()->cargo_msg.timer, p.timerAfter) << p.what;
        EXPECT_DOUBLE_EQ(karvex()->crew_msg.timer, p.timerAfter) << p.what;
    }
}

// With no simulated time passing, even 100 drawn frames must leave the timer at exactly 15 s: the
// countdown follows the simulation step, not the number of frames.
TEST_F(KarvexHud, ZeroStepKeepsTheLinesUp) {
    sim_->setStep(0.0);
    frames(100);
    EXPECT_NE(Message(12), nullptr);
    EXPECT_NE(Message(15), nullptr);
    EXPECT_EQ(karvex()->crew_msg.timer, 15.0);
}

// A new post replaces the text at once and shows it for a full 15 s; the
// other line keeps its own timer.
TEST_F(KarvexHud, RepostRestartsTheTimer) {
    sim_->setStep(0.5);
    frames(10);
    // PostCrewMessage() restarts the timer and returns the buffer to write into; 260 is that
    // buffer's size. Posted after frame 10, the text lasts 15 / 0.5 = 30 frames, 11 to 40, while
    // the untouched cargo line still ends after frame 30.
    std::snprintf(karvex()->PostCrewMessage(), 260, "%s", "Slot 1 replaced");
    for (int frame = 11; frame <= 41; ++frame) {
        sim_->runFrame();
        const sim::HudText* crew = Message(15);
        EXPECT_EQ(crew != nullptr, frame <= 40) << "frame " << frame;
        // The line is gone in frame 41, so the pointer is null there and must not be followed.
        if (crew) {
            EXPECT_EQ(crew->text, "Slot 1 replaced");
        }
        EXPECT_EQ(Message(12) != nullptr, frame <= 30) << "frame " << frame;
    }
}

// A text that fills its whole buffer (256 characters for the cargo line, 260
// for the crew line) without a terminator is drawn whole and nothing beyond it.
TEST_F(KarvexHud, FullBufferWithoutTerminator) {
    // These sizes must match the vessel's buffers. Larger values would make memset write past
    // them, and smaller ones would leave a terminator in place and test nothing.
    constexpr size_t kCargoMsgSize = 256, kCrewMsgSize = 260;
    Karvex* k = karvex();
    std::memset(k->PostCargoMessage(), 'A', kCargoMsgSize);
    std::memset(k->PostCrewMessage(), 'B', kCrewMsgSize);
    sim_->runFrame();
    ASSERT_NE(Message(12), nullptr);
    ASSERT_NE(Message(15), nullptr);
    // Comparing whole strings catches both a text cut short and one that runs on into the memory
    // behind the buffer.
    EXPECT_EQ(Message(12)->text, std::string(kCargoMsgSize, 'A'));
    EXPECT_EQ(Message(15)->text, std::string(kCrewMsgSize, 'B'));
}

// ---- Streak field ------------------------------------------------------------

class KarvexStreaks : public KarvexHud {
protected:
    // Warping with the inside view on; every particle but the first parked
    // still in mid-screen so that only particle 0 can restart.
    void Arm() {
        Karvex* k = karvex();
        k->drive.ftl_engaged = 1;
        k->inside_view = 1;
        // Starts at 1 and leaves particle 0 to the test. Standing still inside the screen, the
        // others take no random draws, so a scripted list of draws goes to particle 0 alone.
        for (int i = 1; i < kStreakCount; ++i) {
            k->star_x[i] = k->star_y[i] = 100.0;
            k->star_vx[i] = k->star_vy[i] = 0.0;
        }
    }
};

// Each particle gives two pixels in a row: white at the old place, then black at the new one. The
// frame adds the whole velocity, so y goes from 300.5 to 298.5 and is drawn at 300 and 298, with
// the fraction cut off.
TEST_F(KarvexStreaks, EachParticleDrawsWhiteThenBlack) {
    Karvex* k = karvex();
    k->drive.ftl_engaged = 1;
    k->inside_view = 1;
    for (int i = 0; i < kStreakCount; ++i) {
        k->star_x[i] = 200.0 + i;
        k->star_y[i] = 300.5;
        k->star_vx[i] = 1.5;
        k->star_vy[i] = -2.0;
    }
    sim_->runFrame();
    const std::vector<sim::HudPixel>& px = Hud().pixels;
    ASSERT_EQ(px.size(), 2u * kStreakCount);
    for (int i = 0; i < kStreakCount; ++i) {
        SCOPED_TRACE("particle " + std::to_string(i));
        EXPECT_EQ(px[2 * i].x, 200 + i);
        EXPECT_EQ(px[2 * i].y, 300);
        EXPECT_EQ(px[2 * i].colour, kWhite);
        EXPECT_EQ(px[2 * i + 1].x, 201 + i);  // 201.5 + i truncated
        EXPECT_EQ(px[2 * i + 1].y, 298);
        EXPECT_EQ(px[2 * i + 1].colour, kBlack);
        // Exact comparison is possible because these halves have exact binary values. The stored
        // position keeps its fraction; only the drawn pixel loses it.
        EXPECT_EQ(k->star_x[i], 201.5 + i);
        EXPECT_EQ(k->star_y[i], 298.5);
    }
}

TEST_F(KarvexStreaks, NoFieldWithTheInsideViewOff) {
    Arm();
    Karvex* k = karvex();
    k->inside_view = 0;
    k->star_x[0] = 50.0;
    // A particle that was still being moved while hidden would end at 53, so the check on 50 shows
    // that the update is skipped along with the drawing.
    k->star_vx[0] = 3.0;
    sim_->runFrame();
    EXPECT_TRUE(Hud().pixels.empty());
    EXPECT_EQ(k->star_x[0], 50.0) << "particles keep their places while the field is not shown";
}

// Screen 1280 x 800, centre (640, 400). A particle restarts only once it is
// past an edge; its four restart values each take one draw, and a velocity
// draw of exactly 0 (6 - 10 * 0.6) takes one more.
TEST_F(KarvexStreaks, ParticleEdgesAndRestarts) {
    // x, y, vx and vy are particle 0 before the frame, ex to evy after it. An empty draws list
    // marks a case in which no restart is expected and the velocity must stay as it was.
    struct Case {
        const char* name;
        double x, y, vx, vy;
        std::vector<double> draws;
        double ex, ey, evx, evy;
    };
    // The draws are used in the order x, y, vx, vy. In "past x = W", 1279 + 2 is beyond 1280, so
    // the particle restarts: x = 643 - 4 * 0.25 = 642, y = 403 - 4 * 0.5 = 401, vx = 6 - 10 * 0.1
    // = 5 and vy = 6 - 10 * 0.9 = -3. In "vx draw of exactly 0" the 0.6 is discarded, the next 0.5
    // gives vx = 1, and vy takes the 0.2 after it.
    const Case cases[] = {
        {"lands on x = W", 1278, 100, 2, 0, {}, 1280, 100, 2, 0},
        {"lands on x = 0", 2, 100, -2, 0, {}, 0, 100, -2, 0},
        {"lands on y = 0", 100, 2, 0, -2, {}, 100, 0, 0, -2},
        {"lands on y = H", 100, 798, 0, 2, {}, 100, 800, 0, 2},
        {"past x = W", 1279, 100, 2, 0, {0.25, 0.5, 0.1, 0.9}, 642, 401, 5, -3},
        {"past y = 0", 100, 1, 0, -2, {0.0, 1.0, 1.0, 0.0}, 643, 399, -4, 6},
        {"past x = 0 and y = H", 0.5, 799.5, -1, 1, {1.0, 0.0, 0.5, 0.5}, 639, 403, 1, 1},
        {"vx draw of exactly 0", 1279, 100, 2, 0, {0.5, 0.5, 0.6, 0.5, 0.2}, 641, 401, 1, 4},
        {"vy draw of exactly 0", 1279, 100, 2, 0, {0.5, 0.5, 0.2, 0.6, 1.0}, 641, 401, 4, -2},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        load(testsupport::karvexScenario());
        Arm();
        Karvex* k = karvex();
        k->star_x[0] = tc.x;
        k->star_y[0] = tc.y;
        k->star_vx[0] = tc.vx;
        k->star_vy[0] = tc.vy;
        // Set after loading and arming, right before the frame, so that nothing else uses up the
        // scripted values first.
        if (!tc.draws.empty()) sim_->scriptRandom(tc.draws);
        sim_->runFrame();
        EXPECT_DOUBLE_EQ(k->star_x[0], tc.ex);
        EXPECT_DOUBLE_EQ(k->star_y[0], tc.ey);
        EXPECT_DOUBLE_EQ(k->star_vx[0], tc.evx);
        EXPECT_DOUBLE_EQ(k->star_vy[0], tc.evy);
        ASSERT_GE(Hud().pixels.size(), 2u);
        // Particle 0 is drawn first, so pixels 0 and 1 are its own. After a restart the black
        // pixel lies at the new place near the centre, not beyond the edge that was crossed.
        EXPECT_EQ(Hud().pixels[0].x, static_cast<int>(tc.x));
        EXPECT_EQ(Hud().pixels[0].y, static_cast<int>(tc.y));
        EXPECT_EQ(Hud().pixels[1].x, static_cast<int>(tc.ex));
        EXPECT_EQ(Hud().pixels[1].y, static_cast<int>(tc.ey));
        EXPECT_EQ(Hud().pixels[1].colour, kBlack);
    }
}

// ---- Allocation ------------------------------------------------------------------

// Counts the allocations made while the vessel draws its HUD.
class HudProbe : public Karvex {
public:
    using Karvex::Karvex;
    void clbkDrawHUD(int mode, const HUDPAINTSPEC* hps, HDC hDC) override {
        // Taking the difference around the base class call leaves out allocations made by the rest
        // of the frame, such as the simulation step.
        const uint64_t before = testsupport::allocationCount();
        Karvex::clbkDrawHUD(mode, hps, hDC);
        allocations += testsupport::allocationCount() - before;
        ++draws;
    }
    uint64_t allocations = 0;
    int draws = 0;
};

// Creates the probe in the form the simulator expects of a vessel class. The object is owned
// through a plain pointer, so ProbeExit, registered together with it, has to delete it.
VESSEL* ProbeInit(OBJHANDLE h, int flightmodel) { return new HudProbe(h, flightmodel, std::make_unique<SideRecords>()); }
void ProbeExit(VESSEL* v) { delete v; }

// The continuous-warp panel with every optional line and the streak field,
// then the single-jump panel, each counted after one frame of its own: the
// simulator's recorder keeps only as many text records as the last draw used,
// so a switch to a longer panel lets it grow once.
TEST_F(KarvexHud, DrawingAllocatesNothing) {
    sim_->registerClass("KarvexHudProbe", &ProbeInit, &ProbeExit);
    std::string scenario = testsupport::karvexScenario("SS 0 0.0000\n");
    // 9 is the length of "K1:Karvex". Only the class name changes, so the rest of the scenario
    // loads as for the ordinary ship.
    scenario.replace(scenario.find("K1:Karvex"), 9, "K1:KarvexHudProbe");
    load(scenario);
    // The cast is valid only because the scenario now names the probe class, whose ProbeInit
    // creates a HudProbe.
    auto* probe = static_cast<HudProbe*>(sim_->vessel("K1")->iface);
    probe->drive.ftl_status = kMechOpen;
    probe->drive.ftl_proc = 1.0;
    probe->drive.ftl_engaged = 1;
    probe->inside_view = 1;
    probe->drive.step_mode = 1;
    probe->drive.jump_dist = 1e9;
    for (int warp_mode : {1, 0}) {
        SCOPED_TRACE(warp_mode ? "continuous-warp panel" : "single-jump panel");
        probe->drive.warp_mode = warp_mode;
        // This frame may allocate while the recorder grows to the new panel's length. The counters
        // are cleared after it, so only the 50 frames that follow count.
        sim_->runFrame();
        probe->allocations = 0;
        probe->draws = 0;
        frames(50);
        // Shows that the override was really called; without it, zero allocations could simply
        // mean that nothing was drawn.
        EXPECT_EQ(probe->draws, 50);
        EXPECT_EQ(probe->allocations, 0u);
        EXPECT_EQ(Hud().pixels.size(), 2u * kStreakCount);
    }
}

}  // namespace
