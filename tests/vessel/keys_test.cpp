// Keyboard commands: which chords are consumed and what each one changes,
// the release codes other modules send, and the held jump-distance keys.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "cargo/ship_hold.h"
#include "support/alloc_counter.h"
#include "support/karvex_fixture.h"
#include "vessel/ship_keys.h"

namespace {

// A tenth of 149,597,870,691 m. The tests compare against it with exact equality, so it must be
// the same double that the handler clamps to.
constexpr double kMaxJumpDistance = 14'959'787'069.1;

using KeyState = std::array<char, OAPI_KEYSTATE_SIZE>;

// Builds a keyboard state with all keys up, then sets the high bit for each key that is held. The
// codes index the array directly, so each must be below OAPI_KEYSTATE_SIZE.
KeyState Held(std::initializer_list<DWORD> keys) {
    KeyState ks{};
    for (DWORD k : keys) ks[k] = static_cast<char>(0x80);
    return ks;
}

// The fields a key command may touch.
struct Controls {
    int ftl_factor, step_mode, view_index, bay_sel, capture_mode, strobes_off, door_status, panel_status,
        inside_view, pad_mode, ftl_status, ftl_engaged, jump_status;
    double jump_dist;
    // Compares every member, the distance exactly. A field added here joins the comparison by
    // itself, but it must also be filled in Snapshot; left out there, it would be zero on both
    // sides and hide any change.
    bool operator==(const Controls&) const = default;
};

// The values are matched to the members by position. Nearly all are ints, so two swapped entries
// would still compile and a failure would then print the wrong field; keep the order of the
// declaration.
Controls Snapshot(const Karvex& k) {
    return {k.drive.ftl_factor,  k.drive.step_mode,    k.view_index,  k.bay_sel,  k.capture_mode,
            k.strobes_off, k.door_status,  k.panel_status, k.inside_view, k.drive.pad_mode,
            k.drive.ftl_status,  k.drive.ftl_engaged,  k.drive.jump_status,  k.drive.jump_dist};
}

// GoogleTest finds this operator through the argument type and uses it to print both sides of a
// failed comparison by field instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const Controls& c) {
    return os << "{factor " << c.ftl_factor << ", step_mode " << c.step_mode << ", view " << c.view_index
              << ", bay " << c.bay_sel << ", capture " << c.capture_mode << ", strobes_off " << c.strobes_off
              << ", door " << c.door_status << ", panels " << c.panel_status << ", inside " << c.inside_view
              << ", pad " << c.pad_mode << ", ftl " << c.ftl_status << ", engaged " << c.ftl_engaged << ", jump "
              << c.jump_status << ", jump_dist " << c.jump_dist << "}";
}

class KarvexKeys : public testsupport::KarvexTest {
protected:
    // The base fixture is set up before the scenario is loaded, and the ship is looked up last. A
    // test that loads again must fetch k_ again as well.
    void SetUp() override {
        KarvexTest::SetUp();
        load(testsupport::karvexScenario());
        k_ = karvex();
        ASSERT_NE(k_, nullptr);
    }

    // Calls the callback directly, without the simulator's queue, and returns its answer: 1 for
    // consumed, 0 for left to the simulator. The state holds just the keys in `held`; the pressed
    // key itself is not marked in it.
    int Press(DWORD key, std::initializer_list<DWORD> held = {}, bool down = true) {
        KeyState ks = Held(held);
        return k_->clbkConsumeBufferedKey(key, down, ks.data());
    }

    Karvex* k_ = nullptr;
};

struct ChordCase {
    const char* name;
    DWORD key;
    // The list refers to an array that lives as long as the table entry initialised with it. Write
    // the keys in braces in the entry itself; a list assigned later from a temporary would dangle.
    std::initializer_list<DWORD> held;
    bool consumed;
    // A plain function pointer, so the lambdas in the table cannot capture. It edits a snapshot
    // taken before the press, which means an entry states the new value of its field and inherits
    // the rest.
    void (*expect)(Controls&);  // what the chord changes; null: nothing
};

