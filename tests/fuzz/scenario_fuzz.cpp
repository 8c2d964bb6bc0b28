// Scenario text: load, a few frames, the state and HUD outputs, then the
// saved text must hold only finite numbers and survive save, load, save.
#include "fuzz/fuzz_support.h"

namespace {
constexpr size_t kMaxInput = 64 * 1024;
constexpr int kFrames = 4;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    const std::string layer = fuzz::freshFolder("scenario");
    auto s = fuzz::makeSimulator(fuzz::bundledRoot(), layer);
    if (!s->loadScenarioText(std::string(reinterpret_cast<const char*>(data), size)).ok) return 0;
    for (int i = 0; i < kFrames; ++i) s->runFrame();
    (void)s->stateJson();
    (void)s->hudSvg();
    (void)s->hudText();
    const std::string saved = s->saveScenarioText();
    fuzz::checkFiniteText("saved scenario", saved);
    fuzz::checkRoundTrip(saved, fuzz::bundledRoot(), layer);
    return 0;
}
