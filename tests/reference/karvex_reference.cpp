/*
 * Builds the reference as one Markdown string, walking the module's row tables in a fixed order:
 * animations, lights, thrusters, keys, scenario lines. Nothing is sorted or cached, so the order
 * of the rows decides both the order of the lines and, for animations and lights, the numbers
 * printed. Key rows take a path of their own: keyRows asks chords for the accepted modifier
 * states, and chordWith has the script code name each one, so the spelling is the one scripts use.
 */
#include "reference/karvex_reference.h"

#include <cstdio>
#include <span>
#include <string_view>

#include "common/key_rows.h"
#include "core/script.h"
#include "core/thruster_groups.h"
#include "support/readme_sections.h"
#include "cargo/ship_hold.h"
#include "crew/ship_crew.h"
#include "ftl/drive.h"
#include "vessel/animations.h"
#include "vessel/definition.h"
#include "vessel/lights.h"
#include "vessel/scenario_state.h"
#include "vessel/ship_keys.h"

namespace reference {
namespace {

// Indexes into the key state that chordWith fills. The left-hand key alone stands for each
// modifier.
constexpr DWORD kShiftCode = OAPI_KEY_LSHIFT;
constexpr DWORD kCtrlCode = OAPI_KEY_LCONTROL;

using testsupport::tableCell;

std::string code(std::string_view s) { return "`" + tableCell(s) + "`"; }

// The chord as a key script writes it, with the modifier states the row
// accepts.
std::string chordWith(DWORD key, bool shift, bool ctrl) {
    // A key counts as down when the high bit of its entry is set, so 0x80 is written and the rest
    // stay zero.
    char state[256] = {};
    if (shift) state[kShiftCode] = static_cast<char>(0x80);
    if (ctrl) state[kCtrlCode] = static_cast<char>(0x80);
    return sim::chordName(key, state);
}

// Lists the chords a row answers to. kShift leaves Ctrl open and so gives two, with and without
// it, while kShiftNoCtrl gives one. kAny names the bare chord and puts the rest in words instead
// of listing four.
std::string chords(DWORD key, KeyModifiers m) {
    switch (m) {
        case KeyModifiers::kNone: return code(chordWith(key, false, false));
        case KeyModifiers::kShift:
            return code(chordWith(key, true, false)) + ", " + code(chordWith(key, true, true));
        case KeyModifiers::kShiftNoCtrl: return code(chordWith(key, true, false));
        case KeyModifiers::kCtrlNoShift: return code(chordWith(key, false, true));
        case KeyModifiers::kAny: return code(chordWith(key, false, false)) + " with any of Shift and Ctrl";
    }
    // Reached only by a value that none of the cases names.
    return "?";
}

// `part` goes into the table as it stands, while the row's text passes through tableCell, so
// callers give a plain word.
template <typename Target>
void keyRows(std::string& out, const char* part, std::span<const KeyRow<Target>> rows) {
    for (const KeyRow<Target>& r : rows) out += "| " + chords(r.key, r.modifiers) + " | " + part + " | " + tableCell(r.what) + " |\n";
}

// Takes a count of at least 1: range(4, 1) is "4" and range(4, 3) is "4-6".
std::string range(int first, int count) {
    return count == 1 ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(first + count - 1);
}

// %g drops trailing zeros and keeps six significant digits: 25000 prints as "25000", 1234567 as
// "1.23457e+06".
std::string newtons(double n) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", n);
    return text;
}

}  // namespace

std::string karvexReference() {
    std::string out;
    out += "Animations, by the index the simulator numbers them with (the state's `animations`, the `mechanism` "
           "events):\n\n| index | animation | what it moves |\n|---|---|---|\n";
    // The number is the row's position, so moving a row in the table renumbers the animations
    // here.
    int index = 0;
    for (const AnimationRow& a : AnimationRows())
        out += "| " + std::to_string(index++) + " | " + tableCell(a.name) + " | " + tableCell(a.what) + " |\n";

    out += "\nLights, by their indexes (the state's `beacons`, the `lights` events):\n\n"
           "| indexes | lights | what |\n|---|---|---|\n";
    // Running sum of the counts before this row: groups of 2 and 3 lights print as 0-1 and 2-4.
    int first = 0;
    for (const LightGroupRow& g : LightGroupRows()) {
        out += "| " + range(first, g.count) + " | " + tableCell(g.name) + " | " + tableCell(g.what) + " |\n";
        first += g.count;
    }

    out += "\nThrusters, by their numbers (the state's `thrusters`), and the group each is in (the state's "
           "`groups`, the `thrust` events and the script's `thrust` command name them):\n\n"
           "| thrusters | what | group | thrust each (N) |\n|---|---|---|---|\n";
    const std::span<const ThrusterRow> thrusters = ThrusterRows();
    const std::span<const GroupRow> groups = ThrusterGroupRows();
    // One line for each run of thrusters; `t` moves on by the run's length at the end of the body.
    for (size_t t = 0; t < thrusters.size();) {
        // Stays null for a thruster in no group. The search doesn't stop at a match, so the last
        // group holding `t` would win if two overlapped.
        const GroupRow* in = nullptr;
        for (const GroupRow& g : groups)
            if (int(t) >= g.first && int(t) < g.first + g.count) in = &g;
        // What is left of the group from `t` on: with first 4 and count 4, t = 4 gives 4 and the
        // line reads 4-7. It is at least 1 inside a group, so the loop always advances. Text and
        // thrust come from thruster `t` alone and stand for the whole run.
        const size_t count = in ? size_t(in->count) - (t - size_t(in->first)) : 1;
        // A group type without a name is shown by its number instead.
        const char* group = in ? sim::groupTypeName(in->type) : nullptr;
        out += "| " + range(int(t), int(count)) + " | " + tableCell(thrusters[t].what) + " | " +
               (in ? code(group ? group : std::to_string(int(in->type))) : std::string("none")) + " | " +
               newtons(thrusters[t].maxThrust) + " |\n";
        t += count;
    }

    out += "\nKeys, to the focus vessel (a key script's `key CHORD`):\n\n| chord | part | what it does |\n|---|---|---|\n";
    keyRows(out, "crew", crew::CrewKeyRows());
    keyRows(out, "cargo", cargo::CargoKeyRows());
    keyRows(out, "ship", ShipKeyRows());
    keyRows(out, "drive", ftl::DriveKeyRows());

    out += "\nScenario lines of a Karvex's block, in the order a save writes them after the simulator's own "
           "(the state's `lines`, a script's `expect line`):\n\n| line | what it holds |\n|---|---|\n";
    for (const ScenarioRow& r : ScenarioRows()) out += "| " + code(r.form) + " | " + tableCell(r.what) + " |\n";
    return out;
}

}  // namespace reference
