// Cargo configuration files: one text file per kind of cargo in the cargo
// folder, which is also the add-on's class file. Only a few keys are read
// here, and the files are never written.
#include "cargo/config_files.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/no_case.h"
#include "host/files.h"
#include "host/outside_addons.h"

namespace cargo {
namespace {

constexpr size_t kPatternMax = 21;
// Longest line each reading takes at once; the rest of a longer line is read
// as a line of its own.
constexpr size_t kLoaderLineMax = 254;
constexpr size_t kDescriberLineMax = 149;
constexpr char kCfgExtension[] = ".cfg";
constexpr size_t kCfgLength = sizeof kCfgExtension - 1;

bool StartsWith(const char* line, const char* key) { return std::strncmp(line, key, std::strlen(key)) == 0; }

// The value of a key line: after the first '=', leading spaces (not tabs)
// skipped; null when the line has no '='.
const char* ValueOf(const char* line) {
    const char* eq = std::strchr(line, '=');
    if (eq == nullptr) return nullptr;
    ++eq;
    while (*eq == ' ') ++eq;
    return eq;
}

// Copies at most keep characters of value into out, then cuts at the first
// ';', control character below 14 (line ends included) or byte of 128 and up.
void CopyDescription(const char* value, size_t keep, char* out, size_t size) {
    size_t n = 0;
    while (n < keep && n + 1 < size && value[n] != '\0') {
        const unsigned char c = static_cast<unsigned char>(value[n]);
        if (c == ';' || c < 14 || c >= 128) break;
        out[n] = value[n];
        ++n;
    }
    out[n] = '\0';
}

// The first blank-separated word of value, cut to fit out.
void CopyWord(const char* value, char* out, size_t size) {
    size_t n = 0;
    while (n + 1 < size && value[n] != '\0' && value[n] != ' ' && value[n] != '\t' && value[n] != '\r' &&
           value[n] != '\n') {
        out[n] = value[n];
        ++n;
    }
    out[n] = '\0';
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsControl(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
}

}  // namespace

const char* FindNoCase(const char* text, const char* pattern) {
    if (text == nullptr || pattern == nullptr || text[0] == '\0') return nullptr;
    const size_t plen = strnlen(pattern, kPatternMax);
    if (plen == 0) return nullptr;
    for (const char* t = text; *t != '\0'; ++t) {
        size_t i = 0;
        while (i < plen && t[i] != '\0' && LowerAscii(t[i]) == LowerAscii(pattern[i])) ++i;
        if (i == plen) return t;
    }
    return nullptr;
}

bool HasCfgExtension(const char* name) {
    const size_t n = std::strlen(name);
    return n >= kCfgLength && EqualsNoCase(name + n - kCfgLength, kCfgExtension);
}

void StripCfgExtension(const char* name, char* out, size_t size) {
    size_t n = std::strlen(name);
    if (HasCfgExtension(name)) n -= kCfgLength;
    if (n >= size) n = size - 1;
    std::memcpy(out, name, n);
    out[n] = '\0';
}

int CheckCargoName(const char* name) {
    if (name == nullptr || name[0] == '\0') return kNothing;
    const size_t n = strnlen(name, kNameMax + kCfgLength + 1);
    const size_t bare = HasCfgExtension(name) ? n - kCfgLength : n;
    // A name cut to fit would name another file.
    if (bare == 0 || bare > kNameMax) return kNothing;
    for (const char* c = name; *c != '\0'; ++c)
        if (IsSeparator(*c) || *c == ':') return kNothing;
    if (std::strcmp(name, "..") == 0 || std::strcmp(name, ".") == 0) return kNothing;
    if (std::strchr(name, ',') != nullptr || std::strstr(name, "@@") != nullptr) return kBadConfig;
    // The name becomes a vessel class on a scenario's "name:class" line when
    // the cargo is released: that line ends at a line break, is read with its
    // blanks trimmed and treats ';' as a comment, so such a name would not
    // load back.
    if (name[0] == ' ' || name[bare - 1] == ' ' || std::strchr(name, ';') != nullptr) return kBadConfig;
    for (const char* c = name; *c != '\0'; ++c)
        if (IsControl(*c)) return kBadConfig;
    return kDone;
}

std::FILE* OpenCargoFile(const char* fileName) {
    char path[sizeof addon::kUcgoCargoDir + kNameMax + kCfgLength + 1];
    const int n = std::snprintf(path, sizeof path, "%s%s", addon::kUcgoCargoDir, fileName);
    if (n < 0 || static_cast<size_t>(n) >= sizeof path) return nullptr;
    return hostOpenFile(path, "rt");
}

bool IsUsableForceName(const char* forceName) {
    for (const char* c = forceName; *c != '\0'; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        if (u < 0x20 || u == 0x7f || *c == ' ' || *c == ':' || *c == ';') return false;
    }
    return true;
}

bool IsSafeMeshName(const char* mesh) {
    if (mesh[0] == '\0' || IsSeparator(mesh[0]) || std::strchr(mesh, ':') != nullptr) return false;
    // No ".." component anywhere in the path.
    for (const char* c = mesh; *c != '\0'; ++c) {
        const bool atStart = c == mesh || IsSeparator(c[-1]);
        if (atStart && c[0] == '.' && c[1] == '.' && (c[2] == '\0' || IsSeparator(c[2]))) return false;
    }
    return true;
}

void ReadCargoConfig(std::FILE* f, CargoConfig& out) {
    char line[kLoaderLineMax + 1];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (line[0] == ';') continue;
        const char* value = ValueOf(line);
        if (value == nullptr) continue;
        if (StartsWith(line, "MeshName")) {
            CopyWord(value, out.mesh, sizeof out.mesh);
            out.hasMesh = true;
        } else if (StartsWith(line, "ucForceName")) {
            CopyWord(value, out.forceName, sizeof out.forceName);
        } else if (StartsWith(line, "UcDescription")) {
            CopyDescription(value, CargoConfig::kRawDescriptionMax, out.description, sizeof out.description);
            out.hasDescription = true;
        } else if (StartsWith(line, "Mass")) {
            char* end = nullptr;
            const double mass = std::strtod(value, &end);
            // An infinite or NaN mass is no mass at all; text that is not a
            // number still counts as the line, keeping the mass it had.
            if (end != value && !std::isfinite(mass)) continue;
            if (end != value) out.mass = mass;
            out.hasMass = true;
        } else if (line[0] == 'P' && std::strstr(line, addon::kUcgoAttachId) != nullptr) {
            out.hasAttachPoint = true;
        }
    }
}

void ReadCargoSummary(std::FILE* f, CargoSummary& out) {
    char line[kDescriberLineMax + 1];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (line[0] == ';') continue;
        const char* value = ValueOf(line);
        if (value == nullptr) continue;
        if (StartsWith(line, "UcDescription"))
            CopyDescription(value, kDescriptionMax, out.description, sizeof out.description);
        if (FindNoCase(line, "mass") != nullptr) {
            const long mass = std::strtol(value, nullptr, 10);
            out.mass = mass < 0 ? 0 : mass > static_cast<long>(kMassLimit) ? static_cast<int>(kMassLimit)
                                                                            : static_cast<int>(mass);
        }
    }
}

}  // namespace cargo
