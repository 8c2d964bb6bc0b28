// The six animations as the simulator records them, and the per-step drivers
// of the spin and the bay leaves.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "support/alloc_counter.h"
#include "support/vessel_views.h"
#include "vessel/animations.h"

namespace {

using testsupport::ExpectVec;

// The product is formed in double and rounded to float once, at the end. ExpectRotation compares
// the result for exact equality, so a different order of rounding could fail it.
float Radians(double degrees) { return float(degrees * std::numbers::pi / 180.0); }

// A small craft with one point by which it hangs in a bay.
class BayCraft : public VESSEL2 {
public:
    BayCraft(OBJHANDLE h, int fm) : VESSEL2(h, fm) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        SetSize(3.0);
        SetEmptyMass(2000.0);
        // The attachment faces a parent (first argument true) and is the craft's only one, so the
        // bay test fetches it as GetAttachmentHandle(true, 0).
        CreateAttachment(true, {0, 0, 0}, {0, 0, -1}, {0, 1, 0}, "XS");
    }
};
VESSEL* BayCraftInit(OBJHANDLE h, int fm) { return new BayCraft(h, fm); }
// The cast gives delete the type that BayCraftInit created.
void BayCraftExit(VESSEL* v) { delete static_cast<BayCraft*>(v); }

// The craft shares K1's velocity and x and y position and sits 60 m away along z.
const char* const kCraftBlock =
    "C1:KxBayCraft\n"
    "  STATUS Orbiting Earth\n"
    "  RPOS 7000000.00 0.00 60.00\n"
    "  RVEL 0.00 0.00 7546.05\n"
    "END\n";

class AnimationsTest : public testsupport::LoadedKarvexTest {
protected:
    // Calls KarvexTest::SetUp and skips LoadedKarvexTest's, which would load the scenario at once:
    // KxBayCraft must be registered before a scenario that names it is loaded.
    void SetUp() override {
        KarvexTest::SetUp();
        sim_->registerClass("KxBayCraft", &BayCraftInit, &BayCraftExit);
        loadShip(kCraftBlock);
    }
    // Takes a new view at each call, because view_ keeps the states as they were at loading. An
    // index the ship does not have makes at() throw.
    double animState(UINT anim) const { return sim_->vessel("K1")->animationStates.at(anim); }
};

// One expected row: the groups in the order the transform lists them, and the turn in degrees
// between state 0 and state 1.
struct Rotation {
    UINT mesh;
    std::vector<UINT> groups;
    VECTOR3 ref, axis;
    double degrees;
};

void ExpectRotation(const sim::AnimComponentView& c, const Rotation& want, const std::string& what) {
    ASSERT_NE(c.transform, nullptr) << what;
    // The type is settled before the downcast below; on a mismatch the helper returns and the cast
    // is never reached.
    ASSERT_EQ(c.transform->Type(), MGROUP_TRANSFORM::ROTATE) << what;
    const auto& r = static_cast<const MGROUP_ROTATE&>(*c.transform);
    EXPECT_EQ(r.mesh, want.mesh) << what;
    EXPECT_EQ(std::vector<UINT>(r.grp, r.grp + r.ngrp), want.groups) << what;
    ExpectVec(r.ref, want.ref, what + " reference");
    ExpectVec(r.axis, want.axis, what + " axis");
    EXPECT_EQ(r.angle, Radians(want.degrees)) << what;
}

TEST_F(AnimationsTest, SixAnimationsInCreationOrder) {
    ASSERT_EQ(view_->animations.size(), 6u);
    EXPECT_EQ(k_->anim_spin, 0u);
    EXPECT_EQ(k_->anim_panels, 1u);
    EXPECT_EQ(k_->anim_bay[0], 2u);
    EXPECT_EQ(k_->anim_bay[1], 3u);
    EXPECT_EQ(k_->anim_bay[2], 4u);
    EXPECT_EQ(k_->anim_door, 5u);
    for (size_t a = 0; a < view_->animations.size(); ++a) {
        EXPECT_EQ(view_->animations[a].initialState, 0.0) << "animation " << a;
        for (const sim::AnimComponentView& c : view_->animations[a].components) {
            EXPECT_EQ(c.state0, 0.0) << "animation " << a;
            EXPECT_EQ(c.state1, 1.0) << "animation " << a;
            // No component hangs on another, so each one moves by its own transform alone.
            EXPECT_EQ(c.parent, nullptr) << "animation " << a;
        }
    }
}

