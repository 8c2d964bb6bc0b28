// Stand-in for the cargo add-on's vessel classes "UCGO\Cargos\<name>": one
// piece of cargo, made from config\vessels\UCGO\Cargos\<name>.cfg.
//
// Of the configuration file it reads (key at the start of a line, value after
// the first '='):
//   Mass = kg          initial empty mass
//   MeshName = name    mesh loaded from Meshes (first word)
//   Size = m           radius (default 1)
//   P = px py pz  dx dy dz  rx ry rz  UCGOCG
//                      the parent-side attachment point "UCGOCG": position,
//                      direction and rotation in the cargo's frame; a P line
//                      without nine numbers gives the point at the origin
//                      pointing down. Without a P line the cargo has no point
//                      and no carrier can take it.
// Scenario keys of its block: EMPTYMASS kg (the empty mass, which others may
// set), CTRLMODE n (the control-mode word; bits 0x10 and 0x08 together keep
// ships from grappling it).
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "addons/addon_lines.h"
#include "addons/stand_ins.h"
#include "host/api.h"
#include "host/outside_addons.h"

namespace addons {
namespace {

constexpr size_t kCargoNameMax = 98;   // characters of a cargo name
constexpr size_t kLineMax = 256;       // characters of a configuration line, zero included
constexpr size_t kMeshNameMax = 128;
constexpr double kDefaultSize = 1.0;   // m
constexpr VECTOR3 kDefaultPointPos{0, 0, 0};
constexpr VECTOR3 kDefaultPointDir{0, -1, 0};
constexpr VECTOR3 kDefaultPointRot{0, 0, 1};

// The cargo name after the class prefix, when it can name a file in the
// cargo folder and stand as the class of a scenario's "name:class" line: not
// empty, no folder separators, ':' or ';', no control characters, no blank at
// either end, and not "." or "..". These are the names the hold itself
// refuses; with no separators the name is its one path component, so "a..b"
// names a file of the folder like any other.
const char* cargoName(const char* className) {
    if (!className) return nullptr;
    const size_t n = std::strlen(addon::kUcgoClassPrefix);
    if (std::strlen(className) <= n) return nullptr;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(className[i])) !=
            std::toupper(static_cast<unsigned char>(addon::kUcgoClassPrefix[i])))
            return nullptr;
    const char* name = className + n;
    const size_t length = std::strlen(name);
    if (length > kCargoNameMax || std::strpbrk(name, "\\/:;")) return nullptr;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return nullptr;
    if (name[0] == ' ' || name[length - 1] == ' ') return nullptr;
    for (const char* c = name; *c; ++c)
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f) return nullptr;
    return name;
}

std::FILE* openConfig(const char* name) {
    char path[kCargoNameMax + 64];
    std::snprintf(path, sizeof path, "%s%s.cfg", addon::kUcgoCargoDir, name);
    return hostOpenFile(path, "rt");
}

// A mesh name from a configuration file: a relative name below Meshes.
bool isMeshName(const char* name) {
    if (!*name || *name == '\\' || *name == '/' || std::strchr(name, ':')) return false;
    return std::strstr(name, "..") == nullptr;
}

const char* valueAfterEquals(const char* line) {
    const char* eq = std::strchr(line, '=');
    if (!eq) return nullptr;
    ++eq;
    while (*eq == ' ') ++eq;
    return eq;
}

struct CargoConfig {
    double mass = 0;
    double size = kDefaultSize;
    char mesh[kMeshNameMax] = "";
    bool hasPoint = false;
    VECTOR3 pointPos = kDefaultPointPos, pointDir = kDefaultPointDir, pointRot = kDefaultPointRot;
};

void readConfig(std::FILE* f, CargoConfig& c) {
    char line[kLineMax];
    while (std::fgets(line, sizeof line, f)) {
        line[std::strcspn(line, "\r\n")] = '\0';
        if (line[0] == ';') continue;
        const char* value = valueAfterEquals(line);
        if (!value) continue;
        double v[9];
        if (!std::strncmp(line, "MeshName", 8)) {
            char word[kMeshNameMax];
            std::snprintf(word, sizeof word, "%s", value);
            word[std::strcspn(word, " \t")] = '\0';
            if (isMeshName(word)) std::snprintf(c.mesh, sizeof c.mesh, "%s", word);
        } else if (!std::strncmp(line, "Mass", 4)) {
            if (readNumbers(value, v, 1) && v[0] >= 0) c.mass = v[0];
        } else if (!std::strncmp(line, "Size", 4)) {
            if (readNumbers(value, v, 1) && v[0] > 0) c.size = v[0];
        } else if (line[0] == 'P' && std::strstr(line, addon::kUcgoAttachId)) {
            c.hasPoint = true;
            if (readNumbers(value, v, 9)) {
                c.pointPos = {v[0], v[1], v[2]};
                c.pointDir = {v[3], v[4], v[5]};
                c.pointRot = {v[6], v[7], v[8]};
            }
        }
    }
}

class CargoVessel : public VESSEL2 {
public:
    CargoVessel(OBJHANDLE h, int fmodel) : VESSEL2(h, fmodel) {}

    void clbkSetClassCaps(FILEHANDLE) override {
        CargoConfig c;
        if (const char* name = cargoName(GetClassNameA())) {
            if (std::FILE* f = openConfig(name)) {
                readConfig(f, c);
                std::fclose(f);
            }
        }
        SetSize(c.size);
        SetEmptyMass(c.mass);
        if (c.hasPoint) CreateAttachment(true, c.pointPos, c.pointDir, c.pointRot, addon::kUcgoAttachId);
        if (c.mesh[0]) AddMesh(oapiLoadMeshGlobal(c.mesh));
    }

    void clbkLoadStateEx(FILEHANDLE scn, void* status) override {
        char* line = nullptr;
        while (oapiReadScenario_nextline(scn, line)) {
            double v[1];
            if (const char* m = keyValue(line, "EMPTYMASS"); m && readNumbers(m, v, 1) && v[0] >= 0) {
                SetEmptyMass(v[0]);
            } else if (const char* c = keyValue(line, "CTRLMODE"); c && readNumbers(c, v, 1) && v[0] >= 0 &&
                                                                 v[0] <= 0xFFFFFFFFu && v[0] == static_cast<DWORD>(v[0])) {
                SetADCtrlMode(static_cast<DWORD>(v[0]));
            } else {
                ParseScenarioLineEx(line, status);
            }
        }
    }

    void clbkSaveState(FILEHANDLE scn) override {
        VESSEL2::clbkSaveState(scn);
        char buf[48];
        formatNumber(buf, sizeof buf, GetEmptyMass());
        oapiWriteScenario_string(scn, "EMPTYMASS", buf);
        std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(GetADCtrlMode()));
        oapiWriteScenario_string(scn, "CTRLMODE", buf);
    }
};

}  // namespace

VESSEL* cargoVesselInit(OBJHANDLE h, int fmodel) {
    auto* v = new (std::nothrow) CargoVessel(h, fmodel);
    if (!v) return nullptr;
    // Only cargo that has a configuration file exists.
    const char* name = cargoName(v->GetClassNameA());
    std::FILE* f = name ? openConfig(name) : nullptr;
    if (!f) {
        delete v;
        return nullptr;
    }
    std::fclose(f);
    return v;
}

void cargoVesselExit(VESSEL* v) { delete v; }

}  // namespace addons
