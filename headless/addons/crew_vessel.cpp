// Stand-in for the crew add-on's vessel class "UMmu": one crew member in a
// suit. A crew vessel made for a member who stepped out of a ship
// ("UMmu_<crew text>") takes the member from the record the ship left in
// config\UMmutmp.cfg; every crew vessel carries the member's age, pulse and
// weight in its last parent-side attachment point "U-Mm", where a ship's
// airlock reads them when the member walks back in.
//
// Scenario keys of its block: AGE n, PULSE n, WEIGHT kg, MESH name.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "addons/addon_lines.h"
#include "addons/stand_ins.h"
#include "host/api.h"
#include "host/outside_addons.h"
#include "host/values.h"

namespace addons {
namespace {

constexpr double kSuitSize = 1.0;          // m
constexpr int kDefaultAge = 30;            // years
constexpr int kDefaultPulse = 70;
constexpr double kDefaultWeight = 80.0;    // kg, when the record gives none
constexpr char kDefaultMesh[] = "UMmu/ummu";
constexpr char kMeshPrefix[] = "ummu/";    // crew meshes live in Meshes\UMmu
constexpr size_t kMeshNameMax = 40;

// The parent-side points, in creation order; the data marker must be last.
struct PointRow {
    const char* id;
    VECTOR3 pos, dir, rot;
};
constexpr PointRow kPoints[] = {
    {"UMmuHAND", {0.3, 0.0, 0.2}, {0, 0, 1}, {0, 1, 0}},  // where a carrier holds the suit
    {addon::kCrewDataMarkerId, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
};
static_assert(std::string_view(kPoints[std::size(kPoints) - 1].id) == addon::kCrewDataMarkerId,
              "the airlock reads the member from the last parent-side point");

// A crew mesh name as the ship hands it over: "ummu/" and letters, digits or
// underscores. Anything else (another folder, "..") is not loaded.
bool isCrewMeshName(const char* name) {
    const size_t n = std::strlen(kMeshPrefix);
    if (std::strlen(name) <= n || std::strlen(name) >= kMeshNameMax) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != kMeshPrefix[i]) return false;
    for (const char* p = name + n; *p; ++p) {
        const char c = *p;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

// The ship names the crew vessel after the record's name with every blank
// as '_' and, when that name was taken, a number 1 to 399 appended.
bool recordNameMatches(const char* recordName, const char* vesselName) {
    size_t i = 0;
    for (; recordName[i]; ++i) {
        const char expect = recordName[i] == ' ' ? '_' : recordName[i];
        if (vesselName[i] != expect) return false;
    }
    const char* suffix = vesselName + i;
    const size_t digits = std::strlen(suffix);
    if (digits > 3) return false;
    for (const char* p = suffix; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

class CrewVessel : public VESSEL2 {
public:
    CrewVessel(OBJHANDLE h, int fmodel) : VESSEL2(h, fmodel) { std::snprintf(mesh_, sizeof mesh_, "%s", kDefaultMesh); }

    void clbkSetClassCaps(FILEHANDLE) override {
        readEvaRecord();
        SetSize(kSuitSize);
        SetEmptyMass(weight_);
        for (const PointRow& p : kPoints) marker_ = CreateAttachment(true, p.pos, p.dir, p.rot, p.id);
        writeMarker();
        AddMesh(oapiLoadMeshGlobal(mesh_));
    }

    void clbkLoadStateEx(FILEHANDLE scn, void* status) override {
        char* line = nullptr;
        while (oapiReadScenario_nextline(scn, line)) {
            // An AGE or PULSE that does not fit an int is ignored like any
            // other bad value.
            double v[1];
            if (const char* a = keyValue(line, "AGE"); a && readNumbers(a, v, 1) && fitsInt(v[0])) {
                age_ = static_cast<int>(v[0]);
            } else if (const char* p = keyValue(line, "PULSE"); p && readNumbers(p, v, 1) && fitsInt(v[0])) {
                pulse_ = static_cast<int>(v[0]);
            } else if (const char* w = keyValue(line, "WEIGHT"); w && readNumbers(w, v, 1) && v[0] > 0) {
                weight_ = v[0];
            } else if (const char* m = keyValue(line, "MESH"); m && isCrewMeshName(m)) {
                setMesh(m);
            } else {
                ParseScenarioLineEx(line, status);
            }
        }
        SetEmptyMass(weight_);
        writeMarker();
    }

    void clbkSaveState(FILEHANDLE scn) override {
        VESSEL2::clbkSaveState(scn);
        char buf[48];
        std::snprintf(buf, sizeof buf, "%d", age_);
        oapiWriteScenario_string(scn, "AGE", buf);
        std::snprintf(buf, sizeof buf, "%d", pulse_);
        oapiWriteScenario_string(scn, "PULSE", buf);
        formatNumber(buf, sizeof buf, weight_);
        oapiWriteScenario_string(scn, "WEIGHT", buf);
        oapiWriteScenario_string(scn, "MESH", mesh_);
    }

private:
    void readEvaRecord() {
        const char* name = GetName();
        if (!name || std::strncmp(name, addon::kUmmuEvaNamePrefix, std::strlen(addon::kUmmuEvaNamePrefix)) != 0)
            return;
        std::FILE* f = hostOpenFile(addon::kUmmuEvaRecordFile, "rb");
        if (!f) return;
        addon::CrewTransferRecord r{};
        const bool whole = std::fread(&r, sizeof r, 1, f) == 1;
        std::fclose(f);
        if (!whole) return;
        r.name[sizeof r.name - 1] = '\0';
        r.mesh[sizeof r.mesh - 1] = '\0';
        if (!recordNameMatches(r.name, name)) return;
        age_ = r.age;
        pulse_ = r.pulse;
        weight_ = r.weight > 0 ? r.weight : kDefaultWeight;
        if (isCrewMeshName(r.mesh)) std::snprintf(mesh_, sizeof mesh_, "%s", r.mesh);
    }

    void setMesh(const char* name) {
        if (std::strcmp(name, mesh_) == 0) return;
        std::snprintf(mesh_, sizeof mesh_, "%s", name);
        if (GetMeshCount() > 0) DelMesh(0);
        AddMesh(oapiLoadMeshGlobal(mesh_));
    }

    void writeMarker() {
        if (marker_) SetAttachmentParams(marker_, _V(age_, pulse_, weight_), _V(0, 0, 0), _V(0, 0, 0));
    }

    int age_ = kDefaultAge;
    int pulse_ = kDefaultPulse;
    double weight_ = kDefaultWeight;
    char mesh_[kMeshNameMax];
    ATTACHMENTHANDLE marker_ = nullptr;
};

}  // namespace

VESSEL* crewVesselInit(OBJHANDLE h, int fmodel) { return new (std::nothrow) CrewVessel(h, fmodel); }
void crewVesselExit(VESSEL* v) { delete v; }

}  // namespace addons
