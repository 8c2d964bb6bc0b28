// The vessel block's scenario lines: one table of rows, each a writer and a
// reader, walked in the same order for saving and for loading. The vessel's
// own lines carry the mechanism states and positions and the drive settings.
#include <algorithm>
#include <cstdarg>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <type_traits>

#include "common/no_case.h"
#include "host/values.h"
#include "vessel/Karvex.h"
#include "vessel/scenario_state.h"

namespace {

constexpr int kValueBufferSize = 256;
// Below this a position written as "%d %0.4f" (at most 11 + 1 + 201 + 5
// characters) fits the value buffer.
constexpr double kLargestSavedPosition = 1e200;

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The unsigned double at the start of [first, last), decimal or, after "0x",
// hexadecimal. A value too small for a double is read as 0.
std::from_chars_result ReadMagnitude(const char* first, const char* last, double& v) {
    const bool hex = first[0] == '0' && (first[1] == 'x' || first[1] == 'X') &&
                     (IsHexDigit(first[2]) || (first[2] == '.' && IsHexDigit(first[3])));
    if (hex) first += 2;
    std::from_chars_result r =
        std::from_chars(first, last, v, hex ? std::chars_format::hex : std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Out of range one way or the other: a negative exponent makes it too
        // small (a mantissa long enough to say otherwise cannot fit a line).
        const char* e = std::find_if(first, r.ptr, [hex](char c) {
            return hex ? (c == 'p' || c == 'P') : (c == 'e' || c == 'E');
        });
        if (e != r.ptr && e[1] == '-') {
            v = 0.0;
            r.ec = std::errc();
        }
    }
    return r;
}

// Reads the values of a line in turn as "%d" and "%lf" do: blanks are
// skipped, the longest number at the start of the text is taken, and the
// next value is read on from where it stopped (so "1.5" is the int 1 and then
// the double .5). A value that is missing or unreadable leaves its field, and
// every field after it, unchanged; so do an int that does not fit its type and
// a double that is not finite or too large for the type, which the C readers
// would hand over undefined or unusable.
class ValueReader {
public:
    explicit ValueReader(const char* text) : p_(text), end_(text + std::strlen(text)) {}

    // The next value into an int or double field; false leaves the field as it was.
    template <typename T>
    bool Read(T& out) {
        if (failed_) return false;
        while (isBlank(*p_)) ++p_;
        const char* digits = p_;
        const bool negative = *digits == '-';
        if (*digits == '+' || *digits == '-') ++digits;
        if (*digits == '+' || *digits == '-') return Fail();
        T v{};
        std::from_chars_result r;
        if constexpr (std::is_integral_v<T>) {
            r = std::from_chars(negative ? digits - 1 : digits, end_, v);  // the minus decides the range
            if (r.ec != std::errc()) return Fail();
        } else {
            r = ReadMagnitude(digits, end_, v);
            // A position this large would not fit its line, written with
            // four decimals, when the vessel is saved again.
            if (r.ec != std::errc() || !std::isfinite(v) || v >= kLargestSavedPosition) return Fail();
            if (negative) v = -v;
        }
        out = v;
        p_ = r.ptr;
        return true;
    }

private:
    bool Fail() {
        failed_ = true;
        return false;
    }

