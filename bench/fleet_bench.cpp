// What a fleet of Karvex ships costs per frame: N ships in orbit, loaded
// from their module file as the program loads them, against N plain vessels
// of a trivial class on the same orbits. Each iteration runs one whole frame
// of each world, one after the other, so that load that comes and goes on the
// machine falls on both halves alike. The counters give both frame times, the
// extra cost of one Karvex over one plain vessel and the allocations per frame.
//
//   karvex-bench --benchmark_filter=BM_Fleet
//
// BM_FleetTrack: what recording every ship's track (--track) adds to the
// frame of the same fleet, and the points it keeps.
// BM_FleetLogged runs two like fleets, the event log on (written to a
// temporary file) in one of them at a time, and gives what the log adds to a
// frame; "unlogged" runs both without it, for how far two like worlds differ
// alone.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "addons/addons.h"
#include "core/event_log.h"
#include "core/simulator.h"
#include "core/track.h"
#include "support/alloc_counter.h"
#include "vessel/Karvex.h"

namespace {

constexpr double kEarthGM = 3.986004418e14;  // m^3/s^2
constexpr double kOrbitRadius = 7.0e6;       // m; 10,000 ships stand 4.4 km apart on the ring
constexpr double kFrameStep = 1.0 / 60.0;    // s
constexpr double kRefillBelow = 500000.0;    // kg; far above the warp lock-out at 150,000 kg

// A plain vessel: a tank and one idle engine, as a simple cargo ship has.
class Plain : public VESSEL2 {
public:
    Plain(OBJHANDLE h, int fmodel) : VESSEL2(h, fmodel) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        SetSize(10.0);
        SetEmptyMass(1000.0);
        PROPELLANT_HANDLE tank = CreatePropellantResource(100.0);
        THRUSTER_HANDLE main = CreateThruster(_V(0, 0, -1), _V(0, 0, 1), 100.0, tank, 3000.0);
        CreateThrusterGroup(&main, 1, THGROUP_MAIN);
    }
};
VESSEL* plainInit(OBJHANDLE h, int fmodel) { return new Plain(h, fmodel); }
void plainExit(VESSEL* v) { delete static_cast<Plain*>(v); }

enum class FleetState { kIdle, kOnline, kWarping, kCapture };

// N vessels of one class spread evenly round a circular orbit of Earth.
std::string ringScenario(int n, const char* cls) {
    std::string text = "BEGIN_ENVIRONMENT\n  System Sol\nEND_ENVIRONMENT\nBEGIN_FOCUS\n  Ship S0\nEND_FOCUS\nBEGIN_SHIPS\n";
    text.reserve(text.size() + size_t(n) * 160);
    const double speed = std::sqrt(kEarthGM / kOrbitRadius);
    char block[256];
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * std::numbers::pi * i / n;
        std::snprintf(block, sizeof block,
                      "S%d:%s\n  STATUS Orbiting Earth\n  RPOS %.3f 0 %.3f\n  RVEL %.6f 0 %.6f\n  AROT 0 0 0\nEND\n", i,
                      cls, kOrbitRadius * std::cos(a), kOrbitRadius * std::sin(a), -speed * std::sin(a),
                      speed * std::cos(a));
        text += block;
    }
    return text + "END_SHIPS\n";
}

// The Karvex module is looked up in the modules folder beside this program,
// as karvex-sim does.
std::string moduleFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("modules") : (exe.parent_path() / "modules").string();
}

struct World {
    std::unique_ptr<sim::Simulator> sim;
    std::vector<Karvex*> ships;  // empty for the plain world
    std::string error;
};

World makeWorld(int n, bool karvex) {
    World w;
    sim::Options options;
    options.root = KARVEX_SOURCE_ROOT;
    options.modulePaths = {moduleFolder()};
    options.step = kFrameStep;
    w.sim = std::make_unique<sim::Simulator>(options);
    sim::registerAddonClasses(*w.sim);
    w.sim->registerClass("FleetPlain", &plainInit, &plainExit);
    const sim::Status st = w.sim->loadScenarioText(ringScenario(n, karvex ? "Karvex" : "FleetPlain"));
    if (!st.ok) {
        w.error = st.error;
        return w;
    }
    if (karvex) {
        // Through the host interface rather than copies of the vessels
        // (Simulator::vessels), whose memory, given back, the plain world
        // made next would take up between the ships.
        for (DWORD i = 0; i < oapiGetVesselCount(); ++i)
            w.ships.push_back(static_cast<Karvex*>(oapiGetVesselInterface(oapiGetVesselByIndex(static_cast<int>(i)))));
        if (w.ships.size() != size_t(n)) w.error = "not every ship was created";
    }
    return w;
}

void setState(Karvex& k, FleetState s) {
    if (s == FleetState::kOnline || s == FleetState::kWarping) {
        k.drive.ftl_status = kMechOpen;
        k.drive.ftl_proc = 1.0;
    }
    if (s == FleetState::kWarping) {
        k.drive.warp_mode = 1;
        k.drive.ftl_engaged = 1;
        k.drive.ftl_factor = 10;
        k.drive.step_mode = 0;
    }
    if (s == FleetState::kCapture) k.capture_mode = 1;
}

