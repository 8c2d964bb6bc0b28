// The ship's cargo hold: 40 slots that trade cargo with the cargo add-on.
//
// Outside the ship a cargo is a vessel of class "UCGO\Cargos\<name>"; aboard
// it is the ship's mesh 24 + slot and a mass added to the ship's empty mass.
// The manager is embedded in the vessel object and reaches the ship only
// through the VESSEL interface of the handle given to Init. Every call comes
// from the simulator's thread; nothing here keeps a file or host object open
// between calls.
//
// Set-up order the ship keeps: Init, DeclareCargoSlot for 0..39, then the
// setters. Until Init succeeds, and for good when the add-on is missing,
// every operation is inert and returns its failure value.
#pragma once

#include <cstddef>

#include "common/kept_lines.h"
#include "common/notice_text.h"
#include "host/api.h"

namespace cargo {

inline constexpr int kSlotCount = 40;
inline constexpr int kAutoSlot = -1;     // the manager picks the slot (door state: all slots)
inline constexpr UINT kMeshBase = 24;    // slot s is the ship's mesh 24 + s
inline constexpr double kMassLimit = 10000.0;  // kg; a cargo counts only strictly inside 0..10000
inline constexpr int kConfigListMax = 98;

// Text sizes, in characters without the terminating zero.
inline constexpr size_t kNameMax = 98;
inline constexpr size_t kDescriptionMax = 29;
inline constexpr size_t kForceNameMax = 7;
inline constexpr size_t kFileNameMax = 98;
inline constexpr size_t kSelectedDescriptionMax = 146;

// Results of GrappleCargo, AddCargoFromDisk and LoadCargoIntoSlot. A refused
// call leaves the hold and the world as they were.
inline constexpr int kDone = 1;           // cargo taken aboard / released
inline constexpr int kNothing = 0;        // nothing in range, no file, no slot, add-on missing (add)
inline constexpr int kTooHeavy = -1;      // cargo outside 0..10000 kg or over the hold's limit
inline constexpr int kBadConfig = -2;     // add-on missing (grapple), bad slot, incomplete file, no mesh
inline constexpr int kSlotTaken = -3;     // the chosen slot holds a cargo
inline constexpr int kDoorsClosed = -4;   // the chosen slot is closed
inline constexpr int kShipFull = -5;      // no declared, empty, open slot

struct ConfigList;

// A counted reference to one listing of the cargo folder (config_list.h);
// null when there is none.
class ConfigListRef {
public:
    ConfigListRef() = default;
    explicit ConfigListRef(ConfigList* list);
    ConfigListRef(const ConfigListRef& other);
    ConfigListRef& operator=(const ConfigListRef& other);
    ~ConfigListRef();

    int Count() const;
    const char* File(int i) const;

private:
    ConfigList* list_ = nullptr;
};

}  // namespace cargo

struct CargoSlot {
    int declared = 0;
    int occupied = 0;
    int open = 1;
    VECTOR3 position{0, 0, 0};         // m, ship frame: mesh offset, in-flight release point
    VECTOR3 releasePosition{0, 0, 0};  // m, ship frame: where a landed ship sets it down
    VECTOR3 rotation{0, 0, 0};         // degrees about the ship's x, y, z
    char description[cargo::kDescriptionMax + 1] = "";
    double mass = 0;                   // kg
    char name[cargo::kNameMax + 1] = "";         // configuration name, no ".cfg"
    char forceName[cargo::kForceNameMax + 1] = "";  // prefix of released vessels' names
    WORD visibilityMode = MESHVIS_EXTERNAL;
};

// What FindNearestCargo found; className belongs to the host.
struct CargoSearchResult {
    double distance = 0;  // m
    double mass = 0;      // kg, the candidate's total mass
    const char* className = nullptr;
    OBJHANDLE handle = nullptr;
    VESSEL* vessel = nullptr;
};

class CargoManager {
public:
    enum class InitState { kNotInitialised, kInitialised, kSlotDeclared };

    CargoManager();  // every field at its default, release points laid out from (0, 0, 0)

