// The hold's set-up, settings, door state, counting and the selection of a
// cargo file to load from disk.
#include "cargo/cargo_manager.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "cargo/config_files.h"
#include "cargo/config_list.h"
#include "host/files.h"
#include "host/outside_addons.h"

namespace {

// How long the add-on-missing notices run, seconds of system time.
constexpr double kNoticeSeconds = 30.0;

// Release grid: four columns 1.4 m apart centred on the base point, rows
// running back from it 1.4 m apart.
constexpr int kReleaseColumns = 4;
constexpr double kReleaseSpacing = 1.4;   // m
constexpr double kReleaseCentre = 3.5;    // m, puts columns 1..4 at -2.1, -0.7, 0.7, 2.1

struct Range {
    double min, max;
    bool Holds(double v) const { return v >= min && v <= max; }  // false for NaN
};
constexpr Range kGrappleRange{3, 10000};           // m
constexpr Range kReleaseVelocityRange{0, 5};
constexpr Range kMaxCargoMassRange{0, 10000000};   // kg

// An occupied slot of exactly 0 or 10000 kg fails this test and so adds nothing to the count, the
// total or the ship's empty mass.
bool Counts(const CargoSlot& s) { return s.declared && s.occupied && s.mass > 0 && s.mass < cargo::kMassLimit; }

}  // namespace

// Spreads the release points before Init runs; the member defaults alone would leave all 40 at the
// origin.
CargoManager::CargoManager() { LayOutReleasePoints(VECTOR3{0, 0, 0}); }

// The reset comes before the handle is checked, so a failed call also leaves an empty hold with
// default settings. switchedOff_ is not reset: a hold declared out of order stays out of service
// through later calls.
int CargoManager::Init(OBJHANDLE vessel) {
    for (CargoSlot& s : slots_) s = CargoSlot{};
    allSlotsOpen_ = -1;
    // Opened just to learn whether the file exists; nothing is read from it.
    std::FILE* marker = hostOpenFile(addon::kUcgoMarkerFile, "rb");
    kitPresent_ = marker != nullptr && !switchedOff_;
    if (marker != nullptr) std::fclose(marker);

    hVessel_ = vessel;
    vessel_ = nullptr;
    initState_ = InitState::kNotInitialised;
    grappleRange_ = 50;
    releaseVelocity_ = 0.05;
    maxCargoMass_ = 1000000;
    cargoCount_ = 0;
    totalCargoMass_ = 0;
    configs_ = cargo::ConfigListRef{};
    configCount_ = 0;
    selectedConfig_ = -1;
    std::snprintf(selectedDescription_, sizeof selectedDescription_, "none");
    LayOutReleasePoints(VECTOR3{0, 0, 0});

    if (vessel == nullptr) return 0;
    vessel_ = oapiGetVesselInterface(vessel);
    if (vessel_ == nullptr) return 0;
    // A placeholder that the first RefreshBaseEmptyMass replaces: for a 12000 kg ship with no
    // cargo, 12000 differs from -1 + 0, so the base becomes 12000.
    baseEmptyMass_ = -1;
    noticeDeadline_ = -1;
    if (!kitPresent_) {
        if (!switchedOff_) noticeDeadline_ = oapiGetSysTime() + kNoticeSeconds;
        return 0;
    }
    ScanConfigFiles();
    initState_ = InitState::kInitialised;
    return 1;
}

void CargoManager::DeclareCargoSlot(int slot, const VECTOR3& position, const VECTOR3& rotationDeg) {
    if (slot < 0 || slot >= cargo::kSlotCount || switchedOff_) return;
    if (initState_ == InitState::kNotInitialised) {
        // Declared before Init (or after a failed one): the set-up order is
        // broken, so the hold stays out of service for good.
        switchedOff_ = true;
        kitPresent_ = 0;
        return;
    }
    if (!kitPresent_) return;
    CargoSlot& s = slots_[slot];
    s.position = position;
    s.rotation = rotationDeg;
    s.declared = 1;
    s.open = 1;
    allSlotsOpen_ = -1;
    s.visibilityMode = MESHVIS_EXTERNAL;
    s.occupied = 0;
    s.description[0] = s.name[0] = s.forceName[0] = '\0';
    initState_ = InitState::kSlotDeclared;
}

// A value out of range is ignored and the previous one stays, as in the two setters below.
void CargoManager::SetReleaseVelocity(double velocity) {
    if (kitPresent_ && kReleaseVelocityRange.Holds(velocity)) releaseVelocity_ = velocity;
}

// The limit is tested when a cargo is loaded, so lowering it later leaves what is already aboard.
void CargoManager::SetMaxCargoMass(double kg) {
    if (kitPresent_ && kMaxCargoMassRange.Holds(kg)) maxCargoMass_ = kg;
}

void CargoManager::SetGrappleRange(int metres) {
    if (kitPresent_ && kGrappleRange.Holds(metres)) grappleRange_ = metres;
}

