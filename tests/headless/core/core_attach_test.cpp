// Attachments (both sides, refusals, status, detaching with a push, children
// following their parent) and docking ports.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/simulator.h"
#include "headless/host_test_support.h"

namespace {

// A carrier with two child-side points and one parent-side point, and one
// docking port; the same class serves as carrier, payload and mate.
class Craft : public VESSEL2 {
public:
    Craft(OBJHANDLE h, int f) : VESSEL2(h, f) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        bay[0] = CreateAttachment(false, _V(0, 0, 10), _V(0, 1, 0), _V(0, 0, 1), "BAY1");
        bay[1] = CreateAttachment(false, _V(0, 0, -10), _V(0, -1, 0), _V(0, 0, 1), "BAY2");
        hook = CreateAttachment(true, _V(0, -2, 0), _V(0, -1, 0), _V(0, 0, 1), "HOOK");
        port = CreateDock(_V(0, 0, 5), _V(0, 0, 1), _V(0, 1, 0));
    }
    // Sets its own state in every post-step while told to, as a drive does.
    void clbkPostStep(double, double, double) override {
        if (jump.y != 0) {
            VESSELSTATUS2 vs{};
            vs.version = 2;
            GetStatusEx(&vs);
            vs.rpos += jump;
            DefSetStateEx(&vs);
        }
        if (turn) {
            MATRIX3 r;
            GetRotationMatrix(r);
            SetRotationMatrix(mul(r, _M(0, 0, 1, 0, 1, 0, -1, 0, 0)));  // a quarter turn about y
        }
    }
    VECTOR3 jump{0, 0, 0};
    bool turn = false;
    ATTACHMENTHANDLE bay[2]{};
    ATTACHMENTHANDLE hook{};
    DOCKHANDLE port{};
};

// A Craft with a second port, aft.
class Hub : public Craft {
public:
    using Craft::Craft;
    void clbkSetClassCaps(FILEHANDLE cfg) override {
        Craft::clbkSetClassCaps(cfg);
        CreateDock(_V(0, 0, -5), _V(0, 0, -1), _V(0, 1, 0));
    }
};

// Measures, in its post-step, how far a child's hook stands from its
// parent's first bay; created last, so it runs after every other post-step.
class Watch : public VESSEL2 {
public:
    using VESSEL2::VESSEL2;
    void clbkPostStep(double, double, double) override {
        if (parent == nullptr || child == nullptr) return;
        VECTOR3 bay, hook;
        parent->Local2Rel(_V(0, 0, 10), bay);
        child->Local2Rel(_V(0, -2, 0), hook);
        gap = length(bay - hook);
    }
    VESSEL* parent = nullptr;
    VESSEL* child = nullptr;
    double gap = -1;
};

class CoreAttach : public ::testing::Test {
protected:
    void SetUp() override {
        sim_ = std::make_unique<sim::Simulator>(hosttest::bundledRootOptions());
        hosttest::recordViolations(*sim_, violations_);
        sim_->registerClass("Craft", &hosttest::initVessel<Craft>, &hosttest::exitVessel<Craft>);
        for (const char* n : {"P", "C", "D"}) {
            VESSELSTATUS vs{};
            vs.rbody = oapiGetGbodyByIndex(1);
            vs.rpos = _V(7.0e6, 0, 0);
            vs.rvel = _V(0, 0, 7546);
            ASSERT_NE(oapiCreateVessel(n, "Craft", vs), nullptr);
        }
        p_ = craft("P");
        c_ = craft("C");
        d_ = craft("D");
    }
    Craft* craft(const char* name) { return static_cast<Craft*>(sim_->vessel(name)->iface); }

    std::unique_ptr<sim::Simulator> sim_;
    std::vector<std::string> violations_;
    Craft *p_ = nullptr, *c_ = nullptr, *d_ = nullptr;
};

