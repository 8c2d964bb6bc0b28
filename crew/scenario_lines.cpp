// The roster in the scenario: one "UMMUCREW Function-Name-age-pulse-weight"
// line per member, blanks written as '_'. Names and functions hold no '-' or
// '_' of their own, so '-' separates the fields.
#include <cstdio>
#include <cstring>

#include "common/no_case.h"
#include "crew/crew.h"
#include "crew/module_state.h"
#include "host/values.h"

namespace crew {
namespace {

constexpr char kCrewKey[] = "UMMUCREW";
constexpr size_t kCrewKeyLen = sizeof kCrewKey - 1;
constexpr int kNumberDigitsMax = 5;

// Up to five characters after p, as decimal digits ending at the first
// non-digit, within [lo, hi]. Five digits cannot overflow an int.
bool readField(const char* p, const char* end, int lo, int hi, int& out) {
    int v = 0, digits = 0;
    for (; p < end && digits < kNumberDigitsMax && *p >= '0' && *p <= '9'; ++p, ++digits) v = v * 10 + (*p - '0');
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

const char* findDash(const char* p, const char* end) {
    for (; p < end; ++p)
        if (*p == '-') return p;
    return nullptr;
}

}  // namespace

int CrewManager::SaveCrewState(FILEHANDLE scn) const {
    if (!scn) return 0;
    if (!IsReady()) {
        // Out of service: the block's own crew lines go back as they came.
        keptLines_.WriteAll(scn);
        return keptLines_.Empty() ? 0 : 1;
    }
    if (crewCount_ == 0) return 0;
    for (int i = 0; i < crewCount_; ++i) {
        const CrewMember& m = slots_[i];
        char value[96];
        std::snprintf(value, sizeof value, "%s-%s-%i-%i-%i", m.function, m.name, m.age, m.pulse,
                      static_cast<int>(m.weight));
        for (char* c = value; *c; ++c)
            if (*c == ' ') *c = '_';
        oapiWriteScenario_string(scn, kCrewKey, value);
    }
    return 1;
}

int CrewManager::LoadCrewLine(const char* line) {
    if (!line) return 0;
    // A ship without the add-on, or without an airlock record, flies without
    // crew; it keeps its block's crew lines to write them back at the save.
    if (!IsReady()) return StartsWithNoCase(line, kCrewKey) && keptLines_.Keep(line) ? 1 : 0;
    if (linesLoaded_ == -1) {
        // The first line of the block: the saved roster replaces the default crew.
        ChangeEmptyMass(-totalCrewWeight_);
        ClearRoster();
        linesLoaded_ = 0;
        PublishFreeSeats();
    }
    if (crewCount_ >= capacity_ || crewCount_ >= kMaxCrew) return 0;
    if (!StartsWithNoCase(line, kCrewKey)) return 0;

    const char* tok = line + kCrewKeyLen;
    while (isBlank(*tok) && *tok) ++tok;
    const char* end = tok;
    while (*end && !isBlank(*end)) ++end;

    CrewMember m{};
    if (tok < end && *tok != '-') {
        size_t n = 0;
        while (n < kFunctionMax && tok + n < end && tok[n] != '-') ++n;
        std::memcpy(m.function, tok, n);
        // Blanks were written as '_', as in the name.
        for (size_t i = 0; i < n; ++i)
            if (m.function[i] == '_') m.function[i] = ' ';
        SanitizeCrewName(m.function);
    }
    const char* dash = findDash(tok, end);
    if (!dash) return 0;
    const char* nameStart = dash + 1;
    size_t n = 0;
    while (n < kNameMax && nameStart + n < end && nameStart[n] != '-') ++n;
    std::memcpy(m.name, nameStart, n);
    for (size_t i = 0; i < n; ++i)
        if (m.name[i] == '_') m.name[i] = ' ';
    SanitizeCrewName(m.name);
    if (m.name[0] == '\0') return 0;

    int weight = 0;
    const char* p = findDash(nameStart, end);
    if (!p || !readField(p + 1, end, kAgeMin, kAgeMax, m.age)) return 0;
    p = findDash(p + 1, end);
    if (!p || !readField(p + 1, end, kPulseMin, kPulseMax, m.pulse)) return 0;
    p = findDash(p + 1, end);
    if (!p || !readField(p + 1, end, kWeightMin, kWeightMax, weight)) return 0;
    m.weight = weight;

    slots_[crewCount_] = m;
    ++linesLoaded_;
    ChangeEmptyMass(m.weight);
    ++crewCount_;
    totalCrewWeight_ += m.weight;
    PublishFreeSeats();
    return 1;
}

}  // namespace crew