TEST_F(AnimationsTest, RotationComponents) {
    struct Anim {
        const char* name;
        UINT index;
        std::vector<Rotation> rotations;
    };
    const VECTOR3 hub{0, -16.831, 0}, z{0, 0, 1};
    // Groups 4 and 3 turn against group 2 about the same hub and axis, hence the opposite signs.
    // The leaves of a bay are mirrored likewise: those of APS2 hinge at x -13.655 and -19.172,
    // which is 2.7585 either side of -16.4135, and swing 66.5 degrees in opposite directions.
    // Their axis runs along z, so the z of the reference point does not affect the motion.
    const std::vector<Anim> anims = {
        {"spin", k_->anim_spin,
         {{1, {4}, hub, {0, 0, -1}, -360},
          {1, {3}, hub, {0, 0, -1}, -360},
          {1, {2}, hub, {0, 0, -1}, 360},
          {1, {1}, {0, -16.751, -133.78}, {1, 0, 0}, -360},
          {1, {0}, {0, -16.751, -156.49}, {1, 0, 0}, -360}}},
        {"panels", k_->anim_panels,
         {{0, {2729, 1677, 1679, 4325, 2728, 1674, 1681, 4324}, {0, -23.373, -73.264}, {1, 0, 0}, -25},
          {0, {2727, 1676, 1678, 4323, 2726, 1675, 1680, 4322}, {0, -26.813, -132.23}, {1, 0, 0}, -25},
          {0, {2732, 1688, 1684, 4328}, {19.975, 0, -16.195}, {0, 1, 0}, -25},
          {0, {2731, 1687, 1683, 4327}, {-19.975, 0, -16.195}, {0, 1, 0}, 25},
          {0, {2733, 1689, 1685, 4329}, {32.955, 0, -76.902}, {0, 1, 0}, -25},
          {0, {2730, 1686, 1682, 4326}, {-32.955, 0, -76.902}, {0, 1, 0}, 25}}},
        {"APS1", k_->anim_bay[0],
         {{0, {2240}, {2.7611, -0.1, 0}, z, -66.5}, {0, {2241}, {-2.7611, -0.1, 0}, z, 66.5}}},
        {"APS2", k_->anim_bay[1],
         {{0, {2244}, {-13.655, 3.7484, 0}, z, -66.5}, {0, {2245}, {-19.172, 3.7484, 0}, z, 66.5}}},
        {"APS3", k_->anim_bay[2],
         {{0, {2243}, {-13.655, 3.7484, 0}, z, -66.5}, {0, {2242}, {-19.172, 3.7484, 0}, z, 66.5}}},
    };
    for (const Anim& a : anims) {
        const sim::AnimationView& v = view_->animations.at(a.index);
        // The counts must agree before the loop indexes both lists with the same i.
        ASSERT_EQ(v.components.size(), a.rotations.size()) << a.name;
        for (size_t i = 0; i < a.rotations.size(); ++i)
            ExpectRotation(v.components[i], a.rotations[i], std::string(a.name) + " component " + std::to_string(i));
    }
}

