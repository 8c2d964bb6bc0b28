// Cargo entering and leaving the hold: grapple, add from disk, the common
// load into a slot, the cargo meshes' rotation, and release.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "cargo/cargo_manager.h"
#include "cargo/config_files.h"
#include "common/taken_vessels.h"
#include "host/outside_addons.h"

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr double kNoCandidate = 10000.0;  // m, farther than any grapple range
constexpr int kReleaseNameCount = 399;     // released vessels are numbered 01..399
// A landed ship sets a cargo down at this multiple of the release point's
// reference-relative position added to its own; only the direction counts.
constexpr double kLandedPointScale = 720.0;
// Push of a cargo released in flight: force = mass * releaseVelocity * this.
constexpr double kReleasePushScale = 200.0;

// Both ends are allowed here, while Counts leaves them out: a cargo of exactly 10000 kg can come
// aboard but is not added to the totals. NaN fails.
bool InMassWindow(double kg) { return kg >= 0 && kg <= cargo::kMassLimit; }

// Indexed like Component: 0 is x, 1 is y, 2 is z.
constexpr VECTOR3 kAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

double Component(const VECTOR3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

}  // namespace

// The common last step of grappling and adding from disk. It does not test whether the slot is
// occupied or open; both callers do that first. Every refusal comes before the slot is written, so
// a failed load leaves its contents alone.
int CargoManager::LoadCargoIntoSlot(const char* configName, int slot) {
    if (!Ready() || configName == nullptr || slot < 0 || slot >= cargo::kSlotCount || !slots_[slot].declared)
        return cargo::kNothing;
    // Must come before the new mass is stored, because the RecountCargo at the end writes base
    // plus cargo back to the ship.
    RefreshBaseEmptyMass();

    // GrappleCargo passes a vessel's class name and AddCargoFromDisk a file name. Cutting
    // everything through the prefix brings both to the bare cargo name, with or without ".cfg".
    const char* name = cargo::FindNoCase(configName, addon::kUcgoClassPrefix);
    name = name ? name + std::strlen(addon::kUcgoClassPrefix) : configName;
    if (std::strcmp(name, "none") == 0) return cargo::kNothing;
    if (const int check = cargo::CheckCargoName(name); check != cargo::kDone) return check;

    // Room for the longest name, the four characters of ".cfg" and the terminating zero.
    char fileName[cargo::kNameMax + 5];
    std::snprintf(fileName, sizeof fileName, cargo::HasCfgExtension(name) ? "%s" : "%s.cfg", name);
    std::FILE* f = cargo::OpenCargoFile(fileName);
    if (f == nullptr) return cargo::kNothing;
    cargo::CargoConfig config;
    cargo::ReadCargoConfig(f, config);
    std::fclose(f);

    if (!config.Complete()) return cargo::kBadConfig;
    if (!InMassWindow(config.mass)) return cargo::kTooHeavy;
    // With a limit of 1000000 kg and 995000 kg in the other slots, a 6000 kg cargo makes 1001000
    // and is refused.
    if (CountedMassExcept(slot) + config.mass > maxCargoMass_) return cargo::kTooHeavy;
    if (!cargo::IsSafeMeshName(config.mesh)) return cargo::kBadConfig;
    // Loaded after the mass and name checks, so a cargo refused by those never loads a mesh.
    MESHHANDLE mesh = oapiLoadMesh(config.mesh);
    if (mesh == nullptr) return cargo::kBadConfig;

    CargoSlot& s = slots_[slot];
    // Slot 5 is mesh 29. ApplySlotRotation and ReleaseCargo work out the same index, so all three
    // must agree.
    const UINT index = cargo::kMeshBase + static_cast<UINT>(slot);
    vessel_->InsertMesh(mesh, index, &s.position);
    vessel_->SetMeshVisibilityMode(index, s.visibilityMode);
    s.occupied = 1;
    // The file's description (up to 49 characters) is kept to the slot's 29.
    const size_t kept = strnlen(config.description, cargo::kDescriptionMax);
    std::memcpy(s.description, config.description, kept);
    s.description[kept] = '\0';
    // The copy below takes the whole array, terminator included, so the two sizes must match.
    static_assert(sizeof s.forceName == sizeof config.forceName);
    if (cargo::IsUsableForceName(config.forceName))
        std::memcpy(s.forceName, config.forceName, sizeof s.forceName);
    else
        s.forceName[0] = '\0';
    s.mass = config.mass;
    // Stored without the extension because ReleaseCargo appends this name to the class prefix.
    cargo::StripCfgExtension(name, s.name, sizeof s.name);
    // Turns the mesh now if the ship has a visual; otherwise OnVisualCreated does it later. The
    // slot must already be marked occupied, or the call returns without turning anything.
    ApplySlotRotation(slot, nullptr);
    RecountCargo();
    return cargo::kDone;
}

