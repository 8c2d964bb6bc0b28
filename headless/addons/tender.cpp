// "KxTender": a plain craft to dock with or to carry in a bay. It has one
// docking port on its nose, one parent-side attachment point under its keel,
// and, when its scenario block says so, an airlock marker: a child-side
// attachment point "UMmu" whose three vectors carry the airlock record
// (xMin, xMax, yMin), (yMax, zMin, zMax), (door, reserved, freeSeats).
//
// Scenario key of its block:
//   AIRLOCK xmin xmax ymin ymax zmin zmax door free
// (box in metres of the tender's frame, door 1 open or 0 closed, free seats).
#include <cstdio>
#include <new>

#include "addons/addon_lines.h"
#include "addons/stand_ins.h"
#include "host/api.h"
#include "host/outside_addons.h"

namespace addons {
namespace {

constexpr double kSize = 6.0;           // m
constexpr double kEmptyMass = 12000.0;  // kg
constexpr VECTOR3 kPMI{4.0, 4.0, 2.5};  // m²
constexpr VECTOR3 kDockPos{0, 0, 6.0}, kDockDir{0, 0, 1}, kDockRot{0, 1, 0};
constexpr VECTOR3 kCarryPos{0, -2.0, 0}, kCarryDir{0, -1, 0}, kCarryRot{0, 0, 1};
constexpr char kCarryId[] = "KXT";

struct Airlock {
    double xMin, xMax, yMin, yMax, zMin, zMax;
    int door;
    int freeSeats;
};

class Tender : public VESSEL2 {
public:
    Tender(OBJHANDLE h, int fmodel) : VESSEL2(h, fmodel) {}

    void clbkSetClassCaps(FILEHANDLE) override {
        SetSize(kSize);
        SetEmptyMass(kEmptyMass);
        SetPMI(kPMI);
        CreateDock(kDockPos, kDockDir, kDockRot);
        CreateAttachment(true, kCarryPos, kCarryDir, kCarryRot, kCarryId);
    }

    void clbkLoadStateEx(FILEHANDLE scn, void* status) override {
        char* line = nullptr;
        while (oapiReadScenario_nextline(scn, line)) {
            if (const char* a = keyValue(line, "AIRLOCK")) {
                setAirlock(a);
            } else {
                ParseScenarioLineEx(line, status);
            }
        }
    }

    void clbkSaveState(FILEHANDLE scn) override {
        VESSEL2::clbkSaveState(scn);
        if (!marker_) return;
        const double box[] = {lock_.xMin, lock_.xMax, lock_.yMin, lock_.yMax, lock_.zMin, lock_.zMax};
        char line[256];
        int used = 0;
        for (double v : box) {
            char num[32];
            formatNumber(num, sizeof num, v);
            used += std::snprintf(line + used, sizeof line - used, "%s ", num);
        }
        std::snprintf(line + used, sizeof line - used, "%d %d", lock_.door, lock_.freeSeats);
        oapiWriteScenario_string(scn, "AIRLOCK", line);
    }

private:
    // A line that is not eight numbers, or whose door is not 0 or 1, is
    // ignored and leaves the airlock as it was.
    void setAirlock(const char* text) {
        double v[8];
        if (!readNumbers(text, v, 8)) return;
        if (v[6] != 0 && v[6] != 1) return;
        if (v[7] < -1e6 || v[7] > 1e6) return;
        lock_ = {v[0], v[1], v[2], v[3], v[4], v[5], static_cast<int>(v[6]), static_cast<int>(v[7])};
        const VECTOR3 pos{lock_.xMin, lock_.xMax, lock_.yMin};
        const VECTOR3 dir{lock_.yMax, lock_.zMin, lock_.zMax};
        const VECTOR3 rot{static_cast<double>(lock_.door), 0.0, static_cast<double>(lock_.freeSeats)};
        if (marker_) {
            SetAttachmentParams(marker_, pos, dir, rot);
        } else {
            marker_ = CreateAttachment(false, pos, dir, rot, addon::kAirlockMarkerId);
        }
    }

    Airlock lock_{};
    ATTACHMENTHANDLE marker_ = nullptr;
};

}  // namespace

VESSEL* tenderInit(OBJHANDLE h, int fmodel) { return new (std::nothrow) Tender(h, fmodel); }
void tenderExit(VESSEL* v) { delete v; }

}  // namespace addons
