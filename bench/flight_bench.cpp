// Cost of the per-frame flight work: the whole per-step callback while the
// drive warps, and the bay capture search against a bare walk over the same
// vessels' global positions.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "addons/addons.h"
#include "core/simulator.h"
#include "support/alloc_counter.h"
#include "support/karvex_fixture.h"
#include "vessel/Karvex.h"

namespace {

// A craft with nothing to capture by: the search reads its position and size
// and passes on.
class Drifter : public VESSEL2 {
public:
    Drifter(OBJHANDLE h, int fmodel) : VESSEL2(h, fmodel) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        SetSize(1.0);
        SetEmptyMass(100.0);
    }
};
VESSEL* drifterInit(OBJHANDLE h, int fmodel) { return new Drifter(h, fmodel); }
void drifterExit(VESSEL* v) { delete static_cast<Drifter*>(v); }

// K1 in orbit of Earth and count drifters strung out 1 km and more beside it.
struct FlightWorld {
    explicit FlightWorld(int drifters) {
        sim::Options options;
        options.root = KARVEX_SOURCE_ROOT;
        sim = std::make_unique<sim::Simulator>(options);
        sim::registerAddonClasses(*sim);
        sim->registerClass("Karvex", &ovcInit, &ovcExit);
        sim->registerClass("KxDrifter", &drifterInit, &drifterExit);
        std::string extra;
        extra.reserve(size_t(drifters) * 120);
        char block[160];
        for (int i = 0; i < drifters; ++i) {
            std::snprintf(block, sizeof block,
                          "D%d:KxDrifter\n  STATUS Orbiting Earth\n  RPOS 7000000.00 %.2f 0.00\n"
                          "  RVEL 0.00 0.00 7546.05\nEND\n",
                          i, 1000.0 + 10.0 * i);
            extra += block;
        }
        sim::Status st = sim->loadScenarioText(testsupport::karvexScenario("", extra));
        if (!st.ok) {
            error = st.error;
            return;
        }
        k = static_cast<Karvex*>(sim->vessel("K1")->iface);
    }
    std::unique_ptr<sim::Simulator> sim;
    Karvex* k = nullptr;
    std::string error;
};

void BM_PostStepWarping(benchmark::State& state) {
    FlightWorld w(0);
    if (w.k == nullptr) {
        state.SkipWithError(w.error.c_str());
        return;
    }
    Karvex& k = *w.k;
    k.drive.warp_mode = 1;
    k.drive.ftl_status = kMechOpen;
    k.drive.ftl_proc = 1.0;
    k.drive.ftl_engaged = 1;
    k.drive.ftl_factor = 10;
    k.drive.step_mode = 0;
    w.sim->setStep(0.02);
    for (int i = 0; i < 3; ++i) w.sim->runFrame();

    const uint64_t before = testsupport::allocationCount();
    for (auto _ : state) {
        k.clbkPostStep(0.0, 0.02, 0.0);
        // The tank would run dry after a million calls and end the warp.
        if (k.GetPropellantMass(k.ph_main) < 500000.0) k.SetPropellantMass(k.ph_main, 1e6);
    }
    state.counters["allocs_per_call"] =
        benchmark::Counter(double(testsupport::allocationCount() - before) / double(state.iterations()));
    if (k.drive.ftl_engaged != 1) state.SkipWithError("the drive stopped warping");
}
BENCHMARK(BM_PostStepWarping);

// A world of state.range(0) drifters after one zero-length frame, with the
// run skipped when its scenario does not load.
std::unique_ptr<FlightWorld> SettledWorld(benchmark::State& state) {
    auto w = std::make_unique<FlightWorld>(int(state.range(0)));
    if (w->k == nullptr) {
        state.SkipWithError(w->error.c_str());
        return nullptr;
    }
    w->sim->setStep(0.0);
    w->sim->runFrame();
    return w;
}

// The floor the search is held against: every vessel's global position read
// through the host, nothing else.
void WalkGlobalPositions() {
    const DWORD count = oapiGetVesselCount();
    for (DWORD i = 0; i < count; ++i) {
        VECTOR3 pos;
        oapiGetGlobalPos(oapiGetVesselByIndex(int(i)), &pos);
        benchmark::DoNotOptimize(pos);
    }
}

void BM_CaptureSearch(benchmark::State& state) {
    const std::unique_ptr<FlightWorld> w = SettledWorld(state);
    if (!w) return;
    w->k->capture_mode = 1;
    for (auto _ : state) w->k->CaptureStep();
    if (w->k->capture_mode != 1) state.SkipWithError("something was captured");
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CaptureSearch)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);

void BM_BareVesselWalk(benchmark::State& state) {
    const std::unique_ptr<FlightWorld> w = SettledWorld(state);
    if (!w) return;
    for (auto _ : state) WalkGlobalPositions();
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BareVesselWalk)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);

// Both walks alternately over the same world, so that the ratio of the search
// to the bare walk is not skewed by load that comes and goes between runs.
void BM_CaptureOverBareWalk(benchmark::State& state) {
    const std::unique_ptr<FlightWorld> w = SettledWorld(state);
    if (!w) return;
    w->k->capture_mode = 1;
    using Clock = std::chrono::steady_clock;
    Clock::duration search{}, bare{};
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        w->k->CaptureStep();
        const Clock::time_point t1 = Clock::now();
        WalkGlobalPositions();
        const Clock::time_point t2 = Clock::now();
        search += t1 - t0;
        bare += t2 - t1;
    }
    if (w->k->capture_mode != 1) state.SkipWithError("something was captured");
    const double n = double(state.iterations());
    state.counters["search_ns"] = std::chrono::duration<double, std::nano>(search).count() / n;
    state.counters["bare_ns"] = std::chrono::duration<double, std::nano>(bare).count() / n;
    state.counters["ratio"] = double(search.count()) / double(bare.count());
}
BENCHMARK(BM_CaptureOverBareWalk)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
