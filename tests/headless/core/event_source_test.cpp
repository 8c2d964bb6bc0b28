// The changes the event source finds by comparing frames: HUD lines, the
// debug line, lights grouped by neighbours, animations that start and stop,
// and how a large world's lights are compared.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/event_log.h"
#include "core/event_source.h"
#include "core/simulator.h"
#include "headless/host_test_support.h"

namespace {

// Keeps each event's terminal line.
class Lines : public sim::EventSink {
public:
    void onEvent(const sim::Event& e) override {
        std::string line;
        sim::eventLine(e, line);
        lines.push_back(line.substr(0, line.size() - 1));
    }
    void onFrameEnd(uint64_t frame, double) override { ends.push_back(frame); }
    std::vector<std::string> take() { return std::exchange(lines, {}); }
    std::vector<std::string> lines;
    std::vector<uint64_t> ends;
};

// A vessel of the test world: lights it switches and an animation it moves
// as the test says, frame by frame.
class Lamp : public VESSEL2 {
public:
    static inline size_t lightCount = 10;
    Lamp(OBJHANDLE h, int f) : VESSEL2(h, f), lights(lightCount) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        for (BEACONLIGHTSPEC& b : lights) AddBeacon(&b);
        anim = CreateAnimation(0);
        thruster = CreateThruster({0, 0, 0}, {0, 0, 1}, 1.0, nullptr, 1000.0);
    }
    void clbkPostStep(double, double, double) override {
        if (step) step(*this);
    }
    std::vector<BEACONLIGHTSPEC> lights;
    UINT anim = 0;
    THRUSTER_HANDLE thruster = nullptr;
    std::function<void(Lamp&)> step;
};

// Lamps in a row, heard by sink from their making on; no HUD is drawn.
std::unique_ptr<sim::Simulator> lampWorld(size_t lamps, sim::EventSink& sink) {
    auto s = std::make_unique<sim::Simulator>(hosttest::bundledRootOptions());
    s->setCameraInternal(false);
    s->registerClass("Lamp", &hosttest::initVessel<Lamp>, &hosttest::exitVessel<Lamp>);
    std::string text = "BEGIN_SHIPS\n";
    for (size_t i = 0; i < lamps; ++i)
        text += "L" + std::to_string(i) + ":Lamp\n  STATUS Orbiting Earth\n  RPOS 7000000 0 " + std::to_string(i * 100) +
                "\n  RVEL 0 0 7546\nEND\n";
    s->addEventSink(&sink);
    EXPECT_TRUE(s->loadScenarioText(text + "END_SHIPS\nBEGIN_CAMERA\n  MODE Extern\nEND_CAMERA\n"));
    return s;
}

Lamp& lamp(sim::Simulator& s, const char* name) { return *static_cast<Lamp*>(s.vessel(name)->iface); }

sim::HudRecord hud(std::vector<sim::HudText> texts) {
    sim::HudRecord h;
    h.frame = 1;
    h.texts = std::move(texts);
    return h;
}

TEST(EventSource, TellsHudLinesThatAppearChangeAndGo) {
    sim::EventSource source;
    Lines sink;
    source.subscribe(&sink);
    auto frame = [&](uint64_t f, const sim::HudRecord* h) {
        source.setClock(f, 0.05 * double(f));
        source.hudAndDebug(h, "");
        source.finishFrame();
    };
    const sim::HudRecord first = hud({{0, 0, 0, "FTL OFFLINE"}, {0, 10, 0, "Cargo grappled"}, {0, 30, 0, "  "}});
    frame(1, &first);
    EXPECT_EQ(sink.take(), (std::vector<std::string>{
                               "f 1  t 0.05  message appeared \"FTL OFFLINE\" at 0,0",
                               "f 1  t 0.05  message appeared \"Cargo grappled\" at 0,10",
                           })) << "a text of blanks is no line";
    frame(2, &first);
    EXPECT_TRUE(sink.take().empty()) << "the same HUD again";
    frame(3, nullptr);
    EXPECT_TRUE(sink.take().empty()) << "no HUD drawn: nothing went";
    // Lines in another order are found by their place.
    const sim::HudRecord later = hud({{0, 20, 0, "Crew: 4"}, {0, 0, 0, "FTL ONLINE"}});
    frame(4, &later);
    EXPECT_EQ(sink.take(), (std::vector<std::string>{
                               "f 4  t 0.20  message appeared \"Crew: 4\" at 0,20",
                               "f 4  t 0.20  message changed \"FTL ONLINE\" at 0,0",
                               "f 4  t 0.20  message went \"Cargo grappled\" at 0,10",
                           }));
    EXPECT_EQ(sink.ends, (std::vector<uint64_t>{1, 2, 3, 4}));
}