// Two translations of the same groups, each with its own list: 6 m at state 1.
TEST_F(AnimationsTest, DoorSinksTwiceThreeMetres) {
    const sim::AnimationView& door = view_->animations.at(k_->anim_door);
    ASSERT_EQ(door.components.size(), 2u);
    std::vector<const UINT*> lists;
    for (const sim::AnimComponentView& c : door.components) {
        ASSERT_EQ(c.transform->Type(), MGROUP_TRANSFORM::TRANSLATE);
        const auto& t = static_cast<const MGROUP_TRANSLATE&>(*c.transform);
        EXPECT_EQ(t.mesh, 0u);
        EXPECT_EQ(std::vector<UINT>(t.grp, t.grp + t.ngrp), (std::vector<UINT>{2801, 2802}));
        ExpectVec(t.shift, {0, -3, 0}, "door shift");
        lists.push_back(t.grp);
    }
    // The lists hold equal numbers, so this compares their addresses.
    EXPECT_NE(lists[0], lists[1]);
}

// Every group a transform moves exists in the mesh it names, as loaded from
// the bundled files.
TEST_F(AnimationsTest, MovedGroupsExistInTheirMeshes) {
    ASSERT_EQ(view_->meshes.size(), 2u);
    for (size_t a = 0; a < view_->animations.size(); ++a) {
        for (const sim::AnimComponentView& c : view_->animations[a].components) {
            const MGROUP_TRANSFORM& t = *c.transform;
            ASSERT_LT(t.mesh, view_->meshes.size()) << "animation " << a;
            // Valid group numbers run from 0 to groups - 1: the panels' group 4329 needs a mesh of
            // at least 4330 groups.
            const int groups = view_->meshes[t.mesh].groups;
            for (UINT i = 0; i < t.ngrp; ++i)
                EXPECT_LT(int(t.grp[i]), groups) << "animation " << a << " mesh " << t.mesh;
        }
    }
}

TEST_F(AnimationsTest, TransformsAreSharedBetweenShips) {
    // Loads again over the scenario from SetUp, this time with K2 in place of the bay craft.
    loadShip(testsupport::kSecondKarvex);
    const std::optional<sim::VesselView> a = sim_->vessel("K1");
    const std::optional<sim::VesselView> b = sim_->vessel("K2");
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    ASSERT_EQ(a->animations.size(), b->animations.size());
    // Compares the pointers, so two equal but separate transforms would fail. at(c) throws if K2
    // has fewer components than K1.
    for (size_t i = 0; i < a->animations.size(); ++i)
        for (size_t c = 0; c < a->animations[i].components.size(); ++c)
            EXPECT_EQ(a->animations[i].components[c].transform, b->animations[i].components.at(c).transform)
                << "animation " << i << " component " << c;
}

// An occupied bay closes its leaves and darkens its indicator every step; once
// free its leaves open at once, but the indicator stays dark until a bay is
// selected.
TEST_F(AnimationsTest, BayLeavesFollowTheAttachments) {
    const std::optional<sim::VesselView> craftView = sim_->vessel("C1");
    ASSERT_TRUE(craftView);
    VESSEL* craft = craftView->iface;
    ASSERT_TRUE(k_->AttachChild(craftView->handle, k_->att_aps[1], craft->GetAttachmentHandle(true, 0)));

    // The selection counts bays from 1, since light 0 is the airlock's: bay 2 goes with
    // bay_light[2], but with att_aps[1] and anim_bay[1].
    k_->bay_sel = 2;
    k_->SelectBayIndicator();
    ASSERT_TRUE(k_->bay_light[2].active);

    k_->UpdateBayOccupancy();
    // State 1 is an open bay and 0 a closed one, so only the bay holding the craft reads 0.
    EXPECT_EQ(animState(k_->anim_bay[0]), 1.0);
    EXPECT_EQ(animState(k_->anim_bay[1]), 0.0);
    EXPECT_EQ(animState(k_->anim_bay[2]), 1.0);
    EXPECT_FALSE(k_->bay_light[2].active);
    EXPECT_TRUE(k_->bay_light[0].active) << "airlock light";

    // Selecting the occupied bay lights its indicator only until the next step.
    k_->SelectBayIndicator();
    EXPECT_TRUE(k_->bay_light[2].active);
    k_->UpdateBayOccupancy();
    EXPECT_FALSE(k_->bay_light[2].active);

    // With the craft gone, one more update opens the leaves, while the light needs the explicit
    // selection below.
    ASSERT_TRUE(k_->DetachChild(k_->att_aps[1], 0.0));
    k_->UpdateBayOccupancy();
    EXPECT_EQ(animState(k_->anim_bay[1]), 1.0);
    EXPECT_FALSE(k_->bay_light[2].active);
    k_->SelectBayIndicator();
    EXPECT_TRUE(k_->bay_light[2].active);
}