constexpr DWORD kLS = OAPI_KEY_LSHIFT, kRS = OAPI_KEY_RSHIFT, kLC = OAPI_KEY_LCONTROL, kRC = OAPI_KEY_RCONTROL;

// The expected values hold for the starting state the test sets up: from factor 5, key 3 gives 4
// and key 4 gives 6. With both modifiers held Shift decides, so Ctrl+Shift+3 acts as Shift+3,
// while Ctrl+Shift+B finds no Shift command and is not consumed. J is consumed even when there is
// nothing in the bay to act on.
const ChordCase kChordCases[] = {
    {"3", OAPI_KEY_3, {}, true, [](Controls& c) { c.ftl_factor = 4; }},
    {"Shift+3", OAPI_KEY_3, {kLS}, true, [](Controls& c) { c.step_mode = 1; }},
    {"RShift+3", OAPI_KEY_3, {kRS}, true, [](Controls& c) { c.step_mode = 1; }},
    {"Ctrl+Shift+3 acts as Shift+3", OAPI_KEY_3, {kLC, kLS}, true, [](Controls& c) { c.step_mode = 1; }},
    {"Ctrl+3", OAPI_KEY_3, {kLC}, false, nullptr},
    {"4", OAPI_KEY_4, {}, true, [](Controls& c) { c.ftl_factor = 6; }},
    {"Shift+4", OAPI_KEY_4, {kLS}, false, nullptr},
    {"RCtrl+4", OAPI_KEY_4, {kRC}, false, nullptr},
    {"5", OAPI_KEY_5, {}, true, [](Controls& c) { c.view_index = 1; }},
    {"Shift+5", OAPI_KEY_5, {kLS}, true, [](Controls& c) { c.bay_sel = 2; }},
    {"Ctrl+5", OAPI_KEY_5, {kLC}, false, nullptr},
    {"G", OAPI_KEY_G, {}, true, [](Controls& c) { c.capture_mode = 1; }},
    {"Shift+G", OAPI_KEY_G, {kLS}, true, [](Controls& c) { c.strobes_off = 1; }},
    {"Ctrl+G", OAPI_KEY_G, {kLC}, false, nullptr},
    {"J with an empty bay", OAPI_KEY_J, {}, true, nullptr},
    {"Shift+J", OAPI_KEY_J, {kLS}, false, nullptr},
    {"K", OAPI_KEY_K, {}, true, [](Controls& c) { c.door_status = kMechOpening; }},
    {"Shift+K", OAPI_KEY_K, {kLS}, false, nullptr},
    {"Ctrl+K", OAPI_KEY_K, {kLC}, false, nullptr},
    {"Ctrl+B", OAPI_KEY_B, {kLC}, true, [](Controls& c) { c.panel_status = kMechClosing; }},
    {"RCtrl+B", OAPI_KEY_B, {kRC}, true, [](Controls& c) { c.panel_status = kMechClosing; }},
    {"B", OAPI_KEY_B, {}, false, nullptr},
    {"Ctrl+Shift+B takes the empty Shift entry", OAPI_KEY_B, {kLC, kLS}, false, nullptr},
    {"F8", OAPI_KEY_F8, {}, true, [](Controls& c) { c.inside_view = 1; }},
    {"Ctrl+F8", OAPI_KEY_F8, {kLC}, true, [](Controls& c) { c.pad_mode = 1; }},
    {"Shift+F8", OAPI_KEY_F8, {kLS}, false, nullptr},
    {"Ctrl+F11", OAPI_KEY_F11, {kLC}, true, [](Controls& c) { c.ftl_status = kMechClosing; }},
    {"F11", OAPI_KEY_F11, {}, false, nullptr},
    {"Ctrl+F12", OAPI_KEY_F12, {kLC}, true, [](Controls& c) { c.ftl_engaged = 1; }},
    {"F12", OAPI_KEY_F12, {}, false, nullptr},
    {"Shift+F12", OAPI_KEY_F12, {kLS}, false, nullptr},
    // Crew and cargo keys outside their rows' modifiers, and unlisted keys.
    {"Shift+E", OAPI_KEY_E, {kLS}, false, nullptr},
    {"Ctrl+1", OAPI_KEY_1, {kLC}, false, nullptr},
    {"Ctrl+9", OAPI_KEY_9, {kLC}, false, nullptr},
    {"Ctrl+Shift+9", OAPI_KEY_9, {kLC, kLS}, false, nullptr},
    {"Ctrl+Shift+C", OAPI_KEY_C, {kLC, kLS}, false, nullptr},
    {"Ctrl+Shift+8", OAPI_KEY_8, {kLC, kLS}, false, nullptr},
    {"Q", OAPI_KEY_Q, {}, false, nullptr},
    {"F1", OAPI_KEY_F1, {}, false, nullptr},
};

