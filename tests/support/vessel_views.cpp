#include "support/vessel_views.h"

namespace testsupport {

void ExpectVec(const VECTOR3& got, const VECTOR3& want, const std::string& what) {
    EXPECT_DOUBLE_EQ(got.x, want.x) << what << " x";
    EXPECT_DOUBLE_EQ(got.y, want.y) << what << " y";
    EXPECT_DOUBLE_EQ(got.z, want.z) << what << " z";
}

const ExpectedAttachment kExpectedAttachments[6] = {
    // id    position                    direction   rotation
    // The airlock marker, made by the crew set-up before the definition: the
    // box (single precision) and door 0 (the loaded ship's door is shut, and
    // the airlock follows it from the load on), reserved 0, 16 free seats.
    {"UMmu", {-2, 2, double(9.1293f)},  {double(13.123f), -197.25, 8}, {0, 0, 16}},
    {"APS1", {0, -0.137, 22.898},       {0, 0, 1},  {0, 1, 0}},
    {"APS2", {-16.52, 3.7355, -50.29},  {0, 0, 1},  {0, 1, 0}},
    {"APS3", {-16.52, 3.7355, -88.849}, {0, 0, -1}, {0, 1, 0}},
    {"GUN1", {-14.559, -13.341, 86.02}, {0, 0, 1},  {0, 1, 0}},
    {"GUN2", {-14.559, -14.251, 86.02}, {0, 0, 1},  {0, 1, 0}},
};

namespace {
constexpr double kDrive = 1e-11, kDriveIsp = 5e10, kIsp = 500000, kRcs = 750000, kArm = 142.68;
}  // namespace

const ExpectedThruster kExpectedThrusters[25] = {
    // position        direction     thrust   Isp        flames    no.
    {{0, 0, 0},        {0, 0, 1},    kDrive,  kDriveIsp, 24},   //  0 warp glow
    {{0, -2.3522, 0},  {0, 0, 1},    kDrive,  kDriveIsp, 1},    //  1 warp aux
    {{0, 0, 0},        {0, 0, 1},    kDrive,  kDriveIsp, 1},    //  2 warp flash
    {{0, 0, 0},        {0, 0, 1},    9.99e7,  kIsp,      4},    //  3 main
    {{0, 0, 0},        {0, 0, -1},   9.99e7,  kIsp,      6},    //  4 retro
    {{0, 0, 6},        {0, 1, 0},    1.5e7,   kIsp,      0},    //  5 hover
    {{0, 0, -6},       {0, 1, 0},    1.5e7,   kIsp,      0},    //  6 hover
    {{0, 0, -kArm},    {0, 1, 0},    kRcs,    kIsp,      2},    //  7 pitch down
    {{0, 0, kArm},     {0, -1, 0},   kRcs,    kIsp,      2},    //  8 pitch down
    {{0, 0, -kArm},    {0, -1, 0},   kRcs,    kIsp,      2},    //  9 pitch up
    {{0, 0, kArm},     {0, 1, 0},    kRcs,    kIsp,      2},    // 10 pitch up
    {{kArm, 0, 0},     {0, -1, 0},   kRcs,    kIsp,      2},    // 11 bank right
    {{-kArm, 0, 0},    {0, 1, 0},    kRcs,    kIsp,      0},    // 12 bank right
    {{kArm, 0, 0},     {0, 1, 0},    kRcs,    kIsp,      2},    // 13 bank left
    {{-kArm, 0, 0},    {0, -1, 0},   kRcs,    kIsp,      0},    // 14 bank left
    {{0, 0, -kArm},    {-1, 0, 0},   kRcs,    kIsp,      2},    // 15 yaw right
    {{0, 0, kArm},     {1, 0, 0},    kRcs,    kIsp,      0},    // 16 yaw right
    {{0, 0, -kArm},    {1, 0, 0},    kRcs,    kIsp,      2},    // 17 yaw left
    {{0, 0, kArm},     {-1, 0, 0},   kRcs,    kIsp,      0},    // 18 yaw left
    {{0, 0, 0},        {0, 1, 0},    kRcs,    kIsp,      4},    // 19 up
    {{0, 0, 0},        {0, -1, 0},   kRcs,    kIsp,      4},    // 20 down
    {{0, 0, 0},        {0, 0, 1},    3e6,     kIsp,      4},    // 21 forward
    {{0, 0, 0},        {0, 0, -1},   3e6,     kIsp,      6},    // 22 back
    {{0, 0, 0},        {1, 0, 0},    kRcs,    kIsp,      2},    // 23 right
    {{0, 0, 0},        {-1, 0, 0},   kRcs,    kIsp,      2},    // 24 left
};

const std::vector<ExpectedGroup> kExpectedGroups = {
    {THGROUP_MAIN, {3}},
    {THGROUP_RETRO, {4}},
    {THGROUP_HOVER, {5, 6}},
    {THGROUP_ATT_PITCHDOWN, {7, 8}},
    {THGROUP_ATT_PITCHUP, {9, 10}},
    {THGROUP_ATT_BANKRIGHT, {11, 12}},
    {THGROUP_ATT_BANKLEFT, {13, 14}},
    {THGROUP_ATT_YAWRIGHT, {15, 16}},
    {THGROUP_ATT_YAWLEFT, {17, 18}},
    {THGROUP_ATT_UP, {19}},
    {THGROUP_ATT_DOWN, {20}},
    {THGROUP_ATT_FORWARD, {21}},
    {THGROUP_ATT_BACK, {22}},
    {THGROUP_ATT_RIGHT, {23}},
    {THGROUP_ATT_LEFT, {24}},
};

const char* const kSecondKarvex =
    "K2:Karvex\n"
    "  STATUS Orbiting Earth\n"
    "  RPOS 7100000.00 0.00 0.00\n"
    "  RVEL 0.00 0.00 7490.0\n"
    "END\n";

void LoadedKarvexTest::SetUp() {
    KarvexTest::SetUp();
    loadShip();
}

void LoadedKarvexTest::loadShip(const std::string& extraVessels) {
    load(karvexScenario(kDefaultCrewLines, extraVessels));
    k_ = karvex();
    ASSERT_NE(k_, nullptr);
    view_ = sim_->vessel("K1");
    ASSERT_TRUE(view_);
}

}  // namespace testsupport