    const char* p_;
    const char* end_;
    bool failed_ = false;
};

// Formats one keyed line's value text into a local buffer of 256 characters
// and writes it under the key.
[[gnu::format(printf, 3, 4)]] void WriteLine(FILEHANDLE scn, const char* key, const char* format, ...) {
    char value[kValueBufferSize];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(value, sizeof value, format, args);
    va_end(args);
    oapiWriteScenario_string(scn, key, value);
}

// Written in this order, after the simulator's default lines; lines are
// offered to the rows in the same order, and a line no row takes goes to the
// simulator's parser.
constexpr ScenarioRow kScenarioRows[] = {
    // The hold's "UCGO" lines first, then the crew's "UMMUCREW" lines, then
    // the vessel's own keys.
    {nullptr, "UCGO @@SLOT,OPEN,FULL,KG,[NAME,]...",
     "the hold: each declared slot (0 to 39) with its open and full flags, its cargo's mass in kg and, when full, "
     "the cargo's name; a new line after 70 characters",
     [](Karvex& k, FILEHANDLE scn, const char*) { k.cargo_mgr.SaveCargoState(scn); },
     [](Karvex& k, const char* line) { return k.cargo_mgr.LoadCargoLine(line) == 1; }},
    {nullptr, "UMMUCREW FUNCTION-NAME-AGE-PULSE-WEIGHT",
     "one crew member a line, in roster order; `_` stands for a blank in the name, the weight is in kg",
     [](Karvex& k, FILEHANDLE scn, const char*) { k.crew_mgr.SaveCrewState(scn); },
     [](Karvex& k, const char* line) { return k.crew_mgr.LoadCrewLine(line) == 1; }},
    {"DR", "DR STATE POSITION",
     "the cargo door: state 0 closed, 1 open, 2 closing, 3 opening; position 0 (closed) to 1 (open)",
     [](Karvex& k, FILEHANDLE scn, const char* key) { WriteLine(scn, key, "%d %0.4f", k.door_status, k.door_proc); },
     [](Karvex& k, const char* text) {
         ValueReader r(text);
         r.Read(k.door_status) && r.Read(k.door_proc);
         return true;
     }},
    {"SS", "SS STATE POSITION", "the SS panels, as the door; closed (0) they let the fuel scoop work",
     [](Karvex& k, FILEHANDLE scn, const char* key) { WriteLine(scn, key, "%d %0.4f", k.panel_status, k.panel_proc); },
     [](Karvex& k, const char* text) {
         ValueReader r(text);
         r.Read(k.panel_status) && r.Read(k.panel_proc);
         return true;
     }},
    {"FTL", "FTL STATE POSITION", "the drive's spool, as the door: 1 is on-line",
     [](Karvex& k, FILEHANDLE scn, const char* key) {
         WriteLine(scn, key, "%d %0.4f", k.drive.ftl_status, k.drive.ftl_proc);
     },
     [](Karvex& k, const char* text) {
         ValueReader r(text);
         r.Read(k.drive.ftl_status) && r.Read(k.drive.ftl_proc);
         return true;
     }},
    {"WARP", "WARP MODE", "1 continuous warp, 0 single jumps",
     [](Karvex& k, FILEHANDLE scn, const char* key) { WriteLine(scn, key, "%d", k.drive.warp_mode); },
     [](Karvex& k, const char* text) {
         ValueReader r(text);
         r.Read(k.drive.warp_mode);
         return true;
     }},
    {"WFX", "WFX ENGAGED FACTOR FLASHED SIGNAL",
     "the warp engaged (1) or not, the warp factor (1 to 10), whether the engagement flash has faded (1) and the "
     "signal light's frame count (0 idle)",
     [](Karvex& k, FILEHANDLE scn, const char* key) {
         const ftl::Drive& d = k.drive;
         WriteLine(scn, key, "%d %d %d %d", d.ftl_engaged, d.ftl_factor, d.flash_done, d.flash_count);
     },
     [](Karvex& k, const char* text) {
         ftl::Drive& d = k.drive;
         ValueReader r(text);
         r.Read(d.ftl_engaged) && r.Read(d.ftl_factor) && r.Read(d.flash_done) && r.Read(d.flash_count);
         return true;
     }},
    {"WSFX", "WSFX EFFECT", "1 shows the drive-effect mesh while warping, 0 never",
     [](Karvex& k, FILEHANDLE scn, const char* key) { WriteLine(scn, key, "%d", k.drive.ftl_fx); },
     [](Karvex& k, const char* text) {
         ValueReader r(text);
         r.Read(k.drive.ftl_fx);
         return true;
     }},
};

// Lines are matched over the key's length only, so a key that began with
// another row's key would be read as that row: no key may, and then the order
// of matching cannot matter.
constexpr bool NoKeyIsAPrefixOfAnother() {
    for (const ScenarioRow& a : kScenarioRows) {
        for (const ScenarioRow& b : kScenarioRows) {
            if (&a == &b || a.key == nullptr || b.key == nullptr) continue;
            const char* p = a.key;
            const char* q = b.key;
            while (*p != '\0' && *p == *q) ++p, ++q;
            if (*p == '\0') return false;
        }
    }
    return true;
}
static_assert(NoKeyIsAPrefixOfAnother(), "a keyed row would take another row's lines");

// A keyed row's form begins with its key and a blank.
constexpr bool FormsStartWithTheirKey() {
    for (const ScenarioRow& row : kScenarioRows) {
        if (row.key == nullptr) continue;
        const char* k = row.key;
        const char* f = row.form;
        while (*k != '\0' && *k == *f) ++k, ++f;
        if (*k != '\0' || *f != ' ') return false;
    }
    return true;
}
static_assert(FormsStartWithTheirKey());

// The slots are open exactly while the door rests open.
void HandDoorToHold(Karvex& k) { k.cargo_mgr.SetSlotDoorState(k.door_status == kMechOpen ? 1 : 0, cargo::kAutoSlot); }

// The airlock follows the door too. Its marker carries the door's state in its
// vectors, so a craft attached at that point turns with it: the marker must
// say at load what the first frame will say.
void HandDoorToAirlock(Karvex& k) {
    crew::ShipCrew crew = k.CrewParts();
    crew::AirlockStep(crew, k.door_status == kMechOpen);
}

}  // namespace

std::span<const ScenarioRow> ScenarioRows() { return kScenarioRows; }

void Karvex::clbkSaveState(FILEHANDLE scn) {
    // A door that came to rest in this frame's step has not reached the slots
    // yet; they are saved as the load will set them.
    HandDoorToHold(*this);
    VESSEL2::clbkSaveState(scn);
    for (const ScenarioRow& row : kScenarioRows) row.write(*this, scn, row.key);
}

void Karvex::clbkLoadStateEx(FILEHANDLE scn, void* status) {
    char* line = nullptr;
    while (oapiReadScenario_nextline(scn, line)) {
        if (line == nullptr) continue;
        bool taken = false;
        for (const ScenarioRow& row : kScenarioRows) {
            if (row.key == nullptr) {
                taken = row.read(*this, line);
            } else if (StartsWithNoCase(line, row.key)) {  // over the key's length: "DRIFT" is a "DR" line
                taken = row.read(*this, line + std::strlen(row.key));
            }
            if (taken) break;
        }
        if (!taken) ParseScenarioLineEx(line, status);
    }
    // Show the door and SS panels where they were saved.
    SetAnimation(anim_door, door_proc);
    SetAnimation(anim_panels, panel_proc);
    // The hold and the airlock take the door's state now rather than at the
    // first post-step, so that a grapple or EVA key in the first frame finds a
    // shut door shut.
    HandDoorToHold(*this);
    HandDoorToAirlock(*this);
}