TEST(EventSource, TellsTheDebugLineOnlyWhenItChanges) {
    sim::EventSource source;
    Lines sink;
    source.subscribe(&sink);
    for (const char* text : {"", "UCGO missing", "UCGO missing", ""}) source.hudAndDebug(nullptr, text);
    EXPECT_EQ(sink.take(), (std::vector<std::string>{"f 0  t 0.00  debug \"UCGO missing\"", "f 0  t 0.00  debug \"\""}));
}

TEST(EventSource, GroupsNeighbouringLightsSwitchedAlike) {
    Lines sink;
    auto world = lampWorld(1, sink);
    Lamp& l = lamp(*world, "L0");
    for (size_t i = 0; i < 6; ++i) l.lights[i].active = true;
    sink.take();  // the lamp made
    world->runFrame();
    EXPECT_TRUE(sink.take().empty()) << "lights first seen are where they stand";
    l.step = [](Lamp& me) {
        auto& b = me.lights;
        b[3].active = b[4].active = b[5].active = false;
        b[7].active = b[9].active = true;
        b[0].active = false;
    };
    world->runFrame();
    EXPECT_EQ(sink.take(), (std::vector<std::string>{
                               "f 2  t 0.10  L0  lights 0-0 off",
                               "f 2  t 0.10  L0  lights 3-5 off",
                               "f 2  t 0.10  L0  lights 7-7 on",
                               "f 2  t 0.10  L0  lights 9-9 on",
                           }));
    world->removeEventSink(&sink);
}

TEST(EventSource, TellsAnAnimationStartingAndStopping) {
    Lines sink;
    auto world = lampWorld(1, sink);
    sink.take();
    // Frames 1 and 2 move the animation, frame 3 sets it where it stands.
    lamp(*world, "L0").step = [](Lamp& me) {
        const double to[] = {0.25, 0.5, 0.5, 0.5};
        const uint64_t f = sim::Simulator::current()->frame();
        if (f <= 3) me.SetAnimation(me.anim, to[f - 1]);
    };
    for (int f = 0; f < 4; ++f) world->runFrame();
    EXPECT_EQ(sink.take(), (std::vector<std::string>{
                               "f 1  t 0.05  L0  mechanism 0 started 0 -> 0.25",
                               "f 3  t 0.15  L0  mechanism 0 stopped 0 -> 0.5",
                           }));
    world->removeEventSink(&sink);
}

// A thruster's level is told when it changes, also back to 0 within the
// frame that raised it, and a 0 set while every level is 0 is no change.
TEST(EventSource, TellsThrusterLevelsThatChange) {
    Lines sink;
    auto world = lampWorld(1, sink);
    sink.take();
    std::vector<double> seen;
    lamp(*world, "L0").step = [&seen](Lamp& me) {
        const uint64_t f = sim::Simulator::current()->frame();
        const std::vector<std::vector<double>> levels = {{0}, {0.5, 0}, {0}, {0.25}, {0.25}, {0}, {0}};
        for (double l : levels[f - 1]) me.SetThrusterLevel(me.thruster, l);
        seen.push_back(me.GetThrusterLevel(me.thruster));
    };
    for (int f = 0; f < 7; ++f) world->runFrame();
    EXPECT_EQ(seen, (std::vector<double>{0, 0, 0, 0.25, 0.25, 0, 0}));
    EXPECT_EQ(sink.take(), (std::vector<std::string>{
                               "f 2  t 0.10  L0  thrust 0 0 -> 0.5",
                               "f 2  t 0.10  L0  thrust 0 0.5 -> 0",
                               "f 4  t 0.20  L0  thrust 0 0 -> 0.25",
                               "f 6  t 0.30  L0  thrust 0 0.25 -> 0",
                           }));
    world->removeEventSink(&sink);
}

