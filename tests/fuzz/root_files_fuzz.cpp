// The root's files: one of them (a class file, a mesh, a cargo file, the crew
// add-on's version file) takes the input's bytes or goes missing, and the
// shipyard demo, with a crew-and-cargo ship and a vessel of a fuzzed class
// added, loads, flies a few frames, grapples, adds cargo, releases one,
// steps out, saves. A cargo file may also take a fuzzed name.
// The root is a copy of the bundled one in this process's own folder.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/fuzz_support.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxInput = 16 * 1024;
constexpr int kFrames = 3;

struct FileRow {
    const char* path;  // below the root
    const char* check; // the check that must be on for this file to be fuzzed, or null
};
constexpr FileRow kFiles[] = {
    {"Config/Vessels/Fuzz.cfg", nullptr},
    {"Meshes/Karvex.msh", nullptr},
    {"Meshes/KarvexS.msh", "effect-mesh"},
    {"Config/Vessels/UCGO/Cargos/Crate.cfg", nullptr},
    {"Meshes/UCGO/Crate.msh", nullptr},
    {"Meshes/UMmu/ummup.msh", nullptr},
    {"Meshes/UMmu/ver.dtf", nullptr},
    {"Config/Karvex.cfg", nullptr},
};
constexpr uint8_t kRemove = 0x80;
// With this bit a copy of the crate's cargo file is added under the rest of
// the input as its name, instead of a file taking fuzzed bytes.
constexpr uint8_t kRenameCargo = 0x40;
constexpr char kCargoFolder[] = "Config/Vessels/UCGO/Cargos";
constexpr char kCopiedFrom[] = "Crate.cfg";

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Root {
    fs::path path;
    std::string yard, yardWithClass;  // the second adds a vessel of the fuzzed class file
    Root() {
        path = fs::path(fuzz::freshFolder("root_files")) / "root";
        fs::copy(fuzz::bundledRoot(), path, fs::copy_options::recursive);
        yard = readFile(path / "Scenarios" / "Karvex Yard.scn");
        yard.insert(yard.rfind("END_SHIPS"),
                    "Hauler:FuzzShip\n  STATUS Landed Earth\n  POS -80.6750000 28.5205000\n  HEADING 0.00\nEND\n");
        yardWithClass = yard;
        yardWithClass.insert(yardWithClass.rfind("END_SHIPS"),
                             "Odd:Fuzz\n  STATUS Orbiting Earth\n  RPOS 7000000.00 0.00 900.00\n"
                             "  RVEL 0.00 0.00 7546.05\nEND\n");
    }
    void restore(const char* file) const {
        const fs::path original = fs::path(fuzz::bundledRoot()) / file;
        std::error_code ec;
        fs::remove(path / file, ec);
        if (fs::exists(original)) fs::copy_file(original, path / file);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput || size == 0) return 0;
    static const Root root;
    fuzz::Bytes in(data, size);
    const uint8_t pick = in.byte();
    const FileRow& row = kFiles[(pick & ~(kRemove | kRenameCargo)) % std::size(kFiles)];
    if (row.check && !fuzz::checkEnabled(row.check)) return 0;
    const fs::path target = root.path / row.path;
    fs::path renamed;
    if (pick & kRenameCargo) {
        // The rest of the input as the name, as a folder can hold it: no
        // separator, no zero byte (line breaks and blanks are fine).
        const std::string name = in.rest();
        if (name.empty() || name.size() > 200 || name.find_first_of(std::string("/\0", 2)) != std::string::npos ||
            name == "." || name == "..")
            return 0;
        renamed = root.path / kCargoFolder / name;
        std::error_code ec;
        if (fs::exists(fs::symlink_status(renamed, ec))) return 0;
        fs::copy_file(root.path / kCargoFolder / kCopiedFrom, renamed, ec);
        if (ec) return 0;
    } else if (pick & kRemove) {
        fs::remove(target);
    } else {
        const std::string bytes = in.rest();
        std::ofstream(target, std::ios::binary) << bytes;
    }

    crew::ResetCrewModuleState();
    const std::string layer = fuzz::freshFolder("root_files/layer");
    {
        auto s = fuzz::makeSimulator(root.path.string(), layer);
        const bool withClass = &row == &kFiles[0] && renamed.empty();
        if (s->loadScenarioText(withClass ? root.yardWithClass : root.yard).ok) {
            for (int f = 0; f < kFrames; ++f) s->runFrame();
            if (fuzz::FuzzShip* hauler = fuzz::fuzzShip(*s, "Hauler")) {
                hauler->hold.GrappleCargo(cargo::kAutoSlot);
                hauler->hold.AddCargoFromDisk(cargo::kAutoSlot);
                // The cargo taken first goes out again, under the class its file names.
                hauler->hold.ReleaseCargo(cargo::kAutoSlot);
                hauler->hold.AddCargoFromDisk(cargo::kAutoSlot);
                hauler->crew.EvaCrewMember("Marek");
            }
            for (int f = 0; f < kFrames; ++f) s->runFrame();
            (void)s->stateJson();
            (void)s->hudText();
            const std::string saved = s->saveScenarioText();
            fuzz::checkFiniteText("saved scenario", saved);
            fuzz::checkRoundTrip(saved, root.path.string(), layer);
        }
    }
    if (!renamed.empty()) {
        std::error_code ec;
        fs::remove(renamed, ec);
    } else {
        root.restore(row.path);
    }
    return 0;
}
