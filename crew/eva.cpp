// A member leaves the ship: over to the ship docked at port 0 (transfer) or
// out into space as a crew vessel of the add-on's class (EVA). Either way a
// new vessel is made and a 104-byte record is left in a file beside it; the
// receiving side learns who came only from that record and the vessel's name.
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

constexpr int kSpawnEva = 1;
constexpr int kSpawnTransfer = 2;
constexpr int kSpawnNoMarker = -1;
constexpr int kSpawnClosedMarker = -2;
constexpr int kSpawnFailed = -3;  // no interface, name not addressable, host refused, record not written

constexpr size_t kDockedNameMax = 33;  // "UMmuT" + name fits the record's 38 characters
constexpr int kMaxNameNumber = 399;
constexpr double kEvaPushPerRadPerSec = 5.0;  // m/s of push along +z per rad/s of turn about x and y

// The first child-side point of v whose id is exactly "UMmu".
ATTACHMENTHANDLE nextAirlockMarker(VESSEL* v, DWORD& i) {
    const DWORD n = v->AttachmentCount(false);
    for (; i < n; ++i) {
        ATTACHMENTHANDLE a = v->GetAttachmentHandle(false, i);
        const char* id = a ? v->GetAttachmentId(a) : nullptr;
        if (id && std::strcmp(id, addon::kAirlockMarkerId) == 0) return a;
    }
    return nullptr;
}

VESSEL* dockedVessel(VESSEL* self, UINT port, bool* dockedWithoutInterface = nullptr) {
    if (!self || self->DockCount() <= port) return nullptr;
    DOCKHANDLE d = self->GetDockHandle(port);
    OBJHANDLE mate = d ? self->GetDockStatus(d) : nullptr;
    if (!mate) return nullptr;
    VESSEL* v = oapiGetVesselInterface(mate);
    if (!v && dockedWithoutInterface) *dockedWithoutInterface = true;
    return v;
}

// The free seats the ship docked at port publishes; -1 when nothing is docked
// there or it publishes no usable marker.
int dockedFreeSeats(VESSEL* self, UINT port) {
    VESSEL* other = dockedVessel(self, port);
    if (!other) return -1;
    DWORD i = 0;
    ATTACHMENTHANDLE a = nextAirlockMarker(other, i);
    if (!a) return -1;
    VECTOR3 p, d, r;
    other->GetAttachmentParams(a, p, d, r);
    if (!fitsInt(r.z)) return -1;
    return static_cast<int>(r.z);
}

bool anyTransferVesselExists() {
    const DWORD n = oapiGetVesselCount();
    const size_t prefix = std::strlen(addon::kUmmuTransferNamePrefix);
    for (DWORD i = 0; i < n; ++i) {
        OBJHANDLE h = oapiGetVesselByIndex(static_cast<int>(i));
        if (!h) continue;
        char name[96];
        oapiGetObjectName(h, name, sizeof name);
        if (std::strncmp(name, addon::kUmmuTransferNamePrefix, prefix) == 0) return true;
    }
    return false;
}

// Blanks become '_'; a taken name gets the first free number 1..399. False
// when every number is taken.
bool makeVesselName(char* name, size_t size) {
    for (char* p = name; *p; ++p)
        if (*p == ' ') *p = '_';
    if (!oapiGetObjectByName(name)) return true;
    const size_t base = std::strlen(name);
    for (int n = 1; n <= kMaxNameNumber; ++n) {
        std::snprintf(name + base, size - base, "%d", n);
        if (!oapiGetObjectByName(name)) return true;
    }
    name[base] = '\0';
    return false;
}

// Replaces the whole file with one record; false unless all 104 bytes went
// out. A file that could not be written whole is removed: an empty or cut
// record would be read as a member nobody sent.
bool writeRecord(const char* path, const addon::CrewTransferRecord& r) {
    std::FILE* f = hostOpenFile(path, "wb");
    if (!f) return false;
    const bool whole = std::fwrite(&r, sizeof r, 1, f) == 1;
    if (std::fclose(f) == 0 && whole) return true;
    hostRemoveFile(path);
    return false;
}

MATRIX3 placementTurn(const VECTOR3& a) {
    const double ca = std::cos(a.x), sa = std::sin(a.x);
    const double cb = std::cos(a.y), sb = std::sin(a.y);
    const double cc = std::cos(a.z), sc = std::sin(a.z);
    const MATRIX3 rx{1, 0, 0, 0, ca, sa, 0, -sa, ca};
    const MATRIX3 ry{cb, 0, sb, 0, 1, 0, -sb, 0, cb};
    const MATRIX3 rz{cc, sc, 0, -sc, cc, 0, 0, 0, 1};
    return mul(mul(rx, ry), rz);
}

}  // namespace

