// The simulator's own cost of one frame (keys, motion, post-step walk,
// visuals, HUD) for 1, 100 and 10,000 vessels of a class that does nothing in
// its callbacks, and the allocations per frame once the world is steady.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "addons/addons.h"
#include "core/simulator.h"
#include "support/alloc_counter.h"

namespace {

constexpr double kEarthGM = 3.986004418e14;  // m^3/s^2

// A tank and one engine, so the motion code has thrust and propellant to look at.
class Idle : public VESSEL2 {
public:
    Idle(OBJHANDLE h, int fmodel) : VESSEL2(h, fmodel) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        SetEmptyMass(1000);
        PROPELLANT_HANDLE tank = CreatePropellantResource(100);
        THRUSTER_HANDLE main = CreateThruster(_V(0, 0, -1), _V(0, 0, 1), 100, tank, 3000);
        CreateThrusterGroup(&main, 1, THGROUP_MAIN);
    }
    void clbkDrawHUD(int, const HUDPAINTSPEC*, HDC) override {}
};
VESSEL* idleInit(OBJHANDLE h, int fmodel) { return new Idle(h, fmodel); }
void idleExit(VESSEL* v) { delete static_cast<Idle*>(v); }

void BM_HostFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    sim::Options options;
    options.root = KARVEX_SOURCE_ROOT;
    sim::Simulator simulator(options);
    sim::registerAddonClasses(simulator);
    simulator.registerClass("Idle", &idleInit, &idleExit);
    for (int i = 0; i < count; ++i) {
        VESSELSTATUS2 vs{};
        vs.version = 2;
        vs.rbody = oapiGetGbodyByIndex(1);
        const double r = 7.0e6 + 10.0 * i;
        vs.rpos = _V(r, 0, 0);
        vs.rvel = _V(0, 0, std::sqrt(kEarthGM / r));
        char name[32];
        std::snprintf(name, sizeof name, "V%d", i);
        if (!oapiCreateVesselEx(name, "Idle", &vs)) {
            state.SkipWithError("vessel creation failed");
            return;
        }
    }
    simulator.setGroupLevel("V0", THGROUP_MAIN, 0.5);
    simulator.runFrame();  // visuals are made in the first frame
    simulator.runFrame();

    const uint64_t before = testsupport::allocationCount();
    for (auto _ : state) simulator.runFrame();
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(testsupport::allocationCount() - before) / static_cast<double>(state.iterations()));
    state.counters["vessels"] = count;
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_HostFrame)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