// Turns the slot's mesh about x, then y, then z, one transform per non-zero angle. The order
// matters, since turns about different axes do not commute.
void CargoManager::ApplySlotRotation(int slot, VISHANDLE visual) {
    if (!Ready() || slot < 0 || slot >= cargo::kSlotCount) return;
    const CargoSlot& s = slots_[slot];
    if (!s.declared || !s.occupied) return;
    if (visual == nullptr) {
        VISHANDLE* current = oapiObjectVisualPtr(hVessel_);
        if (current == nullptr || *current == nullptr) return;  // turned when the visual is made
        visual = *current;
    }
    for (int axis = 0; axis < 3; ++axis) {
        const double deg = Component(s.rotation, axis);
        if (deg == 0) continue;
        MESHGROUP_TRANSFORM mt{};
        mt.transform = MESHGROUP_TRANSFORM::ROTATE;
        mt.nmesh = static_cast<int>(cargo::kMeshBase) + slot;
        // A negative group number selects the whole mesh.
        mt.ngrp = -1;
        mt.P.rotparam.ref = VECTOR3{0, 0, 0};
        mt.P.rotparam.axis = kAxes[axis];
        mt.P.rotparam.angle = static_cast<float>(deg * kDegToRad);
        vessel_->MeshgroupTransform(visual, mt);
    }
}

// A new visual has none of the turns made on an earlier one, so each slot is handed over again;
// ApplySlotRotation passes over the empty ones.
void CargoManager::OnVisualCreated(VISHANDLE visual) {
    if (!kitPresent_ || visual == nullptr) return;
    for (int s = 0; s < cargo::kSlotCount; ++s) ApplySlotRotation(s, visual);
}

// A candidate needs a parent attachment point with the cargo id, and none of its parent points may
// be in use. The result is cleared first, so a failed search leaves a null handle and zero mass.
OBJHANDLE CargoManager::FindNearestCargo(CargoSearchResult& result) const {
    result = CargoSearchResult{};
    if (!Ready()) return nullptr;
    double best = kNoCandidate;
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE h = oapiGetVesselByIndex(static_cast<int>(i));
        if (h == nullptr || h == hVessel_) continue;
        VESSEL* v = oapiGetVesselInterface(h);
        if (v == nullptr) continue;
        const char* className = v->GetClassNameA();
        if (className == nullptr) continue;

        const DWORD points = v->AttachmentCount(true);
        if (points == 0) continue;
        bool hasCargoPoint = false, inUse = false;
        for (DWORD p = 0; p < points && !inUse; ++p) {
            ATTACHMENTHANDLE a = v->GetAttachmentHandle(true, p);
            if (v->GetAttachmentStatus(a) != nullptr) inUse = true;
            const char* id = v->GetAttachmentId(a);
            if (id != nullptr && std::strcmp(id, addon::kUcgoAttachId) == 0) hasCargoPoint = true;
        }
        if (inUse || !hasCargoPoint) continue;
        // Grappled or deleted earlier in this frame: still listed, already gone.
        if (taken::WasTaken(h)) continue;

        // Measured from the ship itself, which stays exact where the two
        // global positions, some 1.5e11 m from the Sun, would not.
        VECTOR3 offset;
        v->GetRelativePos(hVessel_, offset);
        const double distance = length(offset);
        // With a range of 50 m and vessels at 40, 60 and 30 m, the first is kept, the second
        // skipped and the third replaces the first. At equal distances the later one in the list
        // wins.
        if (distance > grappleRange_ || distance > best) continue;
        // The vessel is passed over when all bits of the mask are set; a partial match does not
        // rule it out.
        if ((v->GetADCtrlMode() & addon::kUcgoNoGrappleBits) == addon::kUcgoNoGrappleBits) continue;

        best = distance;
        result = CargoSearchResult{distance, v->GetMass(), className, h, v};
    }
    return result.handle;
}