void CargoManager::SetReleasePosition(const VECTOR3& base) {
    if (kitPresent_) LayOutReleasePoints(base);
}

void CargoManager::LayOutReleasePoints(const VECTOR3& base) {
    for (int s = 0; s < cargo::kSlotCount; ++s) {
        const int column = s % kReleaseColumns + 1;
        const int row = s / kReleaseColumns;
        slots_[s].releasePosition = VECTOR3{base.x + kReleaseSpacing * column - kReleaseCentre, base.y,
                                                  base.z - kReleaseSpacing * row};
    }
}

// Repeating "all open" returns at once while allSlotsOpen_ is 1. Closing slot 7 alone sets it to
// -1, so the next "all open" walks the slots again and reopens slot 7.
void CargoManager::SetSlotDoorState(int state, int slot) {
    if (!kitPresent_ || (state != 0 && state != 1) || slot < cargo::kAutoSlot || slot >= cargo::kSlotCount) return;
    if (slot == cargo::kAutoSlot) {
        if (allSlotsOpen_ == state) return;
        for (CargoSlot& s : slots_) s.open = state;
        allSlotsOpen_ = state;
    } else {
        slots_[slot].open = state;
        allSlotsOpen_ = -1;
    }
}

int CargoManager::GetCargoCount() const { return kitPresent_ ? cargoCount_ : 0; }

double CargoManager::GetTotalCargoMass() const { return totalCargoMass_; }

// Leaves out the slot about to be filled, so the limit check weighs the other cargoes plus the new
// one.
double CargoManager::CountedMassExcept(int slot) const {
    double sum = 0;
    for (int s = 0; s < cargo::kSlotCount; ++s)
        if (s != slot && Counts(slots_[s])) sum += slots_[s].mass;
    return sum;
}

// Overwrites the ship's empty mass with base plus cargo. Run RefreshBaseEmptyMass before changing
// any cargo, or a change made elsewhere since the last recount is lost here.
void CargoManager::RecountCargo() {
    cargoCount_ = 0;
    totalCargoMass_ = 0;
    for (const CargoSlot& s : slots_) {
        if (!Counts(s)) continue;
        ++cargoCount_;
        totalCargoMass_ += s.mass;
    }
    if (vessel_ != nullptr) vessel_->SetEmptyMass(baseEmptyMass_ + totalCargoMass_);
}

// Whatever else changed the ship's empty mass since the last cargo change
// (crew coming and going, the ship's own code) becomes part of the base.
void CargoManager::RefreshBaseEmptyMass() {
    const double empty = vessel_->GetEmptyMass();
    // With a base of 12000 and 500 kg of cargo, a reading of 12580 means 80 kg came from
    // elsewhere, so the base becomes 12080.
    if (empty != baseEmptyMass_ + totalCargoMass_) baseEmptyMass_ = empty - totalCargoMass_;
}

// Takes the lowest-numbered declared, open slot that is occupied (release) or empty (loading); -1
// when there is none.
int CargoManager::AutoSlot(bool forRelease) const {
    for (int s = 0; s < cargo::kSlotCount; ++s) {
        const CargoSlot& c = slots_[s];
        if (c.declared && c.open && (forRelease ? c.occupied != 0 : c.occupied == 0)) return s;
    }
    return -1;
}

// The selection starts at -1, so this first step lands on file 0. With no files it stays -1, which
// AddCargoFromDisk refuses.
void CargoManager::ScanConfigFiles() {
    configs_ = cargo::ListCargoFolder();
    configCount_ = configs_.Count();
    if (configCount_ > 0) SelectNextCargoConfig();
}

// Steps through the list and wraps: with three files, 0, 1, 2, 0. The index moves on before the
// file is opened, so an unreadable file shows "none" and the next call goes past it.
const char* CargoManager::SelectNextCargoConfig() {
    std::snprintf(selectedDescription_, sizeof selectedDescription_, "none");
    if (!kitPresent_ || configCount_ == 0) return selectedDescription_;
    selectedConfig_ = selectedConfig_ + 1 >= configCount_ ? 0 : selectedConfig_ + 1;
    const char* file = configs_.File(selectedConfig_);
    std::FILE* f = cargo::OpenCargoFile(file);
    if (f == nullptr) return selectedDescription_;
    cargo::CargoSummary summary;
    cargo::ReadCargoSummary(f, summary);
    std::fclose(f);
    char name[cargo::kFileNameMax + 1];
    cargo::StripCfgExtension(file, name, sizeof name);
    std::snprintf(selectedDescription_, sizeof selectedDescription_, "%i-%s mass:%ikg [%s]", selectedConfig_,
                  summary.description, summary.mass, name);
    return selectedDescription_;
}

// Position, rotation, release point and the declared and open flags stay, so the slot can be
// filled again. The totals are left to the caller's RecountCargo.
void CargoManager::EmptySlot(CargoSlot& s) {
    s.occupied = 0;
    s.mass = 0;
    s.description[0] = s.name[0] = s.forceName[0] = '\0';
}