int CrewManager::SpawnCrewVessel(const char* crewText, const CrewMember& m, const char* mesh) {
    // What the record and the marker carry is kept within the add-on's ranges.
    int age = m.age, extra = evaExtraValue_, pulse = m.pulse;
    const int weight = static_cast<int>(m.weight);
    if (age < 0 || age > 120) age = 41;
    if (extra < 0 || extra > 4000) extra = 100;
    if (pulse < 0 || pulse > 140) pulse = 60;

    AirlockLink& l = Link(link_);
    VESSEL* self = l.iface;
    if (!self) return kSpawnFailed;

    addon::CrewTransferRecord record{};
    std::snprintf(record.name, sizeof record.name, "%s%s", addon::kUmmuEvaNamePrefix, crewText);
    record.age = age;
    record.pulse = pulse;
    record.extra = extra;
    record.weight = weight;

    VESSELSTATUS vs{};
    char name[48];
    bool noInterface = false;
    VESSEL* other = dockedVessel(self, 0, &noInterface);
    if (noInterface) return kSpawnFailed;
    const bool transfer = other != nullptr;
    const char* recordFile = transfer ? addon::kUmmuTransferRecordFile : addon::kUmmuEvaRecordFile;

    if (transfer) {
        bool closedSeen = false;
        VECTOR3 p{}, d{}, r{};
        bool open = false;
        for (DWORD i = 0; ATTACHMENTHANDLE a = nextAirlockMarker(other, i); ++i) {
            other->GetAttachmentParams(a, p, d, r);
            const bool usable = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) &&
                                std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z) && fitsInt(r.x);
            if (!usable) continue;
            if (r.x != 0) {
                open = true;
                break;
            }
            closedSeen = true;
        }
        if (!open) return closedSeen ? kSpawnClosedMarker : kSpawnNoMarker;

        // One transfer file serves the whole simulation, and the receiver must
        // find its own name in the vessel's: refuse what cannot be addressed.
        const char* otherName = other->GetName();
        if (!otherName || std::strlen(otherName) > kDockedNameMax || anyTransferVesselExists()) return kSpawnFailed;

        other->GetStatus(vs);
        const VECTOR3 centre{(p.x + p.y) / 2, (p.z + d.x) / 2, (d.y + d.z) / 2};
        other->Local2Rel(centre, vs.rpos);
        vs.status = 0;
        std::snprintf(name, sizeof name, "%s%s", addon::kUmmuTransferNamePrefix, otherName);
    } else {
        VECTOR3 w;
        self->GetAngularVel(w);
        const double push = kEvaPushPerRadPerSec * (std::fabs(w.x) + std::fabs(w.y));
        self->GetStatus(vs);
        vs.fuel = 1.0;
        vs.eng_main = 0.0;
        vs.eng_hovr = 0.0;
        vs.status = 0;
        VECTOR3 dv;
        self->GlobalRot(_V(0, 0, push), dv);
        vs.rvel += dv;
        self->Local2Rel(evaOffset_, vs.rpos);
        std::snprintf(name, sizeof name, "%s%s", addon::kUmmuEvaNamePrefix, crewText);
        std::snprintf(record.mesh, sizeof record.mesh, "%s", mesh);
    }

    if (!makeVesselName(name, sizeof name)) return kSpawnFailed;
    // The crew vessel must be guarded from the airlock it steps out of.
    if (!transfer && !GuardMakeRoom(l)) return kSpawnFailed;
    if (!writeRecord(recordFile, record)) return kSpawnFailed;

    OBJHANDLE v = oapiCreateVessel(name, addon::kUmmuVesselClass, vs);
    if (!v) {
        hostRemoveFile(recordFile);
        return kSpawnFailed;
    }
    VESSEL* vi = oapiGetVesselInterface(v);
    if (vi) {
        MATRIX3 rot;
        vi->GetRotationMatrix(rot);
        vi->SetRotationMatrix(mul(rot, placementTurn(evaAngles_)));
    }
    if (!transfer) {
        GuardAdd(l, v);
        return kSpawnEva;
    }
    if (!vi) {
        // Without the data marker the member would arrive twice or not at all.
        taken::Delete(v);
        hostRemoveFile(recordFile);
        return kSpawnFailed;
    }
    vi->CreateAttachment(true, _V(age, pulse, weight), _V(0, 0, 0), _V(0, 0, 0), addon::kCrewDataMarkerId, false);
    return kSpawnTransfer;
}

int CrewManager::EvaCrewMember(const char* name) {
    if (!IsReady()) return kEvaMiscError;
    if (!name || std::strlen(name) > kQueryNameMax) return kEvaNoSuchMember;
    if (crewCount_ == 0) return kEvaNobodyAboard;
    lastEvaName_[0] = '\0';
    if (airlockDoor_ == 0) return kEvaAirlockClosed;

    VESSEL* self = Link(link_).iface;
    if (dockedVessel(self, 0)) {
        const int free = dockedFreeSeats(self, 0);
        if (free == 0) return kEvaDockedFull;
        if (free < 0) return kEvaDockedNoMarker;
    }
    const int i = FindMember(name);
    if (i < 0) return kEvaNoSuchMember;

    const CrewMember m = slots_[i];
    char crewText[kFunctionMax + 1 + kNameMax + 1];
    if (m.function[0]) {
        std::snprintf(crewText, sizeof crewText, "%.4s-%.25s", m.function, m.name);
    } else {
        std::snprintf(crewText, sizeof crewText, "%.25s", m.name);
    }
    const int r = SpawnCrewVessel(crewText, m, FindCrewMesh(m.function));
    if (r == kSpawnEva || r == kSpawnTransfer) {
        std::snprintf(lastEvaName_, sizeof lastEvaName_, "%.25s", m.name);
        RemoveCrewMember(m.name);
        return r;
    }
    if (r == kSpawnClosedMarker) return kEvaDockedAirlockClosed;
    if (r == kSpawnNoMarker) return kEvaDockedNoMarker;
    return kEvaMiscError;
}

}  // namespace crew
