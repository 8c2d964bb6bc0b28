// The user interface side of the simulator: buffered keys with chords and
// codes, held keys and the direct-key state, the HUD recorder and its context
// rule, the host's own HUD, input boxes, the debug line and the camera.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/simulator.h"
#include "headless/host_test_support.h"
#include "support/alloc_counter.h"

namespace {

// Runs a simulator with one recording vessel in focus and checks what passes between host and
// vessel. SetUp creates the vessel; a test then queues input or installs a draw function, calls
// runFrame, and reads either the lists the vessel filled or the record the simulator kept. The
// draw function is static and shared by all panels, so the fixture clears it before and after each
// test. Input boxes, the debug line and the colour and aperture calls act at once, mostly without
// a frame.
struct KeyRecord {
    DWORD key;
    bool down;
    bool shift, control, kHeld;
    int code;
};

// Records keys; draws through a replaceable HUD function.
class Panel : public VESSEL2 {
public:
    // Static because the simulator constructs the vessel through initVessel, so a test can install
    // it without an instance. While empty, the host's own HUD is drawn.
    static inline std::function<void(Panel&, const HUDPAINTSPEC*, HDC)> draw;
    Panel(OBJHANDLE h, int f) : VESSEL2(h, f) {}
    int clbkConsumeBufferedKey(DWORD key, bool down, char* kstate) override {
        // For keys above 255 the pointer leads to an int, not to a keyboard state. This branch
        // must return before the modifier macros below index into it. queueCode(257, 2) arrives
        // here as key 257 with the int 2.
        if (key > 255) {
            keys.push_back({key, down, false, false, false, *reinterpret_cast<int*>(kstate)});
            return 1;
        }
        keys.push_back({key, down, KEYMOD_SHIFT(kstate), KEYMOD_CONTROL(kstate), KEYDOWN(kstate, OAPI_KEY_K), 0});
        return 1;
    }
    int clbkConsumeDirectKey(char* kstate) override {
        // Read before the reset on the next line, or each entry would be false.
        direct.push_back(KEYDOWN(kstate, OAPI_KEY_A));
        RESETKEY(kstate, OAPI_KEY_A);  // our copy only
        return 0;
    }
    void clbkDrawHUD(int mode, const HUDPAINTSPEC* hps, HDC hdc) override {
        if (draw) draw(*this, hps, hdc);
        else VESSEL2::clbkDrawHUD(mode, hps, hdc);
        // Kept past the callback on purpose, so that a test can draw with it when drawing is no
        // longer allowed.
        savedHdc = hdc;
    }
    std::vector<KeyRecord> keys;
    // One entry for each frame, so an index is a frame counted from the start of the test.
    std::vector<bool> direct;
    HDC savedHdc = nullptr;
};

class CoreUi : public ::testing::Test {
protected:
    void SetUp() override {
        Panel::draw = nullptr;
        sim::Options o = hosttest::bundledRootOptions();
        // Fixed size, because tests check values derived from it: the centre 400, 300 and the text
        // height 15.
        o.screenW = 800;
        o.screenH = 600;
        sim_ = std::make_unique<sim::Simulator>(o);
        // Violations are collected from here on instead of ending the process, which is what the
        // default handler does.
        hosttest::recordViolations(*sim_, violations_);
        sim_->registerClass("Panel", &hosttest::initVessel<Panel>, &hosttest::exitVessel<Panel>);
        VESSELSTATUS vs{};
        vs.rbody = oapiGetGbodyByIndex(1);
        // In metres from the centre of body 1, the Earth. The altitude expected in the host HUD
        // test depends on it.
        vs.rpos = _V(7.0e6, 0, 0);
        // The cast holds because class "Panel" was registered with initVessel<Panel>. As the first
        // vessel it also takes the focus, which the key and HUD callbacks follow.
        p_ = static_cast<Panel*>(oapiGetVesselInterface(oapiCreateVessel("Deck", "Panel", vs)));
        ASSERT_NE(p_, nullptr);
    }
    void TearDown() override { Panel::draw = nullptr; }

