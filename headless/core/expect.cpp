// The expectation forms, their parser and their checks.
#include "core/expect.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "core/diagnostics.h"
#include "core/event_log.h"
#include "core/physics.h"
#include "core/text.h"

namespace sim {
namespace {

using F = ExpectForm;

// One row per form, in the order help lists them.
constexpr ExpectFormRow kExpectForms[] = {
    {"hud",       "\"TEXT\"",            "some text of the HUD drawn in that frame contains TEXT",       F::Hud},
    {"no-hud",    "\"TEXT\"",            "a HUD was drawn in that frame and no text of it holds TEXT",   F::NoHud},
    {"debug",     "\"TEXT\"",            "the debug line contains TEXT",                                 F::Debug},
    {"vessel",    "NAME",                "a vessel NAME exists",                                         F::Vessel},
    {"no-vessel", "NAME",                "no vessel NAME exists",                                        F::NoVessel},
    {"class",     "NAME CLASS",          "vessel NAME is of class CLASS",                                F::Class},
    {"focus",     "NAME",                "vessel NAME has the focus",                                    F::Focus},
    {"line",      "NAME \"TEXT\"",       "a line of NAME's scenario block, as a save would write it\n"
                                         "now, contains TEXT",                                           F::Line},
    {"no-line",   "NAME \"TEXT\"",       "no line of NAME's scenario block contains TEXT",              F::NoLine},
    {"mass",      "NAME KG [TOLERANCE]", "NAME's empty mass is KG, within TOLERANCE kg (default 0.5)",   F::Mass},
    {"status",    "NAME landed|orbiting|flight",
                                         "NAME stands on a surface, is on an orbit that clears its\n"
                                         "body, or flies otherwise",                                     F::Status},
    {"docked",    "NAME PORT OTHER",     "NAME's dock PORT holds vessel OTHER",                          F::Docked},
    {"attached",  "CHILD PARENT",        "CHILD hangs on PARENT",                                        F::Attached},
    {"event",     "KIND [\"TEXT\"]",     "an event of KIND (whose -v line holds TEXT) happened since\n"
                                         "the last frame that checked expectations",                    F::Event},
};

// The words the parser accepts for status. statusWord returns these same spellings and the check
// compares the strings, so a word changed here must be changed there too.
constexpr std::string_view kStatusWords[] = {"landed", "orbiting", "flight"};
// Added to the error for leftover text, because an unquoted name with a blank ends up there:
// vessel My Ship reads the name as My and leaves Ship over.
constexpr char kQuoteHint[] = " (a name or text holding blanks is written in double quotes)";

// The next argument (a word, or a text in double quotes that may hold
// blanks), or false with *why left empty when nothing is left.
bool optionalArg(std::string_view& rest, std::string& out, std::string* why) {
    if (nextArg(rest, out, why)) return true;
    // Tells "nothing left" from a real parse error by nextArg's exact message. If that message
    // were reworded, an omitted optional argument, such as the tolerance of mass, would be
    // reported as an error.
    if (*why == "missing argument") why->clear();
    return false;
}

// The last check of a parse: only blanks may follow the arguments. Trimming both ends keeps stray
// blanks out of the quoted remainder in the message.
bool nothingMore(std::string_view rest, std::string* why) {
    while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
    while (!rest.empty() && isBlank(rest.back())) rest.remove_suffix(1);
    if (rest.empty()) return true;
    *why = "unexpected text '" + std::string(rest) + "'" + kQuoteHint;
    return false;
}

// from_chars stops at the first character it can't use, so the pointer must have reached the end:
// "12kg" is refused, not read as 12. It also reads "inf" and "nan", which isfinite refuses.
bool parseNumber(const std::string& s, double& out) {
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && ptr == s.data() + s.size() && std::isfinite(out);
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Fewest edits that turn needle into some part of hay: how near hay comes
// to containing it.
size_t containDistance(std::string_view needle, std::string_view hay) {
    // row[j] is the lowest cost of turning the needle read so far into a part of hay that ends at
    // j. The zeros make skipping the start of hay free. For needle "ab" and hay "xb" the row goes
    // 0 0 0, then 1 1 1, then 2 2 1, so the distance is 1: the a becomes an x.
    std::vector<size_t> row(hay.size() + 1, 0);  // a match may start anywhere
    for (size_t i = 1; i <= needle.size(); ++i) {
        // diagonal carries the previous row's value at j - 1, which the single row has already
        // overwritten by the time it is needed.
        size_t diagonal = row[0];
        // Against an empty part of hay, each of the i needle characters read so far has to be
        // deleted.
        row[0] = i;
        for (size_t j = 1; j <= hay.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (needle[i - 1] == hay[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    // Taking the minimum of the whole row makes skipping the end of hay free as well. An empty
    // needle gives 0, and an empty hay gives the needle's length.
    return *std::min_element(row.begin(), row.end());
}

// The text nearest to holding `want`, quoted, or "nothing" for none.
std::string nearestText(std::string_view want, const std::vector<std::string_view>& texts) {
    if (texts.empty()) return "nothing";
    std::string_view best = texts.front();
    size_t bestDistance = containDistance(want, best);
    for (std::string_view t : texts) {
        const size_t d = containDistance(want, t);
        // The strict comparison keeps the earliest text on a tie, so the same texts in the same
        // order give the same message.
        if (d < bestDistance) {
            best = t;
            bestDistance = d;
        }
    }
    std::string got = quoted(best);
    if (texts.size() > 1) got += " (the nearest of " + std::to_string(texts.size()) + ")";
    return got;
}

std::vector<std::string> vesselNames(const Simulator& sim) {
    std::vector<std::string> names;
    for (const VesselView& v : sim.vessels()) names.push_back(v.name);
    return names;
}

bool contains(std::string_view hay, std::string_view needle) { return hay.find(needle) != std::string_view::npos; }

// landed, orbiting (an orbit whose lowest point clears its body's surface)
// or flight.
std::string statusWord(const Simulator& sim, const VesselView& v) {
    // Ground contact decides before any orbit is worked out, so the speed of a landed vessel plays
    // no part.
    if (v.landed) return "landed";
    for (const Simulator::BodyView& b : sim.bodies()) {
        if (b.handle != v.refBody) continue;
        // Two-body formulas from here on, with rpos and rvel taken relative to the reference body
        // and the vessel's own mass left out.
        const double mu = kGravitationalConstant * b.mass;
        const VECTOR3& p = v.rpos;
        const VECTOR3& u = v.rvel;
        const double r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        const double speed2 = u.x * u.x + u.y * u.y + u.z * u.z;
        const double energy = speed2 / 2 - mu / r;
        // Zero or positive energy is an escape path with no closed orbit. Written as !(energy <
        // 0), the test also catches a NaN, and r == 0 catches a vessel at the body's centre, where
        // mu / r is not finite.
        if (!(energy < 0) || r == 0) return "flight";
        // The angular momentum per unit of mass, position cross velocity. Only its squared length
        // is used below, so its direction doesn't matter.
        const VECTOR3 h{p.y * u.z - p.z * u.y, p.z * u.x - p.x * u.z, p.x * u.y - p.y * u.x};
        const double h2 = h.x * h.x + h.y * h.y + h.z * h.z;
        // On a nearly circular orbit rounding can push the sum just below zero, and the square
        // root would then be NaN; max holds it at 0.
        const double e = std::sqrt(std::max(0.0, 1 + 2 * energy * h2 / (mu * mu)));
        // Semi-major axis times (1 - e). With mu 1, distance 2 and a sideways speed of 0.5, energy
        // is -0.375, h2 is 1 and e is 0.5, so the lowest point is about 0.667 from the centre:
        // orbiting over a body of radius 0.5, flight over one of radius 1.
        const double periapsis = -mu / (2 * energy) * (1 - e);
        return periapsis > b.radius ? "orbiting" : "flight";
    }
    // Reached when no listed body is the vessel's reference body, so there is nothing to measure
    // an orbit against.
    return "flight";
}

// Serves both hud and no-hud; present says which of the two is asked.
ExpectResult hudCheck(const Simulator& sim, const Expectation& e, bool present) {
    ExpectResult r;
    r.want = present ? "a HUD text containing " + quoted(e.text) : "no HUD text containing " + quoted(e.text);
    const HudRecord& hud = sim.lastHud();
    // lastHud may date from an earlier frame, so its frame has to be the current one. Returning
    // here leaves held as it started for both forms: no-hud asks for a HUD that was drawn, so a
    // missing one doesn't meet it.
    if (!hud.drawn() || hud.frame != sim.frame()) {
        r.got = "no HUD drawn in this frame (it is drawn only while the camera is internal and the HUD is on)";
        return r;
    }
    std::vector<std::string_view> texts;
    const HudText* match = nullptr;
    for (const HudText& t : hud.texts) {
        texts.push_back(t.text);
        // The first match is kept, but the loop goes on, since nearestText needs the whole list
        // for its choice and its count.
        if (!match && contains(t.text, e.text)) match = &t;
    }
    // One comparison covers both forms: a match has to be found when present is true and must not
    // be when it is false.
    r.held = (match != nullptr) == present;
    if (present) {
        r.got = nearestText(e.text, texts);
    } else if (match) {
        char at[48];
        std::snprintf(at, sizeof at, " at %d,%d", match->x, match->y);
        r.got = quoted(match->text) + at;
    }
    return r;
}

ExpectResult lineCheck(const Simulator& sim, const Expectation& e, bool present) {
    ExpectResult r;
    r.want = std::string(present ? "a line" : "no line") + " of " + quoted(e.name) + "'s block containing " +
             quoted(e.text);
    // Without this check a misspelled name would yield no lines, and no-line would hold for a
    // vessel that isn't there.
    if (!sim.vessel(e.name)) {
        r.got = noVessel(sim, e.name);
        return r;
    }
    // Writes the whole scenario as text and cuts it into blocks for a single vessel, so the cost
    // of each line check grows with the size of the world.
    const std::vector<std::string> lines = vesselBlockLines(sim.saveScenarioText(), e.name);
    std::vector<std::string_view> views(lines.begin(), lines.end());
    const auto match = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return contains(l, e.text); });
    r.held = (match != lines.end()) == present;
    // For no-line the offending line is shown. When there is none, got stays empty, and
    // expectFailure then leaves its "got" part out.
    r.got = present ? nearestText(e.text, views) : match != lines.end() ? quoted(*match) : "";
    return r;
}

// Needs e.kind to be set, which parseExpectation ensures for the event form. A null window counts
// as one that saw nothing. An empty text is contained in every text, so expect event KIND alone
// holds on the first event of that kind.
ExpectResult eventCheck(const Expectation& e, const EventWindow* events) {
    ExpectResult r;
    const char* kind = eventKindRow(*e.kind).name;
    r.want = std::string("a ") + kind + " event" + (e.text.empty() ? "" : " holding " + quoted(e.text));
    std::vector<std::string_view> ofKind;
    if (events)
        for (const EventWindow::Seen& s : events->seen()) {
            if (s.kind != *e.kind) continue;
            if (contains(s.text, e.text)) {
                r.held = true;
                return r;
            }
            // Only events of the right kind whose text didn't match get this far; they are the
            // candidates for the nearest text in the failure message.
            ofKind.push_back(s.text);
        }
    r.got = ofKind.empty() ? std::string("no ") + kind + " event since the last check" : nearestText(e.text, ofKind);
    return r;
}

}  // namespace

// Offers one near name if nearestName finds one, and otherwise lists what exists.
std::string noVessel(const Simulator& sim, const std::string& name) {
    const std::vector<std::string> names = vesselNames(sim);
    const std::string near = nearestName(name, names);
    if (!near.empty()) return "no vessel " + quoted(name) + " (did you mean " + quoted(near) + "?)";
    std::string got = "no vessel " + quoted(name) + "; there are ";
    if (names.empty()) return got + "none";
    // Eight names at most, so a large fleet doesn't flood the message: with 11 vessels it shows
    // eight and ends in "and 3 more".
    const size_t shown = std::min<size_t>(names.size(), 8);
    for (size_t i = 0; i < shown; ++i) got += (i ? ", " : "") + quoted(names[i]);
    if (names.size() > shown) got += " and " + std::to_string(names.size() - shown) + " more";
    return got;
}

std::span<const ExpectFormRow> expectForms() { return kExpectForms; }

// Reads the form's word, then the arguments its row asks for, then insists that nothing follows.
// why must not be null: it doubles as the error flag, where empty means no error so far. On false,
// out may be partly filled and shouldn't be used.
bool parseExpectation(std::string_view args, Expectation& out, std::string* why) {
    std::string word;
    why->clear();
    out = Expectation{};
    if (!optionalArg(args, word, why)) {
        if (why->empty()) *why = "expect needs what to check, such as hud \"TEXT\" (see --help)";
        return false;
    }
    const ExpectFormRow* row = nullptr;
    for (const ExpectFormRow& f : kExpectForms)
        if (word == f.word) row = &f;
    if (!row) {
        std::vector<std::string_view> words;
        for (const ExpectFormRow& f : kExpectForms) words.push_back(f.word);
        *why = "unknown expectation '" + word + "'" + didYouMean(word, words);
        return false;
    }
    out.form = row->form;
    // Keeps a more exact message already in why, such as a quoting error from nextArg, and falls
    // back on the form's argument list only when the text simply ran out.
    auto usage = [&] {
        if (why->empty()) *why = std::string("expect ") + row->word + " needs " + row->args;
        return false;
    };
    std::string a, b;
    switch (row->form) {
        case F::Hud:
        case F::NoHud:
        case F::Debug:
            if (!optionalArg(args, out.text, why)) return usage();
            break;
        case F::Vessel:
        case F::NoVessel:
        case F::Focus:
            if (!optionalArg(args, out.name, why)) return usage();
            break;
        // Both forms take two names; other holds the class for class and the parent for attached.
        case F::Class:
        case F::Attached:
            if (!optionalArg(args, out.name, why) || !optionalArg(args, out.other, why)) return usage();
            break;
        case F::Line:
        case F::NoLine:
            if (!optionalArg(args, out.name, why) || !optionalArg(args, out.text, why)) return usage();
            break;
        case F::Mass: {
            if (!optionalArg(args, out.name, why) || !optionalArg(args, a, why)) return usage();
            if (!parseNumber(a, out.kg)) {
                *why = "mass '" + a + "' is not a number of kilograms";
                return false;
            }
            // The tolerance is optional, so it is read from a copy and args moves on only once it
            // proved good. If it is absent, out.tolerance keeps its default. If reading it failed,
            // why is filled and the final return refuses the line.
            std::string_view peek = args;
            if (optionalArg(peek, b, why)) {
                if (!parseNumber(b, out.tolerance) || out.tolerance < 0) {
                    *why = "tolerance '" + b + "' is not a number of kilograms, 0 or more";
                    return false;
                }
                args = peek;
            }
            break;
        }
        case F::Status:
            if (!optionalArg(args, out.name, why) || !optionalArg(args, out.other, why)) return usage();
            // Checked while parsing, so a misspelled state is reported at once instead of failing
            // later as a state no vessel can be in.
            if (std::find(std::begin(kStatusWords), std::end(kStatusWords), out.other) == std::end(kStatusWords)) {
                *why = "status takes landed, orbiting or flight, not '" + out.other + "'" +
                       didYouMean(out.other, kStatusWords);
                return false;
            }
            break;
        case F::Docked:
            if (!optionalArg(args, out.name, why) || !optionalArg(args, a, why) || !optionalArg(args, out.other, why))
                return usage();
            {
                // The same whole-string rule as parseNumber, for an int: "1x", "1.5" and a number
                // too large for int are all refused. Refusing negatives here is what allows the
                // cast to size_t in checkExpectation.
                auto [ptr, ec] = std::from_chars(a.data(), a.data() + a.size(), out.port);
                if (ec != std::errc() || ptr != a.data() + a.size() || out.port < 0) {
                    *why = "dock port '" + a + "' is not a whole number, 0 or more";
                    return false;
                }
            }
            break;
        case F::Event: {
            if (!optionalArg(args, a, why)) return usage();
            out.kind = eventKindNamed(a);
            if (!out.kind) {
                std::vector<std::string_view> kinds;
                for (const EventKindRow& k : eventKinds()) kinds.push_back(k.name);
                *why = "unknown event kind '" + a + "'" + didYouMean(a, kinds);
                return false;
            }
            std::string_view peek = args;
            // The text is optional, as the tolerance is for mass: when there is none, out.text
            // stays empty and any event of the kind will do. A failed read leaves its message in
            // why, which the next line turns into a refusal.
            if (optionalArg(peek, out.text, why)) args = peek;
            if (!why->empty()) return false;
            break;
        }
    }
    // why is tested first because nothingMore would overwrite an error that a case left there
    // without returning.
    return why->empty() && nothingMore(args, why);
}

// The event's views end with this call, so the window keeps a rendered text instead of the event.
// That text is what eventCheck searches.
void EventWindow::onEvent(const Event& event) { seen_.push_back(Seen{event.kind, event.frame, eventSearchText(event)}); }

ExpectResult checkExpectation(const Simulator& sim, const Expectation& e, const EventWindow* events) {
    ExpectResult r;
    // One lookup shared by the forms that name a vessel. Forms without a name, such as hud and
    // event, skip it.
    const std::optional<VesselView> v = e.name.empty() ? std::nullopt : sim.vessel(e.name);
    // The forms about one vessel fail alike when it is not there.
    auto missing = [&](std::string want) {
        r.want = std::move(want);
        r.got = noVessel(sim, e.name);
        return r;
    };
    switch (e.form) {
        case F::Hud: return hudCheck(sim, e, true);
        case F::NoHud: return hudCheck(sim, e, false);
        case F::Debug: {
            const std::string line = sim.debugString();
            r.want = "the debug line containing " + quoted(e.text);
            r.held = contains(line, e.text);
            r.got = line.empty() ? "an empty debug line" : quoted(line);
            return r;
        }
        case F::Vessel:
            if (!v) return missing("a vessel " + quoted(e.name));
            r.held = true;
            return r;
        // The one form about a named vessel for which a failed lookup is the success, so it
        // doesn't go through missing.
        case F::NoVessel:
            r.want = "no vessel " + quoted(e.name);
            r.held = !v;
            if (v) r.got = "vessel " + quoted(e.name) + " of class " + quoted(v->className);
            return r;
        case F::Class:
            if (!v) return missing(quoted(e.name) + " of class " + quoted(e.other));
            r.want = quoted(e.name) + " of class " + quoted(e.other);
            r.held = v->className == e.other;
            r.got = "class " + quoted(v->className);
            return r;
        case F::Focus: {
            const std::string focus = sim.focusName();
            r.want = "the focus on " + quoted(e.name);
            r.held = focus == e.name;
            r.got = focus.empty() ? "no focus vessel" : "the focus on " + quoted(focus);
            // A focus elsewhere is reported first; the note is added when the expected vessel
            // doesn't exist, since the name itself may then be the mistake.
            if (!v) r.got += "; " + noVessel(sim, e.name);
            return r;
        }
        case F::Line: return lineCheck(sim, e, true);
        case F::NoLine: return lineCheck(sim, e, false);
        case F::Mass: {
            char want[96], got[64];
            std::snprintf(want, sizeof want, "an empty mass of %.6g kg (within %.6g)", e.kg, e.tolerance);
            if (!v) return missing(quoted(e.name) + " with " + want);
            r.want = quoted(e.name) + " with " + want;
            // The bounds are included: with 1000 kg and a tolerance of 0.5, a mass of 1000.5 holds
            // and 1000.6 doesn't.
            r.held = std::fabs(v->emptyMass - e.kg) <= e.tolerance;
            // Ten digits against the six in want, so that a mass just outside the tolerance
            // doesn't print the same as the one expected.
            std::snprintf(got, sizeof got, "%.10g kg", v->emptyMass);
            r.got = got;
            return r;
        }
        case F::Status: {
            if (!v) return missing(quoted(e.name) + " " + e.other);
            const std::string word = statusWord(sim, *v);
            r.want = quoted(e.name) + " " + e.other;
            r.held = word == e.other;
            r.got = word;
            return r;
        }
        case F::Docked: {
            const std::string want = quoted(e.name) + " port " + std::to_string(e.port) + " docked to " + quoted(e.other);
            if (!v) return missing(want);
            r.want = want;
            // Ports count from 0, so a vessel with two docks has ports 0 and 1. Asking for port 2
            // fails with the number of docks instead of reading past the end.
            if (static_cast<size_t>(e.port) >= v->docks.size()) {
                r.got = quoted(e.name) + " has " + std::to_string(v->docks.size()) + " dock port" +
                        (v->docks.size() == 1 ? "" : "s");
                return r;
            }
            const std::string& mate = v->docks[static_cast<size_t>(e.port)].mate;
            r.held = mate == e.other;
            r.got = mate.empty() ? "the port free" : "docked to " + quoted(mate);
            if (!r.held && !sim.vessel(e.other)) r.got += "; " + noVessel(sim, e.other);
            return r;
        }
        case F::Attached: {
            const std::string want = quoted(e.name) + " attached to " + quoted(e.other);
            if (!v) return missing(want);
            r.want = want;
            r.got = "attached to nothing";
            for (const AttachmentView& a : v->attachments) {
                // Skips points that face children and points holding nothing. The first point that
                // holds a parent decides, and the loop stops there.
                if (!a.toParent || a.attached.empty()) continue;
                r.held = a.attached == e.other;
                r.got = "attached to " + quoted(a.attached);
                break;
            }
            if (!r.held && !sim.vessel(e.other)) r.got += "; " + noVessel(sim, e.other);
            return r;
        }
        case F::Event: return eventCheck(e, events);
    }
    return r;
}

std::string expectFailure(std::string_view file, int line, uint64_t frame, const ExpectResult& r) {
    std::string out(file);
    char where[64];
    std::snprintf(where, sizeof where, ":%d: expect failed at frame %llu: want ", line, static_cast<unsigned long long>(frame));
    out += where;
    out += r.want;
    if (!r.got.empty()) out += ", got " + r.got;
    // Names and texts can carry control characters; replacing them keeps the failure on one line.
    // The cast to unsigned char matters: where char is signed, the bytes of UTF-8 letters are
    // negative and would be replaced too.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

// Walks the text line by line in three states: before BEGIN_SHIPS it ignores everything, between
// blocks it looks for a header with a colon, and inside a block it collects trimmed lines until
// END.
std::unordered_map<std::string, std::vector<std::string>> vesselBlocks(std::string_view text) {
    std::unordered_map<std::string, std::vector<std::string>> blocks;
    bool ships = false;
    // Points into the map's values. An unordered_map keeps its elements in place when it grows, so
    // the pointer stays valid while further blocks are added.
    std::vector<std::string>* open = nullptr;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // A last line without a newline uses up the rest of the text, which ends the loop.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
        while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
        if (!ships) {
            ships = line == "BEGIN_SHIPS";
        } else if (open) {
            if (line == "END") open = nullptr;
            else open->emplace_back(line);
        } else if (const size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
            // The key is what stands before the first colon, so a header A:B opens the block of A
            // and drops B. A second block of the same name adds its lines to the first one's.
            open = &blocks[std::string(line.substr(0, colon))];
        }
    }
    return blocks;
}

// An unknown vessel and an empty block both give an empty list, so a caller that must tell them
// apart, as lineCheck does, looks the vessel up first.
std::vector<std::string> vesselBlockLines(std::string_view text, std::string_view vessel) {
    auto blocks = vesselBlocks(text);
    auto it = blocks.find(std::string(vessel));
    // The map is local and about to go, so the lines are moved out, not copied.
    return it == blocks.end() ? std::vector<std::string>{} : std::move(it->second);
}

}  // namespace sim