// Each chord is consumed or not as listed and changes exactly its own field;
// the drive is on-line at factor 5 so that every operation has an effect.
TEST_F(KarvexKeys, ChordsConsumeAndChangeExactlyTheirField) {
    for (const ChordCase& tc : kChordCases) {
        SCOPED_TRACE(tc.name);
        // Reloading for each chord keeps one command's effect out of the next case; otherwise the
        // factor, door and toggles would carry over and the listed values would no longer fit.
        load(testsupport::karvexScenario());
        k_ = karvex();
        ASSERT_NE(k_, nullptr);
        // Factor 5 leaves room for a step in both directions, so neither factor key can be stopped
        // by a limit.
        k_->drive.ftl_factor = 5;
        k_->drive.ftl_status = kMechOpen;
        k_->drive.ftl_proc = 1.0;
        // Taken after the drive is prepared and before the press, so the preparation does not
        // count as a change.
        Controls expected = Snapshot(*k_);
        if (tc.expect) tc.expect(expected);
        EXPECT_EQ(Press(tc.key, tc.held), tc.consumed ? 1 : 0);
        // Comparing the whole snapshot also catches side effects. For Ctrl+F11 the drive status
        // must go from kMechOpen to kMechClosing while the other thirteen fields keep their
        // values.
        EXPECT_EQ(Snapshot(*k_), expected);
    }
}

TEST_F(KarvexKeys, ReleasesAreNotConsumed) {
    const Controls before = Snapshot(*k_);
    for (DWORD key : {OAPI_KEY_3, OAPI_KEY_4, OAPI_KEY_5, OAPI_KEY_G, OAPI_KEY_J, OAPI_KEY_K, OAPI_KEY_F8}) {
        EXPECT_EQ(Press(key, {}, false), 0) << "key " << key;
    }
    // These three commands need Ctrl on the press, so the release is sent with Ctrl held too.
    // Without it a result of 0 would say nothing about releases.
    EXPECT_EQ(Press(OAPI_KEY_B, {kLC}, false), 0);
    EXPECT_EQ(Press(OAPI_KEY_F11, {kLC}, false), 0);
    EXPECT_EQ(Press(OAPI_KEY_F12, {kLC}, false), 0);
    EXPECT_EQ(Snapshot(*k_), before);
}

// The factor keys refuse silently while the panel is hidden, yet still keep
// the simulator from acting on them.
TEST_F(KarvexKeys, PadModeLocksFactorKeysButStillConsumesThem) {
    k_->drive.pad_mode = 1;
    k_->drive.ftl_factor = 5;
    EXPECT_EQ(Press(OAPI_KEY_3), 1);
    EXPECT_EQ(Press(OAPI_KEY_4), 1);
    EXPECT_EQ(k_->drive.ftl_factor, 5);
    // Ctrl+F8 switches pad mode back off, and the same key 4 that was refused now takes the factor
    // from 5 to 6. This shows that pad mode was what held it, not a limit of the factor.
    EXPECT_EQ(Press(OAPI_KEY_F8, {kLC}), 1);
    EXPECT_EQ(k_->drive.pad_mode, 0);
    EXPECT_EQ(Press(OAPI_KEY_4), 1);
    EXPECT_EQ(k_->drive.ftl_factor, 6);
}