// Whether every ship is still in the state the run set: a frame that stopped
// warping or captured something would no longer measure what it claims to.
bool stillIn(const World& w, FleetState s) {
    for (const Karvex* k : w.ships) {
        switch (s) {
            case FleetState::kIdle: if (k->drive.ftl_status != kMechClosed) return false; break;
            case FleetState::kOnline: if (k->drive.ftl_status != kMechOpen) return false; break;
            case FleetState::kWarping: if (k->drive.ftl_engaged != 1 || k->drive.ftl_status != kMechOpen) return false; break;
            case FleetState::kCapture: if (k->capture_mode != 1) return false; break;
        }
    }
    return true;
}

// An on-line drive burns 1 kg a frame; topping the tanks up from time to time
// (outside the timed frames) keeps long runs above the warp lock-out.
void refillIfLow(World& w) {
    if (w.ships.empty() || w.ships.front()->GetPropellantMass(w.ships.front()->ph_main) >= kRefillBelow) return;
    for (Karvex* k : w.ships) k->SetPropellantMass(k->ph_main, ftl::kTankCapacity);
}

void BM_Fleet(benchmark::State& state, FleetState fleetState) {
    const int n = int(state.range(0));
    World karvex = makeWorld(n, true);
    World plain = makeWorld(n, false);
    if (!karvex.error.empty() || !plain.error.empty()) {
        state.SkipWithError((karvex.error + plain.error).c_str());
        return;
    }
    for (Karvex* k : karvex.ships) setState(*k, fleetState);
    // Visuals are made at the end of the first frame; the second is a steady one.
    for (int i = 0; i < 2; ++i) {
        karvex.sim->runFrame();
        plain.sim->runFrame();
    }

    using Clock = std::chrono::steady_clock;
    Clock::duration karvexTime{}, plainTime{};
    uint64_t karvexAllocs = 0, plainAllocs = 0;
    for (auto _ : state) {
        const uint64_t a0 = testsupport::allocationCount();
        const Clock::time_point t0 = Clock::now();
        karvex.sim->runFrame();
        const Clock::time_point t1 = Clock::now();
        const uint64_t a1 = testsupport::allocationCount();
        plain.sim->runFrame();
        const Clock::time_point t2 = Clock::now();
        const uint64_t a2 = testsupport::allocationCount();
        karvexTime += t1 - t0;
        plainTime += t2 - t1;
        karvexAllocs += a1 - a0;
        plainAllocs += a2 - a1;
        refillIfLow(karvex);
    }
    if (!stillIn(karvex, fleetState)) state.SkipWithError("a ship left the state the run measures");
    if (karvexAllocs != 0 || plainAllocs != 0) state.SkipWithError("a frame allocated");

    const double frames = double(state.iterations());
    const double karvexNs = std::chrono::duration<double, std::nano>(karvexTime).count() / frames;
    const double plainNs = std::chrono::duration<double, std::nano>(plainTime).count() / frames;
    state.counters["karvex_us"] = karvexNs / 1000.0;
    state.counters["plain_us"] = plainNs / 1000.0;
    state.counters["plain_ns/vessel"] = plainNs / n;
    state.counters["karvex_ns/ship"] = karvexNs / n;
    state.counters["extra_ns/ship"] = (karvexNs - plainNs) / n;
    state.counters["allocs/frame"] = double(karvexAllocs + plainAllocs) / frames;
}

// Each iteration runs one frame of the Karvex fleet and then records its
// vessels as karvex-sim --track does: the counters give the frame, the
// recording and their ratio, and the points the paths hold at the end.
void BM_FleetTrack(benchmark::State& state, FleetState fleetState, bool listen) {
    const int n = int(state.range(0));
    World karvex = makeWorld(n, true);
    if (!karvex.error.empty()) {
        state.SkipWithError(karvex.error.c_str());
        return;
    }
    for (Karvex* k : karvex.ships) setState(*k, fleetState);
    for (int i = 0; i < 2; ++i) karvex.sim->runFrame();

    sim::TrackRecorder recorder;
    // As karvex-sim: the world's docks and attachments mark the paths, and
    // the event source's work while something listens is in the frame.
    sim::TrackMarks marks(recorder);
    if (listen) karvex.sim->addEventSink(&marks);
    std::vector<sim::VesselSample> samples;
    using Clock = std::chrono::steady_clock;
    Clock::duration frameTime{}, recordTime{}, sampleTime{};
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        karvex.sim->runFrame();
        const Clock::time_point t1 = Clock::now();
        karvex.sim->sampleVessels(samples);
        sampleTime += Clock::now() - t1;
        recorder.record(karvex.sim->frame(), karvex.sim->step(), VECTOR3{0, 0, 0}, samples);
        const Clock::time_point t2 = Clock::now();
        frameTime += t1 - t0;
        recordTime += t2 - t1;
        refillIfLow(karvex);
    }
    if (listen) karvex.sim->removeEventSink(&marks);
    if (!stillIn(karvex, fleetState)) state.SkipWithError("a ship left the state the run measures");
    const double frames = double(state.iterations());
    const double frameNs = std::chrono::duration<double, std::nano>(frameTime).count() / frames;
    const double recordNs = std::chrono::duration<double, std::nano>(recordTime).count() / frames;
    state.counters["frame_us"] = frameNs / 1000.0;
    state.counters["record_us"] = recordNs / 1000.0;
    state.counters["record_%"] = 100.0 * recordNs / frameNs;
    state.counters["record_ns/ship"] = recordNs / n;
    state.counters["sample_ns/ship"] = std::chrono::duration<double, std::nano>(sampleTime).count() / frames / n;
    state.counters["points"] = double(recorder.pointCount());
    state.counters["points_max/ship"] = double(recorder.largestTrack());
}

