// The changes the event source finds by comparing frames: HUD lines, the
// debug line, lights grouped by neighbours, animations that start and stop,
// and how a large world's lights are compared.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/event_log.h"
#include "core/event_source.h"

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

// Vessels with lights of their own, as a module keeps its records.
struct Fleet {
    std::deque<sim::VesselView> views;
    std::deque<std::vector<BEACONLIGHTSPEC>> records;
    sim::VesselView& add(const std::string& name, size_t lights) {
        records.emplace_back(lights);
        views.emplace_back();
        sim::VesselView& v = views.back();
        v.name = name;
        v.handle = reinterpret_cast<OBJHANDLE>(static_cast<uintptr_t>(views.size()));
        for (BEACONLIGHTSPEC& r : records.back()) v.beacons.push_back(sim::BeaconView{&r});
        return v;
    }
    std::vector<BEACONLIGHTSPEC>& lightsOf(size_t i) { return records[i]; }
    sim::EventSource::VesselList list() const {
        return {views.size(), this, [](const void* c, size_t i) -> const sim::VesselView& {
                    return static_cast<const Fleet*>(c)->views[i];
                }};
    }
};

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
    Fleet none;
    source.setClock(1, 0.05);
    const sim::HudRecord first = hud({{0, 0, 0, "FTL OFFLINE"}, {0, 10, 0, "Cargo grappled"}});
    source.frameEnd(&first, "", none.list());
    EXPECT_EQ(sink.take(), (std::vector<std::string>{
                               "f 1  t 0.05  message appeared \"FTL OFFLINE\" at 0,0",
                               "f 1  t 0.05  message appeared \"Cargo grappled\" at 0,10",
                           }));
    source.setClock(2, 0.1);
    source.frameEnd(&first, "", none.list());
    EXPECT_TRUE(sink.take().empty()) << "the same HUD again";
    source.setClock(3, 0.15);
    source.frameEnd(nullptr, "", none.list());
    EXPECT_TRUE(sink.take().empty()) << "no HUD drawn: nothing went";
    source.setClock(4, 0.2);
    // Lines in another order are found by their place.
    const sim::HudRecord later = hud({{0, 20, 0, "Crew: 4"}, {0, 0, 0, "FTL ONLINE"}});
    source.frameEnd(&later, "", none.list());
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
    Fleet none;
    for (const char* text : {"", "UCGO missing", "UCGO missing", ""}) source.frameEnd(nullptr, text, none.list());
    EXPECT_EQ(sink.take(), (std::vector<std::string>{"f 0  t 0.00  debug \"UCGO missing\"", "f 0  t 0.00  debug \"\""}));
}

TEST(EventSource, GroupsNeighbouringLightsSwitchedAlike) {
    sim::EventSource source;
    Lines sink;
    source.subscribe(&sink);
    Fleet fleet;
    fleet.add("KB", 10);
    for (size_t i = 0; i < 6; ++i) fleet.lightsOf(0)[i].active = true;
    source.frameEnd(nullptr, "", fleet.list());
    EXPECT_TRUE(sink.take().empty()) << "lights first seen are where they stand";
    auto& l = fleet.lightsOf(0);
    l[3].active = l[4].active = l[5].active = false;
    l[7].active = true;
    l[9].active = true;
    l[0].active = false;
    source.frameEnd(nullptr, "", fleet.list());
    EXPECT_EQ(sink.take(), (std::vector<std::string>{
                               "f 0  t 0.00  KB  lights 0-0 off",
                               "f 0  t 0.00  KB  lights 3-5 off",
                               "f 0  t 0.00  KB  lights 7-7 on",
                               "f 0  t 0.00  KB  lights 9-9 on",
                           }));
}

TEST(EventSource, TellsAnAnimationStartingAndStopping) {
    sim::EventSource source;
    Lines sink;
    source.subscribe(&sink);
    Fleet fleet;
    const sim::VesselView& kb = fleet.add("KB", 0);
    for (uint64_t f = 1; f <= 4; ++f) {
        source.setClock(f, 0.05 * f);
        if (f <= 2) source.animation(kb, 5, 0.25 * (f - 1), 0.25 * f);
        if (f == 3) source.animation(kb, 5, 0.5, 0.5);  // set where it stands: it stopped
        source.frameEnd(nullptr, "", fleet.list());
    }
    EXPECT_EQ(sink.take(), (std::vector<std::string>{
                               "f 1  t 0.05  KB  mechanism 5 started 0 -> 0.25",
                               "f 3  t 0.15  KB  mechanism 5 stopped 0 -> 0.5",
                           }));
}

TEST(EventSource, ALargeWorldComparesTouchedVesselsAtOnceAndTheRestInTurn) {
    sim::EventSource source;
    Lines sink;
    source.subscribe(&sink);
    Fleet fleet;
    const size_t ships = 2 * sim::EventSource::kLightsEveryFrame / 100;  // twice the lights compared every frame
    for (size_t i = 0; i < ships; ++i) source.created(fleet.add("S" + std::to_string(i), 100), sim::Origin::Scenario, "");
    source.frameEnd(nullptr, "", fleet.list());  // every new ship's lights as they stand
    sink.take();
    // Switched on a touched ship: told in that frame.
    fleet.lightsOf(ships - 1)[0].active = true;
    source.key(fleet.views[ships - 1], "K", true, true);
    source.frameEnd(nullptr, "", fleet.list());
    EXPECT_EQ(sink.take(), (std::vector<std::string>{"f 0  t 0.00  S80  key K (taken)", "f 0  t 0.00  S80  lights 0-0 on"}));
    // Switched on a ship nothing else happened to: told once the sweep comes by.
    fleet.lightsOf(ships - 2)[1].active = true;
    size_t frames = 0;
    while (sink.lines.empty() && frames < ships) {
        source.frameEnd(nullptr, "", fleet.list());
        ++frames;
    }
    EXPECT_EQ(sink.take(), (std::vector<std::string>{"f 0  t 0.00  S79  lights 1-1 on"}));
    EXPECT_GT(frames, 1u);
    EXPECT_LE(frames, ships * 101 / sim::EventSource::kLightsPerSweep + 1);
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