// Every chord of the table, pressed and released, and the held distance keys:
// the key callbacks allocate nothing.
TEST_F(KarvexKeys, KeyCallbacksAllocateNothing) {
    k_->drive.ftl_status = kMechOpen;
    // Read after the fixture has loaded the scenario, because loading allocates. Keep SCOPED_TRACE
    // and other message building out of the loop below, since they would be counted as well.
    const uint64_t before = testsupport::allocationCount();
    // Nothing is reloaded between rounds, so the chords also run from states left by earlier ones.
    // Ctrl+F8 occurs once in the table: pad mode is on after the first pass, off after the second
    // and on after the third, so the distance keys at the end of a round are met both locked and
    // working.
    for (int round = 0; round < 3; ++round) {
        for (const ChordCase& tc : kChordCases) {
            Press(tc.key, tc.held);
            Press(tc.key, tc.held, false);
        }
        int bay = 2;
        // Codes from other modules use the key-state parameter to carry a pointer to their own
        // data, here one int with the bay number.
        k_->clbkConsumeBufferedKey(257, true, reinterpret_cast<char*>(&bay));
        k_->clbkConsumeBufferedKey(258, true, nullptr);
        KeyState ks = Held({kLS, OAPI_KEY_1, OAPI_KEY_2});
        k_->clbkConsumeDirectKey(ks.data());
    }
    EXPECT_EQ(testsupport::allocationCount() - before, 0u);
}

// ---- Codes from other modules ---------------------------------------------

constexpr char kCrateBlock[] =
    "Crate:UCGO\\Cargos\\Crate\n"
    "  STATUS Orbiting Earth\n"
    "  RPOS 7000000.00 0.00 300.00\n"
    "  RVEL 0.00 0.00 7546.05\n"
    "  AROT 0.00 0.00 0.00\n"
    "END\n";

class KarvexReleaseCode : public KarvexKeys {
protected:
    // The crate is attached at bay `bay` (1..3) by its first parent-side point.
    void AttachCrate(int bay) {
        // Each call starts from a fresh scenario with a free crate, so it can be used again after
        // an earlier case has released the crate. k_ is fetched anew before its attachment points
        // are used.
        load(testsupport::karvexScenario("", kCrateBlock));
        k_ = karvex();
        ASSERT_NE(k_, nullptr);
        const std::optional<sim::VesselView> crate = sim_->vessel("Crate");
        ASSERT_TRUE(crate);
        ASSERT_GT(crate->iface->AttachmentCount(true), 0u);
        // Bays are numbered from 1 but the attachment array from 0, so bay 2 uses att_aps[1].
        ASSERT_TRUE(k_->AttachChild(crate->handle, k_->att_aps[bay - 1], crate->iface->GetAttachmentHandle(true, 0)));
    }
    // The status is the handle of whatever is attached, or null for an empty point. It does not
    // tell which vessel is there; in these tests the crate is the one that was attached.
    bool CrateAt(int bay) const { return k_->GetAttachmentStatus(k_->att_aps[bay - 1]) != nullptr; }
    // `value` is a local copy and its address is valid just for the call, which is enough because
    // the answer comes back at once.
    int SendCode(DWORD code, int value, bool down = true) {
        return k_->clbkConsumeBufferedKey(code, down, reinterpret_cast<char*>(&value));
    }
    // The length of the difference between the two velocities, so it checks how fast the crate
    // leaves and not in which direction.
    double CrateSeparationSpeed() const {
        const std::optional<sim::VesselView> crate = sim_->vessel("Crate");
        const std::optional<sim::VesselView> ship = sim_->vessel("K1");
        return length(crate->rvel - ship->rvel);
    }
};

