// Shared pieces of the vessel tests: a Karvex loaded and ready to look at, and
// comparisons of what the simulator holds with values written in the test.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/karvex_fixture.h"

namespace testsupport {

// Component-wise comparison within a few units in the last place, naming the
// vector in the failure message.
void ExpectVec(const VECTOR3& got, const VECTOR3& want, const std::string& what);

// A second Karvex, "K2", for karvexScenario's extra vessels: for checks that
// two ships of the class share (or do not share) what they hand over.
extern const char* const kSecondKarvex;

// The ship's definition written out by hand, row by row in creation order, for
// the tests that check it in process and through the program's state output.
struct ExpectedAttachment {
    const char* id;
    VECTOR3 pos, dir, rot;
};
extern const ExpectedAttachment kExpectedAttachments[6];

struct ExpectedThruster {
    VECTOR3 pos, dir;
    double maxThrust;  // N
    double isp;        // m/s
    int flames;
};
extern const ExpectedThruster kExpectedThrusters[25];
constexpr int kExpectedFlames = 74;

struct ExpectedGroup {
    THGROUP_TYPE type;
    std::vector<int> thrusters;
};
extern const std::vector<ExpectedGroup> kExpectedGroups;

// The one-ship scenario loaded: k_ is K1's vessel object, view_ what the
// simulator holds of it.
class LoadedKarvexTest : public KarvexTest {
protected:
    void SetUp() override;
    // Loads K1 with the extra vessel blocks and fills k_ and view_; for
    // fixtures that register classes of their own before loading.
    void loadShip(const std::string& extraVessels = "");

    Karvex* k_ = nullptr;
    std::optional<sim::VesselView> view_;  // K1 as loaded: take a new one after frames
};

}  // namespace testsupport
