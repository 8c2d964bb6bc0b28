#include "support/vessel_views.h"

namespace testsupport {

void ExpectVec(const VECTOR3& got, const VECTOR3& want, const std::string& what) {
    EXPECT_DOUBLE_EQ(got.x, want.x) << what << " x";
    EXPECT_DOUBLE_EQ(got.y, want.y) << what << " y";
    EXPECT_DOUBLE_EQ(got.z, want.z) << what << " z";
}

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
    load(karvexScenario("", extraVessels));
    k_ = karvex();
    ASSERT_NE(k_, nullptr);
    view_ = sim_->vessel("K1");
    ASSERT_NE(view_, nullptr);
}

}  // namespace testsupport