// The crate sits at bay 2 while bay 1 is selected: only n = 2 frees it, every
// n from 1 to 3 is consumed and any other n is left to the simulator.
TEST_F(KarvexReleaseCode, ReleasesOnlyTheNamedBay) {
    struct Case {
        int n;
        bool down;
        int consumed;
        bool released;
    };
    // Bays 1 and 3 are empty here, yet their codes are consumed. 0 and 4 lie just outside the
    // range, -1 checks that the value is treated as signed, and 257 has 1 as its low byte, so a
    // value cut down to a byte would pass for bay 1.
    const Case cases[] = {
        {2, true, 1, true},  {2, false, 1, true},  // the press flag is not looked at
        {1, true, 1, false}, {3, true, 1, false},
        {0, true, 0, false}, {4, true, 0, false}, {-1, true, 0, false}, {257, true, 0, false},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE("n = " + std::to_string(tc.n) + (tc.down ? " press" : " release"));
        AttachCrate(2);
        // The selected bay must differ from the one holding the crate. If both were 2, a release
        // that went by the selection instead of by n would pass unnoticed.
        ASSERT_EQ(k_->bay_sel, 1);
        EXPECT_EQ(SendCode(257, tc.n, tc.down), tc.consumed);
        EXPECT_EQ(CrateAt(2), !tc.released);
        if (tc.released) {
            EXPECT_NEAR(CrateSeparationSpeed(), 1.0, 1e-6);
        }
    }
}

TEST_F(KarvexReleaseCode, ThroughTheHostReleasesAtOneMetrePerSecond) {
    AttachCrate(3);
    sim_->queueCode(257, 3);
    sim_->runFrame();
    EXPECT_FALSE(CrateAt(3));
    // The tolerance is wider than in the direct test because a whole simulation frame runs between
    // the release and the measurement.
    EXPECT_NEAR(CrateSeparationSpeed(), 1.0, 1e-3);
}

TEST_F(KarvexReleaseCode, NullDataIsNotConsumed) {
    // The bay number is read through the pointer, so without one there is nothing to release,
    // whichever way the press flag is set. Code 258 needs no data and is answered even with null.
    EXPECT_EQ(k_->clbkConsumeBufferedKey(257, true, nullptr), 0);
    EXPECT_EQ(k_->clbkConsumeBufferedKey(257, false, nullptr), 0);
}

// 258 answers that the ship is there; other codes above the keyboard carry
// foreign data that must not be read as a keyboard state (the sanitizer run
// catches a read past the int).
TEST_F(KarvexReleaseCode, PresenceQueryAndForeignCodes) {
    EXPECT_EQ(SendCode(258, 0), 1);
    EXPECT_EQ(SendCode(258, 0, false), 1);
    EXPECT_EQ(k_->clbkConsumeBufferedKey(258, true, nullptr), 1);
    const Controls before = Snapshot(*k_);
    // 256 is the first code above the keyboard, 259 follows the two codes that are handled, and
    // the last is the largest DWORD, which would turn into -1 if it were taken as signed.
    for (DWORD code : {256u, 259u, 300u, 0xFFFFFFFFu}) EXPECT_EQ(SendCode(code, 1), 0) << "code " << code;
    EXPECT_EQ(Snapshot(*k_), before);
}

// ---- Chords through the simulator ----------------------------------------

TEST_F(KarvexKeys, HostChordsReachTheCommands) {
    sim_->queueKey(OAPI_KEY_3, true, {OAPI_KEY_LCONTROL, OAPI_KEY_LSHIFT});
    sim_->runFrame();
    EXPECT_EQ(k_->drive.step_mode, 1);

    // The release goes first, while the door is still closed: had it been taken as a press, the
    // door would already be opening.
    sim_->queueKey(OAPI_KEY_K, false);
    sim_->runFrame();
    EXPECT_EQ(k_->door_status, kMechClosed);

    sim_->queueKey(OAPI_KEY_K, true);
    sim_->runFrame();  // the toggle, then the first movement in the same frame
    EXPECT_EQ(k_->door_status, kMechOpening);
    // The door moves by 0.3 of its travel per second, so a frame of 0.1 s would bring it to 0.03.
    // A value of 0 would mean that the movement starts one frame after the key.
    EXPECT_NEAR(k_->door_proc, 0.3 * sim_->step(), 1e-12);

    sim_->queueKey(OAPI_KEY_B, true, {OAPI_KEY_RCONTROL});
    sim_->runFrame();
    EXPECT_EQ(k_->panel_status, kMechClosing);
}

