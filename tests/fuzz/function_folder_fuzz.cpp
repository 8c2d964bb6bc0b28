// Names in the crew add-on's function folder: each input line is a file name
// there (those a file system can hold). The table built from them gives every
// code a mesh name of the add-on's folder, within its size.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "fuzz/fuzz_support.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxInput = 16 * 1024;
constexpr size_t kMaxNames = 300;  // past the table's 253 entries
constexpr size_t kMeshMax = 24;

bool storable(const std::string& name) {
    return !name.empty() && name.size() < 256 && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

void checkMesh(const std::string& code) {
    const char* mesh = crew::FindCrewMesh(code.c_str());
    if (!mesh) fuzz::fail("functions", "no mesh for '" + code + "'");
    const size_t n = std::strlen(mesh);
    if (n > kMeshMax || std::strncmp(mesh, "ummu/", 5) != 0)
        fuzz::fail("functions", "mesh '" + std::string(mesh) + "' for code '" + code + "'");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    const fs::path root = fuzz::freshFolder("function_folder/root");
    fs::create_directories(root / "Modules");
    fs::create_directories(root / "Meshes" / "UMmu");
    fs::create_directories(root / "Config" / "UMMUIdConfig");
    std::ofstream(root / "Modules" / "UMmu.dll") << "present\n";
    std::ofstream(root / "Meshes" / "UMmu" / "ver.dtf") << "2.03\n";
    const std::vector<std::string> names =
        fuzz::splitLines(std::string_view(reinterpret_cast<const char*>(data), size));
    size_t made = 0;
    for (const std::string& name : names) {
        if (made == kMaxNames) break;
        if (!storable(name)) continue;
        std::ofstream(root / "Config" / "UMMUIdConfig" / name) << "\n";
        ++made;
    }

    crew::ResetCrewModuleState();
    const std::string layer = fuzz::freshFolder("function_folder/layer");
    auto s = fuzz::makeSimulator(root.string(), layer);
    if (!s->loadScenarioText(fuzz::scenarioWith(fuzz::orbitBlock("K1", "FuzzShip", 7000000.0), "K1")).ok)
        fuzz::fail("set-up", "the ship does not load");
    for (const char* code : {"", "Capt", "Doc", "doc", "Pax", "Spe"}) checkMesh(code);
    for (const std::string& name : names) {
        // The code a fitting name would give: after the second '-', up to the first '.'.
        const size_t a = name.find('-');
        const size_t b = a == std::string::npos ? a : name.find('-', a + 1);
        if (b != std::string::npos) checkMesh(name.substr(b + 1, name.find('.', b + 1) - b - 1));
        checkMesh(name);
    }
    return 0;
}
