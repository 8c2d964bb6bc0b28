// What long chains of links cost per frame beside the same vessels unlinked.
// Each iteration runs one frame of each world, one after the other, so that
// load from elsewhere on the machine falls on both alike.
//
// BM_DockedChain: couplers docked port to port against the same couplers
// flying apart. The walk over the chain's ports takes a dozen or so times as
// long per frame; one that searched the chain for each member's mate took
// hundreds of times as long, so a ratio near or above 40 means the walk went
// quadratic.
//
// BM_TowChain: a chain of tows with a mate docked to every link, against the
// same chain with no mate docked. Docking adds a few steps per link; finding
// the top of a link's chain by walking up from it, for each mate, took the
// square of the length (a hundred times as long): a ratio near 15 or above
// means that came back.
//
//   karvex-bench --benchmark_filter='BM_DockedChain|BM_TowChain'
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "core/simulator.h"
#include "headless/core/link_chains.h"

namespace {

template <typename V>
VESSEL* initVessel(OBJHANDLE h, int fmodel) {
    return new V(h, fmodel);
}
template <typename V>
void exitVessel(VESSEL* v) {
    delete static_cast<V*>(v);
}

std::unique_ptr<sim::Simulator> world(const std::string& ships) {
    sim::Options options;
    options.root = KARVEX_SOURCE_ROOT;
    auto s = std::make_unique<sim::Simulator>(options);
    s->registerClass("Coupler", &initVessel<linkchains::Coupler>, &exitVessel<linkchains::Coupler>);
    s->registerClass("Hauler", &initVessel<linkchains::Hauler>, &exitVessel<linkchains::Hauler>);
    if (!s->loadScenarioText(linkchains::scenarioOf(ships)).ok) return nullptr;
    s->runFrame();  // settles the links and makes the visuals
    return s;
}

double secondsOfFrame(sim::Simulator& s) {
    const auto start = std::chrono::steady_clock::now();
    s.runFrame();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void compare(benchmark::State& state, const std::string& unlinkedShips, const std::string& linkedShips) {
    auto unlinked = world(unlinkedShips);
    auto linked = world(linkedShips);
    if (!unlinked || !linked) {
        state.SkipWithError("the chain did not load");
        return;
    }
    double unlinkedSeconds = 0, linkedSeconds = 0;
    for (auto _ : state) {
        unlinkedSeconds += secondsOfFrame(*unlinked);
        linkedSeconds += secondsOfFrame(*linked);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["unlinked_ms"] = unlinkedSeconds / n * 1e3;
    state.counters["linked_ms"] = linkedSeconds / n * 1e3;
    state.counters["ratio"] = linkedSeconds / unlinkedSeconds;
}

void BM_DockedChain(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    compare(state, linkchains::couplerShips(n, false), linkchains::couplerShips(n, true));
}
BENCHMARK(BM_DockedChain)->Arg(24000)->Unit(benchmark::kMillisecond);

void BM_TowChain(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    compare(state, linkchains::towShips(n, false), linkchains::towShips(n, true));
}
BENCHMARK(BM_TowChain)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace
