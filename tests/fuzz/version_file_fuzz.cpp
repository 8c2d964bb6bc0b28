// The crew add-on's version file: any first line gives a version or none, and
// the notices it leads to stay on the debug line.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "fuzz/fuzz_support.h"

namespace {
constexpr size_t kMaxInput = 1024;
constexpr int kFrames = 4;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    const std::filesystem::path layer = fuzz::freshFolder("version_file");
    std::filesystem::create_directories(layer / "Meshes" / "UMmu");
    std::ofstream(layer / "Meshes" / "UMmu" / "ver.dtf", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    crew::ResetCrewModuleState();
    auto s = fuzz::makeSimulator(fuzz::bundledRoot(), layer.string());
    if (!s->loadScenarioText(fuzz::scenarioWith(fuzz::orbitBlock("K1", "FuzzShip", 7000000.0), "K1")).ok)
        fuzz::fail("set-up", "the ship does not load");
    for (int f = 0; f < kFrames; ++f) s->runFrame();
    const std::string line = s->debugString();
    if (line.size() >= static_cast<size_t>(OAPI_DEBUGSTRING_SIZE)) fuzz::fail("notice", "debug line over its buffer: " + line);
    if (!fuzz::fuzzShip(*s, "K1")->crew.IsReady()) fuzz::fail("notice", "the version made the roster unusable");
    return 0;
}
