// Class set-up as the simulator records it: physical parameters, attachment
// points, tank, thrusters with their groups and flames, and the meshes.
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "addons/addons.h"
#include "support/vessel_views.h"

namespace {

using testsupport::ExpectVec;
using DefinitionTest = testsupport::LoadedKarvexTest;

// Every EXPECT_EQ here compares doubles exactly, so the literals must be the same values that the
// set-up code passes on; a figure rounded to fewer digits would fail.
TEST_F(DefinitionTest, PhysicalParameters) {
    const sim::VesselView v = *view_;
    EXPECT_EQ(v.size, 199.0);
    EXPECT_EQ(v.emptyMass, 100000.0);
    EXPECT_EQ(v.cw[0], 0.2);
    EXPECT_EQ(v.cw[1], 0.2);
    EXPECT_EQ(v.cw[2], 1.5);
    EXPECT_EQ(v.cw[3], 1.5);
    ExpectVec(v.rotDrag, {0.05, 0.75, 0.2}, "rot drag");
    EXPECT_EQ(v.trimScale, 0.1);
    ExpectVec(v.cs, {6597.81, 30551, 5551.59}, "cross sections");
    ExpectVec(v.pmi, {17430.56, 18894.49, 1786.58}, "PMI");
    EXPECT_EQ(v.frictionLng, 1.01);
    EXPECT_EQ(v.frictionLat, 1.01);
    ExpectVec(v.cameraOffset, {0, -4.8386, 133.2}, "camera offset");
    ExpectVec(v.touchdown[0], {0, -36.084, 154.25}, "touchdown 0");
    ExpectVec(v.touchdown[1], {-52.4613, -36.084, -154.25}, "touchdown 1");
    ExpectVec(v.touchdown[2], {52.4613, -36.084, -154.25}, "touchdown 2");
    EXPECT_TRUE(v.transponder);
    EXPECT_EQ(v.navRadios, 4);
}

TEST_F(DefinitionTest, AttachmentPointsInOrder) {
    using testsupport::kExpectedAttachments;
    // Fatal on purpose, because the lines below index the recorded list by the table's size. The
    // fields array further down has six entries, so a longer table needs a longer array as well.
    ASSERT_EQ(view_->attachments.size(), std::size(kExpectedAttachments));
    // The marker's handle is the crew manager's own.
    const ATTACHMENTHANDLE fields[] = {view_->attachments[0].handle, k_->att_aps[0], k_->att_aps[1],
                                       k_->att_aps[2],              k_->att_gun[0], k_->att_gun[1]};
    // Entry 0 of fields is read from the view itself, so the handle comparison only tells
    // something from entry 1 on: three att_aps handles, then two att_gun handles, in the order
    // they were defined.
    for (size_t i = 0; i < std::size(kExpectedAttachments); ++i) {
        const testsupport::ExpectedAttachment& want = kExpectedAttachments[i];
        const sim::AttachmentView& a = view_->attachments[i];
        const std::string what = want.id;
        EXPECT_EQ(a.id, want.id);
        EXPECT_FALSE(a.toParent) << what;
        EXPECT_FALSE(a.loose) << what;
        ExpectVec(a.pos, want.pos, what + " pos");
        ExpectVec(a.dir, want.dir, what + " dir");
        ExpectVec(a.rot, want.rot, what + " rot");
        EXPECT_EQ(a.handle, fields[i]) << what;
    }
}

TEST_F(DefinitionTest, OneFullTank) {
    ASSERT_EQ(view_->propellants.size(), 1u);
    const sim::PropellantView& p = view_->propellants[0];
    EXPECT_EQ(p.maxMass, 1000000.0);
    EXPECT_EQ(p.mass, 1000000.0);
    EXPECT_EQ(p.efficiency, 1.0);
    EXPECT_EQ(p.handle, k_->ph_main);
}

TEST_F(DefinitionTest, ThrustersInTableOrder) {
    using testsupport::kExpectedThrusters;
    ASSERT_EQ(view_->thrusters.size(), std::size(kExpectedThrusters));
    const Karvex* k = k_;
    // The index is the thruster's number throughout these tests: the handle list below, the group
    // tables and the flame list all refer to thrusters by it, so inserting one shifts every later
    // number.
    for (size_t i = 0; i < std::size(kExpectedThrusters); ++i) {
        const testsupport::ExpectedThruster& want = kExpectedThrusters[i];
        const sim::ThrusterView& t = view_->thrusters[i];
        const std::string what = "thruster " + std::to_string(i);
        ExpectVec(t.pos, want.pos, what + " pos");
        ExpectVec(t.dir, want.dir, what + " dir");
        EXPECT_EQ(t.maxThrust, want.maxThrust) << what;
        EXPECT_EQ(t.isp, want.isp) << what;
        EXPECT_EQ(t.ispRef, 0.0) << what;
        EXPECT_EQ(t.pRef, 101400.0) << what;
        EXPECT_EQ(t.tank, k->ph_main) << what;
        EXPECT_EQ(int(t.exhausts.size()), want.flames) << what;
    }

    // The fields keep the handles of the last block of each kind.
    auto h = [&](int i) { return view_->thrusters[i].handle; };
    // Pairs a handle field of the vessel with the number of the thruster it must refer to; the
    // name only serves the failure message.
    struct Handle {
        const char* name;
        THRUSTER_HANDLE field;
        int number;
    };
    // Numbers 7 to 18 are created in blocks of four that share th_rcs, and 19 to 24 in blocks of
    // two that share th_lin. Each block overwrites the one before, so th_rcs[0] ends at 15 rather
    // than 7, and th_lin[0] at 23 rather than 19.
    const Handle handles[] = {
        {"th_warp_glow", k->drive.th_warp_glow, 0}, {"th_warp_aux", k->drive.th_warp_aux, 1},
        {"th_warp_flash", k->drive.th_warp_flash, 2}, {"th_main", k->th_main, 3},
        {"th_retro", k->th_retro, 4},         {"th_hover[0]", k->th_hover[0], 5},
        {"th_hover[1]", k->th_hover[1], 6},   {"th_rcs[0]", k->th_rcs[0], 15},
        {"th_rcs[1]", k->th_rcs[1], 16},      {"th_rcs[2]", k->th_rcs[2], 17},
        {"th_rcs[3]", k->th_rcs[3], 18},      {"th_lin[0]", k->th_lin[0], 23},
        {"th_lin[1]", k->th_lin[1], 24},
    };
    for (const Handle& x : handles) EXPECT_EQ(x.field, h(x.number)) << x.name;
}

TEST_F(DefinitionTest, ThrusterGroupsInCreationOrder) {
    using testsupport::kExpectedGroups;
    ASSERT_EQ(view_->groups.size(), kExpectedGroups.size());
    // The thruster lists are compared as whole vectors, so a group fails on a wrong member, a
    // missing one or a different order inside the group.
    for (size_t i = 0; i < kExpectedGroups.size(); ++i) {
        EXPECT_EQ(view_->groups[i].type, kExpectedGroups[i].type) << "group " << i;
        EXPECT_EQ(view_->groups[i].thrusters, kExpectedGroups[i].thrusters) << "group " << i;
    }
    // The simulator shows no group handles; the three kept ones are at least
    // three different groups.
    EXPECT_NE(k_->thg_main, nullptr);
    EXPECT_NE(k_->thg_retro, nullptr);
    EXPECT_NE(k_->thg_hover, nullptr);
    // Three handles make three pairs, and all three pairs are compared; together with the null
    // checks this catches one group being stored in two fields.
    EXPECT_NE(k_->thg_main, k_->thg_retro);
    EXPECT_NE(k_->thg_main, k_->thg_hover);
    EXPECT_NE(k_->thg_retro, k_->thg_hover);
}

// The pilot's controls reach thrusters only through groups, so full throttle
// on every group leaves the three drive-effect thrusters cold.
TEST_F(DefinitionTest, DriveThrustersAnswerToNoControl) {
    for (const sim::GroupView& g : view_->groups) ASSERT_TRUE(sim_->setGroupLevel("K1", g.type, 1.0));
    // The levels have changed since view_ was taken, so the vessel is read afresh here.
    const sim::VesselView lit = *sim_->vessel("K1");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(lit.thrusterLevels[i], 0.0) << "thruster " << i;
    // Shows that the throttle calls did take effect; without it the three zeros above would also
    // pass if no group had moved any thruster.
    EXPECT_EQ(lit.thrusterLevels[3], 1.0) << "main";
}

// One expected flame, tied to its thruster by number. The textured flag stands for the Exhaust2
// texture, the only one expected on any flame.
struct Flame {
    int thruster;
    double length, width;
    VECTOR3 pos, dir;
    bool textured;
};

// Builds the whole list of expected flames. Only the order among flames of the same thruster
// matters, since the test counts them per thruster; the blocks for different thrusters may stand
// in any order.
std::vector<Flame> ExpectedFlames() {
    std::vector<Flame> f;
    // Drive glow ring: twelve flames on the port side alternately pointing +x
    // and -x, then the same twelve mirrored with the direction reversed.
    const double ring[12][2] = {
        {-108.6, -175.45}, {-98.748, -179.56}, {-90.869, -182.18}, {-81.183, -185.47},
        {-73.139, -187.6}, {-62.141, -190.39}, {-53.933, -191.87}, {-45.232, -194.0},
        {-36.367, -194.99}, {-22.742, -196.14}, {-15.527, -195.55}, {-2.8277, -196.21},
    };
    // The ring table holds the port side, where x is negative. With side 1, flame 0 sits at x
    // -108.6 and points to +x, flame 1 at -98.748 and points to -x. With side -1, flame 1 moves to
    // +98.748 and its direction becomes -1 * -1 = +1.
    for (int side : {1, -1})
        for (int i = 0; i < 12; ++i) {
            const double dx = (i % 2 == 0 ? 1.0 : -1.0) * side;
            f.push_back({0, 18, 3, {side * ring[i][0], -13.793, ring[i][1]}, {dx, 0, 0}, false});
        }
    f.push_back({1, 0.5, 0.5, {0, -2.3522, 0}, {0, 0, -1}, false});
    // The width is left as a quotient, about 132.67, because it is compared exactly and a
    // shortened decimal would not match.
    f.push_back({2, 1592, 1592.0 / 12.0, {0, 0, 199}, {0, 0, -1}, true});

    // The four main nozzle positions serve twice: for the large flames of thruster 3 and, through
    // mainBack, for the small flames of thruster 21. The six retro positions are shared in the
    // same way by thrusters 4 and 22.
    const VECTOR3 M[4] = {{19.604, -3.8977, -190.09}, {12.475, -3.8977, -190.09},
                          {-19.604, -3.8977, -190.09}, {-12.475, -3.8977, -190.09}};
    const VECTOR3 R[6] = {{86.907, -13.866, -122.28},  {100.29, -13.866, -128.37},  {112.75, -13.866, -133.1},
                          {-86.907, -13.866, -122.28}, {-100.29, -13.866, -128.37}, {-112.75, -13.866, -133.1}};
    for (const VECTOR3& m : M) f.push_back({3, 58, 4, m, {0, 0, -1}, false});
    for (const VECTOR3& r : R) f.push_back({4, 35.5, 3.2, r, {0, 0, 1}, false});

    struct Point {
        VECTOR3 pos, dir;
    };
    // Each point has a twin mirrored in x, p on the positive side and m on the negative. Points 1
    // to 4 fire up or down, so the twins share a direction; points 5 and 6 fire sideways, so the x
    // part of the direction changes sign too.
    const Point P1p{{142.68, -10.102, -149.62}, {0, 1, 0}}, P1m{{-142.68, -10.102, -149.62}, {0, 1, 0}};
    const Point P2p{{142.68, -17.603, -149.62}, {0, -1, 0}}, P2m{{-142.68, -17.603, -149.62}, {0, -1, 0}};
    const Point P3p{{3.3146, -21.936, 155.17}, {0, -1, 0}}, P3m{{-3.3146, -21.936, 155.17}, {0, -1, 0}};
    const Point P4p{{4.2081, -5.7169, 120.39}, {0, 1, 0}}, P4m{{-4.2081, -5.7169, 120.39}, {0, 1, 0}};
    const Point P5p{{11.464, -17.213, 162.65}, {1, 0, 0}}, P5m{{-11.464, -17.213, 162.65}, {-1, 0, 0}};
    // A unit vector pointing outward and up, roughly 32 degrees above the x axis; the digits are
    // kept in full to stay at length one.
    const Point P6p{{19.24, 12.842, -176.38}, {0.845295352940689, 0.534299322755396, 0}};
    const Point P6m{{-19.24, 12.842, -176.38}, {-0.845295352940689, 0.534299322755396, 0}};
    struct Block {
        int thruster;
        std::vector<Point> points;
    };
    std::vector<Point> retroFwd, mainBack;
    for (const VECTOR3& r : R) retroFwd.push_back({r, {0, 0, 1}});
    for (const VECTOR3& m : M) mainBack.push_back({m, {0, 0, -1}});
    // A thruster may appear in several rows, and its flames then follow row order: 17 gets P5p
    // first and P6m second. Turning pairs bow and stern points that fire to opposite sides, as 17
    // does, while the sideways thruster 24 pairs P5p with P6p, both firing to +x.
    const Block blocks[] = {
        {9, {P1p, P1m}}, {7, {P2p, P2m}}, {10, {P3p, P3m}}, {8, {P4p, P4m}},  // pitch
        {11, {P1p, P2m}}, {13, {P1m, P2p}},                                   // bank
        {17, {P5p}}, {15, {P5m}}, {15, {P6p}}, {17, {P6m}},                   // yaw
        {20, {P1p, P1m}}, {19, {P2p, P2m, P3p, P3m}}, {20, {P4p, P4m}},       // up/down
        {22, retroFwd}, {21, mainBack},                                       // forward/back
        {24, {P5p}}, {23, {P5m}}, {24, {P6p}}, {23, {P6m}},                   // right/left
    };
    for (const Block& b : blocks)
        for (const Point& p : b.points) f.push_back({b.thruster, 8, 0.5, p.pos, p.dir, false});
    return f;
}

TEST_F(DefinitionTest, ExhaustFlamesByThruster) {
    const std::vector<Flame> flames = ExpectedFlames();
    // Checks the list built above before it is used: 24 ring flames, 2 further drive flames, 4
    // main, 6 retro and 38 small ones make 74.
    ASSERT_EQ(flames.size(), size_t(testsupport::kExpectedFlames));
    size_t total = 0;
    for (const sim::ThrusterView& t : view_->thrusters) total += t.exhausts.size();
    EXPECT_EQ(total, size_t(testsupport::kExpectedFlames));

    // Holds, per thruster, how many of its flames have been matched so far, which is also the
    // index of the next one to compare.
    std::vector<size_t> next(view_->thrusters.size(), 0);
    for (const Flame& f : flames) {
        const sim::ThrusterView& t = view_->thrusters[f.thruster];
        const size_t n = next[f.thruster]++;
        const std::string what = "thruster " + std::to_string(f.thruster) + " flame " + std::to_string(n);
        ASSERT_LT(n, t.exhausts.size()) << what;
        const sim::ExhaustView& x = t.exhausts[n];
        EXPECT_EQ(x.lscale, f.length) << what;
        EXPECT_EQ(x.wscale, f.width) << what;
        ExpectVec(x.pos, f.pos, what + " pos");
        ExpectVec(x.dir, f.dir, what + " dir");
        EXPECT_EQ(x.texture, f.textured ? "Exhaust2" : "") << what;
        EXPECT_EQ(x.tex != nullptr, f.textured) << what;
    }
    // Catches surplus flames, which the loop above cannot see. It also requires that thrusters
    // without an expected flame, such as the hover pair 5 and 6, have none.
    for (size_t i = 0; i < next.size(); ++i)
        EXPECT_EQ(view_->thrusters[i].exhausts.size(), next[i]) << "flames of thruster " << i;
}

TEST_F(DefinitionTest, TwoMeshesWithTheirVisibility) {
    ASSERT_EQ(view_->meshes.size(), 2u);
    EXPECT_EQ(view_->meshes[0].name, "Karvex");
    EXPECT_EQ(view_->meshes[0].visibility, MESHVIS_ALWAYS);
    EXPECT_EQ(view_->meshes[1].name, "KarvexS");
    EXPECT_EQ(view_->meshes[1].visibility, MESHVIS_NEVER);
    for (const sim::MeshView& m : view_->meshes) ExpectVec(m.offset, {0, 0, 0}, m.name + " offset");
}

// A simulator over the bundled root in which loading the named mesh fails.
std::unique_ptr<sim::Simulator> WithoutMesh(const char* missing) {
    auto s = testsupport::makeKarvexSimulator();
    // Installed before the scenario is loaded, so that a rule broken during set-up already fails
    // the test. The handler keeps the bare pointer, so the name must outlive the simulator; the
    // callers pass string literals.
    s->setViolationHandler([missing](const std::string& rule) { ADD_FAILURE() << missing << ": " << rule; });
    // Must come before the load, since that is when the vessel asks for its meshes.
    s->failMesh(missing);
    const sim::Status st = s->loadScenarioText(testsupport::karvexScenario());
    // Not an ASSERT, because those return without a value and cannot be used in a function that
    // returns the simulator.
    EXPECT_TRUE(st.ok) << st.error;
    return s;
}

// A mesh that cannot be loaded is left out, and the other keeps its index;
// the rest of the definition stands.
TEST(DefinitionMissingMesh, SetUpCompletesAndTheOtherMeshKeepsItsIndex) {
    struct Mesh {
        const char* name;  // empty: an entry without a mesh
        WORD visibility;
    };
    struct Case {
        const char* missing;
        std::vector<Mesh> meshes;
    };
    // Losing mesh 0 leaves an empty entry, so KarvexS stays at index 1 and the count at 2. Losing
    // mesh 1, the last, leaves a list of one.
    const Case cases[] = {
        {"Karvex", {{"", MESHVIS_NEVER}, {"KarvexS", MESHVIS_NEVER}}},
        {"KarvexS", {{"Karvex", MESHVIS_ALWAYS}}},
    };
    for (const Case& c : cases) {
        const auto s = WithoutMesh(c.missing);
        const std::optional<sim::VesselView> v = s->vessel("K1");
        ASSERT_TRUE(v);
        ASSERT_EQ(v->meshes.size(), c.meshes.size()) << c.missing;
        for (size_t i = 0; i < c.meshes.size(); ++i) {
            EXPECT_EQ(v->meshes[i].name, c.meshes[i].name) << c.missing << " mesh " << i;
            EXPECT_EQ(v->meshes[i].visibility, c.meshes[i].visibility) << c.missing << " mesh " << i;
        }
        EXPECT_EQ(v->thrusters.size(), 25u) << c.missing;
    }
}

// The drive shows and hides mesh 1 and the inside view switches mesh 0 by
// number, every frame; without mesh 0 both must still find their mesh (or its
// empty entry) where they expect it.
TEST(DefinitionMissingMesh, FramesRunWithoutTheHullMesh) {
    const auto s = WithoutMesh("Karvex");
    // The cast relies on K1 being a Karvex in the test scenario. Switching to the inside view
    // before the frames makes them run with the view change pending on the absent mesh.
    static_cast<Karvex*>(s->vessel("K1")->iface)->ToggleInsideView();
    // The handler set in WithoutMesh is still in place, so a rule broken during these frames fails
    // the test as well.
    for (int f = 0; f < 3; ++f) s->runFrame();
    const std::optional<sim::VesselView> v = s->vessel("K1");
    ASSERT_TRUE(v);
    ASSERT_EQ(v->meshes.size(), 2u);
    EXPECT_EQ(v->meshes[1].name, "KarvexS");
    EXPECT_EQ(v->meshes[1].visibility, MESHVIS_NEVER) << "the idle drive keeps its effect hidden";
}

}  // namespace
