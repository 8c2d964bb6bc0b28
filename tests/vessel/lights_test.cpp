// The 132 lights as handed to the simulator, the strobe switch and the bay
// indicator selection.
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "support/vessel_views.h"

namespace {

using testsupport::ExpectVec;
using LightsTest = testsupport::LoadedKarvexTest;

// The simulator holds the vessel's own records (the class's hull records),
// group by group in the order they were handed over.
TEST_F(LightsTest, RecordsHandedOverInOrder) {
    // Collects addresses, not values: the simulator has to hold these very records, because later
    // changes to them must reach it. The groups take 55, 4, 16, 54 and 3 places, so the hull
    // lights are beacons 0 to 54 and the jump flashes 129 to 131. A change of this order moves the
    // fixed beacon numbers used in the tests below.
    std::vector<const BEACONLIGHTSPEC*> order;
    for (const BEACONLIGHTSPEC& b : HullLights()) order.push_back(&b);
    for (const BEACONLIGHTSPEC& b : k_->bay_light) order.push_back(&b);
    for (const BEACONLIGHTSPEC& b : k_->nav_strobe) order.push_back(&b);
    for (const auto& row : k_->approach_light)
        for (const BEACONLIGHTSPEC& b : row) order.push_back(&b);
    for (const BEACONLIGHTSPEC& b : k_->jump_flash) order.push_back(&b);
    ASSERT_EQ(order.size(), 132u);
    // Must stop the test on a mismatch, since the loop indexes both lists up to the same size.
    ASSERT_EQ(view_->beacons.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(view_->beacons[i].record, order[i]) << "beacon " << i;
}

// What one group of lights should look like. Properties that differ within a group are functions
// of the light's index; the plain members hold for the whole group.
struct Group {
    const char* name;
    std::vector<const BEACONLIGHTSPEC*> records;
    DWORD shape;
    std::function<double(int)> size;
    double falloff, period, duration;
    std::function<double(int)> tofs;
    std::function<VECTOR3(int)> colour;
    std::function<bool(int)> lit;
};

// Taking a span lets arrays of different lengths share one type. The result points into the
// caller's records and copies none, so they must outlive it.
std::vector<const BEACONLIGHTSPEC*> Records(std::span<const BEACONLIGHTSPEC> a) {
    std::vector<const BEACONLIGHTSPEC*> v;
    for (const BEACONLIGHTSPEC& b : a) v.push_back(&b);
    return v;
}

TEST_F(LightsTest, GroupValues) {
    const VECTOR3 white{1, 1, 1}, blue{0, 0, 1};
    // These three turn a fixed value into a function of the index. The inner lambdas capture by
    // value, because the argument is gone by the time they are called.
    auto constant = [](double x) { return [x](int) { return x; }; };
    auto colour = [](VECTOR3 c) { return [c](int) { return c; }; };
    auto all = [](bool on) { return [on](int) { return on; }; };
    const int bay = k_->bay_sel;
    const std::vector<Group> groups = {
        {"nav_strobe", Records(k_->nav_strobe), BEACONSHAPE_STAR, constant(0.6), 0.5, 0.8, 0.4,
         [](int i) {
             // Written out instead of computed as 1.2 - 0.2 * i like the shorter groups. For i = 6
             // that formula gives about -2.2e-16 in doubles, which EXPECT_DOUBLE_EQ does not
             // accept as equal to 0.0.
             static constexpr double kOffsets[16] = {1.2,  1.0,  0.8,  0.6,  0.4,  0.2,  0.0,  -0.2,
                                                     -0.4, -0.6, -0.8, -1.0, -1.2, -1.4, -1.6, -1.8};
             return kOffsets[i];
         },
         [&](int i) { return (i <= 3 || i == 10 || i == 11) ? blue : white; }, all(true)},
        {"jump_flash", Records(k_->jump_flash), BEACONSHAPE_STAR, [](int i) { return i == 0 ? 10.0 : 3.0; }, 0.3,
         0, 0.3, [](int i) { return 1.2 - 0.2 * i; }, colour(white), all(false)},
        {"bay_light", Records(k_->bay_light), BEACONSHAPE_DIFFUSE, [](int i) { return i == 0 ? 0.05 : 0.5; }, 0.5,
         0, 0, [](int i) { return 1.2 - 0.2 * i; }, colour(white), [bay](int i) { return i == 0 || i == bay; }},
        {"hull_light", Records(HullLights()), BEACONSHAPE_DIFFUSE, constant(0.5), 0.3, 0, 0, constant(0),
         colour(white), all(true)},
        {"approach_light row 1", Records(k_->approach_light[0]), BEACONSHAPE_DIFFUSE, constant(0.7), 0.5, 0, 0,
         constant(0), colour({0.471, 0.247, 0.89}), all(false)},
        {"approach_light row 2", Records(k_->approach_light[1]), BEACONSHAPE_DIFFUSE, constant(0.7), 0.5, 0, 0,
         constant(0), colour({0.812, 0.89, 0.247}), all(false)},
        {"approach_light row 3", Records(k_->approach_light[2]), BEACONSHAPE_DIFFUSE, constant(0.7), 0.5, 0, 0,
         constant(0), colour({0.89, 0.086, 0.729}), all(false)},
    };
    // With bay 1 selected, the bay_light group must show records 0 and 1 lit and records 2 and 3
    // dark.
    ASSERT_EQ(bay, 1);
    for (const Group& g : groups) {
        for (int i = 0; i < int(g.records.size()); ++i) {
            const BEACONLIGHTSPEC& b = *g.records[i];
            const std::string what = std::string(g.name) + " " + std::to_string(i);
            EXPECT_EQ(b.shape, g.shape) << what;
            EXPECT_DOUBLE_EQ(b.size, g.size(i)) << what;
            EXPECT_EQ(b.falloff, g.falloff) << what;
            EXPECT_EQ(b.period, g.period) << what;
            EXPECT_EQ(b.duration, g.duration) << what;
            EXPECT_DOUBLE_EQ(b.tofs, g.tofs(i)) << what;
            // The colour is reached through a pointer, so a missing one has to end the test here,
            // before it is dereferenced.
            ASSERT_NE(b.col, nullptr) << what;
            ExpectVec(*b.col, g.colour(i), what + " colour");
            EXPECT_EQ(b.active, g.lit(i)) << what;
        }
    }
}

TEST_F(LightsTest, StrobeAndBayPositions) {
    // The order matters, because colour and time offset go by the same index: strobes 0 to 3, 10
    // and 11 are the blue ones. The sides are not in a fixed order either: 10 is at positive x and
    // 11 at negative, while 12 is at negative and 13 at positive.
    const VECTOR3 strobes[16] = {
        {5.6387, -23.817, 115.15},  {-5.6387, -23.817, 115.15},  {35.566, -36.135, -154.2},
        {-35.566, -36.135, -154.2}, {4.9928, -6.5048, 140.05},   {-4.9928, -6.5048, 140.05},
        {13.5, 9.1116, -188.87},    {-13.5, 9.1116, -188.87},    {-15.755, 8.864, -69.557},
        {0, 9.9365, 0.884},         {157.18, -16.976, -146.94},  {-157.18, -16.976, -146.94},
        {-157.18, -10.617, -146.94}, {157.18, -10.617, -146.94}, {3.0209, 35.379, -177.75},
        {-3.0209, 35.379, -177.75},
    };
    for (int i = 0; i < 16; ++i) ExpectVec(*k_->nav_strobe[i].pos, strobes[i], "strobe " + std::to_string(i));
    // Entry 0 is the airlock light; entries 1 to 3 are the indicators of the bays with those
    // numbers.
    const VECTOR3 bays[4] = {
        {0, 11.212, -189.5}, {0, 0.05, 32.542}, {-16.52, 3.907, -40.752}, {-16.52, 3.907, -98.449}};
    for (int i = 0; i < 4; ++i) ExpectVec(*k_->bay_light[i].pos, bays[i], "bay light " + std::to_string(i));
}

TEST_F(LightsTest, HullLightPositions) {
    // Two records a row, each with its own x; then the single light.
    struct Row {
        // Index of the row's first record; the second is first + 1 and differs in x alone. Both x
        // values are written out because the negative side does not come first in each row:
        // records 8 and 9 start with the positive one.
        int first;
        double x0, x1, y, z;
    };
    const Row rows[] = {
        {0, -5.6814, 5.6814, -0.741, 64.411},      {2, -7.1161, 7.1161, -0.741, 47.194},
        {4, -9.0238, 9.0238, -0.741, 26.686},      {6, -10.137, 10.137, -0.741, 15.24},
        {8, 30.701, -30.701, -0.741, -89.786},     {10, -64.83, 64.83, -0.741, -134.08},
        {12, -69.322, 69.322, -19.63, -119.8},     {14, -34.617, 34.617, -19.63, -67.493},
        {16, -29.8, 29.8, -19.63, -46.06},         {18, -22.328, 22.328, -19.63, -12.043},
        {20, -10.255, 10.255, -6.7694, 55.543},    {22, -10.785, 10.785, -6.7694, 49.709},
        {24, -14.41, 14.41, -6.7694, 15.851},      {26, -15.205, 15.205, -6.7694, 10.193},
        {28, -45.213, 45.213, 2.2011, -124.95},    {30, -48.776, 48.776, 2.2011, -129.51},
        {32, -8.7824, 8.7824, 9.8166, -117.4},     {34, -11.585, 11.585, -22.607, 32.376},
        {36, -11.585, 11.585, -22.607, 26.675},    {38, -18.012, 18.012, -22.607, -35.626},
        {40, -18.012, 18.012, -22.607, -41.333},   {42, -41.248, 41.248, -22.607, -94.85},
        {44, -41.248, 41.248, -22.607, -100.54},   {46, -77.495, 77.495, -22.607, -143.25},
        {48, -77.495, 77.495, -22.607, -148.93},   {50, -43.004, 43.004, -22.607, -174.7},
        {52, -43.004, 43.004, -22.607, -180.46},
    };
    int next = 0;
    for (const Row& r : rows) {
        // Each row must begin where the one before it ended. A row left out or listed twice would
        // otherwise leave records unchecked without any failure.
        ASSERT_EQ(r.first, next) << "rows cover the records in order";
        ExpectVec(*HullLights()[r.first].pos, {r.x0, r.y, r.z}, "hull " + std::to_string(r.first));
        ExpectVec(*HullLights()[r.first + 1].pos, {r.x1, r.y, r.z}, "hull " + std::to_string(r.first + 1));
        next = r.first + 2;
    }
    // The 27 rows cover records 0 to 53, which leaves one light without a partner on the other
    // side.
    ASSERT_EQ(next, 54);
    ExpectVec(*HullLights()[54].pos, {-38.975, -0.741, -103.92}, "hull 54");
}

// Both ends of each row's two lines, and one light between.
TEST_F(LightsTest, ApproachRowsClimbAwayFromTheirBays) {
    struct Case {
        int row, light;
        VECTOR3 pos;
    };
    // Each row has 18 lights in two parallel lines, 0 to 8 and 9 to 17, evenly spaced and rising
    // by 2.5 a light. In the first row z grows by 20 a light, so light 4 is at y = 2.5 + 4 * 2.5 =
    // 12.5 and z = 18.6 + 4 * 20 = 98.6. The second row also moves by -5 in x, and the third runs
    // along x in steps of -20.
    const Case cases[] = {
        {0, 0, {6.8, 2.5, 18.6}},    {0, 4, {6.8, 12.5, 98.6}},    {0, 8, {6.8, 22.5, 178.6}},
        {0, 9, {-6.8, 2.5, 18.6}},   {0, 17, {-6.8, 22.5, 178.6}},
        {1, 0, {-10, 5, -50}},       {1, 4, {-30, 15, 30}},        {1, 8, {-50, 25, 110}},
        {1, 9, {-23, 5, -50}},       {1, 17, {-63, 25, 110}},
        {2, 0, {-21.5, 5, -82}},     {2, 4, {-101.5, 15, -82}},    {2, 8, {-181.5, 25, -82}},
        {2, 9, {-21.5, 5, -96}},     {2, 17, {-181.5, 25, -96}},
    };
    for (const Case& c : cases)
        ExpectVec(*k_->approach_light[c.row][c.light].pos, c.pos,
                  "row " + std::to_string(c.row + 1) + " light " + std::to_string(c.light));
}

// The signal light stays at the origin; the two streak lights are placed
// through the vessel's own flash positions, which the simulator reads live.
TEST_F(LightsTest, StreakFlashesFollowTheVesselsFlashPositions) {
    ExpectVec(*k_->jump_flash[0].pos, {0, 0, 0}, "signal flash");
    // Compares addresses, since equal coordinates would also be found in a copy that does not
    // follow the ship's flash positions.
    EXPECT_EQ(k_->jump_flash[1].pos, &k_->drive.flash_pos[0]);
    EXPECT_EQ(k_->jump_flash[2].pos, &k_->drive.flash_pos[1]);
    k_->drive.flash_pos[1].z = -250.0;
    // Beacon 131 is the last of the 132, jump_flash[2]. The new z is read through the simulator's
    // own record without another call to the vessel, so the change has to arrive through the
    // pointer.
    EXPECT_EQ(view_->beacons[131].record->pos->z, -250.0);
}

// Position and colour tables, and the hull records, are shared by all ships
// of the class; only the streak flash positions are each ship's own.
TEST_F(LightsTest, TablesAreSharedBetweenShips) {
    loadShip(testsupport::kSecondKarvex);
    Karvex* a = karvex("K1");
    Karvex* b = karvex("K2");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const std::optional<sim::VesselView> va = sim_->vessel("K1");
    const std::optional<sim::VesselView> vb = sim_->vessel("K2");
    ASSERT_TRUE(va);
    ASSERT_TRUE(vb);
    // Beacon 7 is one of the hull lights, whose records are themselves shared. For the other
    // groups the checks below compare the position and colour pointers inside the records.
    EXPECT_EQ(va->beacons[7].record, vb->beacons[7].record);
    EXPECT_EQ(a->nav_strobe[3].col, b->nav_strobe[3].col);
    EXPECT_EQ(a->approach_light[2][17].pos, b->approach_light[2][17].pos);
    EXPECT_EQ(a->jump_flash[0].pos, b->jump_flash[0].pos);
    // If the ships shared these positions, moving the streak flashes of one would move those of
    // the other.
    EXPECT_NE(a->jump_flash[1].pos, b->jump_flash[1].pos);
    EXPECT_NE(a->jump_flash[2].pos, b->jump_flash[2].pos);
}

TEST_F(LightsTest, ApplyStrobesLightsThemUnlessSwitchedOff) {
    struct Case {
        int strobes_off;
        bool lit;
    };
    // Just the value 1 switches the strobes off; 2 and -1 leave them lit, so the flag is not a
    // plain test for non-zero. The order makes -1 count: it comes right after a case that left the
    // strobes dark, so they really have to be switched on.
    const Case cases[] = {{1, false}, {0, true}, {2, true}, {1, false}, {-1, true}};
    for (const Case& c : cases) {
        k_->strobes_off = c.strobes_off;
        k_->ApplyStrobes();
        for (int i = 0; i < kNavStrobeCount; ++i)
            EXPECT_EQ(k_->nav_strobe[i].active, c.lit) << "strobes_off " << c.strobes_off << " strobe " << i;
    }
}

TEST_F(LightsTest, SelectBayIndicatorLightsOnlyTheSelectedBay) {
    struct Case {
        int bay_sel;
        // Counted from 0 for bays 1 to 3, so lit[b] belongs to bay_light[b + 1].
        bool lit[3];
    };
    // Out-of-range selections light no indicator.
    const Case cases[] = {
        {2, {false, true, false}}, {3, {false, false, true}}, {1, {true, false, false}},
        {0, {false, false, false}}, {4, {false, false, false}},
    };
    // This light is normally lit. Switching it off first shows that the selection does not turn it
    // back on, which matters most for bay_sel 0, whose number is this record's index.
    k_->bay_light[0].active = false;  // left alone by the selection
    for (const Case& c : cases) {
        // All three start lit, so an indicator found dark must have been switched off by the call
        // and not by the case before.
        for (int b = 1; b <= 3; ++b) k_->bay_light[b].active = true;
        k_->bay_sel = c.bay_sel;
        k_->SelectBayIndicator();
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(k_->bay_light[b + 1].active, c.lit[b]) << "bay_sel " << c.bay_sel << " indicator " << b + 1;
        EXPECT_FALSE(k_->bay_light[0].active) << "airlock light untouched";
    }
}

}  // namespace
