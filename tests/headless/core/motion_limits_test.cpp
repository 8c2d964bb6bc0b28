// Motion at its limits: forces no arithmetic can carry, and docked chains far
// longer than any real station.
#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/simulator.h"
#include "headless/core/link_chains.h"
#include "headless/host_test_support.h"

namespace {

// Pushes itself every frame with the force and lever the test sets.
class Pusher : public VESSEL2 {
public:
    Pusher(OBJHANDLE h, int f) : VESSEL2(h, f) {}
    void clbkSetClassCaps(FILEHANDLE) override { SetEmptyMass(1000); }
    void clbkPostStep(double, double, double) override {
        for (const Push& p : pushes) AddForce(p.force, p.at);
    }
    struct Push {
        VECTOR3 force, at;
    };
    static inline std::vector<Push> pushes;
};

using linkchains::Coupler;
using linkchains::Hauler;

class MotionLimits : public ::testing::Test {
protected:
    void SetUp() override {
        sim_ = std::make_unique<sim::Simulator>(hosttest::bundledRootOptions());
        hosttest::failOnViolation(*sim_);
        sim_->registerClass("Pusher", &hosttest::initVessel<Pusher>, &hosttest::exitVessel<Pusher>);
        sim_->registerClass("Coupler", &hosttest::initVessel<Coupler>, &hosttest::exitVessel<Coupler>);
        sim_->registerClass("Hauler", &hosttest::initVessel<Hauler>, &hosttest::exitVessel<Hauler>);
    }
    void TearDown() override {
        Pusher::pushes.clear();
        Hauler::releaseNow = false;
    }
    sim::Status load(const std::string& ships) {
        return sim_->loadScenarioText(linkchains::scenarioOf(ships));
    }
    std::unique_ptr<sim::Simulator> sim_;
};

using linkchains::kOrbit;

bool finite3(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST_F(MotionLimits, ForcesTooLargeForTheArithmeticLeaveTheVesselAsItWas) {
    constexpr double kHuge = std::numeric_limits<double>::max();
    struct Case {
        const char* what;
        std::vector<Pusher::Push> pushes;
    };
    const Case cases[] = {
        {"the largest force", {{{kHuge, 0, 0}, {0, 0, 0}}}},
        {"two forces summing past the largest", {{{kHuge, 0, 0}, {0, 0, 0}}, {{kHuge, 0, 0}, {0, 0, 0}}}},
        {"opposite forces summing to nothing computable", {{{kHuge, 0, 0}, {0, 0, 0}}, {{-kHuge, 0, 0}, {0, 0, 0}}}},
        {"a torque past the largest", {{{0, 1e200, 0}, {1e200, 0, 0}}}},
        {"a force fast enough in one step", {{{1e300, 0, 0}, {0, 0, 0}}}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(load("P:Pusher\n" + std::string(kOrbit) + "END\n").ok);
        Pusher::pushes = c.pushes;
        for (int f = 0; f < 5; ++f) sim_->runFrame();
        const std::optional<sim::VesselView> v = sim_->vessel("P");
        EXPECT_TRUE(finite3(v->rpos) && finite3(v->rvel) && finite3(v->vrot)) << c.what;
        for (const double* m = &v->rot.m11; m <= &v->rot.m33; ++m) EXPECT_TRUE(std::isfinite(*m)) << c.what;
        // Gravity alone moved it: the refused pushes added nothing.
        EXPECT_LT(std::fabs(v->rvel.y - 7546), 1.0) << c.what;
        const std::string saved = sim_->saveScenarioText();
        EXPECT_EQ(saved.find("nan"), std::string::npos) << c.what << "\n" << saved;
        EXPECT_EQ(saved.find("inf"), std::string::npos) << c.what << "\n" << saved;
        Pusher::pushes.clear();
        const sim::Status again = sim_->loadScenarioText(saved);
        EXPECT_TRUE(again.ok) << c.what << ": " << again.error;
    }
}

TEST_F(MotionLimits, ForcesWithinReachStillMoveTheVessel) {
    ASSERT_TRUE(load("P:Pusher\n" + std::string(kOrbit) + "END\n").ok);
    Pusher::pushes = {{{0, 0, 1000}, {0, 1, 0}}};  // 1 m/s² along z, and a torque about x
    sim_->runFrame();  // pushed after this frame's motion
    sim_->runFrame();
    const std::optional<sim::VesselView> v = sim_->vessel("P");
    EXPECT_NEAR(v->rvel.z, 0.05, 1e-9);  // one 0.05 s step
    EXPECT_NE(v->vrot.x, 0.0);
}

TEST_F(MotionLimits, SavedVelocityBeyondLoadBound) {
    // Each world loads within the bounds (positions 1e20 m from the body,
    // speeds 1e15 m/s); whatever a few frames of flight make of it must be
    // saved as a file that loads again and saves the same.
    struct Case {
        const char* what;
        std::string ships;
        bool release;
    };
    const Case cases[] = {
        {"a ship millimetres from the centre of Earth, whose gravity no step can carry",
         "S:Pusher\n  STATUS Orbiting Earth\n  RPOS 0 0.0037 0.0025\n  RVEL 0 0.07546 0.05\nEND\n", false},
        {"a ship at the edge relative to Earth, where the Sun pulls hardest",
         "S:Pusher\n  STATUS Orbiting Earth\n  RPOS 1e20 0 0\n  RVEL 0 0 0\nEND\n", false},
        {"a craft hanging on the outer side of a ship at the edge",
         "S:Hauler\n  STATUS Orbiting Sun\n  RPOS 1e20 0 0\n  RVEL 0 0 0\nEND\n"
         "K:Hauler\n  STATUS Orbiting Sun\n  ATTACHED 0:0,S\nEND\n",
         false},
        {"a mate docked on the outer side of a ship at the edge",
         "S:Hauler\n  STATUS Orbiting Sun\n  RPOS 1e20 0 0\n  RVEL 0 0 0\n  DOCKINFO 0:0,M\nEND\n"
         "M:Hauler\n  STATUS Orbiting Sun\n  RPOS 1e20 0 0\n  RVEL 0 0 0\nEND\n",
         false},
        {"a craft released forwards from a ship at the top speed",
         "S:Hauler\n  STATUS Orbiting Sun\n  RPOS 1e19 0 0\n  RVEL 1e15 0 0\nEND\n"
         "K:Hauler\n  STATUS Orbiting Sun\n  ATTACHED 0:0,S\nEND\n",
         true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(load(c.ships).ok) << c.what;
        Hauler::releaseNow = c.release;
        for (int f = 0; f < 4; ++f) sim_->runFrame();
        Hauler::releaseNow = false;
        const std::string saved = sim_->saveScenarioText();
        const sim::Status again = sim_->loadScenarioText(saved);
        EXPECT_TRUE(again.ok) << c.what << ": " << again.error << "\n" << saved;
        if (again.ok) {
            EXPECT_EQ(sim_->saveScenarioText(), saved) << c.what;
        }
    }
}

// How long a frame of these chains takes beside the same vessels unlinked is
// measured in bench/link_bench.cpp; here they must stand where their links put them.
TEST_F(MotionLimits, LongDockedChainsStandPortToPort) {
    constexpr int kLength = 24000;
    ASSERT_TRUE(load(linkchains::couplerShips(kLength, true)).ok);
    sim_->runFrame();
    sim_->runFrame();
    const VECTOR3 a = sim_->vessel("C0")->rpos, b = sim_->vessel("C" + std::to_string(kLength - 1))->rpos;
    EXPECT_NEAR(length(a - b), 10.0 * (kLength - 1), 1e-3);
}

TEST_F(MotionLimits, LongAttachedChainsCarryTheirDockedMates) {
    constexpr int kLength = 8000;
    ASSERT_TRUE(load(linkchains::towShips(kLength, true)).ok);
    sim_->runFrame();
    sim_->runFrame();
    // The last mate sits on its link's port, 20 km out along x from each.
    const std::optional<sim::VesselView> a = sim_->vessel("A" + std::to_string(kLength - 1));
    const std::optional<sim::VesselView> x = sim_->vessel("X" + std::to_string(kLength - 1));
    EXPECT_NEAR(length(a->rpos - x->rpos), 4e4, 1e-3);
}

}  // namespace
