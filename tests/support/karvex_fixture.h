// A simulator with the bundled root and the Karvex class linked into the test
// binary, so tests reach the vessel object itself.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/simulator.h"
#include "vessel/Karvex.h"

namespace testsupport {

// A vessel block of a scenario: "name:class", the lines (each ending in a
// newline), "END".
std::string vesselBlock(const std::string& name, const std::string& cls, const std::string& lines);

// The lines of one vessel's block in a scenario text, trimmed, without the
// "name:class" header and the closing END; empty when there is no such block.
std::vector<std::string> blockLines(const std::string& scenario, const std::string& vessel);

// The bundled root, and a simulator over the given options with Karvex
// registered in-process and host contract violations failing the test.
sim::Options bundledOptions();
std::unique_ptr<sim::Simulator> makeKarvexSimulator(const sim::Options& options = bundledOptions());

// One Karvex "K1" in orbit of Earth, plus whatever extra vessel blocks are given
// (full "name:class ... END" blocks) and extra lines for K1's own block.
std::string karvexScenario(const std::string& karvexLines = "", const std::string& extraVessels = "");

class KarvexTest : public ::testing::Test {
protected:
    // Builds a simulator over the bundled root with Karvex registered in-process.
    void SetUp() override;
    void TearDown() override;
    // Replaces the simulator with a fresh one over other options.
    void restart(const sim::Options& options);

    // Loads the scenario text; fails the test when it does not load.
    void load(const std::string& scenarioText);
    Karvex* karvex(const std::string& name = "K1") const;
    void frames(int n);

    std::unique_ptr<sim::Simulator> sim_;
};

}  // namespace testsupport