// The slot is settled before the search, so a full, taken or closed hold is reported even when no
// cargo is in range.
int CargoManager::GrappleCargo(int slot) {
    if (!Ready() || slot < cargo::kAutoSlot || slot >= cargo::kSlotCount) return cargo::kBadConfig;
    if (slot == cargo::kAutoSlot) {
        slot = AutoSlot(false);
        if (slot < 0) return cargo::kShipFull;
    }
    const CargoSlot& s = slots_[slot];
    if (!s.declared) return cargo::kBadConfig;
    if (s.occupied) return cargo::kSlotTaken;
    if (!s.open) return cargo::kDoorsClosed;

    CargoSearchResult found;
    if (FindNearestCargo(found) == nullptr) return cargo::kNothing;
    // The slot will hold the vessel's own mass, so that is the mass the hold
    // must be able to take.
    if (!InMassWindow(found.mass) || CountedMassExcept(slot) + found.mass > maxCargoMass_) return cargo::kTooHeavy;

    // The load comes before the deletion: a refused load leaves the vessel in the world, and
    // className belongs to the host and is still needed here.
    const int result = LoadCargoIntoSlot(found.className, slot);
    if (result != cargo::kDone) return result;
    taken::Delete(found.handle);
    // The load stored the mass from the file. If that says 500 kg but the vessel weighed 430, the
    // slot takes 430 and the totals are counted again.
    if (slots_[slot].mass != found.mass) {
        slots_[slot].mass = found.mass;
        RecountCargo();
    }
    return result;
}

// An undeclared slot given by number passes the checks here and is refused by LoadCargoIntoSlot
// with the same kNothing.
int CargoManager::AddCargoFromDisk(int slot) {
    if (slot < cargo::kAutoSlot || slot >= cargo::kSlotCount || !kitPresent_ || selectedConfig_ < 0)
        return cargo::kNothing;
    if (slot == cargo::kAutoSlot) {
        slot = AutoSlot(false);
        if (slot < 0) return cargo::kNothing;
    } else if (slots_[slot].occupied || !slots_[slot].open) {
        return cargo::kNothing;  // one cargo per slot, and only through open doors
    }
    return LoadCargoIntoSlot(configs_.File(selectedConfig_), slot);
}

// The angle is in radians. An axis outside 0..2 or a vessel without an interface is ignored.
void CargoManager::RotateVesselAboutAxis(int axis, double angle, OBJHANDLE vessel) {
    VESSEL* v = vessel ? oapiGetVesselInterface(vessel) : nullptr;
    if (v == nullptr || axis < 0 || axis > 2) return;
    const double a = static_cast<float>(angle);
    const double c = std::cos(a), s = std::sin(a);
    MATRIX3 turn;
    switch (axis) {
        case 0: turn = _M(1, 0, 0, 0, c, s, 0, -s, c); break;
        case 1: turn = _M(c, 0, s, 0, 1, 0, -s, 0, c); break;
        default: turn = _M(c, s, 0, -s, c, 0, 0, 0, 1); break;
    }
    MATRIX3 r;
    v->GetRotationMatrix(r);
    // Multiplying on the right applies the turn before the present orientation, so the vessel
    // turns about its own axis, not a global one.
    v->SetRotationMatrix(mul(r, turn));
}

