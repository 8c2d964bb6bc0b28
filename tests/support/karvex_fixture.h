// A simulator with the bundled root and the Karvex class linked into the test
// binary, so tests reach the vessel object itself.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/simulator.h"
#include "vessel/Karvex.h"

namespace testsupport {

// One Karvex "K1" in orbit of Earth, plus whatever extra vessel blocks are given
// (full "name:class ... END" blocks) and extra lines for K1's own block.
std::string karvexScenario(const std::string& karvexLines = "", const std::string& extraVessels = "");

class KarvexTest : public ::testing::Test {
protected:
    // Builds a simulator over the bundled root with Karvex registered in-process.
    void SetUp() override;
    void TearDown() override;

    // Loads the scenario text; fails the test when it does not load.
    void load(const std::string& scenarioText);
    Karvex* karvex(const std::string& name = "K1") const;
    void frames(int n);

    std::unique_ptr<sim::Simulator> sim_;
};

}  // namespace testsupport
