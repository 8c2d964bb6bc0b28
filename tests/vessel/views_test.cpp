// Camera presets and the inside view, driven by keys through the simulator.
#include <gtest/gtest.h>

#include "support/vessel_views.h"

namespace {

using testsupport::ExpectVec;

constexpr VECTOR3 kInsideOffset = {0.0, 0.135, 5.2561};

class KarvexViews : public testsupport::LoadedKarvexTest {
protected:
    void Key(DWORD key) {
        sim_->queueKey(key, true);
        sim_->runFrame();
    }
    sim::VesselView View() const { return *sim_->vessel("K1"); }
};

// From a fresh vessel: views 1, 2, then index 3 with no preset (the camera
// stays at view 2), 4, and back to 0.
TEST_F(KarvexViews, FivePressesOfTheViewKey) {
    struct Step {
        int view_index;
        VECTOR3 offset;
        VECTOR3 direction;
    };
    const Step steps[] = {
        {1, {0.0, 11.202, -189.16}, {0.0, 0.0, -1.0}},
        {2, {0.0, 7.034, 3.3819}, {0.0, 0.0, 1.0}},
        {3, {0.0, 7.034, 3.3819}, {0.0, 0.0, 1.0}},
        {4, {12.151, 1.6358, -59.665}, {0.0, 0.0, 1.0}},
        {0, {0.0, -4.8386, 133.2}, {0.0, 0.0, 1.0}},
    };
    int press = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("press " + std::to_string(++press));
        Key(OAPI_KEY_5);
        EXPECT_EQ(k_->view_index, s.view_index);
        ExpectVec(View().cameraOffset, s.offset, "offset");
        ExpectVec(View().cameraDir, s.direction, "direction");
    }
}

// Switching off leaves the camera at the inside position, not at the preset it
// came from; the view index is untouched, so key 5 goes on to the next preset.
TEST_F(KarvexViews, InsideViewTwiceRestoresTheHullButNotThePreset) {
    Key(OAPI_KEY_5);  // view 1, looking aft
    Key(OAPI_KEY_F8);
    EXPECT_EQ(k_->inside_view, 1);
    ASSERT_FALSE(View().meshes.empty());
    EXPECT_EQ(View().meshes[0].visibility, MESHVIS_EXTERNAL);
    ExpectVec(View().cameraOffset, kInsideOffset, "inside on");
    ExpectVec(View().cameraDir, {0.0, 0.0, 1.0}, "inside on");

    Key(OAPI_KEY_F8);
    EXPECT_EQ(k_->inside_view, 0);
    EXPECT_EQ(View().meshes[0].visibility, MESHVIS_ALWAYS);
    ExpectVec(View().cameraOffset, kInsideOffset, "inside off");
    ExpectVec(View().cameraDir, {0.0, 0.0, 1.0}, "inside off");
    EXPECT_EQ(k_->view_index, 1);

    Key(OAPI_KEY_5);
    ExpectVec(View().cameraOffset, {0.0, 7.034, 3.3819}, "next preset");
}

// A preset chosen inside keeps the hull hidden; switching the inside view off
// then brings the camera back to the inside position, not to that preset.
TEST_F(KarvexViews, PresetChosenInsideKeepsTheHullHidden) {
    Key(OAPI_KEY_F8);
    Key(OAPI_KEY_5);
    EXPECT_EQ(k_->inside_view, 1);
    EXPECT_EQ(View().meshes[0].visibility, MESHVIS_EXTERNAL);
    ExpectVec(View().cameraOffset, {0.0, 11.202, -189.16}, "view 1");
    ExpectVec(View().cameraDir, {0.0, 0.0, -1.0}, "view 1");

    Key(OAPI_KEY_F8);
    EXPECT_EQ(View().meshes[0].visibility, MESHVIS_ALWAYS);
    ExpectVec(View().cameraOffset, kInsideOffset, "inside off");
    ExpectVec(View().cameraDir, {0.0, 0.0, 1.0}, "inside off");
    EXPECT_EQ(k_->view_index, 1);
}

// A view index from outside 0..4 (only reachable by a bad write) moves nothing.
TEST_F(KarvexViews, ApplyViewOutsideTheTableChangesNothing) {
    Key(OAPI_KEY_5);
    const VECTOR3 before = View().cameraOffset;
    for (int index : {-1, 5, 1000}) {
        k_->view_index = index;
        k_->ApplyView();
        ExpectVec(View().cameraOffset, before, "unchanged");
    }
}

}  // namespace