int CargoManager::ReleaseCargo(int slot) {
    if (!Ready() || slot < cargo::kAutoSlot || slot >= cargo::kSlotCount) return 0;
    // Takes in outside mass changes while the cargo is still in the totals; the recount at the end
    // relies on this base.
    RefreshBaseEmptyMass();
    if (slot == cargo::kAutoSlot) {
        slot = AutoSlot(true);
        if (slot < 0) return 0;
    }
    CargoSlot& s = slots_[slot];
    if (!s.declared || !s.occupied || !s.open) return 0;

    VESSELSTATUS vs{};
    // The ship's own state is the template for a cargo released in flight, which so starts with
    // the ship's velocity. Fuel and engine levels are cleared so that they are not handed on.
    vessel_->GetStatus(vs);
    vs.fuel = 0;
    vs.eng_main = 0;
    vs.eng_hovr = 0;
    // Judged by height alone: with the centre of gravity 3 m above the ground at rest, anything
    // below 6 m counts as landed.
    const bool landed = vessel_->GetAltitude() < 2 * vessel_->GetCOG_elev();

    char name[cargo::kForceNameMax + 8] = "";
    bool named = false;
    // Takes the first free number: with BOX01 in use the cargo becomes BOX02. Numbers from 100 on
    // simply use three digits.
    for (int n = 1; n <= kReleaseNameCount && !named; ++n) {
        if (s.forceName[0] != '\0')
            std::snprintf(name, sizeof name, "%s%02i", s.forceName, n);
        else
            std::snprintf(name, sizeof name, "CARG%02i", n);
        named = oapiGetObjectByName(name) == nullptr;
    }
    if (!named) return 0;  // every number taken: the cargo stays aboard
    char className[sizeof addon::kUcgoClassPrefix + cargo::kNameMax];
    std::snprintf(className, sizeof className, "%s%s", addon::kUcgoClassPrefix, s.name);

    OBJHANDLE created = nullptr;
    if (landed) {
        VESSELSTATUS2 vs2{};
        // The version must be set before GetStatusEx, which uses it to tell which status structure
        // it was given.
        vs2.version = 2;
        vessel_->GetStatusEx(&vs2);
        VECTOR3 p, q;
        vessel_->GetRelativePos(vessel_->GetSurfaceRef(), p);
        vessel_->Local2Rel(s.releasePosition, q);
        // With p and q measured from the same body, the direction falls 720/721 of the way from
        // the ship to the release point: an offset of 7.21 m becomes 7.20 m.
        const VECTOR3 x = p + kLandedPointScale * q;
        MATRIX3 body;
        oapiGetRotationMatrix(vs2.rbody, &body);
        // The transposed rotation matrix is its inverse, so this brings the position into the
        // body's own frame, where longitude and latitude are read off with y as the polar axis.
        const VECTOR3 xb = tmul(body, x);
        vs2.status = 1;
        vs2.surf_lng = std::atan2(xb.z, xb.x);
        vs2.surf_lat = std::asin(xb.y / length(xb));
        created = oapiCreateVesselEx(name, className, &vs2);
        // The slot has not been touched yet, so the cargo simply stays aboard; the flight branch
        // does the same.
        if (created == nullptr) return 0;
    } else {
        // In flight the cargo appears where its mesh sits, at the slot's position; the release
        // grid serves landed ships.
        vessel_->Local2Rel(s.position, vs.rpos);
        vs.status = 0;
        created = oapiCreateVessel(name, className, vs);
        if (created == nullptr) return 0;
        for (int axis = 0; axis < 3; ++axis)
            RotateVesselAboutAxis(axis, -Component(s.rotation, axis) * kDegToRad, created);
    }
    VESSEL* cargoVessel = oapiGetVesselInterface(created);
    if (cargoVessel != nullptr) {
        // Gives a grappled cargo back the mass it came aboard with, whatever its class sets.
        cargoVessel->SetEmptyMass(s.mass);
        if (!landed) {
            // Scaling the force by mass gives light and heavy cargoes the same acceleration: at
            // the default 0.05, 0.05 * 200 = 10 m/s², so 10000 N for 1000 kg.
            const double m = cargoVessel->GetMass();
            cargoVessel->AddForce(VECTOR3{0, m * releaseVelocity_ * kReleasePushScale, 0}, VECTOR3{0, 0, 0});
        }
    }
    vessel_->DelMesh(cargo::kMeshBase + static_cast<UINT>(slot));
    EmptySlot(s);
    // A recount rather than a subtraction, so a cargo that was never counted
    // (outside the mass window) cannot leave the totals off.
    RecountCargo();
    return 1;
}
