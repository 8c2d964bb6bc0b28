// The simulator's side of the events: the sinks a simulator hands its events
// to, and what it keeps to tell what changed (the last HUD's lines, the debug
// line, each vessel's lights, the animations that are moving). The world
// holds one only while some sink listens, and calls it where it changes; a
// world that nobody listens to pays one test of a null pointer per change.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/events.h"
#include "core/simulator.h"

namespace sim {

// Who made or removed a vessel.
enum class Origin : uint8_t { Scenario, Script, Module };

class EventSource {
public:
    // In a world of more lights than this, a vessel's lights are compared in
    // every frame in which another event concerned it (a key, a mechanism,
    // a mass ...) and otherwise in turn, kLightsPerSweep a frame, so that a
    // large idle fleet costs little; in a smaller world, every frame.
    static constexpr size_t kLightsEveryFrame = 4096;
    static constexpr size_t kLightsPerSweep = 1024;

    void subscribe(EventSink* sink);
    void unsubscribe(EventSink* sink);
    bool listening() const { return !sinks_.empty(); }

    // The frame being run and the simulation time it ends at, stamped on
    // every event until the next call.
    void setClock(uint64_t frame, double t);
    // Hands e, stamped with the clock, to every sink.
    void emit(Event& e);

    // A key is told once the module said whether it took it, but before
    // what it did: events from holdForKey() on wait for key() or code().
    void holdForKey() { holding_ = true; }
    void key(const VesselView& v, std::string_view chord, bool down, bool taken);
    void code(const VesselView& v, DWORD code, int value, bool taken);
    // Ends a hold without a key event (the vessel went away meanwhile).
    void releaseHeld();
    void input(std::string_view title, std::string_view text, bool escaped);
    void created(const VesselView& v, Origin by, std::string_view byVessel);
    void deleted(const VesselView& v, Origin by, std::string_view byVessel);
    void focus(std::string_view to, std::string_view from);
    void camera(bool internal);
    void docked(const VesselView& v, int port, std::string_view mate, int matePort, bool joined);
    void attached(const VesselView& child, int point, std::string_view parent, int parentPoint, bool joined);
    void mass(const VesselView& v, double old, double now);
    // An animation's state set from old to now (equal ones included: a
    // moving animation set to where it stands has stopped).
    void animation(const VesselView& v, int index, double old, double now);
    void groupLevel(const VesselView& v, THGROUP_TYPE type, double old, double level);
    void thrusterLevel(const VesselView& v, int index, double old, double level);
    void reference(const VesselView& v, std::string_view body, std::string_view old);
    void file(std::string_view op, std::string_view path);
    void violation(std::string_view rule);
    void output(EventKind kind, std::string_view path, std::string_view by, bool drawn = false);

    // The world's vessels in list order, as frameEnd reads them: count, and
    // the view of the i-th.
    struct VesselList {
        size_t count;
        const void* context;
        const VesselView& (*at)(const void* context, size_t i);
    };

    // After a frame: the HUD lines that appeared, changed or went (hud is
    // the HUD drawn in this frame, null when none was), the debug line, the
    // lights of the vessels, the animations that stopped; then every sink's
    // onFrameEnd.
    void frameEnd(const HudRecord* hud, std::string_view debug, const VesselList& vessels);

private:
    struct Moving {
        OBJHANDLE vessel;
        std::string name;
        int index;
        double from, at;
        uint64_t changed;  // the last frame that moved it
    };
    struct Lights {
        std::vector<uint8_t> on;  // as last seen
    };
    void touch(const VesselView& v);
    void deliver(Event& e);
    // An event kept while a key is held, with copies of its texts.
    struct Held {
        Event event{0, 0, EventKind::Key};
        std::string vessel;
        std::array<std::string, kMaxEventFields> texts;
    };
    bool holding_ = false;
    std::deque<Held> held_;  // a deque: the copies stay where the event's views point
    void compareLights(const VesselView& v);
    void hudLines(const HudRecord* hud);

    std::vector<EventSink*> sinks_;
    uint64_t frame_ = 0;
    double t_ = 0;
    std::vector<Moving> moving_;
    std::unordered_map<OBJHANDLE, Lights> lights_;
    std::vector<const VesselView*> touched_;  // vessels an event concerned in this frame
    size_t sweep_ = 0;                // the next vessel of the list the sweep compares
    std::vector<HudText> lastHud_;    // the lines of the last HUD drawn
    std::string lastDebug_;
    std::string scratch_;
};

}  // namespace sim
