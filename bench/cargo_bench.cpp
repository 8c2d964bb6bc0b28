// The cargo search over many vessels against a bare loop that reads the same
// vessels through the host, and saving and loading a full hold.
#include <benchmark/benchmark.h>

#include <chrono>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "addons/addons.h"
#include "cargo/cargo_manager.h"
#include "cargo/ship_hold.h"
#include "core/simulator.h"
#include "host/outside_addons.h"
#include "support/karvex_fixture.h"
#include "vessel/setup.h"

namespace {

// In m^3/s^2; makeWorld takes the circular orbit speed from it, sqrt(3.986e14 / 7.0e6), or about
// 7546 m/s.
constexpr double kEarthGM = 3.986004418e14;

// A ship with the Karvex's hold, set up and stepped as the Karvex does.
class Ship : public VESSEL2 {
public:
    Ship(OBJHANDLE h, int fmodel) : VESSEL2(h, fmodel) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        SetUpShipHold(hold, GetHandle());
        SetEmptyMass(100000);
    }
    void clbkPostStep(double, double, double) override {
        cargo::DoorStep(hold, true);
        cargo::NoticeStep(hold, "KDR Manifest");
    }
    // Each line is offered to the hold first, and only those it does not take go on to the default
    // parser. This has to accept what clbkSaveState writes, since BM_LoadFullHold feeds saved text
    // back in through here.
    void clbkLoadStateEx(FILEHANDLE scn, void* status) override {
        char* line = nullptr;
        while (oapiReadScenario_nextline(scn, line))
            if (!hold.LoadCargoLine(line)) ParseScenarioLineEx(line, status);
    }
    // The base class writes its own state first and the hold's lines follow in the same vessel
    // block.
    void clbkSaveState(FILEHANDLE scn) override {
        VESSEL2::clbkSaveState(scn);
        hold.SaveCargoState(scn);
    }
    CargoManager hold;
};
VESSEL* shipInit(OBJHANDLE h, int fmodel) { return new Ship(h, fmodel); }
// The cast back to Ship makes the delete run Ship's destructor, and with it the hold's, whatever
// the base class declares.
void shipExit(VESSEL* v) { delete static_cast<Ship*>(v); }

// Builds a simulator holding one Ship and the given number of crates. The caller owns the
// simulator; ship is only a borrowed pointer to a vessel inside it, so the world must be kept
// alive while ship is used. The oapi calls take no simulator argument, so the simulator has to
// exist and the classes be registered before the first vessel is created.
std::unique_ptr<sim::Simulator> makeWorld(int cargoes, Ship*& ship) {
    sim::Options o;
    o.root = KARVEX_SOURCE_ROOT;
    auto s = std::make_unique<sim::Simulator>(o);
    sim::registerAddonClasses(*s);
    s->registerClass("Ship", &shipInit, &shipExit);
    VESSELSTATUS2 vs{};
    vs.version = 2;
    vs.rbody = oapiGetGbodyByIndex(1);
    vs.rpos = _V(7.0e6, 0, 0);
    vs.rvel = _V(0, 0, std::sqrt(kEarthGM / 7.0e6));
    ship = static_cast<Ship*>(oapiGetVesselInterface(oapiCreateVesselEx("S", "Ship", &vs)));
    for (int i = 0; i < cargoes; ++i) {
        // Crates line up outward from 300 m, 1 cm apart: crate 0 is at 300 m and crate 9999 at
        // 399.99 m. The rest of vs, velocity included, is reused from the ship.
        vs.rpos = _V(7.0e6 + 300 + i * 0.01, 0, 0);  // all out of range: every vessel is read in full
        char name[32];
        std::snprintf(name, sizeof name, "C%d", i);
        oapiCreateVesselEx(name, "UCGO\\Cargos\\Crate", &vs);
    }
    return s;
}

// What the search reads of every vessel, with no decisions of its own.
double bareLoop(OBJHANDLE self) {
    // Everything read goes into the returned sum, which has no meaning of its own but keeps the
    // compiler from dropping the reads.
    VESSEL* me = oapiGetVesselInterface(self);
    VECTOR3 g, shipLocal;
    oapiGetGlobalPos(self, &g);
    // The ship's own position goes through the same transform as the others, so that the distance
    // below is taken between two points in one frame.
    me->Global2Local(g, shipLocal);
    double sum = 0;
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE h = oapiGetVesselByIndex(static_cast<int>(i));
        if (h == self) continue;
        VESSEL* v = oapiGetVesselInterface(h);
        sum += v->GetClassNameA()[0];
        const DWORD n = v->AttachmentCount(true);
        for (DWORD p = 0; p < n; ++p) {
            ATTACHMENTHANDLE a = v->GetAttachmentHandle(true, p);
            // The status and the id are both read for each attachment point, with no early exit,
            // so the work depends only on how many points there are; each comparison adds 0 or 1.
            sum += v->GetAttachmentStatus(a) != nullptr;
            sum += std::strcmp(v->GetAttachmentId(a), addon::kUcgoAttachId) == 0;
        }
        VECTOR3 pos, local;
        oapiGetGlobalPos(h, &pos);
        me->Global2Local(pos, local);
        sum += length(local - shipLocal);
    }
    return sum;
}