TEST_F(CoreAttach, PointsAreCountedAndIndexedPerSide) {
    EXPECT_EQ(p_->AttachmentCount(false), 2u);
    EXPECT_EQ(p_->AttachmentCount(true), 1u);
    EXPECT_EQ(p_->GetAttachmentHandle(false, 1), p_->bay[1]);
    EXPECT_EQ(p_->GetAttachmentHandle(true, 0), p_->hook);
    EXPECT_EQ(p_->GetAttachmentHandle(true, 1), nullptr);
    EXPECT_EQ(p_->GetAttachmentIndex(p_->bay[1]), 1u);
    EXPECT_EQ(p_->GetAttachmentIndex(p_->hook), 0u);
    EXPECT_STREQ(p_->GetAttachmentId(p_->hook), "HOOK");
    p_->SetAttachmentParams(p_->bay[0], _V(1, 2, 3), _V(1, 0, 0), _V(0, 1, 0));
    VECTOR3 pos, dir, rot;
    p_->GetAttachmentParams(p_->bay[0], pos, dir, rot);
    EXPECT_DOUBLE_EQ(pos.z, 3);
    EXPECT_DOUBLE_EQ(dir.x, 1);
    EXPECT_DOUBLE_EQ(rot.y, 1);
}

TEST_F(CoreAttach, AttachRefusals) {
    ASSERT_TRUE(p_->AttachChild(c_->GetHandle(), p_->bay[0], c_->hook));
    struct Case {
        const char* what;
        Craft* parent;
        ATTACHMENTHANDLE point;
        Craft* child;
        ATTACHMENTHANDLE childPoint;
    };
    const Case cases[] = {
        {"parent point in use", p_, p_->bay[0], d_, d_->hook},
        {"child already has a parent", d_, d_->bay[0], c_, c_->hook},
        {"child-side point given as the child's", p_, p_->bay[1], d_, d_->bay[0]},
        {"parent-side point given as the parent's", p_, p_->hook, d_, d_->hook},
        {"vessel onto itself", d_, d_->bay[0], d_, d_->hook},
        {"loop: parent onto its own child", c_, c_->bay[0], p_, p_->hook},
    };
    for (const Case& k : cases) EXPECT_FALSE(k.parent->AttachChild(k.child->GetHandle(), k.point, k.childPoint)) << k.what;
    EXPECT_TRUE(violations_.empty());
    // A point of another vessel is a contract violation, not a refusal.
    EXPECT_FALSE(p_->AttachChild(d_->GetHandle(), c_->bay[1], d_->hook));
    EXPECT_EQ(violations_.size(), 1u);
}

TEST_F(CoreAttach, StatusFromEitherSideAndDetachWithPush) {
    EXPECT_EQ(p_->GetAttachmentStatus(p_->bay[1]), nullptr);
    ASSERT_TRUE(p_->AttachChild(c_->GetHandle(), p_->bay[1], c_->hook));
    EXPECT_EQ(p_->GetAttachmentStatus(p_->bay[1]), c_->GetHandle());
    EXPECT_EQ(c_->GetAttachmentStatus(c_->hook), p_->GetHandle());
    EXPECT_EQ(sim_->vessel("P")->attachments[1].attached, "C");
    EXPECT_EQ(sim_->vessel("C")->attachments[2].attached, "P");

    VECTOR3 pv, cv;
    EXPECT_FALSE(p_->DetachChild(p_->bay[0], 3)) << "nothing there";
    ASSERT_TRUE(p_->DetachChild(p_->bay[1], 2.0));
    EXPECT_EQ(p_->GetAttachmentStatus(p_->bay[1]), nullptr);
    EXPECT_EQ(c_->GetAttachmentStatus(c_->hook), nullptr);
    p_->GetGlobalVel(pv);
    c_->GetGlobalVel(cv);
    // Bay 2 points along the parent's -y; the parent is not rotated.
    EXPECT_NEAR(cv.y - pv.y, -2.0, 1e-9);
    EXPECT_NEAR(cv.x - pv.x, 0, 1e-9);
    EXPECT_FALSE(p_->DetachChild(p_->bay[1], 0));
}

TEST_F(CoreAttach, ChildFollowsParentPointOnPoint) {
    MATRIX3 r = _M(0, -1, 0, 1, 0, 0, 0, 0, 1);  // parent turned 90 degrees about z
    p_->SetRotationMatrix(r);
    ASSERT_TRUE(p_->AttachChild(c_->GetHandle(), p_->bay[0], c_->hook));
    for (int frame = 0; frame < 3; ++frame) {
        // The two points coincide in space and their directions oppose.
        VECTOR3 bay, hook;
        p_->Local2Global(_V(0, 0, 10), bay);
        c_->Local2Global(_V(0, -2, 0), hook);
        EXPECT_NEAR(length(bay - hook), 0, 1e-6) << "frame " << frame;
        VECTOR3 bayDir, hookDir;
        p_->GlobalRot(_V(0, 1, 0), bayDir);
        c_->GlobalRot(_V(0, -1, 0), hookDir);
        EXPECT_NEAR(dotp(bayDir, hookDir), -1, 1e-9);
        VECTOR3 pv, cv;
        p_->GetGlobalVel(pv);
        c_->GetGlobalVel(cv);
        EXPECT_NEAR(length(pv - cv), 0, 1e-9);
        sim_->runFrame();
    }
}

