// Members coming aboard: a crew vessel standing in the open airlock, or a
// transfer vessel another ship addressed to this one. The vessel list is
// walked at most once per quarter second of simulation time, and only while
// the airlock is open.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "crew/crew.h"
#include "common/taken_vessels.h"
#include "crew/module_state.h"
#include "host/outside_addons.h"
#include "host/values.h"

namespace crew {
namespace {

constexpr double kScanInterval = 0.25;  // seconds of simulation time
constexpr int kScanNotDue = 0, kScanAirlock = 1, kScanTransfer = 2, kScanNoShip = -3;
constexpr size_t kPrefixLen = sizeof addon::kUmmuEvaNamePrefix - 1;  // "UMmu_" and "UMmuT"
constexpr size_t kArrivalTextMax = 32;

bool insideBox(const AirlockLink& l, const VECTOR3& d) {
    return l.xMin < d.x && d.x < l.xMax && l.yMin < d.y && d.y < l.yMax && l.zMin < d.z && d.z < l.zMax;
}

// The sender writes its receiver's name with every blank as '_'.
bool addressedTo(const char* address, const char* ownName) {
    for (; *address && *ownName; ++address, ++ownName) {
        const char a = *address == ' ' ? '_' : *address;
        const char b = *ownName == ' ' ? '_' : *ownName;
        if (a != b) return false;
    }
    return *address == *ownName;
}

bool hasEvaPrefix(const char* name) { return std::strncmp(name, addon::kUmmuEvaNamePrefix, kPrefixLen) == 0; }

// An empty name would be saved as a crew line that does not read back, so a
// "UMmu_Function-Name" with nothing after the prefix or the function's dash
// brings nobody aboard.
bool namesMember(const char* fullName) {
    const char* text = fullName + std::min(std::strlen(fullName), kPrefixLen);
    if (const char* dash = std::strchr(text, '-')) text = dash + 1;
    return *text != '\0';
}

// Blanks and '_' read alike in a transfer's address, so "UMmuTKx_Two" is
// addressed to a "Kx Two" and to a "Kx_Two" alike; a ship whose name holds
// either takes such a vessel only where the sender made it, in its own
// airlock box.
bool addressMayNameAnother(const char* ownName) { return std::strpbrk(ownName, " _") != nullptr; }

// Where the ship itself stands in its own frame; from there a vessel's place
// in the frame tells whether it stands in the airlock box.
VECTOR3 shipLocal(const AirlockLink& l) {
    VECTOR3 g, local;
    oapiGetGlobalPos(l.vessel, &g);
    l.iface->Global2Local(g, local);
    return local;
}

bool standsInBox(const AirlockLink& l, const VECTOR3& ship, OBJHANDLE h) {
    VECTOR3 g, local;
    oapiGetGlobalPos(h, &g);
    l.iface->Global2Local(g, local);
    return insideBox(l, local - ship);
}

// A crew vessel of the add-on's class whose name is "UMmu_" and a member.
bool isCrewVessel(OBJHANDLE h, VESSEL* v, char* name, size_t size) {
    const char* cls = v->GetClassNameA();
    if (!cls || std::strncmp(cls, addon::kUmmuVesselClass, 4) != 0) return false;
    oapiGetObjectName(h, name, static_cast<int>(size));
    return hasEvaPrefix(name) && namesMember(name);
}

// At the ship's first frame every crew vessel already standing in its box is
// taken as one that has not left it yet: after a load, the member who had
// just stepped out stays outside until he walks in again.
void primeGuard(AirlockLink& l) {
    l.guardPrimed = true;
    if (!l.iface || !l.vessel) return;
    const VECTOR3 ship = shipLocal(l);
    const DWORD count = oapiGetVesselCount();
    for (DWORD i = 0; i < count; ++i) {
        OBJHANDLE h = oapiGetVesselByIndex(static_cast<int>(i));
        if (!h || h == l.vessel) continue;
        VESSEL* v = oapiGetVesselInterface(h);
        char name[96];
        if (!v || !isCrewVessel(h, v, name, sizeof name) || !standsInBox(l, ship, h)) continue;
        if (GuardFind(l, h) < 0 && GuardMakeRoom(l)) GuardAdd(l, h);
    }
}

// A transfer vessel addressed to this ship: its record names the member. A
// record that cannot be opened or read now (not there yet, or the file
// system refuses it) may be read at a later scan, so vessel and file stay
// and nobody is taken. A record that was read but is not whole, or names no
// crew vessel, brings nobody: vessel and file go, and the debug line says so.
int takeTransfer(AirlockLink& l, OBJHANDLE h, const char* vesselName) {
    std::FILE* f = hostOpenFile(addon::kUmmuTransferRecordFile, "rb");
    if (!f) return kScanNotDue;
    addon::CrewTransferRecord r{};
    const bool whole = std::fread(&r, sizeof r, 1, f) == 1;
    const bool failed = !whole && std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return kScanNotDue;
    hostRemoveFile(addon::kUmmuTransferRecordFile);
    r.name[sizeof r.name - 1] = '\0';
    if (!whole || !hasEvaPrefix(r.name) || !namesMember(r.name)) {
        taken::Delete(h);
        std::snprintf(oapiDebugString(), OAPI_DEBUGSTRING_SIZE,
                      "%s: the crew transfer record %s was not a whole record naming a member; transfer vessel %s "
                      "removed, nobody came aboard",
                      l.iface->GetName(), addon::kUmmuTransferRecordFile, vesselName);
        return kScanNotDue;
    }
    std::snprintf(l.arrivalName, sizeof l.arrivalName, "%s", r.name);
    l.arrivalAge = r.age;
    l.arrivalPulse = r.pulse;
    l.arrivalWeight = r.weight;
    l.pendingArrival = h;
    return kScanTransfer;
}

int scanForArrivals(AirlockLink& l) {
    l.scanTimer += oapiGetSimStep();
    if (!(l.scanTimer > kScanInterval)) return kScanNotDue;
    l.scanTimer = 0.0;
    if (l.door != 1) return kScanNotDue;
    if (!l.iface || !l.vessel) return kScanNoShip;

    l.pendingArrival = nullptr;
    const VECTOR3 ship = shipLocal(l);
    const char* ownName = l.iface->GetName();
    const DWORD count = oapiGetVesselCount();
    for (DWORD i = 0; i < count; ++i) {
        OBJHANDLE h = oapiGetVesselByIndex(static_cast<int>(i));
        if (!h || h == l.vessel) continue;
        // Taken aboard by a ship earlier in this frame: still listed, already gone.
        if (taken::WasTaken(h)) continue;
        VESSEL* v = oapiGetVesselInterface(h);
        if (!v) continue;
        const char* cls = v->GetClassNameA();
        if (!cls || std::strncmp(cls, addon::kUmmuVesselClass, 4) != 0) continue;
        const DWORD k = v->AttachmentCount(true);
        if (k < 2) continue;
        char name[96];
        oapiGetObjectName(h, name, sizeof name);
        if (std::strncmp(name, addon::kUmmuTransferNamePrefix, kPrefixLen) == 0) {
            // Another ship's transfer waits for it.
            if (!addressedTo(name + kPrefixLen, ownName)) continue;
            if (addressMayNameAnother(ownName) && !standsInBox(l, ship, h)) continue;
            return takeTransfer(l, h, name);
        }
        if (!hasEvaPrefix(name) || !namesMember(name)) continue;
        const bool inside = standsInBox(l, ship, h);
        // A member who just stepped out stands in the box: not taken back
        // before having been outside once.
        if (const int guarded = GuardFind(l, h); guarded >= 0) {
            if (inside) {
                GuardEntries(l)[guarded].seen = true;
                continue;
            }
            GuardRemove(l, guarded);
        }
        if (!inside) continue;
        ATTACHMENTHANDLE a = v->GetAttachmentHandle(true, k - 1);
        const char* id = a ? v->GetAttachmentId(a) : nullptr;
        if (!id || std::strcmp(id, addon::kCrewDataMarkerId) != 0) continue;
        VECTOR3 p, dir, rot;
        v->GetAttachmentParams(a, p, dir, rot);
        if (!fitsInt(p.x) || !fitsInt(p.y) || !fitsInt(p.z)) continue;

        std::snprintf(l.arrivalName, sizeof l.arrivalName, "%.39s", v->GetName());
        for (char* c = l.arrivalName; *c; ++c)
            if (*c == '_') *c = ' ';
        l.arrivalAge = static_cast<int>(p.x);
        l.arrivalPulse = static_cast<int>(p.y);
        l.arrivalWeight = static_cast<int>(p.z);
        l.pendingArrival = h;
        return kScanAirlock;
    }
    GuardPrune(l);
    return kScanNotDue;
}

}  // namespace

int CrewManager::ProcessArrivals() {
    if (!IsReady()) return kArrivalNotReady;
    AirlockLink& l = Link(link_);
    if (!l.guardPrimed) primeGuard(l);
    if (airlockDoor_ == 0) return kArrivalNone;
    // Nobody is taken off a crew vessel while there is no seat for them.
    if (crewCount_ >= capacity_ || crewCount_ >= kMaxCrew) return kArrivalNone;
    const int r = scanForArrivals(l);
    if (r <= 0) return kArrivalNone;

    // "Function-Name" after the five-character prefix.
    char text[kArrivalTextMax + 1];
    std::snprintf(text, sizeof text, "%s", l.arrivalName + std::min(std::strlen(l.arrivalName), kPrefixLen));
    char function[kFunctionMax + 1] = "";
    const char* name = text;
    if (char* dash = std::strchr(text, '-')) {
        *dash = '\0';
        std::snprintf(function, sizeof function, "%.4s", text);
        name = dash + 1;
    }
    char member[kNameMax + 1];
    std::snprintf(member, sizeof member, "%.25s", name);

    if (!l.pendingArrival) return kArrivalNone;
    if (r == kScanAirlock) oapiSetFocusObject(l.vessel);
    taken::Delete(l.pendingArrival);
    l.pendingArrival = nullptr;
    std::snprintf(lastArrivalName_, sizeof lastArrivalName_, "%.25s", member);
    AddCrewMember(member, l.arrivalAge, l.arrivalPulse, l.arrivalWeight, function);
    return r;
}

}  // namespace crew
