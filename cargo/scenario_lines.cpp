// The hold in the scenario: "UCGO" lines of slot entries
// "@@slot,open,occupied,mass," with ",name," after an occupied slot's mass.
// Only slot, flags, mass and name are stored; everything else comes back
// fresh from the cargo's file when it is loaded.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cargo/cargo_manager.h"

namespace {

constexpr char kKey[] = "UCGO";
constexpr char kLineMark[] = "UCGO @@";  // key, blank, first entry
constexpr char kEntryMark[] = "@@";
// A value is written once it is longer than this; the longest value is this
// plus one entry.
constexpr size_t kValueFlush = 70;
constexpr size_t kEntryMax = sizeof "@@39,1,1,10000," + cargo::kNameMax + 1;

// Reads a decimal integer at text; false when there is none or it is out of
// the long range. end is set past it.
bool ReadInt(const char* text, long& value, const char*& end) {
    char* e = nullptr;
    errno = 0;
    value = std::strtol(text, &e, 10);
    if (e == text || errno == ERANGE) return false;
    end = e;
    return true;
}

}  // namespace

void CargoManager::SaveCargoState(FILEHANDLE scn) const {
    if (scn == nullptr) return;
    if (!kitPresent_ || !SlotDeclared()) {
        // Out of service: the block's own hold lines go back as they came.
        keptLines_.WriteAll(scn);
        return;
    }
    char value[kValueFlush + kEntryMax + 1];
    size_t len = 0;
    for (int i = 0; i < cargo::kSlotCount; ++i) {
        const CargoSlot& s = slots_[i];
        if (!s.declared) continue;
        // A cargo's mass is always inside the mass window, so it fits an int.
        const double mass = s.occupied ? std::trunc(s.mass) : 0.0;
        const int kg = mass < 0 ? 0 : mass > cargo::kMassLimit ? static_cast<int>(cargo::kMassLimit) : static_cast<int>(mass);
        const int n = s.occupied ? std::snprintf(value + len, sizeof value - len, "@@%i,%i,%i,%i,%s,", i, s.open, 1, kg, s.name)
                                 : std::snprintf(value + len, sizeof value - len, "@@%i,%i,%i,%i,", i, s.open, 0, kg);
        if (n > 0) len += static_cast<size_t>(n) < sizeof value - len ? static_cast<size_t>(n) : sizeof value - len - 1;
        if (len > kValueFlush) {
            oapiWriteScenario_string(scn, kKey, value);
            len = 0;
            value[0] = '\0';
        }
    }
    if (len > 0) oapiWriteScenario_string(scn, kKey, value);
}

int CargoManager::LoadCargoLine(const char* line) {
    if (line == nullptr) return 0;
    const char* p = std::strstr(line, kLineMark);
    // A hold without the add-on (or set up out of order) takes no cargo; it
    // keeps its block's hold lines to write them back at the save.
    if (!kitPresent_ || !SlotDeclared()) return p != nullptr && keptLines_.Keep(line) ? 1 : 0;
    if (p == nullptr) return 0;
    p += sizeof kKey;  // at the first "@@"

    // An entry that cannot be used leaves its slot empty and reading goes on
    // at the next "@@"; only missing commas end the line.
    while ((p = std::strstr(p, kEntryMark)) != nullptr) {
        p += sizeof kEntryMark - 1;
        long slot = 0, open = 0, occupied = 0, mass = 0;
        const char* end = nullptr;
        if (!ReadInt(p, slot, end) || slot < 0 || slot >= cargo::kSlotCount) continue;
        CargoSlot& s = slots_[slot];
        if (s.occupied) continue;  // filled by an earlier entry

        const char* c = std::strchr(end, ',');
        if (c == nullptr) break;
        if (!ReadInt(c + 1, open, end) || (open != 0 && open != 1)) continue;
        c = std::strchr(end, ',');
        if (c == nullptr) break;
        if (!ReadInt(c + 1, occupied, end) || (occupied != 0 && occupied != 1)) continue;
        s.open = static_cast<int>(open);
        allSlotsOpen_ = -1;
        if (occupied == 0) {
            p = end;
            continue;
        }
        c = std::strchr(end, ',');
        if (c == nullptr) break;
        if (!ReadInt(c + 1, mass, end) || mass < 0 || mass > static_cast<long>(cargo::kMassLimit)) continue;
        const char* nameStart = std::strchr(end, ',');
        const char* nameEnd = nameStart ? std::strchr(nameStart + 1, ',') : nullptr;
        if (nameEnd == nullptr) break;
        ++nameStart;
        p = nameEnd + 1;
        const size_t n = static_cast<size_t>(nameEnd - nameStart);
        if (n > cargo::kNameMax) continue;
        char name[cargo::kNameMax + 1];
        std::memcpy(name, nameStart, n);
        name[n] = '\0';
        if (LoadCargoIntoSlot(name, static_cast<int>(slot)) != cargo::kDone) continue;
        if (s.mass != static_cast<double>(mass)) {
            s.mass = static_cast<double>(mass);
            RecountCargo();
        }
    }
    return 1;
}
