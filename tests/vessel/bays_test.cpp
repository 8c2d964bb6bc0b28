// The craft bays: selection and indicators, capture mode with its approach
// rows, the capture search, release and the occupancy that follows.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ftl/flight_fixture.h"

namespace {

using flighttest::FlightTest;

// A small craft with one point by which it hangs on a parent.
class BayProbe : public VESSEL2 {
public:
    BayProbe(OBJHANDLE h, int fmodel) : VESSEL2(h, fmodel) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        SetSize(1.0);
        SetEmptyMass(500.0);
        CreateAttachment(true, _V(0, 0, 0), _V(0, 0, 1), _V(0, 1, 0), "PRB");
    }
};
VESSEL* probeInit(OBJHANDLE h, int fmodel) { return new BayProbe(h, fmodel); }
void probeExit(VESSEL* v) { delete static_cast<BayProbe*>(v); }

std::string probeBlock(const std::string& name, double x) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "%s:KxBayProbe\n  STATUS Orbiting Earth\n  RPOS %.2f 0.00 0.00\n  RVEL 0.00 0.00 7546.05\nEND\n",
                  name.c_str(), x);
    return text;
}

class Bays : public FlightTest {
protected:
    void SetUp() override {
        FlightTest::SetUp();
        sim_->registerClass("KxBayProbe", &probeInit, &probeExit);
    }

    // K1 with the given probes, parked at rest near body 0 with its axes along
    // the global ones, where the global coordinates of the bays are exact
    // enough that a distance of 2.0 m comes out as 2.0 m. Steps are zero, so
    // nothing drifts.
    void loadWithProbes(int count) {
        std::string extra;
        for (int i = 1; i <= count; ++i) extra += probeBlock("P" + std::to_string(i), 7001000.0 + 1000.0 * i);
        loadShip("", extra);
        VESSELSTATUS2 vs;
        std::memset(&vs, 0, sizeof vs);
        vs.version = 2;
        k_->GetStatusEx(&vs);
        vs.rbody = body0();
        vs.rpos = _V(1073741824.0, 0, 0);  // 2^30 m
        vs.rvel = _V(0, 0, 0);
        vs.arot = _V(0, 0, 0);
        vs.vrot = _V(0, 0, 0);
        k_->DefSetStateEx(&vs);
        sim_->setStep(0.0);
    }

    VESSEL* probe(const std::string& name) const { return sim_->vessel(name)->iface; }
    OBJHANDLE probeHandle(const std::string& name) const { return sim_->vessel(name)->handle; }
    ATTACHMENTHANDLE probePoint(const std::string& name) const { return probe(name)->GetAttachmentHandle(true, 0); }

