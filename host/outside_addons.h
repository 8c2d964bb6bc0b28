// What the module relies on from the two outside add-ons: the crew add-on
// ("Universal MMU") and the cargo add-on ("Universal Cars & Cargo"). Files are
// root-relative, written as the add-ons install them.
#pragma once

#include <cstdint>

namespace addon {

// Crew add-on.
inline constexpr char kUmmuModuleFile[] = "modules\\UMmu.dll";        // presence marker
inline constexpr char kUmmuVersionFile[] = "meshes\\UMmu\\ver.dtf";   // first line: version
inline constexpr char kUmmuFunctionPattern[] = "config\\UMMUIdConfig\\*.cfg";
inline constexpr char kUmmuVesselClass[] = "UMmu";
inline constexpr char kUmmuEvaRecordFile[] = "config\\UMmutmp.cfg";
inline constexpr char kUmmuTransferRecordFile[] = "config\\UMmutmpT.cfg";
inline constexpr char kUmmuEvaNamePrefix[] = "UMmu_";       // crew vessel names
inline constexpr char kUmmuTransferNamePrefix[] = "UMmuT";  // transfer vessel names
// Child-side attachment point of a ship that publishes its airlock.
inline constexpr char kAirlockMarkerId[] = "UMmu";
// Parent-side attachment point of a crew vessel carrying (age, pulse, weight).
inline constexpr char kCrewDataMarkerId[] = "U-Mm";
inline constexpr double kUmmuCurrentVersion = 2.0;

// The record written to the EVA and transfer files: 104 bytes, little-endian,
// no padding. Texts are zero-terminated and zero-filled.
struct CrewTransferRecord {
    char name[40];
    char mesh[40];
    int32_t age;
    int32_t pulse;
    int32_t extra;
    int32_t weight;
    int32_t reserved0;
    int32_t reserved1;
};
static_assert(sizeof(CrewTransferRecord) == 104, "crew record is a fixed 104-byte file format");

// Cargo add-on.
inline constexpr char kUcgoMarkerFile[] = "Meshes\\UniversalCars\\bin\\ConfigDarkScreen.msh";
inline constexpr char kUcgoCargoDir[] = "config\\vessels\\UCGO\\Cargos\\";
inline constexpr char kUcgoCargoPattern[] = "config\\vessels\\UCGO\\Cargos\\*.cfg";
inline constexpr char kUcgoClassPrefix[] = "UCGO\\Cargos\\";
inline constexpr char kUcgoAttachId[] = "UCGOCG";
// A cargo vessel whose control-mode word has both bits set cannot be grappled.
inline constexpr uint32_t kUcgoNoGrappleBits = 0x10 | 0x08;

}  // namespace addon
