// Events as the world reports them, and the comparisons that find the
// changes nobody reports (HUD lines, the debug line, lights, stopped
// animations).
#include "core/event_source.h"

#include <algorithm>

#include "core/thruster_groups.h"

namespace sim {
namespace {

const char* originName(Origin o) {
    switch (o) {
        case Origin::Scenario: return "scenario";
        case Origin::Script: return "script";
        case Origin::Module: return "module";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

}  // namespace

void EventSource::subscribe(EventSink* sink) {
    // A null sink is ignored and a repeated one is kept once, so no sink receives the same event
    // twice. Only the pointer is stored; the sink must stay alive until it is unsubscribed.
    if (sink && std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end()) sinks_.push_back(sink);
}

void EventSource::unsubscribe(EventSink* sink) { sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end()); }

// emit, deliverPress and finishFrame all stamp with these values, so the clock has to be set
// before a frame's events are reported.
void EventSource::setClock(uint64_t frame, double t) {
    frame_ = frame;
    t_ = t;
}

// Stamps the event with the current clock, then either delivers it or keeps a copy until
// releaseHeld. A held event therefore carries the time it happened, not the time it was released.
void EventSource::emit(Event& e) {
    e.frame = frame_;
    e.t = t_;
    if (!holding_) {
        deliver(e);
        return;
    }
    Held& h = held_.emplace_back();
    h.event = e;
    // An event only views its texts, which may be gone by the time it is released. The vessel's
    // name and each text field are copied into the Held entry and the views pointed at those
    // copies. Field names are not copied; the ones used in this file are string literals.
    h.vessel.assign(e.vessel);
    h.event.vessel = h.vessel;
    for (size_t i = 0; i < e.fieldCount; ++i) {
        if (e.fields[i].type != EventField::Type::Text) continue;
        h.texts[i].assign(e.fields[i].text);
        h.event.fields[i].text = h.texts[i];
    }
}

void EventSource::deliver(Event& e) {
    // Sinks are called in the order they subscribed. A sink must not subscribe or unsubscribe from
    // within onEvent, as that would change the list being walked.
    for (EventSink* s : sinks_) s->onEvent(e);
}

void EventSource::releaseHeld() {
    // Cleared before the loop so that anything emitted during delivery goes straight out instead
    // of being added to held_ while it is walked.
    holding_ = false;
    for (Held& h : held_) deliver(h.event);
    held_.clear();
}

void EventSource::touch(const VesselRec& v) {
    // Notes the vessel once per frame, however many events concern it; finishFrame empties the
    // list.
    if (std::find(touched_.begin(), touched_.end(), v.handle) == touched_.end()) touched_.push_back(v.handle);
}

void EventSource::key(const VesselRec& v, std::string_view chord, bool down, bool taken) {
    Event e(0, 0, EventKind::Key, v.name);
    // The zeros are placeholders; deliverPress puts in the frame and time.
    deliverPress(e.text("chord", chord).yes("down", down).yes("taken", taken), v);
}

void EventSource::code(const VesselRec& v, DWORD code, int value, bool taken) {
    Event e(0, 0, EventKind::Code, v.name);
    deliverPress(e.integer("code", code).integer("value", value).yes("taken", taken), v);
}

// A key or code goes out at once, and what the module did with it follows.
void EventSource::deliverPress(Event& e, const VesselRec& v) {
    e.frame = frame_;
    e.t = t_;
    // Calls deliver rather than emit, so the press goes out even while events are being held. The
    // press is built only once taken is known, and releasing the held events after it puts cause
    // before effect: the key first, then the mass or thrust it changed.
    deliver(e);
    releaseHeld();
    touch(v);
}

void EventSource::input(std::string_view title, std::string_view text, bool escaped) {
    Event e(0, 0, EventKind::Input);
    emit(e.text("title", title).text("text", text).yes("escaped", escaped));
}

void EventSource::created(const VesselRec& v, Origin by, std::string_view byVessel) {
    Event e(0, 0, EventKind::Created, v.name);
    e.text("class", v.className).text("by", originName(by));
    if (!byVessel.empty()) e.text("by_vessel", byVessel);
    emit(e);
    touch(v);  // its lights as they stand when its frame ends
}

void EventSource::deleted(const VesselRec& v, Origin by, std::string_view byVessel) {
    Event e(0, 0, EventKind::Deleted, v.name);
    e.text("class", v.className).text("by", originName(by));
    // Left out when no vessel is named, so a reader can tell from the field's absence that none
    // was given.
    if (!byVessel.empty()) e.text("by_vessel", byVessel);
    emit(e);
}

void EventSource::focus(std::string_view to, std::string_view from) {
    Event e(0, 0, EventKind::Focus, to);
    emit(e.text("from", from));
}

void EventSource::camera(bool internal) {
    Event e(0, 0, EventKind::Camera);
    emit(e.text("mode", internal ? "internal" : "external"));
}

void EventSource::docked(const VesselRec& v, int port, std::string_view mate, int matePort, bool joined) {
    // One event tells one side of the joint: v is the event's vessel, and the other appears only
    // by name and port. Only v is touched.
    Event e(0, 0, joined ? EventKind::Docked : EventKind::Undocked, v.name);
    emit(e.integer("port", port).text("mate", mate).integer("mate_port", matePort));
    touch(v);
}

void EventSource::attached(const VesselRec& child, int point, std::string_view parent, int parentPoint, bool joined) {
    Event e(0, 0, joined ? EventKind::Attached : EventKind::Detached, child.name);
    emit(e.integer("point", point).text("parent", parent).integer("parent_point", parentPoint));
    touch(child);
}

void EventSource::mass(const VesselRec& v, double old, double now) {
    // An exact comparison: setting the value it already has is no event and does not touch the
    // vessel, while the smallest real change is both.
    if (old == now) return;
    Event e(0, 0, EventKind::Mass, v.name);
    emit(e.number("old", old).number("new", now));
    touch(v);
}

void EventSource::groupLevel(const VesselRec& v, THGROUP_TYPE type, double old, double level) {
    if (old == level) return;
    Event e(0, 0, EventKind::Thrust, v.name);
    const char* name = groupTypeName(type);
    // A type without a name is given by its number, so the field "group" may be a text or an
    // integer.
    if (name) e.text("group", name);
    else e.integer("group", type);
    emit(e.number("old", old).number("level", level));
    touch(v);
}

void EventSource::thrusterLevel(const VesselRec& v, int index, double old, double level) {
    if (old == level) return;
    Event e(0, 0, EventKind::Thrust, v.name);
    emit(e.integer("thruster", index).number("old", old).number("level", level));
    touch(v);
}

void EventSource::reference(const VesselRec& v, std::string_view body, std::string_view old) {
    if (body == old) return;
    Event e(0, 0, EventKind::Reference, v.name);
    emit(e.text("body", body).text("old", old));
    touch(v);
}

void EventSource::file(std::string_view op, std::string_view path) {
    Event e(0, 0, EventKind::File);
    emit(e.text("op", op).text("path", path));
}

void EventSource::violation(std::string_view rule) {
    Event e(0, 0, EventKind::Violation);
    emit(e.text("rule", rule));
}

void EventSource::output(EventKind kind, std::string_view path, std::string_view by, bool drawn) {
    Event e(0, 0, kind);
    e.text("path", path).text("by", by);
    // Only a HUD output carries "drawn"; for other kinds the argument is ignored.
    if (kind == EventKind::Hud) e.yes("drawn", drawn);
    emit(e);
}

void EventSource::hudLines(const HudRecord* hud) {
    // No HUD leaves lastHud_ alone, so the next one is compared with the last one seen. A HUD with
    // no texts is different: every line that was not blank is then reported as gone.
    if (hud == nullptr) return;
    const std::vector<HudText>& now = hud->texts;
    // A line is its place on the screen: the text at the same place in the
    // last HUD is what it was.
    auto at = [](const std::vector<HudText>& list, size_t hint, int x, int y) -> const HudText* {
        // A line usually keeps its index from one frame to the next, so that is tried before the
        // search through the list.
        if (hint < list.size() && list[hint].x == x && list[hint].y == y) return &list[hint];
        for (const HudText& t : list)
            if (t.x == x && t.y == y) return &t;
        return nullptr;
    };
    // A text of blanks alone is a spacer, not a line anyone reads.
    auto blank = [](const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; };
    for (size_t i = 0; i < now.size(); ++i) {
        const HudText& t = now[i];
        const HudText* was = at(lastHud_, i, t.x, t.y);
        if (was && was->text == t.text) continue;
        // Blanks appearing, or replacing blanks, stay silent. Text replaced by blanks still passes
        // and is reported as changed, with its old text.
        if (blank(t.text) && (!was || blank(was->text))) continue;
        Event e(0, 0, EventKind::Message);
        e.text("change", was ? "changed" : "appeared").text("text", t.text);
        if (was) e.text("old", was->text);
        emit(e.integer("x", t.x).integer("y", t.y));
    }
    // The second pass finds places that held text last time and have no entry now. It needs the
    // old list, so lastHud_ is updated only after it.
    for (size_t i = 0; i < lastHud_.size(); ++i) {
        const HudText& t = lastHud_[i];
        if (at(now, i, t.x, t.y) || blank(t.text)) continue;
        Event e(0, 0, EventKind::Message);
        emit(e.text("change", "went").text("text", t.text).integer("x", t.x).integer("y", t.y));
    }
    // Copied in place: the texts keep their buffers from frame to frame.
    lastHud_.resize(now.size());
    for (size_t i = 0; i < now.size(); ++i) {
        lastHud_[i].x = now[i].x;
        lastHud_[i].y = now[i].y;
        // Colour is kept but not compared above, so a line that changes only its colour gives no
        // event.
        lastHud_[i].colour = now[i].colour;
        lastHud_[i].text.assign(now[i].text);
    }
}

void EventSource::mechanism(const VesselRec& v, int index, bool started, double from, double to) {
    Event e(0, 0, EventKind::Mechanism, v.name);
    emit(e.integer("index", index).text("change", started ? "started" : "stopped").number("from", from).number("to", to));
    // Only a start touches the vessel; a stop is reported without it.
    if (started) touch(v);
}

void EventSource::compareLights(const VesselRec& v, uint32_t slot, uint32_t generation) {
    if (slot >= seen_.size()) seen_.resize(size_t{slot} + 1);
    Seen& s = seen_[slot];
    const size_t n = v.beacons.size();
    // A slot can pass to another vessel, and the generation tells the two apart. Without that test
    // the new vessel's lights would be compared with the old one's.
    if (s.generation != generation || s.lights.size() != n) {  // first seen, or beacons added since: no switch to tell
        s.generation = generation;
        s.lights.resize(n);
        for (size_t i = 0; i < n; ++i) s.lights[i] = v.beacons[i]->active;
        return;
    }
    for (size_t i = 0; i < n;) {
        const bool on = v.beacons[i]->active;
        if (on == static_cast<bool>(s.lights[i])) {
            ++i;
            continue;
        }
        // Neighbours switched alike in one event.
        size_t last = i;
        // Extends the run while the next beacon has the same new state and was not in it before.
        // If beacons 1, 2 and 3 of five go from off to on, one event says first 1, last 3; a
        // beacon already on between them would split it in two.
        while (last + 1 < n && static_cast<bool>(v.beacons[last + 1]->active) == on &&
               static_cast<bool>(s.lights[last + 1]) != on)
            ++last;
        for (size_t k = i; k <= last; ++k) s.lights[k] = on;
        Event e(0, 0, EventKind::Lights, v.name);
        emit(e.integer("first", static_cast<int64_t>(i)).integer("last", static_cast<int64_t>(last)).yes("on", on));
        // Goes on after the run, whose stored states now match the beacons.
        i = last + 1;
    }
}

void EventSource::hudAndDebug(const HudRecord* hud, std::string_view debug) {
    hudLines(hud);
    if (debug != lastDebug_) {
        lastDebug_.assign(debug);
        Event e(0, 0, EventKind::Debug);
        emit(e.text("text", debug));
    }
}

void EventSource::finishFrame() {
    // Whatever needs the touched vessels has to read them before this call. The sinks hear of the
    // frame's end here, so the frame's events must have been emitted by then.
    touched_.clear();
    for (EventSink* s : sinks_) s->onFrameEnd(frame_, t_);
}

}  // namespace sim