    VECTOR3 bayLocal(int bay) const {
        VECTOR3 pos, dir, rot;
        k_->GetAttachmentParams(k_->att_aps[bay - 1], pos, dir, rot);
        return pos;
    }
    VECTOR3 bayGlobal(int bay) const {
        VECTOR3 g;
        k_->Local2Global(bayLocal(bay), g);
        return g;
    }
    // Centre of the probe at the bay point plus offset (ship frame), its point
    // at the bay point plus pointOffset (global frame), and its radius.
    void arrangeProbe(const std::string& name, int bay, VECTOR3 centreOffset, VECTOR3 pointOffset, double radius) {
        ASSERT_TRUE(sim_->placeVessel(name, "K1", bayLocal(bay) + centreOffset));
        VESSEL* p = probe(name);
        p->SetSize(radius);
        VECTOR3 local;
        p->Global2Local(bayGlobal(bay) + pointOffset, local);
        p->SetAttachmentParams(probePoint(name), local, _V(0, 0, 1), _V(0, 1, 0));
    }
    OBJHANDLE atBay(int bay) const { return k_->GetAttachmentStatus(k_->att_aps[bay - 1]); }
    double bayAnimation(int bay) const { return sim_->vessel("K1")->animationStates.at(k_->anim_bay[bay - 1]); }
    int litApproachRows() const {  // bit r-1 set when any light of row r is lit
        int bits = 0;
        for (int r = 0; r < kBayCount; ++r)
            for (const BEACONLIGHTSPEC& l : k_->approach_light[r])
                if (l.active) bits |= 1 << r;
        return bits;
    }
    // One frame with capture mode armed.
    void captureFrame() {
        k_->capture_mode = 1;
        frames(1);
    }
    // Capture mode off and every approach row dark, as after any attempt.
    ::testing::AssertionResult captureEnded() const {
        if (k_->capture_mode == 0 && litApproachRows() == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "capture_mode " << k_->capture_mode << ", lit rows "
                                             << litApproachRows();
    }
    int fullyLitApproachRows() const {
        int bits = 0;
        for (int r = 0; r < kBayCount; ++r) {
            bool all = true;
            for (const BEACONLIGHTSPEC& l : k_->approach_light[r]) all = all && l.active;
            if (all) bits |= 1 << r;
        }
        return bits;
    }
};

TEST_F(Bays, CaptureByDistanceOfTheCraftsPoint) {
    struct Case {
        const char* what;
        double radius;
        VECTOR3 centre, point;
        bool captured;
    } cases[] = {
        {"point 1.99 m from the bay", 10.0, {0, 0, 0}, {1.99, 0, 0}, true},
        {"point 2.0 m from the bay", 10.0, {0, 0, 0}, {2.0, 0, 0}, false},
        {"radius 5 m, centre 6 m away, point 1 m away", 5.0, {0, 6, 0}, {0, 1, 0}, false},
        {"radius 6 m, centre exactly 6 m away", 6.0, {0, 6, 0}, {0, 1, 0}, false},
        {"radius 6.5 m, centre 6 m away, point 1 m away", 6.5, {0, 6, 0}, {0, 1, 0}, true},
    };
    for (const Case& c : cases) {
        loadWithProbes(1);
        arrangeProbe("P1", 1, c.centre, c.point, c.radius);
        captureFrame();
        EXPECT_EQ(atBay(1), c.captured ? probeHandle("P1") : nullptr) << c.what;
        EXPECT_EQ(k_->capture_mode, c.captured ? 0 : 1) << c.what;
        EXPECT_EQ(litApproachRows(), c.captured ? 0 : 0b001) << c.what;
    }
}

TEST_F(Bays, CaptureAtTheSelectedBayShowsItOccupiedInTheSameFrame) {
    loadWithProbes(1);
    k_->SelectNextBay();  // bay 2
    arrangeProbe("P1", 2, _V(0, 0, 0), _V(0, 0.5, 0), 3.0);
    captureFrame();
    EXPECT_EQ(atBay(2), probeHandle("P1"));
    EXPECT_TRUE(captureEnded());
    EXPECT_EQ(bayAnimation(2), 0.0);
    EXPECT_FALSE(k_->bay_light[2].active);
    EXPECT_EQ(bayAnimation(1), 1.0);
    EXPECT_EQ(bayAnimation(3), 1.0);
}

TEST_F(Bays, FirstCraftInListOrderWinsOverANearerOne) {
    loadWithProbes(2);
    arrangeProbe("P1", 1, _V(0, 0, 0), _V(1.5, 0, 0), 3.0);
    arrangeProbe("P2", 1, _V(0, 0, 0), _V(0.2, 0, 0), 3.0);
    captureFrame();
    EXPECT_EQ(atBay(1), probeHandle("P1"));
}

// The host refuses a second craft at an occupied bay; the attempt still ends
// capture mode.
TEST_F(Bays, AttemptAtAnOccupiedBayEndsCaptureMode) {
    loadWithProbes(2);
    // P1 hangs 10 m below the bay, too far for the search to consider it.
    arrangeProbe("P1", 1, _V(0, -10, 0), _V(0, 0, 0), 1.0);
    ASSERT_TRUE(k_->AttachChild(probeHandle("P1"), k_->att_aps[0], probePoint("P1")));
    arrangeProbe("P2", 1, _V(0, 4, 0), _V(0, 0.5, 0), 6.0);
    captureFrame();
    EXPECT_EQ(atBay(1), probeHandle("P1"));
    EXPECT_TRUE(captureEnded());
}

TEST_F(Bays, ApproachRowFollowsTheSelectedBayWhileArmed) {
    loadWithProbes(0);
    k_->SelectNextBay();  // bay 2
    k_->ToggleCaptureMode();
    frames(1);
    EXPECT_EQ(fullyLitApproachRows(), 0b010);
    EXPECT_EQ(litApproachRows(), 0b010);

    k_->SelectNextBay();  // bay 3: the row moves in the next frame
    EXPECT_EQ(litApproachRows(), 0b010);
    frames(1);
    EXPECT_EQ(fullyLitApproachRows(), 0b100);
    EXPECT_EQ(litApproachRows(), 0b100);
    EXPECT_EQ(k_->capture_mode, 1);  // nothing found: still searching

    k_->ToggleCaptureMode();
    frames(1);
    EXPECT_EQ(litApproachRows(), 0);
}

// The rows are dark in every frame in which capture mode is off: before it is
// armed, in the frame it is switched off by key, and after a capture. While it
// is armed the selected bay's row alone is lit.
TEST_F(Bays, ApproachRowsAreDarkInEveryFrameWithCaptureModeOff) {
    loadWithProbes(1);
    struct Step {
        const char* what;
        std::function<void()> before;
        int captureMode;
        int litRows;  // bit r-1 for row r
    };
    const std::vector<Step> steps = {
        {"nothing armed yet", [] {}, 0, 0},
        {"G arms capture at bay 1", [this] { sim_->queueKey(OAPI_KEY_G, true); }, 1, 0b001},
        {"Shift+5 selects bay 2", [this] { sim_->queueKey(OAPI_KEY_5, true, {OAPI_KEY_LSHIFT}); }, 1, 0b010},
        {"G switches capture off", [this] { sim_->queueKey(OAPI_KEY_G, true); }, 0, 0},
        {"a frame later", [] {}, 0, 0},
        {"G arms capture at bay 2 again", [this] { sim_->queueKey(OAPI_KEY_G, true); }, 1, 0b010},
        {"a craft comes to bay 2 and is captured",
         [this] { arrangeProbe("P1", 2, _V(0, 0, 0), _V(0, 0, 0), 1.0); }, 0, 0},
        {"a frame after the capture", [] {}, 0, 0},
    };
    for (const Step& s : steps) {
        s.before();
        frames(1);
        EXPECT_EQ(k_->capture_mode, s.captureMode) << s.what;
        EXPECT_EQ(litApproachRows(), s.litRows) << s.what;
        if (s.litRows != 0) {
            EXPECT_EQ(fullyLitApproachRows(), s.litRows) << s.what;
        }
    }
    EXPECT_EQ(atBay(2), probeHandle("P1"));
}

TEST_F(Bays, SelectNextBayCyclesAndMovesTheIndicator) {
    loadWithProbes(0);
    const int order[] = {2, 3, 1, 2};
    for (int bay : order) {
        k_->SelectNextBay();
        EXPECT_EQ(k_->bay_sel, bay);
        for (int b = 1; b <= kBayCount; ++b) EXPECT_EQ(k_->bay_light[b].active, b == bay) << "bay " << bay;
        EXPECT_TRUE(k_->bay_light[0].active) << "the airlock light is never switched";
    }
}

// J releases at the selected bay at rest; code 257 releases at the bay it
// names at 1 m/s whatever is selected. A bay number outside 1..3 is refused.
TEST_F(Bays, ReleaseByBay) {
    enum Op { Detach, Release };
    struct Case {
        const char* what;
        int heldAt, selected;
        Op op;
        int bay;  // for Release
        bool accepted, released;
        double speed;  // m/s away from the ship
    } cases[] = {
        {"J at the selected bay", 1, 1, Detach, 0, true, true, 0.0},
        {"J with the selected bay empty", 2, 1, Detach, 0, true, false, 0.0},
        {"code at bay 3 while bay 1 is selected", 3, 1, Release, 3, true, true, 1.0},
        {"code at an empty bay", 3, 1, Release, 2, true, false, 0.0},
        {"code with bay 0", 1, 1, Release, 0, false, false, 0.0},
        {"code with bay 4", 1, 1, Release, 4, false, false, 0.0},
    };
    for (const Case& c : cases) {
        loadWithProbes(1);
        arrangeProbe("P1", c.heldAt, _V(0, 0, 0), _V(0, 0, 0), 1.0);
        ASSERT_TRUE(k_->AttachChild(probeHandle("P1"), k_->att_aps[c.heldAt - 1], probePoint("P1"))) << c.what;
        while (k_->bay_sel != c.selected) k_->SelectNextBay();
        bool accepted = true;
        if (c.op == Detach)
            k_->DetachSelectedBay();
        else
            accepted = k_->ReleaseBay(c.bay, 1.0);
        EXPECT_EQ(accepted, c.accepted) << c.what;
        EXPECT_EQ(atBay(c.heldAt), c.released ? nullptr : probeHandle("P1")) << c.what;
        if (c.released) {
            VECTOR3 v;
            probe("P1")->GetRelativeVel(k_->GetHandle(), v);
            EXPECT_NEAR(length(v), c.speed, 1e-9) << c.what;
        }
    }
}

TEST_F(Bays, FreedBayOpensAtOnceButItsIndicatorWaitsForASelection) {
    loadWithProbes(1);
    arrangeProbe("P1", 1, _V(0, 0, 0), _V(0, 0, 0), 1.0);
    ASSERT_TRUE(k_->AttachChild(probeHandle("P1"), k_->att_aps[0], probePoint("P1")));
    frames(1);
    EXPECT_EQ(bayAnimation(1), 0.0);
    EXPECT_FALSE(k_->bay_light[1].active);

    k_->ReleaseBay(1, 1.0);
    frames(1);
    EXPECT_EQ(bayAnimation(1), 1.0);
    EXPECT_FALSE(k_->bay_light[1].active);

    for (int i = 0; i < kBayCount; ++i) k_->SelectNextBay();  // round to bay 1 again
    EXPECT_TRUE(k_->bay_light[1].active);
}

}  // namespace
