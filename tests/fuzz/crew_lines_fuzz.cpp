// Crew lines: every input line offered to a ship's roster as its scenario
// reader would offer it; the roster keeps its limits, and what it saves reads
// back to the same lines.
#include "fuzz/crew_support.h"

namespace {
constexpr size_t kMaxInput = 8 * 1024;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    const std::string layer = fuzz::freshFolder("crew_lines");
    crew::ResetCrewModuleState();
    auto s = fuzz::makeSimulator(fuzz::bundledRoot(), layer);
    if (!s->loadScenarioText(fuzz::scenarioWith(fuzz::orbitBlock("K1", "FuzzShip", 7000000.0), "K1")).ok)
        fuzz::fail("set-up", "the ship does not load");
    fuzz::FuzzShip* ship = fuzz::fuzzShip(*s, "K1");
    for (std::string line : fuzz::splitLines(std::string_view(reinterpret_cast<const char*>(data), size))) {
        ship->crew.LoadCrewLine(line.c_str());
        fuzz::checkRoster(ship->crew);
    }
    const std::string saved = s->saveScenarioText();
    auto again = fuzz::makeSimulator(fuzz::bundledRoot(), layer);
    if (!again->loadScenarioText(saved).ok) fuzz::fail("crew roundtrip", "the saved ship does not load\n" + saved);
    const std::string resaved = again->saveScenarioText();
    if (fuzz::crewLines(saved) != fuzz::crewLines(resaved))
        fuzz::fail("crew roundtrip", "crew lines differ\n--- first\n" + fuzz::crewLines(saved) + "--- second\n" +
                                         fuzz::crewLines(resaved));
    fuzz::checkRoster(fuzz::fuzzShip(*again, "K1")->crew);
    return 0;
}