// One vessel sets its own state in its post-step, with nothing docked
// anywhere: what hangs on it comes along at once, a child that sets its own
// state is put back on its bay, and a vessel linked to nothing moves alone.
// Checked within the frame, from a post-step that runs after the mover's.
TEST_F(CoreAttach, ChildStaysOnTheBayOfAParentThatSetsItsOwnState) {
    struct Case {
        const char* what;
        const char* mover;
        bool jump, turn;
    };
    const Case cases[] = {
        {"the carrier jumps", "P", true, false},
        {"the carrier turns", "P", false, true},
        {"the child jumps", "C", true, false},
        {"a ship linked to nothing jumps", "D", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim_.reset();
        violations_.clear();
        SetUp();
        sim_->registerClass("Watch", &hosttest::initVessel<Watch>, &hosttest::exitVessel<Watch>);
        VESSELSTATUS vs{};
        vs.rbody = oapiGetGbodyByIndex(1);
        vs.rpos = _V(7.1e6, 0, 0);
        ASSERT_NE(oapiCreateVessel("W", "Watch", vs), nullptr);
        Watch* watch = static_cast<Watch*>(sim_->vessel("W")->iface);
        watch->parent = p_;
        watch->child = c_;
        ASSERT_TRUE(p_->AttachChild(c_->GetHandle(), p_->bay[0], c_->hook));
        Craft* mover = craft(c.mover);
        if (c.jump) mover->jump = _V(0, 1000, 0);
        mover->turn = c.turn;
        const VECTOR3 freeStart = sim_->vessel("D")->rpos;
        for (int frame = 1; frame <= 3; ++frame) {
            sim_->runFrame();
            EXPECT_NEAR(watch->gap, 0, 1e-6) << "frame " << frame << ": craft off the bay within the frame";
            if (c.jump && c.mover != std::string("C")) {
                EXPECT_NEAR(sim_->vessel(c.mover)->rpos.y, 1000.0 * frame, 1.0) << "frame " << frame;
            }
        }
        if (c.mover != std::string("D")) {
            EXPECT_NEAR(sim_->vessel("D")->rpos.y - freeStart.y, 0, 1.0) << "the free ship stayed on its orbit";
        }
        EXPECT_TRUE(violations_.empty());
    }
}

// Changing the gear of a landed carrier lifts or lowers it at once, and what
// hangs on it comes along.
TEST_F(CoreAttach, ChildFollowsALandedCarrierWhoseGearChanges) {
    const VESSELSTATUS2 vs = hosttest::landedOnEarth(0.2, 0.4);
    p_->DefSetStateEx(&vs);
    ASSERT_TRUE(p_->AttachChild(c_->GetHandle(), p_->bay[0], c_->hook));
    p_->SetTouchdownPoints(_V(0, -6, 1), _V(-1, -6, -1), _V(1, -6, -1));
    EXPECT_NEAR(p_->GetAltitude(), 6.0, 1e-6);
    VECTOR3 bay, hook;
    p_->Local2Rel(_V(0, 0, 10), bay);
    c_->Local2Rel(_V(0, -2, 0), hook);
    EXPECT_NEAR(length(bay - hook), 0, 1e-6);
    EXPECT_TRUE(violations_.empty());
}

TEST_F(CoreAttach, DeletingParentOrChildReleasesTheLink) {
    ASSERT_TRUE(p_->AttachChild(c_->GetHandle(), p_->bay[0], c_->hook));
    ASSERT_TRUE(c_->AttachChild(d_->GetHandle(), c_->bay[0], d_->hook));
    oapiDeleteVessel(c_->GetHandle());
    EXPECT_EQ(p_->GetAttachmentStatus(p_->bay[0]), nullptr);
    EXPECT_EQ(d_->GetAttachmentStatus(d_->hook), nullptr);
    EXPECT_TRUE(sim_->vessel("P")->attachments[0].attached.empty());
    sim_->runFrame();
    EXPECT_TRUE(violations_.empty());
}

TEST_F(CoreAttach, DockingLinksBothPortsAndMovesTogether) {
    EXPECT_EQ(p_->DockCount(), 1u);
    EXPECT_EQ(p_->GetDockHandle(0), p_->port);
    EXPECT_EQ(p_->GetDockHandle(1), nullptr);
    EXPECT_EQ(p_->GetDockStatus(p_->port), nullptr);
    ASSERT_TRUE(sim_->dock("C", 0, "P", 0));
    EXPECT_EQ(p_->GetDockStatus(p_->port), c_->GetHandle());
    EXPECT_EQ(c_->GetDockStatus(c_->port), p_->GetHandle());
    EXPECT_EQ(sim_->vessel("P")->docks[0].mate, "C");
    EXPECT_EQ(d_->Dock(p_->GetHandle(), 0, 0), 2) << "target port taken";
    EXPECT_EQ(p_->Dock(d_->GetHandle(), 0, 0), 1) << "own port taken";
    EXPECT_EQ(d_->Dock(p_->GetHandle(), 3, 0), 3) << "no such port";

    for (int frame = 0; frame < 5; ++frame) sim_->runFrame();
    VECTOR3 pp, cp;
    p_->Local2Global(_V(0, 0, 5), pp);
    c_->Local2Global(_V(0, 0, 5), cp);
    EXPECT_NEAR(length(pp - cp), 0, 1e-6) << "ports stay together";
    VECTOR3 pv, cv;
    p_->GetGlobalVel(pv);
    c_->GetGlobalVel(cv);
    EXPECT_NEAR(length(pv - cv), 0, 1e-9) << "one velocity for the pair";

    EXPECT_TRUE(c_->Undock(0));
    EXPECT_FALSE(c_->Undock(0));
    EXPECT_EQ(p_->GetDockStatus(p_->port), nullptr);
    EXPECT_TRUE(sim_->vessel("C")->docks[0].mate.empty());
    EXPECT_TRUE(violations_.empty());
}

TEST_F(CoreAttach, VesselDockedToALandedOneStaysWithItOnTheGround) {
    const VESSELSTATUS2 vs = hosttest::landedOnEarth(0.3, 0.1);
    d_->DefSetStateEx(&vs);
    // P comes first in the list and is in flight: the landed mate must carry the pair.
    ASSERT_TRUE(sim_->dock("P", 0, "D", 0));
    VECTOR3 before;
    p_->GetRelativePos(oapiGetGbodyByIndex(1), before);
    for (int frame = 0; frame < 20; ++frame) sim_->runFrame();
    EXPECT_TRUE(sim_->vessel("D")->landed);
    VECTOR3 after;
    p_->GetRelativePos(oapiGetGbodyByIndex(1), after);
    EXPECT_NEAR(length(after - before), 0, 1e-6) << "the docked vessel fell";
    VECTOR3 pp, dp;  // relative to Earth: global sums near 1.5e11 m hide millimetres
    p_->Local2Rel(_V(0, 0, 5), pp);
    d_->Local2Rel(_V(0, 0, 5), dp);
    EXPECT_NEAR(length(pp - dp), 0, 1e-6) << "ports stay together";
    EXPECT_TRUE(violations_.empty());
}

TEST_F(CoreAttach, DockedMateLeftBehindByAPostStepMove) {
    // D is docked to P and C hangs on P's first bay; one of them moves itself
    // in its post-step. By the end of each frame the rest is where the links
    // put it, whichever of them the list has first.
    struct Case {
        const char* what;
        const char* mover;
        bool jump, turn;
    };
    const Case cases[] = {
        {"the mate jumps (the ship it is docked to comes first)", "D", true, false},
        {"the ship jumps", "P", true, false},
        {"the mate turns", "D", false, true},
        {"the mate jumps and turns", "D", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim_.reset();  // a fresh world of P, C and D for each case
        violations_.clear();
        SetUp();
        ASSERT_TRUE(sim_->dock("D", 0, "P", 0));
        ASSERT_TRUE(p_->AttachChild(c_->GetHandle(), p_->bay[0], c_->hook));
        Craft* mover = craft(c.mover);
        if (c.jump) mover->jump = _V(0, 1000, 0);
        mover->turn = c.turn;
        for (int frame = 1; frame <= 3; ++frame) {
            sim_->runFrame();
            VECTOR3 pp, dp, bay, hook;  // relative to Earth: global sums near 1.5e11 m hide millimetres
            p_->Local2Rel(_V(0, 0, 5), pp);
            d_->Local2Rel(_V(0, 0, 5), dp);
            p_->Local2Rel(_V(0, 0, 10), bay);
            c_->Local2Rel(_V(0, -2, 0), hook);
            EXPECT_NEAR(length(pp - dp), 0, 1e-6) << "frame " << frame << ": ports apart";
            EXPECT_NEAR(length(bay - hook), 0, 1e-6) << "frame " << frame << ": craft off the bay";
            // Gravity moves the pair by millimetres in 0.15 s; the jumps were kept.
            if (c.jump) {
                EXPECT_NEAR(sim_->vessel(c.mover)->rpos.y, 1000.0 * frame, 1.0) << "frame " << frame;
            }
        }
        mover->jump = _V(0, 0, 0);
        mover->turn = false;
        const std::string saved = sim_->saveScenarioText();
        ASSERT_TRUE(sim_->loadScenarioText(saved).ok);
        EXPECT_EQ(sim_->saveScenarioText(), saved);
        EXPECT_TRUE(violations_.empty());
    }
}

TEST_F(CoreAttach, DockedToOwnGrandchildMovesTheParent) {
    // A0 carries A1 in its first bay, A1 carries A2, and so on; the last of
    // the chain is docked to A0's port. The chain hangs on A0, so A0 flies as
    // a lone vessel would (R beside it, linked to nothing) and the chain
    // stays under it; the dock moves neither. With a free mate X docked to
    // the last one's second port and made before the chain, the list offers
    // X first.
    struct Case {
        int depth;  // 1: A0's own child is docked to it
        bool mateFirst;
    };
    const Case cases[] = {{1, false}, {2, false}, {3, false}, {8, false}, {2, true}, {8, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth) + (c.mateFirst ? ", free mate first" : ""));
        sim_.reset();
        violations_.clear();
        SetUp();
        sim_->registerClass("Hub", &hosttest::initVessel<Hub>, &hosttest::exitVessel<Hub>);
        VESSELSTATUS vs{};
        vs.rbody = oapiGetGbodyByIndex(1);
        vs.rpos = _V(7.0e6, 0, 0);
        vs.rvel = _V(0, 0, 7546);
        if (c.mateFirst) {
            ASSERT_NE(oapiCreateVessel("X", "Craft", vs), nullptr);
        }
        std::vector<Craft*> chain;
        for (int i = 0; i <= c.depth; ++i) {
            const char* cls = i == c.depth ? "Hub" : "Craft";
            ASSERT_NE(oapiCreateVessel(("A" + std::to_string(i)).c_str(), cls, vs), nullptr);
            chain.push_back(craft(("A" + std::to_string(i)).c_str()));
            if (i > 0) {
                ASSERT_TRUE(chain[i - 1]->AttachChild(chain[i]->GetHandle(), chain[i - 1]->bay[0], chain[i]->hook));
            }
        }
        ASSERT_NE(oapiCreateVessel("R", "Craft", vs), nullptr);
        Craft* last = chain.back();
        ASSERT_EQ(last->Dock(chain[0]->GetHandle(), 0, 0), 0);
        if (c.mateFirst) {
            ASSERT_EQ(craft("X")->Dock(last->GetHandle(), 0, 1), 0);
        }
        for (int frame = 0; frame < 20; ++frame) sim_->runFrame();
        const std::optional<sim::VesselView> a0 = sim_->vessel("A0");
        const std::optional<sim::VesselView> r = sim_->vessel("R");
        EXPECT_NEAR(length(a0->rpos - r->rpos), 0, 1e-6) << "the parent was moved";
        for (int i = 1; i <= c.depth; ++i) {
            VESSEL* up = chain[static_cast<size_t>(i - 1)];
            VECTOR3 bay, hook;
            up->Local2Rel(_V(0, 0, 10), bay);
            chain[static_cast<size_t>(i)]->Local2Rel(_V(0, -2, 0), hook);
            EXPECT_NEAR(length(bay - hook), 0, 1e-6) << "A" << i << " off its bay";
        }
        const std::string saved = sim_->saveScenarioText();
        ASSERT_TRUE(sim_->loadScenarioText(saved).ok);
        EXPECT_EQ(sim_->saveScenarioText(), saved);
        EXPECT_TRUE(violations_.empty());
    }
}

}  // namespace
