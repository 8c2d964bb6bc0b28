// A simulator with the bundled root and the Karvex class linked into the test
// binary, so tests reach the vessel object itself.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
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

// The four members of the default crew as the ship saves them, for K1's own
// lines: a block with other lines and no crew line loads an empty roster.
extern const char kDefaultCrewLines[];

// One Karvex "K1" in orbit of Earth, plus whatever extra vessel blocks are given
// (full "name:class ... END" blocks) and extra lines for K1's own block.
std::string karvexScenario(const std::string& karvexLines = "", const std::string& extraVessels = "");

class KarvexTest : public ::testing::Test {
protected:
    // Builds a simulator over the bundled root with Karvex registered
    // in-process. Files the module writes go to a writable layer of this test
    // alone, removed at the end.
    void SetUp() override;
    void TearDown() override;
    // Replaces the simulator with a fresh one over other options; without a
    // writable layer of their own it gets this test's. The module-wide crew
    // data starts afresh, as when the module is loaded anew.
    void restart(sim::Options options);
    std::filesystem::path layerFile(const std::string& rootRelative) const { return layer_ / rootRelative; }

    // Loads the scenario text; fails the test when it does not load.
    void load(const std::string& scenarioText);
    Karvex* karvex(const std::string& name = "K1") const;
    void frames(int n);

    std::unique_ptr<sim::Simulator> sim_;
    std::filesystem::path layer_;
};

}  // namespace testsupport
