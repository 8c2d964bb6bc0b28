// The crew arrival scan over 100, 1,000 and 10,000 vessels against a bare
// loop that reads the same vessels through the host (handle, interface,
// class name), timed alternately in the same run. "ratio" is scan / bare.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "addons/addons.h"
#include "core/simulator.h"
#include "crew/crew.h"
#include "vessel/setup.h"

namespace {

// The one vessel with a crew manager, set up when its class caps are; its ProcessArrivals is the
// call being timed.
class Ship : public VESSEL2 {
public:
    Ship(OBJHANDLE h, int fmodel) : VESSEL2(h, fmodel) {}
    void clbkSetClassCaps(FILEHANDLE) override { SetUpShipCrew(crew, GetHandle()); }
    crew::CrewManager crew;
};
// Overrides no callbacks: these vessels are there only to be walked over.
class Idle : public VESSEL2 {
public:
    Idle(OBJHANDLE h, int fmodel) : VESSEL2(h, fmodel) {}
};
// One template pair serves both classes. exitV must be instantiated with the same type as init,
// because it casts back to that type before deleting.
template <typename V>
VESSEL* init(OBJHANDLE h, int fmodel) { return new V(h, fmodel); }
template <typename V>
void exitV(VESSEL* v) { delete static_cast<V*>(v); }

// Puts a vessel on the x axis, moving along z at 7546 m/s, the circular speed at 7.0e6 m. Vessels
// further out get the same speed.
OBJHANDLE create(const char* name, const char* cls, double x) {
    VESSELSTATUS2 vs{};
    vs.version = 2;
    vs.rbody = oapiGetGbodyByIndex(1);
    vs.rpos = _V(x, 0, 0);
    vs.rvel = _V(0, 0, 7546.0);
    return oapiCreateVesselEx(name, cls, &vs);
}

size_t bareLoop() {
    size_t sum = 0;
    const DWORD n = oapiGetVesselCount();
    for (DWORD i = 0; i < n; ++i) {
        OBJHANDLE h = oapiGetVesselByIndex(static_cast<int>(i));
        VESSEL* v = h ? oapiGetVesselInterface(h) : nullptr;
        // The cast keeps each character non-negative, so adding it to the unsigned sum cannot wrap
        // downwards.
        if (v) sum += static_cast<unsigned char>(v->GetClassNameA()[0]);
    }
    return sum;
}

void BM_CrewArrivalScan(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    sim::Options options;
    options.root = KARVEX_SOURCE_ROOT;
    sim::Simulator simulator(options);
    sim::registerAddonClasses(simulator);
    simulator.registerClass("BenchShip", &init<Ship>, &exitV<Ship>);
    simulator.registerClass("Idle", &init<Idle>, &exitV<Idle>);
    // Done before the first vessel is created, as this function runs once or more for each vessel
    // count within one process.
    crew::ResetCrewModuleState();
    OBJHANDLE shipHandle = create("Ship", "BenchShip", 7.0e6);
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "V%d", i);
        // The first idle vessel is 100 km from the ship and the rest follow every 10 m, so number
        // 9999 is 199.99 km away.
        create(name, "Idle", 7.1e6 + 10.0 * i);
    }
    auto* ship = static_cast<Ship*>(oapiGetVesselInterface(shipHandle));
    simulator.setStep(0.3);  // longer than the scan interval: every call scans
    simulator.runFrame();

    using clock = std::chrono::steady_clock;
    clock::duration scan{}, bare{};
    for (auto _ : state) {
        auto t0 = clock::now();
        benchmark::DoNotOptimize(ship->crew.ProcessArrivals());
        auto t1 = clock::now();
        benchmark::DoNotOptimize(bareLoop());
        auto t2 = clock::now();
        scan += t1 - t0;
        bare += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["scan_ns"] = std::chrono::duration<double, std::nano>(scan).count() / n;
    state.counters["bare_ns"] = std::chrono::duration<double, std::nano>(bare).count() / n;
    // Both totals are in the same clock ticks, so they divide without conversion.
    state.counters["ratio"] = static_cast<double>(scan.count()) / static_cast<double>(bare.count());
    state.counters["vessels"] = count;
}
BENCHMARK(BM_CrewArrivalScan)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