    std::unique_ptr<sim::Simulator> sim_;
    std::vector<std::string> violations_;
    // Not owned: the simulator deletes the vessel through the registered exit function.
    Panel* p_ = nullptr;
};

// All four events are queued before one frame and must arrive in that frame, in queue order, each
// with a state built from the held keys plus its own modifiers.
TEST_F(CoreUi, BufferedKeysCarryTheirOwnKeyboardState) {
    sim_->setKeyHeld(OAPI_KEY_K, true);
    sim_->queueKey(OAPI_KEY_D, true, {OAPI_KEY_LCONTROL});
    sim_->queueKey(OAPI_KEY_D, false);
    sim_->queueKey(OAPI_KEY_J, true, {OAPI_KEY_RSHIFT, OAPI_KEY_LCONTROL});
    sim_->queueCode(257, 2);
    sim_->runFrame();
    ASSERT_EQ(p_->keys.size(), 4u);
    EXPECT_TRUE(p_->keys[0].down);
    EXPECT_TRUE(p_->keys[0].control);
    EXPECT_FALSE(p_->keys[0].shift);
    EXPECT_TRUE(p_->keys[0].kHeld) << "held keys are in every event's state";
    EXPECT_FALSE(p_->keys[1].down);
    EXPECT_FALSE(p_->keys[1].control) << "a chord's modifiers belong to its own event";
    EXPECT_TRUE(p_->keys[2].shift);
    EXPECT_TRUE(p_->keys[2].control);
    EXPECT_EQ(p_->keys[3].key, 257u);
    EXPECT_EQ(p_->keys[3].code, 2);
    sim_->runFrame();
    EXPECT_EQ(p_->keys.size(), 4u) << "delivered once";
}

// Two ways to hold a key: holdKey lets go by itself after the given number of frames, setKeyHeld
// lasts until it is called with false.
TEST_F(CoreUi, HeldKeysReachTheDirectCallbackForTheirFrames) {
    sim_->holdKey(OAPI_KEY_A, 2);
    for (int i = 0; i < 3; ++i) sim_->runFrame();
    EXPECT_EQ(p_->direct, (std::vector<bool>{true, true, false}));
    sim_->setKeyHeld(OAPI_KEY_A, true);
    sim_->runFrame();
    sim_->runFrame();  // clearing the callback's copy does not release the key
    sim_->setKeyHeld(OAPI_KEY_A, false);
    sim_->runFrame();
    // The list was never cleared, so the first three entries are those already checked above.
    EXPECT_EQ(p_->direct, (std::vector<bool>{true, true, false, true, true, false}));
}

TEST_F(CoreUi, HudRecorderKeepsTextColourAndPixelsInOrder) {
    // Runs in both frames below. Its last colour is green, so in the second frame the colour check
    // would fail if the host did not reset the colour before each draw.
    Panel::draw = [](Panel&, const HUDPAINTSPEC* hps, HDC hdc) {
        EXPECT_EQ(hps->W, 800);
        EXPECT_EQ(hps->CX, 400);
        EXPECT_EQ(hps->CY, 300);
        TEXTMETRICA tm;
        ASSERT_TRUE(GetTextMetricsA(hdc, &tm));
        EXPECT_EQ(tm.tmHeight, 15);     // 600 / 40
        EXPECT_EQ(tm.tmAveCharWidth, 7);
        EXPECT_EQ(SetTextColor(hdc, RGB(255, 0, 0)), RGB(0, 200, 255)) << "each draw starts in the HUD colour";
        // The length decides, not the terminator: 9 characters of "FTL READYxxx" are recorded as
        // "FTL READY".
        TextOutA(hdc, 10, 20, "FTL READYxxx", 9);
        SetPixel(hdc, 5, 6, RGB(1, 2, 3));
        SetTextColor(hdc, RGB(0, 255, 0));
        // An empty text is still recorded, with the colour current at that moment; it becomes
        // texts[1].
        TextOutA(hdc, 30, 40, "", 0);
    };
    sim_->runFrame();
    sim_->runFrame();
    const sim::HudRecord& hud = sim_->lastHud();
    EXPECT_EQ(hud.frame, 2u);
    EXPECT_EQ(hud.W, 800);
    ASSERT_EQ(hud.texts.size(), 2u) << "only the last draw";
    EXPECT_EQ(hud.texts[0].text, "FTL READY");
    EXPECT_EQ(hud.texts[0].colour, RGB(255, 0, 0));
    EXPECT_EQ(hud.texts[1].colour, RGB(0, 255, 0));
    EXPECT_EQ(hud.texts[1].x, 30);
    ASSERT_EQ(hud.pixels.size(), 1u);
    EXPECT_EQ(hud.pixels[0].colour, RGB(1, 2, 3));
    EXPECT_TRUE(violations_.empty());
}

// As the simulator does: clbkDrawHUD is called only with the camera internal
// and the HUD switched on; the record keeps the last HUD drawn, and a loaded
// scenario starts with none.
TEST_F(CoreUi, HudIsDrawnOnlyInTheCockpitWithTheHudOn) {
    // Static, so the lambda reaches it without a capture. It keeps its value between runs of the
    // test and is therefore set again below.
    static int draws;
    draws = 0;
    Panel::draw = [](Panel&, const HUDPAINTSPEC*, HDC hdc) {
        ++draws;
        TextOutA(hdc, 0, 0, "DRAWN", 5);
    };
    EXPECT_FALSE(sim_->lastHud().drawn());
    struct Case {
        bool internal, hudOn;
        bool drawn;
    } cases[] = {
        {true, true, true},
        {false, true, false},
        {true, false, false},
        {false, false, false},
    };
    // Each case first draws one frame with camera and HUD both on, so there is a known last
    // drawing, and then runs its own frame. In the second case the reference is frame 3 and the
    // case runs in frame 4: nothing is drawn, so the record must still say 3.
    for (const Case& c : cases) {
        sim_->setCameraInternal(true);
        sim_->setHudOn(true);
        sim_->runFrame();
        const uint64_t lastDrawn = sim_->frame();
        sim_->setCameraInternal(c.internal);
        sim_->setHudOn(c.hudOn);
        // Forgets the draw of the reference frame, leaving only the case's own frame to be
        // counted.
        draws = 0;
        sim_->runFrame();
        EXPECT_EQ(draws, c.drawn ? 1 : 0) << "internal " << c.internal << ", HUD on " << c.hudOn;
        const sim::HudRecord& hud = sim_->lastHud();
        EXPECT_EQ(hud.frame, c.drawn ? sim_->frame() : lastDrawn) << "internal " << c.internal << ", HUD on " << c.hudOn;
        ASSERT_EQ(hud.texts.size(), 1u) << "the last HUD drawn is kept whole";
        EXPECT_EQ(hud.texts[0].text, "DRAWN");
    }
    EXPECT_FALSE(oapiCameraInternal());

    // The last case left the HUD off, so hudOn() still being false below shows that loading does
    // not touch the switch.
    ASSERT_TRUE(sim_->loadScenarioText("BEGIN_SHIPS\nEND_SHIPS\n").ok);
    EXPECT_FALSE(sim_->lastHud().drawn()) << "a new world has drawn nothing";
    EXPECT_TRUE(sim_->lastHud().texts.empty());
    EXPECT_FALSE(sim_->hudOn()) << "the HUD switch is the pilot's, not the scenario's";
    EXPECT_NE(sim_->hudSvg().find("no HUD was drawn"), std::string::npos) << sim_->hudSvg();
    EXPECT_EQ(sim_->hudText(), "");
}

TEST_F(CoreUi, DrawingOutsideTheHudCallbackIsAViolation) {
    sim_->runFrame();
    ASSERT_NE(p_->savedHdc, nullptr);
    // No draw function is set, so these are the texts of the host HUD; the late calls must not add
    // to them.
    const size_t texts = sim_->lastHud().texts.size();
    TextOutA(p_->savedHdc, 0, 0, "late", 4);
    SetPixel(p_->savedHdc, 0, 0, 0);
    SetTextColor(p_->savedHdc, 0);
    TEXTMETRICA tm;
    EXPECT_FALSE(GetTextMetricsA(p_->savedHdc, &tm));
    // One violation for each of the four calls, the failed metrics query included.
    ASSERT_EQ(violations_.size(), 4u);
    EXPECT_NE(violations_[0].find("outside clbkDrawHUD"), std::string::npos) << violations_[0];
    EXPECT_EQ(sim_->lastHud().texts.size(), texts) << "nothing recorded";
}

TEST_F(CoreUi, HostHudShowsNameAndAltitudeAndRestoresColour) {
    Panel::draw = [](Panel& p, const HUDPAINTSPEC* hps, HDC hdc) {
        SetTextColor(hdc, RGB(9, 9, 9));
        // The qualified call goes past Panel's override. A plain virtual call would run this
        // lambda again and recurse without end.
        p.VESSEL2::clbkDrawHUD(1, hps, hdc);
        // SetTextColor returns the previous colour, so setting the same one again reads it without
        // changing it.
        EXPECT_EQ(SetTextColor(hdc, RGB(9, 9, 9)), RGB(9, 9, 9)) << "the host HUD leaves the colour as it found it";
    };
    sim_->runFrame();
    const sim::HudRecord& hud = sim_->lastHud();
    ASSERT_EQ(hud.texts.size(), 2u);
    EXPECT_EQ(hud.texts[0].text, "Deck");
    // rfind with position 0 is a test for a prefix. 7000 km from the centre less an Earth radius
    // of about 6371 km gives 629; the decimals are left open.
    EXPECT_EQ(hud.texts[1].text.rfind("ALT 629.", 0), 0u) << hud.texts[1].text;
    EXPECT_EQ(hud.texts[0].colour, RGB(0, 200, 255));
    EXPECT_LT(hud.texts[0].y, hud.texts[1].y);
}

TEST_F(CoreUi, SteadyHudAllocatesNothingPerFrame) {
    Panel::draw = [](Panel&, const HUDPAINTSPEC*, HDC hdc) {
        // Too long for the buffer inside a std::string, so a record that built new strings each
        // frame would show up in the count.
        const char text[] = "A LONGER HUD LINE THAN ANY SHORT STRING BUFFER";
        for (int i = 0; i < 20; ++i) TextOutA(hdc, 0, i * 10, text, sizeof text - 1);
        SetPixel(hdc, 1, 1, 0);
    };
    // Frames before the count begins, in which the record may allocate as it grows to 20 texts.
    sim_->runFrame();
    sim_->runFrame();
    const uint64_t before = testsupport::allocationCount();
    for (int i = 0; i < 10; ++i) sim_->runFrame();
    EXPECT_EQ(testsupport::allocationCount() - before, 0u);
}

// A notification line that times out leaves the HUD with fewer texts than
// before; putting the unused records aside must not allocate either.
TEST_F(CoreUi, HudWhoseTextCountFallsAllocatesNothing) {
    static int count = 0;
    Panel::draw = [](Panel&, const HUDPAINTSPEC*, HDC hdc) {
        for (int i = 0; i < count; ++i) TextOutA(hdc, 0, i * 10, "LINE", 4);
    };
    for (int n : {3, 7, 20}) {  // the record grows in steps, as a HUD does while lines are posted
        count = n;
        sim_->runFrame();
    }
    const uint64_t before = testsupport::allocationCount();
    // Never above the 20 reached while warming up. The jump from 0 back to 20 is the hard step:
    // records put aside when the count fell must be used again, not made anew.
    for (int n : {19, 2, 0, 20, 5}) {
        count = n;
        sim_->runFrame();
        EXPECT_EQ(sim_->lastHud().texts.size(), static_cast<size_t>(n));
    }
    EXPECT_EQ(testsupport::allocationCount() - before, 0u);
}

// The return value tells the host whether to close the box. Each string is logged first, refused
// ones too. user must point to the test's vector, which has to live as long as the box.
bool acceptOnlyYes(void*, char* str, void* user) {
    static_cast<std::vector<std::string>*>(user)->push_back(str);
    return std::strcmp(str, "yes") == 0;
}

TEST_F(CoreUi, InputBoxStaysOpenUntilAcceptedOrEscaped) {
    std::vector<std::string> answers;
    EXPECT_FALSE(sim_->inputBoxOpen());
    EXPECT_FALSE(sim_->answerInputBox("x")) << "no box";
    oapiOpenInputBox("Crew name:", &acceptOnlyYes, nullptr, 20, &answers);
    EXPECT_TRUE(sim_->inputBoxOpen());
    EXPECT_EQ(sim_->inputBoxTitle(), "Crew name:");
    // True means that a box was open to take the answer, not that the answer was accepted; the
    // callback refuses "no".
    EXPECT_TRUE(sim_->answerInputBox("no"));
    EXPECT_TRUE(sim_->inputBoxOpen()) << "refused: the box stays";
    EXPECT_TRUE(sim_->answerInputBox("yes"));
    EXPECT_FALSE(sim_->inputBoxOpen());
    EXPECT_EQ(answers, (std::vector<std::string>{"no", "yes"}));

    oapiOpenInputBox("Again", &acceptOnlyYes, nullptr, 20, &answers);
    EXPECT_TRUE(sim_->escapeInputBox());
    EXPECT_FALSE(sim_->inputBoxOpen());
    EXPECT_FALSE(sim_->escapeInputBox());
    EXPECT_EQ(answers.size(), 2u) << "escape calls nothing";
}

// Opens a box while the host is still handling the answer to the previous one. Returning true must
// close only the answered box, not the one just opened.
bool openNext(void*, char*, void*) {
    oapiOpenInputBox("Second", &openNext, nullptr, 20, nullptr);
    return true;
}

TEST_F(CoreUi, CallbackMayOpenTheNextBox) {
    oapiOpenInputBox("First", &openNext, nullptr, 20, nullptr);
    EXPECT_TRUE(sim_->answerInputBox("a"));
    EXPECT_TRUE(sim_->inputBoxOpen());
    EXPECT_EQ(sim_->inputBoxTitle(), "Second");
}

// oapiDebugString takes no simulator and acts on the current one, so the line written shows which
// world was current during the callback.
bool noteAnswerOnDebugLine(void*, char* str, void*) {
    std::snprintf(oapiDebugString(), OAPI_DEBUGSTRING_SIZE, "answered %s", str);
    return true;
}

TEST_F(CoreUi, AnswerReachesTheCallbackInTheBoxOwnersWorld) {
    oapiOpenInputBox("Name:", &noteAnswerOnDebugLine, nullptr, 20, nullptr);
    sim::Options o = hosttest::bundledRootOptions();
    sim::Simulator newer(o);  // now current
    // sim_ is not current here. It has to make itself current for the callback and then hand that
    // role back, as the last check confirms.
    EXPECT_TRUE(sim_->answerInputBox("Voss"));
    EXPECT_EQ(sim_->debugString(), "answered Voss");
    EXPECT_EQ(newer.debugString(), "") << "the callback wrote into the other simulator";
    EXPECT_EQ(sim::Simulator::current(), &newer);
}

TEST_F(CoreUi, DebugLinePersistsAndCameraIsRecorded) {
    std::snprintf(oapiDebugString(), OAPI_DEBUGSTRING_SIZE, "%s", "UCGO missing");
    sim_->runFrame();
    EXPECT_EQ(sim_->debugString(), "UCGO missing");
    std::memset(oapiDebugString(), 'x', OAPI_DEBUGSTRING_SIZE);  // unterminated
    // With no terminator in the buffer, the read must stop at the buffer size.
    EXPECT_EQ(sim_->debugString().size(), static_cast<size_t>(OAPI_DEBUGSTRING_SIZE));

    struct ColourCase {
        DWORD r, g, b;
        COLORREF expected;
    };
    // Red is the lowest byte: 12, 34, 56 are 0x0C, 0x22, 0x38 and give 0x38220C. Larger parts are
    // limited to 255, not wrapped; wrapping would turn 300, 256, 1000 into 44, 0, 232.
    const ColourCase colours[] = {
        {0, 255, 0, RGB(0, 255, 0)}, {255, 0, 0, RGB(255, 0, 0)}, {12, 34, 56, 0x38220C}, {300, 256, 1000, RGB(255, 255, 255)}};
    for (const ColourCase& c : colours) EXPECT_EQ(oapiGetColour(c.r, c.g, c.b), c.expected) << c.r << "," << c.g << "," << c.b;

    EXPECT_TRUE(oapiCameraInternal());
    oapiCameraSetAperture(0.5);
    EXPECT_DOUBLE_EQ(oapiCameraAperture(), 0.5);
    // A negative aperture is ignored and the earlier value stays.
    oapiCameraSetAperture(-1);
    EXPECT_DOUBLE_EQ(sim_->cameraAperture(), 0.5);
    sim_->setCameraInternal(false);
    EXPECT_FALSE(oapiCameraInternal());
}

}  // namespace
