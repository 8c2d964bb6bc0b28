// The lines of one vessel's block, for each class a scenario may hold, then
// random keys and codes for that vessel. Input: a class byte, the block's
// lines up to a zero byte, then key events of two bytes each.
#include <array>

#include "fuzz/fuzz_support.h"

namespace {

constexpr size_t kMaxInput = 16 * 1024;
constexpr int kFrames = 24;
constexpr int kEventsPerFrame = 2;

constexpr std::array<const char*, 5> kClasses = {"Karvex", "KxTender", "UCGO\\Cargos\\Crate", "UMmu", "FuzzShip"};

// Codes other ships send through the buffered key callback.
constexpr DWORD kCodes[] = {257, 258};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput || size == 0) return 0;
    fuzz::Bytes in(data, size);
    const char* cls = kClasses[in.byte() % kClasses.size()];
    std::string lines;
    for (uint8_t c = in.byte(); c != 0 && !in.empty(); c = in.byte()) lines += static_cast<char>(c);
    if (!lines.empty() && lines.back() != '\n') lines += '\n';

    std::string ships = fuzz::orbitBlock("V", cls, 7000000.0, lines);
    // A Karvex beside it, so a craft has a ship to meet.
    if (std::string(cls) != "Karvex") ships += fuzz::orbitBlock("K", "Karvex", 7000120.0);
    const std::string layer = fuzz::freshFolder("vessel_lines");
    auto s = fuzz::makeSimulator(fuzz::bundledRoot(), layer);
    if (!s->loadScenarioText(fuzz::scenarioWith(ships, "V")).ok) return 0;

    for (int f = 0; f < kFrames; ++f) {
        for (int e = 0; e < kEventsPerFrame && !in.empty(); ++e) {
            const uint8_t key = in.byte();
            const uint8_t how = in.byte();
            switch (how % 4) {
                case 0: s->queueKey(key, true); break;
                case 1: s->queueKey(key, true, {OAPI_KEY_LCONTROL}); break;
                case 2: s->queueKey(key, true, {OAPI_KEY_LSHIFT}); break;
                case 3: s->queueCode(kCodes[(how >> 2) & 1], static_cast<int8_t>(key)); break;
            }
            if (how & 0x80) s->holdKey(key, 1 + ((how >> 3) & 7));
        }
        s->runFrame();
    }
    (void)s->stateJson();
    (void)s->hudText();
    const std::string saved = s->saveScenarioText();
    fuzz::checkFiniteText("saved scenario", saved);
    fuzz::checkRoundTrip(saved, fuzz::bundledRoot(), layer);
    return 0;
}
