// A new Karvex before any scenario line of its own: defaults and the HUD
// streak particles drawn from the simulation's chance.
#include <memory>
#include <cmath>
#include <iterator>
#include <vector>

#include "support/alloc_counter.h"
#include "support/vessel_views.h"

namespace {

using testsupport::KarvexTest;

using ConstructionTest = KarvexTest;

// Whichever allocation fails while a ship is made (the ship itself, or
// anything else made with new (std::nothrow) on the way), no ship is made and
// nothing else is harmed: the ship already there flies on, and the sanitizer
// build finds nothing leaked.
TEST_F(ConstructionTest, AShipThatCannotBeHadWholeIsNotMade) {
    load(testsupport::karvexScenario());
    VESSELSTATUS2 vs{};
    vs.version = 2;
    karvex()->GetStatusEx(&vs);
    vs.rpos.x += 1000.0;
    int failed = 0;
    for (int successes = 0; successes < 64; ++successes) {
        testsupport::failNothrowAllocationAfter(successes);
        const OBJHANDLE made = oapiCreateVesselEx("K2", "Karvex", &vs);
        if (testsupport::nothrowFailurePending()) {
            // The failure asked for was never reached: this time the ship was made.
            testsupport::failNothrowAllocationAfter(-1);
            EXPECT_NE(made, nullptr);
            break;
        }
        EXPECT_EQ(made, nullptr) << "allocation " << successes << " failed";
        EXPECT_FALSE(sim_->vessel("K2")) << "allocation " << successes << " failed";
        ++failed;
    }
    EXPECT_GE(failed, 1) << "the ship object";
    frames(2);
    EXPECT_NE(karvex(), nullptr);
}

TEST_F(ConstructionTest, DefaultsOfANewShip) {
    load(testsupport::karvexScenario());
    Karvex* k = karvex();
    ASSERT_NE(k, nullptr);

    struct Field {
        const char* name;
        double value, expected;
    };
    const Field fields[] = {
        {"cargo_msg_timer", k->cargo_msg.timer, 15}, {"cargo_sel", double(k->cargo_sel), -1},
        {"crew_sel", double(k->crew_sel), 0},         {"crew_msg_timer", k->crew_msg.timer, 15},
        {"crew_add.stage", double(k->crew_add.stage), 0},
        {"ftl_fx", double(k->drive.ftl_fx), 1},             {"ftl_factor", double(k->drive.ftl_factor), 1},
        {"warp_mode", double(k->drive.warp_mode), 1},       {"ftl_engaged", double(k->drive.ftl_engaged), 0},
        {"flash_done", double(k->drive.flash_done), 0},     {"flash_count", double(k->drive.flash_count), 0},
        {"view_index", double(k->view_index), 0},     {"capture_mode", double(k->capture_mode), 0},
        {"pad_mode", double(k->drive.pad_mode), 0},         {"step_mode", double(k->drive.step_mode), 0},
        {"strobes_off", double(k->strobes_off), 0},   {"low_fuel", double(k->drive.low_fuel), 0},
        {"door_status", double(k->door_status), 0},   {"panel_status", double(k->panel_status), 1},
        {"ftl_status", double(k->drive.ftl_status), 0},     {"jump_status", double(k->drive.jump_status), 0},
        {"panel_proc", k->panel_proc, 1},             {"spin_proc", k->spin_proc, 0},
        {"door_proc", k->door_proc, 0},               {"ftl_proc", k->drive.ftl_proc, 0},
        {"jump_proc", k->drive.jump_proc, 0},               {"flash_fade", k->drive.flash_fade, 0},
        {"saved_aperture", k->drive.saved_aperture, 0},     {"inside_view", double(k->inside_view), 0},
        {"bay_sel", double(k->bay_sel), 1},           {"step_size", k->drive.step_size, 0},
        {"gbody_alt", k->drive.gbody_alt, 0},               {"gbody_radius", k->drive.gbody_radius, 0},
        {"scoop_limit", k->drive.scoop_limit, 0},           {"jump_dist", k->drive.jump_dist, 0},
        {"spool_pct", k->drive.spool_pct, 0},
    };
    for (const Field& f : fields) EXPECT_EQ(f.value, f.expected) << f.name;

    EXPECT_STREQ(k->cargo_msg.text, "Cargo key: C/SHF+C = grapple/release, 9/SHF+9 = add cargo from disk, 8=infos on cargos");
    EXPECT_STREQ(k->crew_msg.text, "Welcome aboard ! E=EVA 1,2=select UMmu A=Open/Close airlock S=info M=add crew");

    struct Vector {
        const char* name;
        const VECTOR3& value;
    };
    const Vector zeros[] = {
        {"disp_rpos", k->drive.disp_rpos},       {"disp_rvel", k->drive.disp_rvel}, {"disp_local", k->drive.disp_local},
        {"disp_newpos", k->drive.disp_newpos},   {"flash_pos[0]", k->drive.flash_pos[0]}, {"flash_pos[1]", k->drive.flash_pos[1]},
    };
    for (const Vector& v : zeros) testsupport::ExpectVec(v.value, {0, 0, 0}, v.name);
    for (const BEACONLIGHTSPEC& s : k->nav_strobe) EXPECT_TRUE(s.active) << "strobes start lit";
}

// What construction has done by the time the simulator calls class set-up:
// the six animations exist (before any mesh does) and the streak particles
// have taken all their draws.
struct AtSetUp {
    bool called = false;
    size_t animations = 0, meshes = 0;
    double nextDraw = -1;
};
AtSetUp g_atSetUp;

class SetUpWitness : public Karvex {
public:
    using Karvex::Karvex;
    void clbkSetClassCaps(FILEHANDLE cfg) override {
        const std::optional<sim::VesselView> v = sim::Simulator::current()->vessel(GetHandle());
        g_atSetUp.called = true;
        g_atSetUp.animations = v ? v->animations.size() : 0;
        g_atSetUp.meshes = v ? v->meshes.size() : 0;
        g_atSetUp.nextDraw = oapiRand();
        Karvex::clbkSetClassCaps(cfg);
    }
};
VESSEL* WitnessInit(OBJHANDLE h, int fm) { return new SetUpWitness(h, fm, std::make_unique<SideRecords>()); }
void WitnessExit(VESSEL* v) { delete static_cast<SetUpWitness*>(v); }

TEST_F(ConstructionTest, AnimationsAndParticlesComeBeforeClassSetUp) {
    constexpr double kMarker = 0.321;  // the draw after the particles' 400
    std::vector<double> draws(4 * kStreakCount, 0.75);
    draws.push_back(kMarker);
    sim_->scriptRandom(draws);
    sim_->registerClass("Karvex", &WitnessInit, &WitnessExit);
    g_atSetUp = {};
    load(testsupport::karvexScenario());
    ASSERT_TRUE(g_atSetUp.called);
    EXPECT_EQ(g_atSetUp.animations, 6u);
    EXPECT_EQ(g_atSetUp.meshes, 0u);
    EXPECT_EQ(g_atSetUp.nextDraw, kMarker);
}

// Each particle takes four draws: sign x, magnitude x, sign y, magnitude y.
// A sign draw is positive only above 0.5; a magnitude m gives 1 + 3 m.
TEST_F(ConstructionTest, StreakParticlesFollowTheDrawsInOrder) {
    struct Particle {
        double signX, magX, signY, magY;
        double vx, vy;
    };
    const Particle pattern[] = {
        {0.5, 0.0, 0.5000001, 1.0, -1.0, 4.0},
        {0.0, 0.5, 1.0, 0.25, -2.5, 1.75},
        {0.9, 1.0 / 3.0, 0.4999999, 0.75, 2.0, -3.25},
        {0.75, 0.0, 0.25, 0.5, 1.0, -2.5},
    };
    constexpr int kPattern = int(std::size(pattern));
    constexpr double kScanTimerStart = 0.123;  // the one draw of class set-up: the airlock's scan timer
    constexpr double kAfterSetUp = 0.456;

    std::vector<double> draws;
    for (int i = 0; i < kStreakCount; ++i) {
        const Particle& p = pattern[i % kPattern];
        draws.insert(draws.end(), {p.signX, p.magX, p.signY, p.magY});
    }
    draws.push_back(kScanTimerStart);
    draws.push_back(kAfterSetUp);
    sim_->scriptRandom(draws);
    load(testsupport::karvexScenario());
    Karvex* k = karvex();
    ASSERT_NE(k, nullptr);

    for (int i = 0; i < kStreakCount; ++i) {
        const Particle& p = pattern[i % kPattern];
        EXPECT_EQ(k->star_x[i], 0.0) << "particle " << i;
        EXPECT_EQ(k->star_y[i], 0.0) << "particle " << i;
        EXPECT_DOUBLE_EQ(k->star_vx[i], p.vx) << "particle " << i;
        EXPECT_DOUBLE_EQ(k->star_vy[i], p.vy) << "particle " << i;
    }
    // Exactly four draws per particle, none elsewhere in construction, and
    // one in class set-up.
    EXPECT_EQ(oapiRand(), kAfterSetUp);
}

// Unscripted chance still gives every component a magnitude of 1 to 4.
TEST_F(ConstructionTest, StreakSpeedsStayWithinOneToFour) {
    load(testsupport::karvexScenario());
    Karvex* k = karvex();
    ASSERT_NE(k, nullptr);
    for (int i = 0; i < kStreakCount; ++i) {
        for (double v : {k->star_vx[i], k->star_vy[i]}) {
            EXPECT_GE(std::abs(v), 1.0) << "particle " << i;
            EXPECT_LE(std::abs(v), 4.0) << "particle " << i;
        }
    }
}

TEST(ModuleEntry, ExitWithNullDoesNothing) { ovcExit(nullptr); }

}  // namespace
