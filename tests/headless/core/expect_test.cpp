// Expectations: each form parsed, holding and failing on a small world, the
// failure's message with what was found instead, and the parser's errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/expect.h"
#include "core/simulator.h"
#include "headless/host_test_support.h"

namespace {

// A vessel with a HUD of two lines, a debug line, one dock and a point on
// each side.
class Stage : public VESSEL2 {
public:
    Stage(OBJHANDLE h, int f) : VESSEL2(h, f) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        // The mass expectations below are written against this 12000 kg.
        SetEmptyMass(12000);
        // The flag says whether the point leads to a parent. BAY (false) is where a vessel carries
        // a child, and HOOK (true) is where it hangs from its parent; SetUp joins Ring's bay to
        // Pod's hook.
        bay = CreateAttachment(false, _V(0, 0, 10), _V(0, 1, 0), _V(0, 0, 1), "BAY");
        hook = CreateAttachment(true, _V(0, -2, 0), _V(0, -1, 0), _V(0, 0, 1), "HOOK");
        // This is the only dock, port 0, which is why asking for port 3 is answered with "has 1
        // dock port".
        CreateDock(_V(0, 0, 5), _V(0, 0, 1), _V(0, 1, 0));
    }
    void clbkPostStep(double, double, double) override {
        std::snprintf(oapiDebugString(), OAPI_DEBUGSTRING_SIZE, "%s", "UCGO not installed");
    }
    void clbkDrawHUD(int, const HUDPAINTSPEC*, HDC hdc) override {
        // The last argument is the text's length, 9 here and 22 below, and must follow any change
        // to the text.
        TextOutA(hdc, 10, 20, "FTL READY", 9);
        TextOutA(hdc, 10, 40, "Crew: Doc-Jo-33 aboard", 22);
    }
    ATTACHMENTHANDLE bay{}, hook{};
};

// The ships' order matters: Base comes first and has the focus without a focus block, and the
// message for an unknown vessel lists the names in this order. At 7000 km from the Earth's centre
// a circular orbit takes about 7546 m/s, so Ring, Pod and Mate stay in orbit. Drop moves at 100
// m/s and falls; Away, at 20000 m/s, is well past the escape speed of about 10.7 km/s.
constexpr char kWorld[] = R"(BEGIN_SHIPS
Base:Stage
  STATUS Landed Earth
  POS 10 20
  HEADING 0
END
Ring:Stage
  STATUS Orbiting Earth
  RPOS 7000000 0 0
  RVEL 0 0 7546
END
Drop:Stage
  STATUS Orbiting Earth
  RPOS 6500000 0 0
  RVEL 0 0 100
END
Away:Stage
  STATUS Orbiting Earth
  RPOS 7000000 0 1000
  RVEL 0 0 20000
END
Pod:Stage
  STATUS Orbiting Earth
  RPOS 7000000 0 100
  RVEL 0 0 7546
END
Mate:Stage
  STATUS Orbiting Earth
  RPOS 7000000 0 -100
  RVEL 0 0 7546
END
END_SHIPS
)";

class Expect : public ::testing::Test {
protected:
    // The class must be registered before the scenario that names it is loaded. The docking and
    // the attachment are made by calls, not by the scenario text. The one frame at the end writes
    // the debug line and draws the HUD, which the expectations then read.
    void SetUp() override {
        sim_ = std::make_unique<sim::Simulator>(hosttest::bundledRootOptions());
        sim_->registerClass("Stage", &hosttest::initVessel<Stage>, &hosttest::exitVessel<Stage>);
        ASSERT_TRUE(sim_->loadScenarioText(kWorld));
        ASSERT_TRUE(sim_->dock("Ring", 0, "Mate", 0));
        auto* ring = static_cast<Stage*>(sim_->vessel("Ring")->iface);
        auto* pod = static_cast<Stage*>(sim_->vessel("Pod")->iface);
        ASSERT_TRUE(ring->AttachChild(pod->GetHandle(), ring->bay, pod->hook));
        sim_->runFrame();
    }
    sim::ExpectResult check(const std::string& args) {
        sim::Expectation e;
        std::string why;
        // This is EXPECT and not ASSERT because ASSERT returns without a value, which a function
        // that returns a result cannot do.
        EXPECT_TRUE(sim::parseExpectation(args, e, &why)) << args << ": " << why;
        return sim::checkExpectation(*sim_, e, &events_);
    }
    std::unique_ptr<sim::Simulator> sim_;
    // The window is not subscribed to the simulator; it holds just what a test puts into it by
    // hand.
    sim::EventWindow events_;
};

