// Small helpers the simulator tests share: where the test root and the built
// probe module are, and the two ways a test treats contract violations.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/simulator.h"

namespace hosttest {

// The bundled simulator root, with every other option at its default.
inline sim::Options bundledRootOptions() {
    sim::Options o;
    o.root = KARVEX_SOURCE_ROOT;
    return o;
}

// The test data root, with the folder of the built vessel modules searched
// after its own Modules folder (the probe's class file names module KxProbe).
inline sim::Options probeRootOptions() {
    sim::Options o;
    o.root = KARVEX_TEST_DATA "/root";
    const std::string module = KARVEX_MODULE_FILE;
    o.modulePaths = {module.substr(0, module.rfind('/'))};
    return o;
}

// A version-2 status record standing on Earth at a longitude and latitude
// (radians), heading north.
inline VESSELSTATUS2 landedOnEarth(double lng, double lat) {
    VESSELSTATUS2 vs{};
    vs.version = 2;
    vs.rbody = oapiGetGbodyByIndex(1);
    vs.status = 1;
    vs.surf_lng = lng;
    vs.surf_lat = lat;
    return vs;
}

// ovcInit and ovcExit of a test vessel class V, for Simulator::registerClass.
template <typename V>
VESSEL* initVessel(OBJHANDLE h, int fmodel) {
    return new V(h, fmodel);
}
template <typename V>
void exitVessel(VESSEL* v) {
    delete static_cast<V*>(v);
}

// Violations are kept for the test to check.
inline void recordViolations(sim::Simulator& s, std::vector<std::string>& into) {
    s.setViolationHandler([&into](const std::string& rule) { into.push_back(rule); });
}

// Any violation fails the test.
inline void failOnViolation(sim::Simulator& s) {
    s.setViolationHandler([](const std::string& rule) { ADD_FAILURE() << "violation: " << rule; });
}

}  // namespace hosttest