// ---- Held jump-distance keys ------------------------------------------------

struct DirectCase {
    const char* name;
    double start;
    std::initializer_list<DWORD> held;
    double expected;
};

// Distances are in metres and each case is one call. Shift+1 from 3e6 would reach -2e6 and stops
// at 0. The last two cases fix the order of the keys: the distance is raised and clamped first,
// then lowered. At the cap the raise is lost and the result is 14,954,787,069.1; at 0 the raise to
// 1e6 is taken back. Lowering first would give the cap and 1e6 instead.
const DirectCase kDirectCases[] = {
    {"Shift+2 raises by 5000 km", 0.0, {kLS, OAPI_KEY_2}, 5e6},
    {"RShift+2", 0.0, {kRS, OAPI_KEY_2}, 5e6},
    {"Ctrl+2 raises by 1000 km", 0.0, {kLC, OAPI_KEY_2}, 1e6},
    {"RCtrl+2", 0.0, {kRC, OAPI_KEY_2}, 1e6},
    {"Ctrl+Shift+2 takes the Shift step", 0.0, {kLC, kLS, OAPI_KEY_2}, 5e6},
    {"Shift+1 lowers", 7e6, {kLS, OAPI_KEY_1}, 2e6},
    {"Shift+1 floors at 0", 3e6, {kLS, OAPI_KEY_1}, 0.0},
    {"Shift+2 caps at 0.1 AU", kMaxJumpDistance - 1e6, {kLS, OAPI_KEY_2}, kMaxJumpDistance},
    {"1 and 2 together cancel", 1e7, {kLS, OAPI_KEY_1, OAPI_KEY_2}, 1e7},
    {"1 and 2 together at the cap", kMaxJumpDistance, {kLS, OAPI_KEY_1, OAPI_KEY_2}, kMaxJumpDistance - 5e6},
    {"1 and 2 together at 0", 0.0, {kLC, OAPI_KEY_1, OAPI_KEY_2}, 0.0},
};

TEST_F(KarvexKeys, DirectKeysChangeTheJumpDistanceAndClearTheirDigit) {
    for (const DirectCase& tc : kDirectCases) {
        SCOPED_TRACE(tc.name);
        // The distance is the one thing a case changes on the ship, so setting it here is enough
        // and no reload is needed.
        k_->drive.jump_dist = tc.start;
        KeyState ks = Held(tc.held);
        // The callback returns 0 even when it has acted. It takes a key from the simulator by
        // clearing that key in the state it was given, which the next checks look at.
        EXPECT_EQ(k_->clbkConsumeDirectKey(ks.data()), 0);
        EXPECT_EQ(k_->drive.jump_dist, tc.expected);
        EXPECT_EQ(ks[OAPI_KEY_1], 0);
        EXPECT_EQ(ks[OAPI_KEY_2], 0);
        EXPECT_TRUE(KEYMOD_SHIFT(ks.data()) || KEYMOD_CONTROL(ks.data())) << "modifiers stay held";
    }
}