// Some rows mark limits. With no tolerance given, a mass 0.4 kg off holds and one 1 kg off fails;
// with a tolerance of 10, a difference of exactly 10 still holds. Docking is checked from either
// side, but attached asks for the parent: Ring carries Pod and is itself "attached to nothing".
TEST_F(Expect, EachFormHoldsAndFails) {
    struct Case {
        const char* args;
        bool held;
        const char* got;  // a part of what the failure says was found
    } cases[] = {
        {"hud \"FTL READY\"", true, ""},
        {"hud \"Doc-Jo-34\"", false, "\"Crew: Doc-Jo-33 aboard\" (the nearest of 2)"},
        {"no-hud \"Warp\"", true, ""},
        {"no-hud READY", false, "\"FTL READY\" at 10,20"},
        {"debug \"not installed\"", true, ""},
        {"debug UMmu", false, "\"UCGO not installed\""},
        {"vessel Base", true, ""},
        {"vessel Bsae", false, "no vessel \"Bsae\" (did you mean \"Base\"?)"},
        {"vessel Tender", false, "there are \"Base\", \"Ring\", \"Drop\", \"Away\", \"Pod\", \"Mate\""},
        {"no-vessel Tender", true, ""},
        {"no-vessel Pod", false, "vessel \"Pod\" of class \"Stage\""},
        {"class Ring Stage", true, ""},
        {"class Ring Karvex", false, "class \"Stage\""},
        {"focus Base", true, ""},
        {"focus Ring", false, "the focus on \"Base\""},
        {"line Base \"STATUS Landed Earth\"", true, ""},
        {"line Ring \"STATUS Landed\"", false, "\"STATUS Orbiting Earth\""},
        {"line Ghost \"STATUS\"", false, "no vessel \"Ghost\""},
        {"no-line Ring \"ATTACHED\"", true, ""},
        {"no-line Pod \"ATTACHED\"", false, "\"ATTACHED 0:0,Ring\""},
        {"mass Base 12000", true, ""},
        {"mass Base 12000.4", true, ""},
        {"mass Base 12001", false, "12000 kg"},
        {"mass Base 12010 10", true, ""},
        {"status Base landed", true, ""},
        {"status Ring orbiting", true, ""},
        {"status Ring landed", false, "orbiting"},
        {"status Drop flight", true, ""},   // its orbit runs into the Earth
        {"status Away flight", true, ""},   // faster than escape
        {"status Away orbiting", false, "flight"},
        {"docked Ring 0 Mate", true, ""},
        {"docked Mate 0 Ring", true, ""},
        {"docked Ring 0 Base", false, "docked to \"Mate\""},
        {"docked Base 0 Ring", false, "the port free"},
        {"docked Ring 3 Mate", false, "\"Ring\" has 1 dock port"},
        {"attached Pod Ring", true, ""},
        {"attached Pod Base", false, "attached to \"Ring\""},
        {"attached Ring Base", false, "attached to nothing"},
    };
    for (const Case& c : cases) {
        const sim::ExpectResult r = check(c.args);
        EXPECT_EQ(r.held, c.held) << c.args << ": want " << r.want << ", got " << r.got;
        // What was found is checked for failing rows only, and as a part of the message, since the
        // full text may say more.
        if (!c.held) {
            EXPECT_NE(r.got.find(c.got), std::string::npos) << c.args << ": got " << r.got;
        }
    }
}

TEST_F(Expect, AHudExpectationWantsAHudDrawnInThatFrame) {
    sim_->setCameraInternal(false);
    sim_->runFrame();  // the HUD of frame 1 is still the last one drawn
    // "no-hud Warp" held for frame 1 in the test above. Here it has to fail too: with no HUD
    // drawn, a missing text proves nothing.
    for (const char* args : {"hud READY", "no-hud Warp"}) {
        const sim::ExpectResult r = check(args);
        EXPECT_FALSE(r.held) << args;
        EXPECT_NE(r.got.find("no HUD drawn in this frame"), std::string::npos) << r.got;
    }
}