// Vessels whose animations stop, or who go, in other orders than they began:
// each is told of its own animation, in the frame it stops.
TEST(EventSource, TellsEachVesselsAnimationAsOthersStopAndGo) {
    Lines sink;
    auto world = lampWorld(3, sink);
    sink.take();
    // L0 moves in frames 1 and 2, L1 in frames 1 to 4; L2 moves from frame 1
    // and goes in frame 3.
    const int lastMove[] = {2, 4, 5};
    for (int i = 0; i < 3; ++i) {
        lamp(*world, ("L" + std::to_string(i)).c_str()).step = [i, last = lastMove[i]](Lamp& me) {
            const uint64_t f = sim::Simulator::current()->frame();
            if (i == 2 && f == 3) oapiDeleteVessel(me.GetHandle());
            if (f <= uint64_t(last)) me.SetAnimation(me.anim, 0.1 * double(f));
        };
    }
    for (int f = 0; f < 6; ++f) world->runFrame();
    EXPECT_EQ(sink.take(), (std::vector<std::string>{
                               "f 1  t 0.05  L0  mechanism 0 started 0 -> 0.1",
                               "f 1  t 0.05  L1  mechanism 0 started 0 -> 0.1",
                               "f 1  t 0.05  L2  mechanism 0 started 0 -> 0.1",
                               "f 3  t 0.15  L2  deleted Lamp by module L2",
                               "f 3  t 0.15  L0  mechanism 0 stopped 0 -> 0.2",
                               "f 5  t 0.25  L1  mechanism 0 stopped 0 -> 0.4",
                           }));
    world->removeEventSink(&sink);
}

TEST(EventSource, ALargeWorldComparesTouchedVesselsAtOnceAndTheRestInTurn) {
    Lamp::lightCount = 100;
    const size_t lamps = 2 * sim::EventSource::kLightsEveryFrame / 100;  // twice the lights compared every frame
    Lines sink;
    auto world = lampWorld(lamps, sink);
    Lamp::lightCount = 10;
    world->runFrame();
    sink.take();
    // Switched by a ship whose animation moved in that frame: told then.
    const std::string last = "L" + std::to_string(lamps - 1), before = "L" + std::to_string(lamps - 2);
    lamp(*world, last.c_str()).step = [](Lamp& me) {
        me.lights[0].active = true;
        me.SetAnimation(me.anim, 1);
        me.step = nullptr;
    };
    world->runFrame();
    EXPECT_EQ(sink.take(), (std::vector<std::string>{"f 2  t 0.10  " + last + "  mechanism 0 started 0 -> 1",
                                                     "f 2  t 0.10  " + last + "  lights 0-0 on"}));
    // Switched on a ship nothing else happened to: told once the sweep comes by.
    lamp(*world, before.c_str()).lights[1].active = true;
    size_t frames = 0;
    while (frames < lamps) {
        world->runFrame();
        ++frames;
        const std::vector<std::string> got = sink.take();
        const std::string want = "  " + before + "  lights 1-1 on";
        if (std::any_of(got.begin(), got.end(), [&](const std::string& l) { return l.ends_with(want); }))
            break;
    }
    EXPECT_GT(frames, 1u);
    EXPECT_LE(frames, lamps * 101 / sim::EventSource::kLightsPerSweep + 1);

    // Once the others go, the world is small again: a switch on a ship
    // nothing else happened to is told in its frame.
    for (size_t i = 0; i + 1 < lamps; ++i)
        lamp(*world, ("L" + std::to_string(i)).c_str()).step = [](Lamp& me) { oapiDeleteVessel(me.GetHandle()); };
    world->runFrame();
    sink.take();
    lamp(*world, last.c_str()).lights[2].active = true;
    world->runFrame();
    const std::vector<std::string> got = sink.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].ends_with("  " + last + "  lights 2-2 on")) << got[0];
    world->removeEventSink(&sink);
}

TEST(EventSource, ASinkThatLeftHearsNothing) {
    sim::EventSource source;
    Lines a, b;
    source.subscribe(&a);
    source.subscribe(&b);
    source.subscribe(&b);  // once only
    source.camera(false);
    source.unsubscribe(&a);
    source.camera(true);
    EXPECT_EQ(a.take(), (std::vector<std::string>{"f 0  t 0.00  camera external"}));
    EXPECT_EQ(b.take(), (std::vector<std::string>{"f 0  t 0.00  camera external", "f 0  t 0.00  camera internal"}));
    EXPECT_TRUE(source.listening());
    source.unsubscribe(&b);
    EXPECT_FALSE(source.listening());
}

}  // namespace
