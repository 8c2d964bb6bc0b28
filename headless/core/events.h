// What a run did, as the simulator observes it through host/: one Event per
// thing that happened (a key, a vessel made, a light switched, a HUD line
// that appeared ...), handed in the order they happen to every EventSink
// added to the Simulator. The event log, the key script's expectations and
// any other recorder of a run subscribe the same way.
//
// The kinds are the rows of eventKinds(), which the log writes, the
// terminal lines print and `expect event KIND` names; the README's table of
// kinds is that table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace sim {

enum class EventKind : uint8_t {
    Key, Code, Input, Message, Debug, Created, Deleted, Focus, Camera, Docked, Undocked, Attached, Detached,
    Mass, Mechanism, Lights, Thrust, Reference, File, Violation, Save, State, Hud,
};

// One kind of event: its name in the log, the fields it carries besides
// frame, t, kind and vessel, and what it means.
struct EventKindRow {
    EventKind kind;
    const char* name;    // "key"
    const char* fields;  // the fields in the order the log writes them, as the README lists them
    const char* line;    // the terminal line after the kind: {field}, {field?yes|no} for a yes/no field
    const char* what;    // what it means, one sentence
};

// Every kind, in the order of EventKind.
std::span<const EventKindRow> eventKinds();
const EventKindRow& eventKindRow(EventKind kind);
std::optional<EventKind> eventKindNamed(std::string_view name);

// One field of an event: a name and a text, a whole number, a number or a
// yes/no.
struct EventField {
    enum class Type : uint8_t { Text, Int, Number, Bool };
    const char* name = "";
    Type type = Type::Text;
    std::string_view text;  // Text
    int64_t integer = 0;    // Int
    double number = 0;      // Number
    bool yes = false;       // Bool
};

constexpr size_t kMaxEventFields = 6;

// An event as a sink gets it. The texts it points to live as long as the
// call that hands it over: a sink that keeps one copies it.
struct Event {
    uint64_t frame = 0;  // the frame it happened in (0: while loading)
    double t = 0;        // simulation time, seconds
    EventKind kind = EventKind::Key;
    std::string_view vessel;  // the vessel it concerns; empty for none
    std::array<EventField, kMaxEventFields> fields{};
    size_t fieldCount = 0;

    Event(uint64_t atFrame, double atTime, EventKind k, std::string_view v = {})
        : frame(atFrame), t(atTime), kind(k), vessel(v) {}
    // Builders, one field each; a field past kMaxEventFields is dropped.
    Event& text(const char* name, std::string_view value);
    Event& integer(const char* name, int64_t value);
    Event& number(const char* name, double value);
    Event& yes(const char* name, bool value);
    std::span<const EventField> all() const { return {fields.data(), fieldCount}; }
    const EventField* field(std::string_view name) const;  // null when it has none of that name

private:
    EventField* add(const char* name, EventField::Type type);
};

class EventSink {
public:
    virtual ~EventSink() = default;
    // Each event once, in the order they happened.
    virtual void onEvent(const Event& event) = 0;
    // After every frame, once its events are out (the HUD drawn, deletions done).
    virtual void onFrameEnd(uint64_t /*frame*/, double /*t*/) {}
};

}  // namespace sim
