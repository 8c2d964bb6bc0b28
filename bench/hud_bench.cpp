// Cost of the vessel's HUD callback with the heaviest panel: continuous warp
// with every optional line and the streak field moving, timed inside the
// callback only, with the allocations it makes per call.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "addons/addons.h"
#include "core/simulator.h"
#include "support/alloc_counter.h"
#include "support/karvex_fixture.h"

namespace {

class HudTimer : public Karvex {
public:
    using Karvex::Karvex;
    void clbkDrawHUD(int mode, const HUDPAINTSPEC* hps, HDC hDC) override {
        const uint64_t allocsBefore = testsupport::allocationCount();
        const auto start = std::chrono::steady_clock::now();
        Karvex::clbkDrawHUD(mode, hps, hDC);
        lastSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocations += testsupport::allocationCount() - allocsBefore;
        ++draws;
    }
    double lastSeconds = 0.0;
    uint64_t allocations = 0;
    uint64_t draws = 0;
};

VESSEL* TimerInit(OBJHANDLE h, int flightmodel) { return new HudTimer(h, flightmodel, std::make_unique<SideRecords>()); }
void TimerExit(VESSEL* v) { delete v; }

void BM_DrawHudWarpPanelWithStreaks(benchmark::State& state) {
    sim::Options options;
    options.root = KARVEX_SOURCE_ROOT;
    sim::Simulator simulator(options);
    sim::registerAddonClasses(simulator);
    simulator.registerClass("KarvexHudTimer", &TimerInit, &TimerExit);
    std::string scenario = testsupport::karvexScenario("SS 0 0.0000\nFTL 1 1.0000\nWFX 1 1 0 0\n");
    scenario.replace(scenario.find("K1:Karvex"), 9, "K1:KarvexHudTimer");
    if (!simulator.loadScenarioText(scenario)) {
        state.SkipWithError("scenario did not load");
        return;
    }
    auto* ship = static_cast<HudTimer*>(simulator.vessel("K1")->iface);
    ship->inside_view = 1;
    ship->drive.step_mode = 1;  // 1 m steps keep the ship near where it started
    simulator.runFrame();  // lets the simulator's recorder grow to its size
    ship->allocations = 0;
    ship->draws = 0;

    for (auto _ : state) {
        ship->SetPropellantMass(ship->ph_main, 1e6);  // never drop into the low-fuel lock-out
        simulator.runFrame();
        state.SetIterationTime(ship->lastSeconds);
    }
    state.counters["allocations_per_call"] =
        ship->draws ? static_cast<double>(ship->allocations) / static_cast<double>(ship->draws) : -1.0;
    state.counters["texts"] = static_cast<double>(simulator.lastHud().texts.size());
    state.counters["pixels"] = static_cast<double>(simulator.lastHud().pixels.size());
}
BENCHMARK(BM_DrawHudWarpPanelWithStreaks)->UseManualTime();

}  // namespace