// Both loops in the same run, alternately; the ratio is search / bare.
void BM_FindNearestCargo(benchmark::State& state) {
    Ship* ship = nullptr;
    auto world = makeWorld(static_cast<int>(state.range(0)), ship);
    CargoSearchResult r;
    double search = 0, bare = 0;
    for (auto _ : state) {
        // The reading at t1 ends the search and starts the bare loop. The time the library itself
        // reports covers both, so the separate figures are in the counters.
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ship->hold.FindNearestCargo(r));
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(bareLoop(ship->GetHandle()));
        auto t2 = std::chrono::steady_clock::now();
        search += std::chrono::duration<double>(t1 - t0).count();
        bare += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["vessels"] = static_cast<double>(state.range(0));
    // Seconds summed over the run become microseconds per iteration: 0.5 s over 1000 iterations
    // gives 500.
    state.counters["search_us"] = search / static_cast<double>(state.iterations()) * 1e6;
    state.counters["bare_us"] = bare / static_cast<double>(state.iterations()) * 1e6;
    state.counters["ratio"] = bare > 0 ? search / bare : 0;
}
// The argument counts crates only, so with 10000 the loops walk 10001 vessels, the ship among
// them.
BENCHMARK(BM_FindNearestCargo)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_SaveFullHold(benchmark::State& state) {
    Ship* ship = nullptr;
    auto world = makeWorld(0, ship);
    for (int s = 0; s < cargo::kSlotCount; ++s) ship->hold.LoadCargoIntoSlot("Crate", s);
    // The whole scenario is written, not just the hold, and freeing the returned string is timed
    // too.
    for (auto _ : state) benchmark::DoNotOptimize(world->saveScenarioText());
}
BENCHMARK(BM_SaveFullHold)->Unit(benchmark::kMicrosecond);

// Loading a scenario with a full hold: each cargo is rebuilt from its file.
void BM_LoadFullHold(benchmark::State& state) {
    Ship* ship = nullptr;
    auto world = makeWorld(0, ship);
    for (int s = 0; s < cargo::kSlotCount; ++s) ship->hold.LoadCargoIntoSlot("Crate", s);
    // The text is taken once, before timing, so that each iteration loads the same input and no
    // saving is measured.
    const std::string text = world->saveScenarioText();
    for (auto _ : state) {
        if (!world->loadScenarioText(text).ok) state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_LoadFullHold)->Unit(benchmark::kMicrosecond);

// The loader's part alone: 40 loads into slots of an emptied hold.
void BM_LoadCargoIntoSlot40(benchmark::State& state) {
    Ship* ship = nullptr;
    auto world = makeWorld(0, ship);
    for (auto _ : state) {
        for (int s = 0; s < cargo::kSlotCount; ++s) ship->hold.LoadCargoIntoSlot("Crate", s);
        // Only the loads are timed. Releasing the slots and running a frame happen with the clock
        // stopped, ahead of the next round of loads.
        state.PauseTiming();
        for (int s = 0; s < cargo::kSlotCount; ++s) ship->hold.ReleaseCargo(s);
        world->runFrame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadCargoIntoSlot40)->Unit(benchmark::kMicrosecond);

// The same through the Karvex itself: its whole vessel block with 40 crates
// in the hold, saved, and loaded into a fresh world.
std::unique_ptr<sim::Simulator> karvexWithFullHold(std::string& text) {
    auto world = testsupport::makeKarvexSimulator();
    if (!world->loadScenarioText(testsupport::karvexScenario("  DR 1 1.0000\n")).ok) return nullptr;
    Karvex* k = static_cast<Karvex*>(world->vessel("K1")->iface);
    // With kAutoSlot no slot is named here, so the check below goes by the total: a single crate
    // missing makes the function return null, and the callers then skip the run instead of timing
    // a partly filled hold.
    for (int s = 0; s < cargo::kSlotCount; ++s) k->cargo_mgr.AddCargoFromDisk(cargo::kAutoSlot);
    if (k->cargo_mgr.GetCargoCount() != cargo::kSlotCount) return nullptr;
    text = world->saveScenarioText();
    return world;
}

void BM_KarvexSaveFullHold(benchmark::State& state) {
    std::string text;
    auto world = karvexWithFullHold(text);
    if (!world) return state.SkipWithError("hold not filled");
    for (auto _ : state) benchmark::DoNotOptimize(world->saveScenarioText());
}
BENCHMARK(BM_KarvexSaveFullHold)->Unit(benchmark::kMicrosecond);

void BM_KarvexLoadFullHold(benchmark::State& state) {
    std::string text;
    auto world = karvexWithFullHold(text);
    if (!world) return state.SkipWithError("hold not filled");
    // One world takes the same text on each pass; it is not built anew between loads, and the
    // first load already meets a filled hold.
    for (auto _ : state)
        if (!world->loadScenarioText(text).ok) state.SkipWithError("load failed");
}
BENCHMARK(BM_KarvexLoadFullHold)->Unit(benchmark::kMicrosecond);

}  // namespace