// "listening": the track's event sink subscribed, so that the frame includes
// the event source's work (a run's summary subscribes one anyway).
BENCHMARK_CAPTURE(BM_FleetTrack, idle, FleetState::kIdle, false)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FleetTrack, warping, FleetState::kWarping, false)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FleetTrack, idle_listening, FleetState::kIdle, true)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_FleetLogged(benchmark::State& state, FleetState fleetState, bool logOn) {
    const int n = int(state.range(0));
    World worlds[2] = {makeWorld(n, true), makeWorld(n, true)};
    if (!worlds[0].error.empty() || !worlds[1].error.empty()) {
        state.SkipWithError((worlds[0].error + worlds[1].error).c_str());
        return;
    }
    const std::string logPath =
        (std::filesystem::temp_directory_path() / ("karvex-bench-" + std::to_string(::getpid()) + ".jsonl")).string();
    sim::JsonLinesLog log;
    if (!log.open(logPath)) {
        state.SkipWithError("cannot write the log");
        return;
    }
    for (World& w : worlds)
        for (Karvex* k : w.ships) setState(*k, fleetState);
    // Two like worlds differ by a few per cent on their own, as their
    // memory happens to lie; the log goes from one to the other halfway, so
    // that both are measured with it and without it. Each half begins once
    // the log has seen every ship's lights (the sweep takes one a frame), as
    // in a long run.
    int loggedWorld = 0;
    auto settle = [&] {
        for (int i = 0; i < n + 2; ++i) {
            for (World& w : worlds) {
                w.sim->runFrame();
                refillIfLow(w);
            }
        }
    };
    if (logOn) worlds[loggedWorld].sim->addEventSink(&log);
    settle();

    using Clock = std::chrono::steady_clock;
    Clock::duration quietTime{}, loggedTime{};
    uint64_t loggedAllocs = 0, frame = 0;
    for (auto _ : state) {
        if (++frame == uint64_t(state.max_iterations) / 2) {
            state.PauseTiming();
            if (logOn) worlds[loggedWorld].sim->removeEventSink(&log);
            loggedWorld = 1 - loggedWorld;
            if (logOn) worlds[loggedWorld].sim->addEventSink(&log);
            settle();
            state.ResumeTiming();
        }
        World& quiet = worlds[1 - loggedWorld];
        World& logged = worlds[loggedWorld];
        const Clock::time_point t0 = Clock::now();
        quiet.sim->runFrame();
        const Clock::time_point t1 = Clock::now();
        const uint64_t a1 = testsupport::allocationCount();
        logged.sim->runFrame();
        const uint64_t a2 = testsupport::allocationCount();
        const Clock::time_point t2 = Clock::now();
        quietTime += t1 - t0;
        loggedTime += t2 - t1;
        loggedAllocs += a2 - a1;
        refillIfLow(quiet);
        refillIfLow(logged);
    }
    if (logOn) worlds[loggedWorld].sim->removeEventSink(&log);
    (void)log.finish();
    std::filesystem::remove(logPath);
    for (World& w : worlds)
        if (!stillIn(w, fleetState)) state.SkipWithError("a ship left the state the run measures");

    const double frames = double(state.iterations());
    const double quietNs = std::chrono::duration<double, std::nano>(quietTime).count() / frames;
    const double loggedNs = std::chrono::duration<double, std::nano>(loggedTime).count() / frames;
    state.counters["quiet_us"] = quietNs / 1000.0;
    state.counters["logged_us"] = loggedNs / 1000.0;
    state.counters["extra_%"] = (loggedNs - quietNs) / quietNs * 100.0;
    state.counters["logged_allocs/frame"] = double(loggedAllocs) / frames;
}

// The capture search walks every vessel for every armed ship, so its frame
// grows with the square of the fleet.
BENCHMARK_CAPTURE(BM_Fleet, idle, FleetState::kIdle)->Arg(1)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Fleet, online, FleetState::kOnline)->Arg(1)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Fleet, warping, FleetState::kWarping)->Arg(1)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Fleet, capture, FleetState::kCapture)->Arg(1)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FleetLogged, idle, FleetState::kIdle, true)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FleetLogged, warping, FleetState::kWarping, true)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FleetLogged, idle_unlogged, FleetState::kIdle, false)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