TEST_F(AnimationsTest, SpinAdvancesByTheLastStep) {
    sim_->setStep(0.5);
    // One frame has to run before oapiGetSimStep reports the new step, which StepSpin then uses.
    frames(1);
    const double dt = oapiGetSimStep();
    ASSERT_EQ(dt, 0.5);
    struct Case {
        double before, after;
    };
    // A step of 0.5 s adds 0.05. From 1.0 the phase still moves on to 1.05, while 1.02 is past 1
    // and restarts from 0, giving 0.05.
    const Case cases[] = {{0.3, 0.35}, {1.0, 1.05}, {1.02, 0.05}};
    for (const Case& c : cases) {
        k_->spin_proc = c.before;
        k_->StepSpin();
        EXPECT_NEAR(k_->spin_proc, c.after, 1e-12) << "from " << c.before;
        // The animation receives the phase unchanged, even a value above 1 such as 1.05.
        EXPECT_EQ(animState(k_->anim_spin), k_->spin_proc) << "from " << c.before;
    }
}

TEST_F(AnimationsTest, PerStepDriversAllocateNothing) {
    frames(1);
    // Counted after the frame, so whatever that frame allocated stays out of the comparison.
    const uint64_t before = testsupport::allocationCount();
    // A hundred rounds also catch an allocation that happens only now and then, such as a
    // container growing.
    for (int i = 0; i < 100; ++i) {
        k_->UpdateBayOccupancy();
        k_->StepSpin();
        k_->ApplyStrobes();
        k_->SelectBayIndicator();
    }
    EXPECT_EQ(testsupport::allocationCount(), before);
}

TEST(SpinPhase, AdvancesAndWrapsOncePastOne) {
    struct Case {
        double phase, dt, after;
    };
    // The phase gains dt / 10. Wrapping sets it to 0 and drops the excess, so 1.0001 with a 1 s
    // step gives 0.1 and not 0.1001; the tolerance is tight enough to tell them apart. The wrap
    // depends on the phase before the step, so it happens even when dt is 0.
    const Case cases[] = {
        {0.0, 0.05, 0.005},
        {0.5, 0.0, 0.5},
        {1.0, 1.0, 1.1},      // exactly 1 is not past 1
        {1.0001, 1.0, 0.1},   // wraps, then advances
        {1.0001, 0.0, 0.0},
        {0.95, 1.0, 1.05},    // may exceed 1 for one step
    };
    for (const Case& c : cases)
        EXPECT_NEAR(StepSpinPhase(c.phase, c.dt), c.after, 1e-12) << "phase " << c.phase << " dt " << c.dt;
}

// One turn takes 10 s: at 1 s steps the phase reaches 1.1 in step 11 and
// starts over in step 12.
TEST(SpinPhase, OneTurnInTenSeconds) {
    double phase = 0.0;
    // Ten additions of 0.1 end just short of 1 by rounding, so step 11 does not wrap.
    for (int i = 0; i < 11; ++i) phase = StepSpinPhase(phase, 1.0);
    EXPECT_NEAR(phase, 1.1, 1e-9);
    phase = StepSpinPhase(phase, 1.0);
    // The restart from 0 discards the rounding error gathered over the turn, which is why this
    // tolerance can be tighter than the one above.
    EXPECT_NEAR(phase, 0.1, 1e-12);
}

}  // namespace
