// The transfer record a docked ship leaves for this one (104 bytes, read raw):
// any bytes, short or long, bring at most one member within the roster's
// limits, and the file is gone after the transfer vessel was taken.
#include <filesystem>
#include <fstream>

#include "fuzz/crew_support.h"
#include "host/outside_addons.h"

namespace {
constexpr size_t kMaxInput = 4 * sizeof(addon::CrewTransferRecord);
constexpr int kFrames = 30;  // the first scan comes within 1.25 s, 25 frames of 0.05 s
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    const std::filesystem::path layer = fuzz::freshFolder("transfer_record");
    std::filesystem::create_directories(layer / "Config");
    const std::filesystem::path record = layer / "Config" / "UMmutmpT.cfg";
    std::ofstream(record, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    crew::ResetCrewModuleState();
    auto s = fuzz::makeSimulator(fuzz::bundledRoot(), layer.string());
    const std::string ships =
        fuzz::orbitBlock("K1", "FuzzShip", 7000000.0) + fuzz::orbitBlock("UMmuTK1", "UMmu", 7000600.0);
    if (!s->loadScenarioText(fuzz::scenarioWith(ships, "K1")).ok) fuzz::fail("set-up", "the ships do not load");
    fuzz::FuzzShip* ship = fuzz::fuzzShip(*s, "K1");
    const int before = ship->crew.GetCrewCount();
    for (int f = 0; f < kFrames && s->vessel("UMmuTK1"); ++f) {
        s->runFrame();
        fuzz::checkRoster(ship->crew);
    }
    if (s->vessel("UMmuTK1")) fuzz::fail("transfer", "the transfer vessel was not taken");
    if (std::filesystem::exists(record)) fuzz::fail("transfer", "the record file is still there");
    if (ship->crew.GetCrewCount() > before + 1) fuzz::fail("transfer", "more than one member came aboard");
    (void)fuzz::crewLines(s->saveScenarioText());
    return 0;
}