    // 1 when the manager is ready. Resets every slot and setting first.
    int Init(OBJHANDLE vessel);
    void DeclareCargoSlot(int slot, const VECTOR3& position, const VECTOR3& rotationDeg);
    void SetReleaseVelocity(double velocity);  // 0..5
    void SetMaxCargoMass(double kg);           // 0..10000000
    void SetGrappleRange(int metres);          // 3..10000
    void SetReleasePosition(const VECTOR3& base);  // lays out the 40 release points
    // state 0 or 1; slot -1 = all. Called every frame with the ship's door state.
    void SetSlotDoorState(int state, int slot);

    int GetCargoCount() const;
    double GetTotalCargoMass() const;

    int GrappleCargo(int slot);       // codes above
    int ReleaseCargo(int slot);       // 1 released, 0 nothing released
    int AddCargoFromDisk(int slot);   // 1, 0, -1, -2
    void OnVisualCreated(VISHANDLE visual);
    const char* SelectNextCargoConfig();  // the new selection's description line

    void SaveCargoState(FILEHANDLE scn) const;
    // 1 when it was a cargo line. A hold out of service (no add-on, or set
    // up out of order) keeps its cargo lines and SaveCargoState writes them
    // back unchanged.
    int LoadCargoLine(const char* line);

    // Every frame: the add-on notices and set-up errors on the debug line.
    void UpdateNotices(const char* displayName);

    int LoadCargoIntoSlot(const char* configName, int slot);
    OBJHANDLE FindNearestCargo(CargoSearchResult& result) const;
    void ApplySlotRotation(int slot, VISHANDLE visual);

    // Read-only views for the ship's displays and for tests.
    const CargoSlot& Slot(int slot) const { return slots_[slot]; }
    bool KitPresent() const { return kitPresent_ != 0; }
    InitState State() const { return initState_; }
    double GrappleRange() const { return grappleRange_; }
    double ReleaseVelocity() const { return releaseVelocity_; }
    double MaxCargoMass() const { return maxCargoMass_; }
    double BaseEmptyMass() const { return baseEmptyMass_; }
    int ConfigCount() const { return configCount_; }
    const char* ConfigFile(int i) const { return configs_.File(i); }
    int SelectedConfig() const { return selectedConfig_; }
    const char* SelectedDescription() const { return selectedDescription_; }
    double NoticeDeadline() const { return noticeDeadline_; }

    static void RotateVesselAboutAxis(int axis, double angle, OBJHANDLE vessel);

private:
    bool Ready() const { return kitPresent_ && vessel_ != nullptr && hVessel_ != nullptr; }
    bool SlotDeclared() const { return initState_ == InitState::kSlotDeclared; }
    int AutoSlot(bool forRelease) const;
    double CountedMassExcept(int slot) const;
    void RecountCargo();
    void RefreshBaseEmptyMass();
    void ScanConfigFiles();
    void LayOutReleasePoints(const VECTOR3& base);
    void EmptySlot(CargoSlot& s);

    CargoSlot slots_[cargo::kSlotCount];
    int kitPresent_ = 0;
    InitState initState_ = InitState::kNotInitialised;
    bool switchedOff_ = false;  // set up out of order: inert for the manager's life
    OBJHANDLE hVessel_ = nullptr;
    VESSEL* vessel_ = nullptr;
    double grappleRange_ = 50;        // m
    double releaseVelocity_ = 0.05;
    double maxCargoMass_ = 1000000;   // kg
    int cargoCount_ = 0;
    double totalCargoMass_ = 0;       // kg
    double baseEmptyMass_ = -1;       // kg; -1 = not yet known
    // The cargo files listed at set-up, shared with every hold set up under
    // the same listing.
    cargo::ConfigListRef configs_;
    int configCount_ = 0;
    int selectedConfig_ = -1;
    char selectedDescription_[cargo::kSelectedDescriptionMax + 1] = "none";
    double noticeDeadline_ = -1;      // host system time, s; -1 = no notices
    NoticeSeconds noticeSeconds_;     // the notice's last shown seconds
    KeptLines keptLines_;             // the block's hold lines while out of service
    // The open flag every slot holds, or -1 when they may differ. Every write
    // of one slot's flag resets it, so that the per-frame door state, which
    // is nearly always the one already held, need not walk the 40 slots.
    int allSlotsOpen_ = -1;
};
