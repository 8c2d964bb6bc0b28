// Reading the cargo configuration files of the cargo folder, and the rules for
// the names that lead to them. Private to cargo/.
#pragma once

#include <cstddef>
#include <cstdio>

#include "cargo/cargo_manager.h"

namespace cargo {

// First position of pattern (its first 21 characters) in text, ignoring
// letter case; null when absent, when text is empty or pattern is empty.
const char* FindNoCase(const char* text, const char* pattern);

// True when name ends with ".cfg" in any letter case.
bool HasCfgExtension(const char* name);

// Copies name without a trailing ".cfg" into out (bounded).
void StripCfgExtension(const char* name, char* out, size_t size);

// Whether a cargo name may lead to a file of the cargo folder:
//   kDone      a plain name of at most kNameMax characters (".cfg" included or not);
//   kNothing   empty, absolute, with a folder separator, ':' or "..", or too long;
//   kBadConfig holds ',' or "@@", which a saved hold line cannot carry, or
//              control characters, ';' or leading or trailing blanks, which
//              the class of a released cargo cannot carry.
int CheckCargoName(const char* name);

// Opens config\vessels\UCGO\Cargos\<fileName> for reading; null when it cannot.
std::FILE* OpenCargoFile(const char* fileName);

// What the loader takes from a cargo file.
struct CargoConfig {
    static constexpr size_t kMeshMax = 127;
    static constexpr size_t kRawDescriptionMax = 49;
    char mesh[kMeshMax + 1] = "";
    char forceName[kForceNameMax + 1] = "";
    char description[kRawDescriptionMax + 1] = "";
    double mass = 0;  // kg
    bool hasMesh = false, hasDescription = false, hasMass = false, hasAttachPoint = false;
    bool Complete() const { return hasMesh && hasDescription && hasMass && hasAttachPoint; }
};
void ReadCargoConfig(std::FILE* f, CargoConfig& out);

// What the describer takes: description (at most 29 characters, "unknow"
// when absent) and the mass clamped to 0..10000.
struct CargoSummary {
    char description[kDescriptionMax + 1] = "unknow";
    int mass = 0;
};
void ReadCargoSummary(std::FILE* f, CargoSummary& out);

// Whether a force name can begin the name of a released vessel: none of ':',
// ';', blanks or control characters, which a vessel name cannot hold where
// the host reads it back from a scenario. Anything else counts as no force
// name, so that the cargo is still released, as "CARGnn".
bool IsUsableForceName(const char* forceName);

// A mesh name from a cargo file that stays below the Meshes folder.
bool IsSafeMeshName(const char* mesh);

}  // namespace cargo
