// Motion at its limits: forces no arithmetic can carry, and docked chains far
// longer than any real station.
#include <algorithm>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/simulator.h"
#include "host_test_support.h"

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

// Two ports, fore and aft, 5 m from the centre.
class Coupler : public VESSEL2 {
public:
    Coupler(OBJHANDLE h, int f) : VESSEL2(h, f) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        CreateDock(_V(0, 0, 5), _V(0, 0, 1), _V(0, 1, 0));
        CreateDock(_V(0, 0, -5), _V(0, 0, -1), _V(0, 1, 0));
    }
};

// A tow point and a port 20 km out along +x, far enough to carry a follower
// past a position the doubles near 1e20 m can tell apart from it; the tow
// releases its craft at 10 m/s in every post-step while told to. A hook to
// hang on another's tow.
class Hauler : public VESSEL2 {
public:
    Hauler(OBJHANDLE h, int f) : VESSEL2(h, f) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        bay = CreateAttachment(false, _V(2e4, 0, 0), _V(1, 0, 0), _V(0, 0, 1), "TOW");
        CreateAttachment(true, _V(0, 0, 0), _V(-1, 0, 0), _V(0, 0, 1), "HOOK");
        CreateDock(_V(2e4, 0, 0), _V(1, 0, 0), _V(0, 1, 0));
    }
    void clbkPostStep(double, double, double) override {
        if (releaseNow) DetachChild(bay, 10);
    }
    ATTACHMENTHANDLE bay{};
    static inline bool releaseNow = false;
};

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
    // Loads the ships, flies one frame to settle them, then times frames.
    double SecondsPerFrame(const std::string& ships, int frames) {
        EXPECT_TRUE(load(ships).ok);
        sim_->runFrame();
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < frames; ++f) sim_->runFrame();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
    }
    // The shortest of three timings, so that load from elsewhere on the
    // machine does not decide a comparison of two timings.
    double BestSecondsPerFrame(const std::string& ships, int frames) {
        double best = SecondsPerFrame(ships, frames);
        for (int i = 0; i < 2; ++i) best = std::min(best, SecondsPerFrame(ships, frames));
        return best;
    }
    sim::Status load(const std::string& ships) {
        return sim_->loadScenarioText("BEGIN_ENVIRONMENT\n  System Sol\nEND_ENVIRONMENT\nBEGIN_SHIPS\n" + ships +
                                      "END_SHIPS\n");
    }
    std::unique_ptr<sim::Simulator> sim_;
};

constexpr char kOrbit[] = "  STATUS Orbiting Earth\n  RPOS 7000000 0 0\n  RVEL 0 7546 0\n";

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
        const sim::VesselView* v = sim_->vessel("P");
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
    const sim::VesselView* v = sim_->vessel("P");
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

TEST_F(MotionLimits, LongDockedChainsMoveInLinearTime) {
    // C0 aft to C1 fore, C1 aft to C2 fore ...; each vessel 10 m further along.
    // Timed against the same vessels flying apart, each by the short step of
    // a lone vessel: the walk over the chain's ports takes a dozen or so times
    // as long per frame, one that searched the chain for each member's mate
    // took hundreds of times as long.
    constexpr int kLength = 24000;
    constexpr int kFrames = 20;
    auto secondsPerFrame = [&](bool docked) {
        std::string ships;
        for (int i = 0; i < kLength; ++i) {
            std::string lines = kOrbit;
            if (docked && i + 1 < kLength) lines += "  DOCKINFO 1:0,C" + std::to_string(i + 1) + "\n";
            ships += "C" + std::to_string(i) + ":Coupler\n" + lines + "END\n";
        }
        return BestSecondsPerFrame(ships, kFrames);
    };
    const double apart = secondsPerFrame(false);
    const double chain = secondsPerFrame(true);
    EXPECT_LT(chain, 40 * apart) << "per frame: " << apart << " s apart, " << chain << " s docked";
    const VECTOR3 a = sim_->vessel("C0")->rpos, b = sim_->vessel("C" + std::to_string(kLength - 1))->rpos;
    EXPECT_NEAR(length(a - b), 10.0 * (kLength - 1), 1e-3);
}

TEST_F(MotionLimits, LongAttachedChainsWithDockedMatesMoveInLinearTime) {
    // A0 tows A1, A1 tows A2 ..., and a free mate Xi flies beside every link
    // Ai. Timed against the same world with no mate docked: docking each Xi
    // to its Ai adds a few steps per link, but finding the top of a link's
    // chain by walking up from it, for each mate, took the square of the
    // length (a hundred times as long).
    constexpr int kLength = 8000;
    constexpr int kFrames = 10;
    auto secondsPerFrame = [&](bool docked) {
        std::string ships;
        for (int i = 0; i < kLength; ++i) {
            std::string lines = kOrbit;
            if (i > 0) lines += "  ATTACHED 0:0,A" + std::to_string(i - 1) + "\n";
            ships += "A" + std::to_string(i) + ":Hauler\n" + lines + "END\n";
            if (i == 0) continue;
            lines = kOrbit;
            if (docked) lines += "  DOCKINFO 0:0,A" + std::to_string(i) + "\n";
            ships += "X" + std::to_string(i) + ":Hauler\n" + lines + "END\n";
        }
        return BestSecondsPerFrame(ships, kFrames);
    };
    const double apart = secondsPerFrame(false);
    const double docked = secondsPerFrame(true);
    EXPECT_LT(docked, 15 * apart) << "per frame: " << apart << " s with no mate docked, " << docked << " s docked";
    // The last mate sits on its link's port, 20 km out along x from each.
    const sim::VesselView* a = sim_->vessel("A" + std::to_string(kLength - 1));
    const sim::VesselView* x = sim_->vessel("X" + std::to_string(kLength - 1));
    EXPECT_NEAR(length(a->rpos - x->rpos), 4e4, 1e-3);
}

}  // namespace