TEST_F(Expect, EventsAreLookedForInTheWindow) {
    events_.onEvent(sim::Event(3, 0.15, sim::EventKind::Key, "Base").text("chord", "Ctrl+F12").yes("down", true).yes("taken", true));
    events_.onEvent(sim::Event(3, 0.15, sim::EventKind::Created, "Doc").text("class", "UMmu").text("by", "module").text("by_vessel", "Base"));
    // A kind alone is met by any event of that kind in the window.
    EXPECT_TRUE(check("event key").held);
    // The quoted text is looked for in the event's terminal line, so it may cover several fields.
    // The next check spans the vessel name too, with the two blanks that follow it.
    EXPECT_TRUE(check("event key \"Ctrl+F12 (taken)\"").held);
    EXPECT_TRUE(check("event created \"Doc  created UMmu by module Base\"").held);
    sim::ExpectResult r = check("event key \"F11\"");
    EXPECT_FALSE(r.held);
    // The failure shows the event of that kind that was there, without its frame and time.
    EXPECT_EQ(r.got, "\"Base  key Ctrl+F12 (taken)\"");
    r = check("event deleted");
    EXPECT_FALSE(r.held);
    EXPECT_EQ(r.got, "no deleted event since the last check");
    // Clearing starts a new window, so the key event that satisfied the first check no longer
    // counts.
    events_.clear();
    EXPECT_FALSE(check("event key").held);
}

TEST_F(Expect, AFailureNamesFileLineFrameAndWhatWasFound) {
    const sim::ExpectResult r = check("class Ring Karvex");
    // File, line and frame come from the caller: 140 is printed although the world has run a
    // single frame.
    EXPECT_EQ(sim::expectFailure("crew.keys", 12, 140, r),
              "crew.keys:12: expect failed at frame 140: want \"Ring\" of class \"Karvex\", got class \"Stage\"");
}

// Parsing needs no world, so names such as KB are not looked up. In "class Karvex Base Karvex" the
// unquoted name ends at the blank: Karvex is taken as the vessel, Base as the class, and the
// second Karvex is left over.
TEST(ExpectParse, RefusesWhatItCannotCheck) {
    struct Case {
        const char* args;
        const char* why;
    } cases[] = {
        {"", "expect needs what to check, such as hud \"TEXT\" (see --help)"},
        {"hdu \"X\"", "unknown expectation 'hdu' (did you mean 'hud'?)"},
        {"hud", "expect hud needs \"TEXT\""},
        {"hud \"open", "unterminated quote"},
        {"class Karvex Base Karvex", "unexpected text 'Karvex' (a name or text holding blanks is written in double quotes)"},
        {"mass KB heavy", "mass 'heavy' is not a number of kilograms"},
        {"mass KB 10 -1", "tolerance '-1' is not a number of kilograms, 0 or more"},
        {"status KB landd", "status takes landed, orbiting or flight, not 'landd' (did you mean 'landed'?)"},
        {"docked KB one Tender", "dock port 'one' is not a whole number, 0 or more"},
        {"docked KB 0", "expect docked needs NAME PORT OTHER"},
        {"event kye", "unknown event kind 'kye' (did you mean 'key'?)"},
        {"event key \"a\" b", "unexpected text 'b' (a name or text holding blanks is written in double quotes)"},
    };
    for (const Case& c : cases) {
        sim::Expectation e;
        std::string why;
        EXPECT_FALSE(sim::parseExpectation(c.args, e, &why)) << c.args;
        EXPECT_EQ(why, c.why) << c.args;
    }
    // A quoted name holds blanks.
    sim::Expectation e;
    std::string why;
    // In quotes, the name that was split in the table above stays whole, and the class lands in
    // other.
    ASSERT_TRUE(sim::parseExpectation("class \"Karvex Base\" Karvex", e, &why)) << why;
    EXPECT_EQ(e.name, "Karvex Base");
    EXPECT_EQ(e.other, "Karvex");
}

// The text holds two traps: "KB:Note" in the description looks like a ship's first line but stands
// outside BEGIN_SHIPS, and KB2, whose name begins with KB, comes before KB.
TEST(ExpectBlock, FindsAVesselsLinesOnlyInItsOwnBlock) {
    const std::string text = "BEGIN_DESC\nKB:Note\nEND_DESC\nBEGIN_SHIPS\nKB2:Karvex\n  FTL 1\nEND\n"
                             "KB:Karvex\n  STATUS Landed Earth\n  FTL 0 0.0000\nEND\nEND_SHIPS\n";
    // Lines come back without their indentation, and without the block's first line and its END.
    EXPECT_EQ(sim::vesselBlockLines(text, "KB"), (std::vector<std::string>{"STATUS Landed Earth", "FTL 0 0.0000"}));
    EXPECT_EQ(sim::vesselBlockLines(text, "KB2"), (std::vector<std::string>{"FTL 1"}));
    // "K" begins both names but is neither, so it finds no block and the result is empty.
    EXPECT_TRUE(sim::vesselBlockLines(text, "K").empty());
}

}  // namespace
