// The toggle rule and the mechanism step as functions of their inputs.
#include <gtest/gtest.h>

#include <vector>

#include "common/mechanism.h"

namespace {

// A toggle looks only at the state, never at a position. The table pairs the four named states
// with 4, 17 and -1, which belong to none of them: such a number counts as not closed, so it goes
// to closing.
TEST(MechanismToggle, ClosedOrClosingOpensEverythingElseCloses) {
    struct Case {
        int before, after;
    };
    const Case cases[] = {
        {kMechClosed, kMechOpening},  {kMechClosing, kMechOpening}, {kMechOpen, kMechClosing},
        {kMechOpening, kMechClosing}, {4, kMechClosing},            {17, kMechClosing},
        {-1, kMechClosing},
    };
    for (const Case& c : cases) {
        int s = c.before;
        ToggleMechanism(s);
        EXPECT_EQ(s, c.after) << "from state " << c.before;
    }
}

TEST(MechanismStep, OneStepFromEachState) {
    // The inputs come first, then what the step must give back: ran is the expected return value,
    // statusAfter and posAfter the state and position it leaves in the caller's variables.
    struct Case {
        const char* what;
        int status;
        double pos, rate, dt;
        bool ran;
        int statusAfter;
        double posAfter;
    };
    // The end is tested on the position before the move. Closing from 0.2 at rate 0.3 for 1 s
    // would reach -0.1, so it is held at 0.0 with the state still closing; only a step that starts
    // at 0.0 changes the state to closed. A position already past its end, such as -0.1 or 1.5, is
    // left as it is when the state comes to rest.
    const Case cases[] = {
        {"closed rests", kMechClosed, 0.0, 0.3, 1.0, false, kMechClosed, 0.0},
        {"open rests", kMechOpen, 1.0, 0.3, 1.0, false, kMechOpen, 1.0},
        {"rest state does not move a stray position", kMechOpen, 0.4, 0.3, 1.0, false, kMechOpen, 0.4},
        {"closing moves down", kMechClosing, 0.5, 0.3, 1.0, true, kMechClosing, 0.2},
        {"closing stops at 0", kMechClosing, 0.2, 0.3, 1.0, true, kMechClosing, 0.0},
        {"closing at 0 comes to rest", kMechClosing, 0.0, 0.3, 1.0, true, kMechClosed, 0.0},
        {"closing below 0 comes to rest", kMechClosing, -0.1, 0.3, 1.0, true, kMechClosed, -0.1},
        {"opening moves up", kMechOpening, 0.5, 0.3, 1.0, true, kMechOpening, 0.8},
        {"opening stops at 1", kMechOpening, 0.9, 0.3, 1.0, true, kMechOpening, 1.0},
        {"opening at 1 comes to rest", kMechOpening, 1.0, 0.3, 1.0, true, kMechOpen, 1.0},
        {"opening above 1 comes to rest", kMechOpening, 1.5, 0.3, 1.0, true, kMechOpen, 1.5},
        {"state above 3 opens", 9, 0.5, 0.3, 1.0, true, 9, 0.8},
        {"state above 3 at 1 rests open", 9, 1.0, 0.3, 1.0, true, kMechOpen, 1.0},
        {"zero step holds a moving position", kMechOpening, 0.5, 0.3, 0.0, true, kMechOpening, 0.5},
        {"zero step still ends an opening at 1", kMechOpening, 1.0, 0.3, 0.0, true, kMechOpen, 1.0},
        {"zero step still ends a closing at 0", kMechClosing, 0.0, 0.3, 0.0, true, kMechClosed, 0.0},
        {"spool rate", kMechOpening, 0.0, 0.1, 0.05, true, kMechOpening, 0.005},
    };
    for (const Case& c : cases) {
        int s = c.status;
        double p = c.pos;
        // True means the state was a moving one on entry, even if the position did not change, as
        // in the rows with a zero step.
        EXPECT_EQ(StepMechanism(s, p, c.rate, c.dt), c.ran) << c.what;
        EXPECT_EQ(s, c.statusAfter) << c.what;
        EXPECT_NEAR(p, c.posAfter, 1e-12) << c.what;
    }
}

// Toggling a closed door: four 1 s steps to the open end, the state comes to
// rest in the fifth.
TEST(MechanismStep, FullStrokeArrivesThenRestsOneStepLater) {
    int s = kMechClosed;
    double p = 0.0;
    ToggleMechanism(s);
    // The last step would give 0.9 + 0.3 = 1.2 and is cut to 1.0.
    const double expected[] = {0.3, 0.6, 0.9, 1.0};
    for (double e : expected) {
        ASSERT_TRUE(StepMechanism(s, p, 0.3, 1.0));
        EXPECT_NEAR(p, e, 1e-12);
        EXPECT_EQ(s, kMechOpening);
    }
    ASSERT_TRUE(StepMechanism(s, p, 0.3, 1.0));
    EXPECT_EQ(s, kMechOpen);
    // Exact, unlike the checks on the way: the position is set to the limit itself, not summed up
    // to it.
    EXPECT_EQ(p, 1.0);
    EXPECT_FALSE(StepMechanism(s, p, 0.3, 1.0));
}

// A toggle leaves the position alone, so each half-second step moves 0.3 * 0.5 = 0.15 from the
// current place: 0.45 down to 0.30, then back up.
TEST(MechanismStep, ToggleDuringMotionReversesFromWhereItStands) {
    int s = kMechOpening;
    double p = 0.45;
    ToggleMechanism(s);
    ASSERT_EQ(s, kMechClosing);
    StepMechanism(s, p, 0.3, 0.5);
    EXPECT_NEAR(p, 0.30, 1e-12);
    ToggleMechanism(s);
    ASSERT_EQ(s, kMechOpening);
    StepMechanism(s, p, 0.3, 0.5);
    EXPECT_NEAR(p, 0.45, 1e-12);
}

// Loaded states whose position is already at the end come to rest in the
// first step without moving.
TEST(MechanismStep, LoadedStateAtItsEndRestsInFirstStep) {
    struct Case {
        int status;
        double pos;
        int rest;
    };
    const Case cases[] = {{kMechOpening, 1.0, kMechOpen}, {kMechClosing, 0.0, kMechClosed}};
    for (const Case& c : cases) {
        int s = c.status;
        double p = c.pos;
        StepMechanism(s, p, 0.3, 0.05);
        EXPECT_EQ(s, c.rest) << "loaded state " << c.status;
        // A move would have shown as 0.3 * 0.05 = 0.015, so the position is compared without
        // tolerance.
        EXPECT_EQ(p, c.pos);
    }
}

}  // namespace
