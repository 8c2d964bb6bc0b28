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
#include <utility>
#include <vector>

#include "core/events.h"
#include "core/simulator.h"
#include "core/vessel_record.h"

namespace sim {

// Who made or removed a vessel.
enum class Origin : uint8_t { Scenario, Script, Module };

class EventSource {
public:
    // In a world of more lights than this, a vessel's lights are compared in
    // every frame in which another event concerned it (a key, a mechanism,
    // a mass ...) and otherwise in turn, one vessel a frame (more while they
    // come to fewer than kLightsPerSweep lights), so that a large idle fleet
    // costs little; in a smaller world, every frame.
    static constexpr size_t kLightsEveryFrame = 4096;
    static constexpr size_t kLightsPerSweep = 128;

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
    void key(const VesselRec& v, std::string_view chord, bool down, bool taken);
    void code(const VesselRec& v, DWORD code, int value, bool taken);
    // Ends a hold without a key event (the vessel went away meanwhile).
    void releaseHeld();
    void input(std::string_view title, std::string_view text, bool escaped);
    void created(const VesselRec& v, Origin by, std::string_view byVessel);
    void deleted(const VesselRec& v, Origin by, std::string_view byVessel);
    void focus(std::string_view to, std::string_view from);
    void camera(bool internal);
    void docked(const VesselRec& v, int port, std::string_view mate, int matePort, bool joined);
    void attached(const VesselRec& child, int point, std::string_view parent, int parentPoint, bool joined);
    void mass(const VesselRec& v, double old, double now);
    void groupLevel(const VesselRec& v, THGROUP_TYPE type, double old, double level);
    void thrusterLevel(const VesselRec& v, int index, double old, double level);
    void reference(const VesselRec& v, std::string_view body, std::string_view old);
    void file(std::string_view op, std::string_view path);
    void violation(std::string_view rule);
    void output(EventKind kind, std::string_view path, std::string_view by, bool drawn = false);

    void mechanism(const VesselRec& v, int index, bool started, double from, double to);

    // The end of a frame, in three steps: the HUD lines that appeared,
    // changed or went (hud is the HUD drawn in this frame, null when none
    // was) and the debug line; then the world compares the lights of the
    // vessels it chooses (compareLights); then finishFrame hands every sink
    // its onFrameEnd.
    void hudAndDebug(const HudRecord* hud, std::string_view debug);
    // The lights of v, which lives in slot with generation, against the last
    // ones seen there: a switch is told; lights first seen are taken as they stand.
    void compareLights(const VesselRec& v, uint32_t slot, uint32_t generation);
    bool lightsKnown(uint32_t slot, uint32_t generation) const {
        return slot < seen_.size() && seen_[slot].generation == generation;
    }
    // The vessels an event concerned in this frame.
    const std::vector<OBJHANDLE>& touched() const { return touched_; }
    void finishFrame();

private:
    // The lights last seen of a vessel, by its slot.
    struct Seen {
        uint32_t generation = 0;  // 0: nothing seen in this slot yet
        std::vector<uint8_t> lights;  // on or off
    };
    void touch(const VesselRec& v);
    void deliver(Event& e);
    void deliverPress(Event& e, const VesselRec& v);
    void hudLines(const HudRecord* hud);
    // An event kept while a key is held, with copies of its texts.
    struct Held {
        Event event{0, 0, EventKind::Key};
        std::string vessel;
        std::array<std::string, kMaxEventFields> texts;
    };
    bool holding_ = false;
    std::deque<Held> held_;  // a deque: the copies stay where the event's views point

    std::vector<EventSink*> sinks_;
    uint64_t frame_ = 0;
    double t_ = 0;
    std::vector<Seen> seen_;          // by slot
    std::vector<OBJHANDLE> touched_;  // vessels an event concerned in this frame
    std::vector<HudText> lastHud_;    // the lines of the last HUD drawn
    std::string lastDebug_;
};

}  // namespace sim
