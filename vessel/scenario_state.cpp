// The vessel's own scenario lines: mechanism states and positions and the
// drive settings, written after the simulator's, cargo and crew lines and read
// back with unmatched lines handed on to the simulator.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <system_error>
#include <type_traits>

#include "vessel/Karvex.h"

namespace {

constexpr int kValueBufferSize = 256;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Case-insensitive comparison of the line's start with the key, over the
// key's length only: "DRIFT" is a "DR" line.
bool StartsWithKey(const char* line, const char* key) {
    for (; *key != '\0'; ++line, ++key) {
        if (*line == '\0') return false;
        if (std::tolower(static_cast<unsigned char>(*line)) != std::tolower(static_cast<unsigned char>(*key)))
            return false;
    }
    return true;
}

// Reads the values of a line one whitespace-separated token at a time. A token
// must be a whole number of the field's type: a token with other characters,
// a value out of the type's range or one that is not finite counts as missing,
// and so does everything after it.
class ValueReader {
public:
    explicit ValueReader(const char* text) : p_(text) {}

    // The next value into an int or double field; false leaves the field as it was.
    template <typename T>
    bool Read(T& out) {
        const char* begin;
        const char* end;
        if (!NextToken(begin, end)) return false;
        T v{};
        const auto [ptr, ec] = std::from_chars(begin, end, v);
        if (ec != std::errc() || ptr != end) return Fail();
        if constexpr (std::is_floating_point_v<T>) {
            if (!std::isfinite(v)) return Fail();
        }
        out = v;
        return true;
    }

private:
    bool NextToken(const char*& begin, const char*& end) {
        if (failed_) return false;
        while (IsBlank(*p_)) ++p_;
        if (*p_ == '\0') return Fail();
        begin = p_;
        while (*p_ != '\0' && !IsBlank(*p_)) ++p_;
        end = p_;
        // A leading plus is a sign the writer may use; from_chars takes only minus.
        if (*begin == '+' && end - begin > 1 && begin[1] != '-') ++begin;
        return true;
    }
    bool Fail() {
        failed_ = true;
        return false;
    }

    const char* p_;
    bool failed_ = false;
};

struct ScenarioKey {
    const char* key;
    void (*read)(Karvex&, ValueReader&);
};

// In the order lines are matched: "WSFX" is tried before "WFX".
constexpr ScenarioKey kScenarioKeys[] = {
    {"DR", [](Karvex& k, ValueReader& r) { r.Read(k.door_status) && r.Read(k.door_proc); }},
    {"SS", [](Karvex& k, ValueReader& r) { r.Read(k.panel_status) && r.Read(k.panel_proc); }},
    {"FTL", [](Karvex& k, ValueReader& r) { r.Read(k.ftl_status) && r.Read(k.ftl_proc); }},
    {"WARP", [](Karvex& k, ValueReader& r) { r.Read(k.warp_mode); }},
    {"WSFX", [](Karvex& k, ValueReader& r) { r.Read(k.ftl_fx); }},
    {"WFX", [](Karvex& k, ValueReader& r) {
         r.Read(k.ftl_engaged) && r.Read(k.ftl_factor) && r.Read(k.flash_done) && r.Read(k.flash_count);
     }},
};
static_assert(std::size(kScenarioKeys) == 6, "six vessel lines");

// True when the line is one of the vessel's own, whatever its values.
bool LoadVesselLine(Karvex& k, const char* line) {
    for (const ScenarioKey& entry : kScenarioKeys) {
        if (!StartsWithKey(line, entry.key)) continue;
        ValueReader reader(line + std::strlen(entry.key));
        entry.read(k, reader);
        return true;
    }
    return false;
}

}  // namespace

void Karvex::clbkSaveState(FILEHANDLE scn) {
    VESSEL2::clbkSaveState(scn);
    // The cargo manager's lines (SaveCargoState) are written here, then the
    // crew manager's (SaveCrewState), when the managers land.

    char value[kValueBufferSize];
    std::snprintf(value, sizeof value, "%d %0.4f", door_status, door_proc);
    oapiWriteScenario_string(scn, "DR", value);
    std::snprintf(value, sizeof value, "%d %0.4f", panel_status, panel_proc);
    oapiWriteScenario_string(scn, "SS", value);
    std::snprintf(value, sizeof value, "%d %0.4f", ftl_status, ftl_proc);
    oapiWriteScenario_string(scn, "FTL", value);
    std::snprintf(value, sizeof value, "%d", warp_mode);
    oapiWriteScenario_string(scn, "WARP", value);
    std::snprintf(value, sizeof value, "%d %d %d %d", ftl_engaged, ftl_factor, flash_done, flash_count);
    oapiWriteScenario_string(scn, "WFX", value);
    std::snprintf(value, sizeof value, "%d", ftl_fx);
    oapiWriteScenario_string(scn, "WSFX", value);
}

void Karvex::clbkLoadStateEx(FILEHANDLE scn, void* status) {
    char* line = nullptr;
    while (oapiReadScenario_nextline(scn, line)) {
        if (line == nullptr) continue;
        // Each line is offered first to the cargo manager (LoadCargoLine) and
        // then to the crew manager (LoadCrewLine), when the managers land; a
        // line either of them takes goes no further.
        if (LoadVesselLine(*this, line)) continue;
        ParseScenarioLineEx(line, status);
    }
    // Show the door and SS panels where they were saved.
    SetAnimation(anim_door, door_proc);
    SetAnimation(anim_panels, panel_proc);
}
