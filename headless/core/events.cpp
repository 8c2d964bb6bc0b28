// The table of event kinds and the event record's builders.
#include "core/events.h"


namespace sim {
namespace {

using K = EventKind;

// One row per kind, in the order of EventKind. fields lists what the log
// writes after frame, t, kind and vessel; line is the terminal form after
// the kind's name.
constexpr EventKindRow kEventKinds[] = {
    {K::Key,       "key",       "chord, down, taken",
     "{chord}{down?| up} ({taken?taken|not taken})",
     "a key event delivered to the focus vessel, and whether its module took it"},
    {K::Code,      "code",      "code, value, taken",
     "{code} {value} ({taken?taken|not taken})",
     "a buffered code (above 255) with its value sent to the focus vessel"},
    {K::Input,     "input",     "title, text, escaped",
     "\"{text}\" to \"{title}\"{escaped? (escaped)|}",
     "an input box answered (or closed, with an empty text and escaped true)"},
    {K::Message,   "message",   "change, text, old, x, y",
     "{change} \"{text}\" at {x},{y}",
     "a HUD text line appeared, changed or went away (its text and place)"},
    {K::Debug,     "debug",     "text",
     "\"{text}\"",
     "the debug line changed"},
    {K::Created,   "created",   "class, by, by_vessel",
     "{class} by {by} {by_vessel}",
     "a vessel was made: by the scenario, the script or the module of a vessel"},
    {K::Deleted,   "deleted",   "class, by, by_vessel",
     "{class} by {by} {by_vessel}",
     "a vessel was removed, and by whom"},
    {K::Focus,     "focus",     "from",
     "from {from}",
     "the focus moved to the vessel"},
    {K::Camera,    "camera",    "mode",
     "{mode}",
     "the camera went internal (cockpit) or external"},
    {K::Docked,    "docked",    "port, mate, mate_port",
     "port {port} to {mate} port {mate_port}",
     "a port of the vessel docked to a port of another"},
    {K::Undocked,  "undocked",  "port, mate, mate_port",
     "port {port} from {mate} port {mate_port}",
     "a docked port let its mate go"},
    {K::Attached,  "attached",  "point, parent, parent_point",
     "point {point} to {parent} point {parent_point}",
     "the vessel was attached by its point to a parent's point"},
    {K::Detached,  "detached",  "point, parent, parent_point",
     "point {point} from {parent} point {parent_point}",
     "the vessel was let go from its parent"},
    {K::Mass,      "mass",      "old, new",
     "{old} -> {new} kg",
     "the vessel's empty mass changed (kilograms)"},
    {K::Mechanism, "mechanism", "index, change, from, to",
     "{index} {change} {from} -> {to}",
     "an animation started or stopped moving: its index and the states it moved between"},
    {K::Lights,    "lights",    "first, last, on",
     "{first}-{last} {on?on|off}",
     "beacons switched on or off; consecutive indexes switched alike are one event"},
    {K::Thrust,    "thrust",    "group, thruster, old, level",
     "{group} {thruster} {old} -> {level}",
     "a thruster group's level (or a single thruster's, group empty) changed"},
    {K::Reference, "reference", "body, old",
     "{old} -> {body}",
     "the body the vessel moves relative to changed"},
    {K::File,      "file",      "op, path",
     "{op} {path}",
     "the module opened a file to read or write, or removed one (root-relative path)"},
    {K::Violation, "violation", "rule",
     "{rule}",
     "a module broke the simulator's contract (the rule it broke)"},
    {K::Save,      "save",      "path, by",
     "{path} by {by}",
     "the world was written as a scenario"},
    {K::State,     "state",     "path, by",
     "{path} by {by}",
     "the state was written as JSON"},
    {K::Hud,       "hud",       "path, by, drawn",
     "{path} by {by} ({drawn?drawn|none drawn})",
     "the HUD was written as a picture and text"},
};
// Hud is the last enumerator, so its value plus one is the number of kinds. A kind added after Hud
// has to be named here in its place, or the count no longer covers the whole enum.
static_assert(std::size(kEventKinds) == size_t(EventKind::Hud) + 1, "one row per event kind");

// Compares each row's kind with the row's own index while compiling. Together with the count
// above, this is what lets eventKindRow index the table directly: two swapped rows would otherwise
// give one kind the name and fields of another.
constexpr bool rowsInOrder() {
    for (size_t i = 0; i < std::size(kEventKinds); ++i)
        if (size_t(kEventKinds[i].kind) != i) return false;
    return true;
}
static_assert(rowsInOrder(), "rows in the order of EventKind");

}  // namespace

// The span views a constexpr table of static lifetime, so callers may keep it, and the names in
// its rows, for the whole run.
std::span<const EventKindRow> eventKinds() { return kEventKinds; }

// A plain index with no bounds check: kind has to be one of the enumerators. A number read from
// elsewhere must be checked before it is cast to EventKind and passed here.
const EventKindRow& eventKindRow(EventKind kind) { return kEventKinds[size_t(kind)]; }

// A linear search on the exact, case-sensitive name: "key" finds Key, "Key" finds nothing. An
// unknown name gives nullopt, which parseExpectation turns into an error that suggests a near
// kind.
std::optional<EventKind> eventKindNamed(std::string_view name) {
    for (const EventKindRow& k : kEventKinds)
        if (name == k.name) return k.kind;
    return std::nullopt;
}

// The shared first step of the four builders: it claims the next slot and sets its name and type,
// and the builder then fills the one member that fits the type. With six fields already there it
// returns null, and the builder skips the store but still returns the event, so a chain of calls
// carries on.
EventField* Event::add(const char* name, EventField::Type type) {
    if (fieldCount >= kMaxEventFields) return nullptr;
    EventField& f = fields[fieldCount++];
    // Starting from a default field leaves the members that don't belong to this type at their
    // empty values, whatever the slot held before.
    f = EventField{};
    f.name = name;
    f.type = type;
    return &f;
}

// Only a view of value and the pointer name are stored, so both must outlive the event's use. A
// temporary string passed here would leave the field dangling once the full expression ends.
Event& Event::text(const char* name, std::string_view value) {
    if (EventField* f = add(name, EventField::Type::Text)) f->text = value;
    return *this;
}
Event& Event::integer(const char* name, int64_t value) {
    if (EventField* f = add(name, EventField::Type::Int)) f->integer = value;
    return *this;
}
Event& Event::number(const char* name, double value) {
    if (EventField* f = add(name, EventField::Type::Number)) f->number = value;
    return *this;
}
Event& Event::yes(const char* name, bool value) {
    if (EventField* f = add(name, EventField::Type::Bool)) f->yes = value;
    return *this;
}

// Looks only at the first fieldCount slots, since those after them are unused. Should two fields
// share a name, the one added first is found.
const EventField* Event::field(std::string_view name) const {
    for (size_t i = 0; i < fieldCount; ++i)
        if (name == fields[i].name) return &fields[i];
    return nullptr;
}

}  // namespace sim