// Without a modifier, or with the panel hidden, the digits are left alone for
// the simulator and the distance does not move.
TEST_F(KarvexKeys, DirectKeysIgnoredWithoutModifierOrInPadMode) {
    struct Case {
        const char* name;
        int pad_mode;
        std::initializer_list<DWORD> held;
    };
    const Case cases[] = {
        {"2 alone", 0, {OAPI_KEY_2}},
        {"1 alone", 0, {OAPI_KEY_1}},
        {"pad mode, Shift+2", 1, {kLS, OAPI_KEY_2}},
        {"pad mode, Ctrl+1", 1, {kLC, OAPI_KEY_1}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        k_->drive.pad_mode = tc.pad_mode;
        k_->drive.jump_dist = 1e7;
        KeyState ks = Held(tc.held);
        // The handler may write into ks, so a copy is needed to show that no key at all was
        // cleared.
        const KeyState before = ks;
        EXPECT_EQ(k_->clbkConsumeDirectKey(ks.data()), 0);
        EXPECT_EQ(k_->drive.jump_dist, 1e7);
        EXPECT_EQ(ks, before);
    }
}

TEST_F(KarvexKeys, HeldDistanceStaysWithinItsRange) {
    // 4000 steps of 5e6 m make 2e10 m, more than the range. From 0 the cap is reached at step
    // 2992, and the rest must leave it there. The way down takes 14,960 steps of 1e6 m, so 20000
    // also go well past 0.
    for (int frame = 0; frame < 4000; ++frame) {
        // Rebuilt for each frame because the handler clears the digit it has used; with a kept
        // state just the first call would move the distance.
        KeyState ks = Held({kLS, OAPI_KEY_2});
        k_->clbkConsumeDirectKey(ks.data());
    }
    EXPECT_EQ(k_->drive.jump_dist, kMaxJumpDistance);
    for (int frame = 0; frame < 20000; ++frame) {
        KeyState ks = Held({kLC, OAPI_KEY_1});
        k_->clbkConsumeDirectKey(ks.data());
    }
    EXPECT_EQ(k_->drive.jump_dist, 0.0);
}

TEST_F(KarvexKeys, HostHeldKeysRaiseTheDistanceEveryFrame) {
    // Three frames of 5e6 m give 15e6, so the digit cleared in one frame must be back in the next.
    // With Shift up, key 2 stays held but no longer moves the distance.
    sim_->setKeyHeld(OAPI_KEY_LSHIFT, true);
    sim_->setKeyHeld(OAPI_KEY_2, true);
    frames(3);
    EXPECT_EQ(k_->drive.jump_dist, 15e6);
    sim_->setKeyHeld(OAPI_KEY_LSHIFT, false);
    frames(2);
    EXPECT_EQ(k_->drive.jump_dist, 15e6);
}

// Every key row of every table, as the handler walks them. Two rows whose key
// and modifier states overlap would leave the later one dead, whichever table
// it is in; a new subsystem's rows join this list.
TEST(KeyRows, NoKeyAndModifierStateIsInTwoRows) {
    // KeyRow is a template on the object it acts on, so rows of different tables have different
    // types. This keeps the parts they have in common, so that all of them can be compared in one
    // list.
    struct Entry {
        const char* table;
        DWORD key;
        KeyModifiers modifiers;
    };
    std::vector<Entry> rows;
    for (const KeyRow<crew::ShipCrew>& r : crew::CrewKeyRows()) rows.push_back({"crew", r.key, r.modifiers});
    for (const KeyRow<Karvex>& r : ShipKeyRows()) rows.push_back({"ship", r.key, r.modifiers});
    for (const KeyRow<ftl::Drive>& r : ftl::DriveKeyRows()) rows.push_back({"drive", r.key, r.modifiers});
    for (const KeyRow<cargo::ShipHold>& r : cargo::CargoKeyRows()) rows.push_back({"cargo", r.key, r.modifiers});
    // Guards the comparison below, which would pass without checking anything if a table came back
    // empty. Adding a row means changing this number and the list in the message.
    ASSERT_EQ(rows.size(), 25u) << "M, E, 1, 2, A, any S, 3, Shift+3, 4, 5, Shift+5, G, Shift+G, J, K, Ctrl+B, F8, "
                                   "Ctrl+F8, Ctrl+F11, Ctrl+F12, 9, Shift+9, C, Shift+C, 8";
    for (size_t a = 0; a < rows.size(); ++a) {
        // Codes above 255 belong to other modules, such as 257 and 258.
        EXPECT_LE(rows[a].key, 255u) << rows[a].table << " row " << a << " is not a keyboard code";
        // Starting at a + 1 compares each pair once and no row with itself: 300 pairs for 25 rows.
        for (size_t b = a + 1; b < rows.size(); ++b) {
            // The same key may appear twice as long as no modifier state fits both rows, as with 3
            // and Shift+3.
            EXPECT_FALSE(rows[a].key == rows[b].key && KeyModifiersOverlap(rows[a].modifiers, rows[b].modifiers))
                << rows[a].table << " and " << rows[b].table << " rows share key 0x" << std::hex << rows[a].key;
        }
    }
}

}  // namespace
