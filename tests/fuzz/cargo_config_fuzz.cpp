// Cargo configuration files and the names that lead to them. Input: a pattern
// line, a cargo name line, then a cargo file. The pattern search is compared
// with a plain reference; the name rule never lets a path out of the cargo
// folder; the file is read both ways directly and then loaded into a hold.
#include <stdio.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "cargo/config_files.h"
#include "fuzz/fuzz_support.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxInput = 16 * 1024;
constexpr size_t kPatternMax = 21;

// An empty text or an empty pattern finds nothing, where strstr would return the text for an empty
// pattern. Only the first 21 pattern characters count, so a pattern of 30 matches wherever its
// first 21 do. Starts are tried from the left, so the first match wins.
const char* referenceFind(const char* text, const char* pattern) {
    const size_t n = std::min(std::strlen(pattern), kPatternMax);
    if (!*text || n == 0) return nullptr;
    for (const char* t = text; *t; ++t) {
        size_t i = 0;
        // Testing t[i] ends the comparison at the end of the text, leaving i below n when the
        // pattern runs past it. The casts are needed because toupper is undefined for the negative
        // values that bytes from 128 up take where char is signed.
        while (i < n && t[i] && std::toupper(static_cast<unsigned char>(t[i])) ==
                                    std::toupper(static_cast<unsigned char>(pattern[i])))
            ++i;
        if (i == n) return t;
    }
    return nullptr;
}

// Works one way only: a name wrongly accepted fails here, a name wrongly refused goes unnoticed.
void checkName(const std::string& name) {
    if (cargo::CheckCargoName(name.c_str()) != cargo::kDone) return;
    if (name.empty() || name.size() > cargo::kNameMax + 4 || name.find_first_of("/\\:") != std::string::npos ||
        name == "." || name == ".." || name.find(',') != std::string::npos ||
        name.find("@@") != std::string::npos)
        fuzz::fail("cargo name", "accepted: '" + name + "'");
}

void checkText(const char* what, const char* text, size_t capacity, bool description) {
    const size_t n = strnlen(text, capacity);
    // strnlen returns the capacity when it meets no terminator, so a text may hold at most
    // capacity - 1 characters.
    if (n == capacity) fuzz::fail("cargo file", std::string(what) + " not terminated in its buffer");
    if (!description) return;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 14 || c >= 128 || c == ';') fuzz::fail("cargo file", std::string(what) + " keeps a cut character");
    }
}

void readDirectly(const std::string& file) {
    std::string copy = file;
    // The length counts the string's terminator, so an empty file still gives a buffer of one
    // byte. Each reader opens its own stream and so starts at the first line.
    if (FILE* f = fmemopen(copy.data(), copy.size() + 1, "r")) {
        cargo::CargoConfig config;
        cargo::ReadCargoConfig(f, config);
        std::fclose(f);
        checkText("mesh", config.mesh, sizeof config.mesh, false);
        checkText("force name", config.forceName, sizeof config.forceName, false);
        checkText("description", config.description, sizeof config.description, true);
    }
    if (FILE* f = fmemopen(copy.data(), copy.size() + 1, "r")) {
        cargo::CargoSummary summary;
        cargo::ReadCargoSummary(f, summary);
        std::fclose(f);
        checkText("summary", summary.description, sizeof summary.description, true);
        if (summary.mass < 0 || summary.mass > 10000) fuzz::fail("cargo file", "summary mass out of 0..10000");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (input.find('\0') != std::string::npos) return 0;  // texts of C strings, files read by lines
    // With "ab\nBox\nMass", a is 2 and b is 6: the pattern is "ab", the name "Box" and the file
    // "Mass". Without a line break the whole input is the pattern, and name and file stay empty.
    const size_t a = input.find('\n');
    const size_t b = a == std::string::npos ? a : input.find('\n', a + 1);
    const std::string pattern = input.substr(0, a);
    const std::string name = a == std::string::npos ? "" : input.substr(a + 1, b == std::string::npos ? b : b - a - 1);
    const std::string file = b == std::string::npos ? "" : input.substr(b + 1);

    if (referenceFind(file.c_str(), pattern.c_str()) != cargo::FindNoCase(file.c_str(), pattern.c_str()))
        fuzz::fail("FindNoCase", "differs from the reference for pattern '" + pattern + "'");
    checkName(name);
    readDirectly(file);

    const fs::path layer = fuzz::freshFolder("cargo_config");
    const fs::path dir = layer / "Config" / "Vessels" / "UCGO" / "Cargos";
    fs::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // simulator starts. Binary mode keeps its line ends unchanged.
    std::ofstream(dir / "Fuzz.cfg", std::ios::binary) << file;
    auto s = fuzz::makeSimulator(fuzz::bundledRoot(), layer.string());
    if (!s->loadScenarioText(fuzz::scenarioWith(fuzz::orbitBlock("K1", "FuzzShip", 7000000.0), "K1")).ok)
        fuzz::fail("set-up", "the ship does not load");
    CargoManager& hold = fuzz::fuzzShip(*s, "K1")->hold;
    for (int i = 0; i < 5; ++i)
        if (std::strlen(hold.SelectNextCargoConfig()) > cargo::kSelectedDescriptionMax)
            fuzz::fail("cargo file", "description line over its size");
    const int r = hold.LoadCargoIntoSlot("Fuzz", 0);
    const CargoSlot& slot = hold.Slot(0);
    // Negated comparisons also catch a NaN mass, for which both plain comparisons are false. A
    // refused file is a valid outcome.
    if (r == cargo::kDone && (!(slot.mass >= 0) || !(slot.mass <= cargo::kMassLimit)))
        fuzz::fail("cargo file", "a cargo of mass " + std::to_string(slot.mass) + " kg was loaded");
    if (!std::isfinite(s->vessel("K1")->emptyMass)) fuzz::fail("cargo file", "the ship's empty mass is not finite");
    s->runFrame();
    // The release is tried only after a successful load. It may return something other than 1, but
    // then the slot must still be occupied.
    if (r == cargo::kDone && hold.ReleaseCargo(0) != 1 && slot.occupied == 0)
        fuzz::fail("cargo file", "a loaded cargo vanished");
    s->runFrame();
    fuzz::checkFiniteText("saved scenario", s->saveScenarioText());
    return 0;
}
