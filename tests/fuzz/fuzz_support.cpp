/*
 * Gives the fuzz targets what they share: folders to write in, simulators to run, scenario text to
 * load and checks on the result. A target takes a fresh folder below the one scratch folder,
 * builds a simulator over it, loads a scenario and passes the saved text to the checks. A broken
 * check ends in fail(), which aborts the process, so callers get no error value to handle.
 * FuzzShip hands its load, save and step callbacks on to its hold and crew, which puts their code
 * in reach of a scenario.
 */
#include "fuzz/fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "addons/addons.h"
#include "vessel/Karvex.h"
#include "vessel/setup.h"

namespace fuzz {

namespace fs = std::filesystem;

namespace {

struct Scratch {
    std::string path;
    Scratch() {
        // mkdtemp writes the final name over the X's, so it needs a writable buffer, and path is
        // set only once that has succeeded.
        std::string tmpl = (fs::temp_directory_path() / "karvex-fuzz-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) {
            std::perror("karvex fuzz: mkdtemp");
            std::abort();
        }
        path = tmpl;
    }
    ~Scratch() {
        // The error code keeps a failed removal from throwing out of a destructor. After an abort
        // this destructor does not run and the folder stays behind.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

VESSEL* initFuzzShip(OBJHANDLE h, int fmodel) { return new FuzzShip(h, fmodel); }
// Paired with initFuzzShip at registration, so the pointer is a FuzzShip and the cast lets its own
// members be destroyed too.
void exitFuzzShip(VESSEL* v) { delete static_cast<FuzzShip*>(v); }

// Slot grid of the FuzzShip's hold: two sides of four rows of five.
VECTOR3 slotPosition(int s) {
    // Slot 27 is side 1, row 1, column 2, which gives x 6.2, y 9.5, z -175.6. From 40 up the
    // positions would repeat those of side 1.
    const int side = s / 20, row = (s % 20) / 5, column = s % 5;
    return _V((side == 0 ? -1.0 : 1.0) * (3.0 + 1.6 * column), 9.5, -174.0 - 1.6 * row);
}

}  // namespace

const std::string& scratchDir() {
    static Scratch scratch;
    return scratch.path;
}

std::string freshFolder(const std::string& name) {
    const fs::path p = fs::path(scratchDir()) / name;
    std::error_code ec;
    // A failed removal is ignored here, but create_directories throws if the folder cannot be
    // made. It also makes missing parents, so name may be nested.
    fs::remove_all(p, ec);
    fs::create_directories(p);
    return p.string();
}

bool checkEnabled(const char* name) {
    const char* skip = std::getenv("KARVEX_FUZZ_SKIP");
    if (!skip) return true;
    const size_t n = std::strlen(name);
    for (const char* p = skip; *p;) {
        const char* comma = std::strchr(p, ',');
        const size_t len = comma ? static_cast<size_t>(comma - p) : std::strlen(p);
        // Lengths are compared first, so a name does not match a longer entry it begins. For
        // "finite" in "roundtrip,finite", 9 against 6 fails, then the entry after the comma
        // matches. Blanks are not trimmed and would stop a match.
        if (len == n && std::strncmp(p, name, n) == 0) return false;
        if (!comma) break;
        p = comma + 1;
    }
    return true;
}

void fail(const char* check, const std::string& detail) {
    std::fprintf(stderr, "karvex fuzz: check '%s' failed\n%s\n", check, detail.c_str());
    std::fflush(stderr);
    std::abort();
}

std::string bundledRoot() { return KARVEX_SOURCE_ROOT; }

std::unique_ptr<sim::Simulator> makeSimulator(const std::string& root, const std::string& writeDir) {
    sim::Options o;
    o.root = root;
    o.writeDir = writeDir;
    auto s = std::make_unique<sim::Simulator>(o);
    sim::registerAddonClasses(*s);
    s->registerClass("Karvex", &ovcInit, &ovcExit);
    s->registerClass("FuzzShip", &initFuzzShip, &exitFuzzShip);
    // The handler does not return: a violation aborts inside the call that caused it, which keeps
    // that call on the stack.
    s->setViolationHandler([](const std::string& rule) { fail("host contract", rule); });
    return s;
}

void FuzzShip::clbkSetClassCaps(FILEHANDLE) {
    SetSize(50);
    SetEmptyMass(100000);
    hold.Init(GetHandle());
    for (int s = 0; s < cargo::kSlotCount; ++s) hold.DeclareCargoSlot(s, slotPosition(s), _V(0, 0, 0));
    hold.SetGrappleRange(250);
    // The rows end at z -178.8, so released cargo appears 31.2 beyond the last one.
    hold.SetReleasePosition(_V(0, 0, -210));
    SetUpShipCrew(crew, GetHandle());
    CreateDock(kCrewDockPos, kCrewDockDir, kCrewDockRot);
}

void FuzzShip::clbkLoadStateEx(FILEHANDLE scn, void* status) {
    char* text = nullptr;
    // The hold sees each line first, then the crew; a line that one of them takes goes no further,
    // and what neither takes falls to the default parser.
    while (oapiReadScenario_nextline(scn, text))
        if (!hold.LoadCargoLine(text) && !crew.LoadCrewLine(text)) ParseScenarioLineEx(text, status);
}

void FuzzShip::clbkSaveState(FILEHANDLE scn) {
    VESSEL2::clbkSaveState(scn);
    hold.SaveCargoState(scn);
    crew.SaveCrewState(scn);
}

// The ship's frame steps in the Karvex's order, with its door always open.
void FuzzShip::clbkPostStep(double, double, double) {
    crew::ShipCrew c{*this, crew, dialog, selected, line};
    crew::ArrivalStep(c);
    cargo::DoorStep(hold, true);
    crew::AirlockStep(c, true);
    crew::DialogStep(c);
    cargo::NoticeStep(hold, "KDR Manifest");
    crew::NoticeStep(c, "KDR Manifest");
}

FuzzShip* fuzzShip(const sim::Simulator& s, const std::string& name) {
    const std::optional<sim::VesselView> v = s.vessel(name);
    // static_cast checks nothing, so the class name is compared first. Callers must handle null,
    // for an unknown name or another class.
    return v && v->className == "FuzzShip" ? static_cast<FuzzShip*>(v->iface) : nullptr;
}

std::string orbitBlock(const std::string& name, const std::string& cls, double x, const std::string& lines) {
    char pos[64];
    // A value too long for the buffer is cut, not overrun. Text in lines must end with a newline,
    // or END would join its last line.
    std::snprintf(pos, sizeof pos, "%.2f", x);
    return name + ":" + cls + "\n  STATUS Orbiting Earth\n  RPOS " + pos +
           " 0 0\n  RVEL 0 0 7546.05\n  AROT 0 0 0\n" + lines + "END\n";
}

std::string scenarioWith(const std::string& ships, const std::string& focusName) {
    return "BEGIN_ENVIRONMENT\n  System Sol\nEND_ENVIRONMENT\nBEGIN_FOCUS\n  Ship " + focusName +
           "\nEND_FOCUS\nBEGIN_SHIPS\n" + ships + "END_SHIPS\n";
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // "a\n\nb\n" gives "a", "" and "b": empty lines inside are kept, but a final newline adds
    // none, and empty text gives no lines.
    while (start <= text.size()) {
        const size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            if (start < text.size()) lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

void checkFiniteText(const char* what, const std::string& text) {
    if (!checkEnabled("finite")) return;
    // Vessel names and classes are free text: only the values of the ships'
    // lines are numbers, so the header line and the key are skipped, and so
    // are the lines whose values are names (a crew member's function and
    // name, a mesh), where "nan(" is just text.
    bool ships = false;
    for (const std::string& line : splitLines(text)) {
        const size_t b = line.find_first_not_of(" \t");
        if (b == std::string::npos) continue;
        const std::string_view t = std::string_view(line).substr(b);
        if (t.starts_with("BEGIN_SHIPS")) ships = true;
        if (t.starts_with("END_SHIPS")) ships = false;
        if (!ships || t.find(':') != std::string_view::npos || t.starts_with("ATTACHED") ||
            t.starts_with("DOCKINFO") || t.starts_with("UMMUCREW") || t.starts_with("MESH"))
            continue;
        size_t i = t.find_first_of(" \t");
        while (i != std::string_view::npos) {
            const size_t w = t.find_first_not_of(" \t", i);
            if (w == std::string_view::npos) break;
            const size_t e = t.find_first_of(" \t", w);
            std::string word(t.substr(w, e == std::string_view::npos ? std::string_view::npos : e - w));
            // One sign is dropped so that "-nan" and "+inf" match too. Words are compared whole,
            // apart from the "nan(" prefix, so "RPOS -nan 0 0" fails while a word such as "info"
            // passes.
            if (!word.empty() && (word[0] == '-' || word[0] == '+')) word.erase(0, 1);
            if (strcasecmp(word.c_str(), "nan") == 0 || strncasecmp(word.c_str(), "nan(", 4) == 0 || strcasecmp(word.c_str(), "inf") == 0 ||
                strcasecmp(word.c_str(), "infinity") == 0)
                fail("finite", std::string(what) + " holds a non-finite number: " + line);
            i = e;
        }
    }
}

std::string Bytes::text(size_t n) {
    // Asking for more than is left gives a shorter text and never reads past the end: with 3 bytes
    // left, text(10) returns 3 and the next call returns an empty text.
    const size_t k = std::min(n, static_cast<size_t>(end_ - p_));
    std::string s(reinterpret_cast<const char*>(p_), k);
    p_ += k;
    return s;
}

void checkRoundTrip(const std::string& saved, const std::string& root, const std::string& writeDir) {
    if (!checkEnabled("roundtrip")) return;
    auto again = makeSimulator(root, writeDir);
    const sim::Status st = again->loadScenarioText(saved);
    if (!st.ok) fail("roundtrip", "a saved scenario does not load: " + st.error + "\n--- saved\n" + saved);
    const std::string second = again->saveScenarioText();
    // The comparison is exact, so a number that is printed differently after being read back fails
    // as well.
    if (second != saved) fail("roundtrip", "save, load, save differ\n--- first\n" + saved + "--- second\n" + second);
}

}  // namespace fuzz
