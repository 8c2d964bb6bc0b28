// The cargo hold as a user sees it through the command-line program: the
// bundled cargo demo (cargo line, meshes, empty masses, released cargo
// vessels, "UCGO" lines, the saved hold reloaded), a root without the cargo
// add-on (its debug-line notices), and a small hauler class of our own whose
// set-ups the Karvex never makes (turned slots, calls out of order).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/json_reader.h"
#include "support/karvex_fixture.h"
#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;
using testsupport::JsonValue;

// A fresh scratch folder per suite and process, removed with the suite.
fs::path ScratchDir(const std::string& suite) {
    const fs::path dir = fs::path(::testing::TempDir()) / (suite + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

JsonValue ReadState(const fs::path& path) {
    JsonValue v;
    std::string error;
    EXPECT_TRUE(testsupport::ParseJson(testsupport::readFile(path), v, &error)) << path << ": " << error;
    return v;
}

const JsonValue* FindVessel(const JsonValue& state, const std::string& name) {
    for (const JsonValue& v : state["vessels"].items())
        if (v["name"].string() == name) return &v;
    return nullptr;
}

VECTOR3 Vec(const JsonValue& a) { return {a[0].number(), a[1].number(), a[2].number()}; }
VECTOR3 Sub(const VECTOR3& a, const VECTOR3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// A global vector in a vessel's own frame: the state's "rot" is the matrix that
// takes the vessel's frame to the global one, row by row.
VECTOR3 InFrameOf(const JsonValue& vessel, const VECTOR3& g) {
    const JsonValue& r = vessel["rot"];
    auto m = [&](int i) { return r[static_cast<size_t>(i)].number(); };
    return {m(0) * g.x + m(3) * g.y + m(6) * g.z, m(1) * g.x + m(4) * g.y + m(7) * g.z,
            m(2) * g.x + m(5) * g.y + m(8) * g.z};
}

// The cargo line's text in a HUD text file ("x y r,g,b text"), or "" when it
// is not drawn: at x 5, y 12 * (800 / 60) on the default 1280x800 screen.
std::string CargoLine(const fs::path& hudText) {
    std::istringstream in(testsupport::readFile(hudText));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("5 156 ", 0) != 0) continue;
        const size_t text = line.find(' ', 6);
        return text == std::string::npos ? "" : line.substr(text + 1);
    }
    return "";
}

std::vector<std::string> CargoLinesOf(const std::string& scenario, const std::string& vessel) {
    std::vector<std::string> out;
    for (const std::string& l : testsupport::blockLines(scenario, vessel))
        if (l.rfind("UCGO ", 0) == 0) out.push_back(l);
    return out;
}

// ---- The bundled demo -----------------------------------------------------------

// Frames at whose end the demo's cargo line is read.
struct HudCheck {
    int frame;
    const char* cargoLine;
};
constexpr HudCheck kDemoLines[] = {
    {11, "Cargo grappled"},
    {21, "1-Fuel mass:1500kg [FuelDrum] - selected"},  // the description ends at its ";"
    {31, "Cargo added to ship"},
    {41, "2 cargos aboard. Total cargos weight: 2300kg"},
    {51, "Cargo released"},
    {71, "Cargo released"},
    {80, "1 cargos aboard. Total cargos weight: 800kg"},
};

// One run of "Karvex Cargo" with the bundled script (plus HUD outputs), and
// one run of the scenario it saved, for the whole suite.
class CargoDemo : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new fs::path(ScratchDir("cargo_demo"));
        std::string script = testsupport::readFile(fs::path(KARVEX_SOURCE_ROOT) / "Scripts" / "cargo-demo.keys");
        ASSERT_FALSE(script.empty());
        for (const HudCheck& h : kDemoLines)
            script += std::to_string(h.frame) + " hud hud" + std::to_string(h.frame) + ".svg\n";
        WriteFile(*dir_ / "demo.keys", script);
        first_ = new testsupport::ProgramRun(testsupport::runSimulator(
            {"run", "Karvex Cargo", "--keys", (*dir_ / "demo.keys").string(), "--state", (*dir_ / "state.json").string(),
             "--save", (*dir_ / "save.scn").string()},
            *dir_));
        reload_ = new testsupport::ProgramRun(testsupport::runSimulator(
            {"run", (*dir_ / "save.scn").string(), "--frames", "1", "--state", (*dir_ / "state2.json").string(),
             "--save", (*dir_ / "save2.scn").string()},
            *dir_));
    }
    static void TearDownTestSuite() {
        fs::remove_all(*dir_);
        delete dir_;
        delete first_;
        delete reload_;
    }
    void SetUp() override {
        ASSERT_EQ(first_->exitCode, 0) << first_->out << first_->err;
        ASSERT_EQ(reload_->exitCode, 0) << reload_->out << reload_->err;
    }

    static fs::path* dir_;
    static testsupport::ProgramRun* first_;
    static testsupport::ProgramRun* reload_;
};
fs::path* CargoDemo::dir_ = nullptr;
testsupport::ProgramRun* CargoDemo::first_ = nullptr;
testsupport::ProgramRun* CargoDemo::reload_ = nullptr;

TEST_F(CargoDemo, CargoLineShowsEachResult) {
    for (const HudCheck& h : kDemoLines)
        EXPECT_EQ(CargoLine(*dir_ / ("hud" + std::to_string(h.frame) + ".txt")), h.cargoLine) << "frame " << h.frame;
}

// The hold is the ship's meshes 24 + slot at the slot positions and its empty
// mass; the released cargoes are vessels of their cargo class again, and the
// grappled crate is gone.
TEST_F(CargoDemo, HoldAndReleasedCargoInTheState) {
    const JsonValue state = ReadState(*dir_ / "state.json");
    struct VesselCase {
        const char* name;
        const char* cls;
        const char* status;
        double emptyMass;  // kg
    } vessels[] = {
        {"Karvex Base", "Karvex", "landed", 101500},  // 100000 + the fuel drum of slot 1
        {"Karvex Hauler", "Karvex", "flight", 100800},  // 100000 + the crate of slot 2
        {"CARG01", "UCGO\\Cargos\\Crate", "landed", 800},
        {"Rover01", "UCGO\\Cargos\\Rover", "flight", 3200},
    };
    for (const VesselCase& c : vessels) {
        const JsonValue* v = FindVessel(state, c.name);
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ((*v)["class"].string(), c.cls) << c.name;
        EXPECT_EQ((*v)["status"].string(), c.status) << c.name;
        EXPECT_EQ((*v)["empty_mass"].number(), c.emptyMass) << c.name;
    }
    EXPECT_EQ(FindVessel(state, "Crate1"), nullptr) << "the grappled crate leaves the world";

    struct MeshCase {
        const char* ship;
        size_t index;
        const char* mesh;  // "" for a mesh slot that is empty again
        VECTOR3 offset;
    } meshes[] = {
        {"Karvex Base", 24, "", {0, 0, 0}},
        {"Karvex Base", 25, "UCGO\\FuelDrum", {-7.8834, 9.5488, -174.31}},
        {"Karvex Hauler", 24, "", {0, 0, 0}},
        {"Karvex Hauler", 26, "UCGO\\Crate", {-6.3067, 9.5488, -174.31}},
    };
    for (const MeshCase& c : meshes) {
        const JsonValue& list = (*FindVessel(state, c.ship))["meshes"];
        ASSERT_GT(list.size(), c.index) << c.ship;
        const JsonValue& m = list[c.index];
        EXPECT_EQ(m["name"].string(), c.mesh) << c.ship << " mesh " << c.index;
        if (*c.mesh == '\0') continue;
        EXPECT_EQ(m["visibility"].number(), 1) << "external views only";
        const VECTOR3 o = Vec(m["offset"]);
        EXPECT_EQ(o.x, c.offset.x);
        EXPECT_EQ(o.y, c.offset.y);
        EXPECT_EQ(o.z, c.offset.z);
    }
    EXPECT_EQ((*FindVessel(state, "Karvex Base"))["meshes"].size(), 26u);
    EXPECT_EQ((*FindVessel(state, "Karvex Hauler"))["meshes"].size(), 27u);
}

TEST_F(CargoDemo, LandedReleaseStandsBehindTheShipWithItsHeading) {
    const JsonValue state = ReadState(*dir_ / "state.json");
    const JsonValue& base = *FindVessel(state, "Karvex Base");
    const JsonValue& crate = *FindVessel(state, "CARG01");
    // Slot 0's release point is (-2.1, 0, -210) m of the ship's frame.
    const VECTOR3 local = InFrameOf(base, Sub(Vec(crate["rpos"]), Vec(base["rpos"])));
    EXPECT_NEAR(local.x, -2.1, 0.5);
    EXPECT_NEAR(local.z, -210.0, 0.5);
    EXPECT_DOUBLE_EQ(crate["surface"]["hdg"].number(), base["surface"]["hdg"].number());
}

TEST_F(CargoDemo, FlightReleaseIsPushedAlongItsOwnY) {
    const JsonValue state = ReadState(*dir_ / "state.json");
    const JsonValue& ship = *FindVessel(state, "Karvex Hauler");
    const JsonValue& rover = *FindVessel(state, "Rover01");
    // Released at frame 70 from slot 0 with the ship's velocity and
    // orientation, then 2 m/s^2 along its y axis for one 0.05 s step.
    const VECTOR3 dv = InFrameOf(ship, Sub(Vec(rover["rvel"]), Vec(ship["rvel"])));
    EXPECT_NEAR(dv.y, 0.1, 0.005);
    EXPECT_NEAR(dv.x, 0.0, 0.005);
    EXPECT_NEAR(dv.z, 0.0, 0.005);
    const VECTOR3 at = InFrameOf(ship, Sub(Vec(rover["rpos"]), Vec(ship["rpos"])));
    EXPECT_NEAR(at.x, -9.4601, 0.05);
    EXPECT_NEAR(at.y, 9.5488 + 0.05, 0.05);  // 0.1 m/s for the 10 frames since
    EXPECT_NEAR(at.z, -174.31, 0.05);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(rover["rot"][static_cast<size_t>(i)].number(), ship["rot"][static_cast<size_t>(i)].number(), 1e-9);
}

// Each ship's block holds its hold in "UCGO" lines right after the host's own
// lines and before the vessel's; loaded back, the hold is the same and saves
// the same lines.
TEST_F(CargoDemo, SavedHoldLoadsBackTheSame) {
    const std::string saved = testsupport::readFile(*dir_ / "save.scn");
    const std::string resaved = testsupport::readFile(*dir_ / "save2.scn");
    struct ShipCase {
        const char* ship;
        const char* firstLine;
    } ships[] = {
        {"Karvex Base", "UCGO @@0,1,0,0,@@1,1,1,1500,FuelDrum,@@2,1,0,0,@@3,1,0,0,@@4,1,0,0,@@5,1,0,0,"},
        {"Karvex Hauler", "UCGO @@0,1,0,0,@@1,1,0,0,@@2,1,1,800,Crate,@@3,1,0,0,@@4,1,0,0,@@5,1,0,0,@@6,1,0,0,"},
    };
    for (const ShipCase& c : ships) {
        const std::vector<std::string> lines = testsupport::blockLines(saved, c.ship);
        const std::vector<std::string> cargo = CargoLinesOf(saved, c.ship);
        ASSERT_EQ(cargo.size(), 6u) << c.ship;
        EXPECT_EQ(cargo[0], c.firstLine);
        const std::string last = "@@39,1,0,0,";
        EXPECT_EQ(cargo.back().substr(cargo.back().size() - last.size()), last) << c.ship;
        size_t first = 0;
        while (first < lines.size() && lines[first] != cargo[0]) ++first;
        ASSERT_GT(first, 0u);
        EXPECT_EQ(lines[first - 1].rfind("PRPLEVEL", 0), 0u) << c.ship << ": the host's lines come first";
        EXPECT_EQ(lines[first + cargo.size()].rfind("UMMUCREW ", 0), 0u) << c.ship << ": the crew's lines follow";
        EXPECT_EQ(CargoLinesOf(resaved, c.ship), cargo) << c.ship;
    }
    const JsonValue a = ReadState(*dir_ / "state.json");
    const JsonValue b = ReadState(*dir_ / "state2.json");
    for (const char* ship : {"Karvex Base", "Karvex Hauler"}) {
        const JsonValue& before = *FindVessel(a, ship);
        const JsonValue& after = *FindVessel(b, ship);
        EXPECT_EQ(after["empty_mass"].number(), before["empty_mass"].number()) << ship;
        std::vector<std::string> meshesBefore, meshesAfter;
        for (const JsonValue& m : before["meshes"].items())
            if (!m["name"].string().empty()) meshesBefore.push_back(m["name"].string());
        for (const JsonValue& m : after["meshes"].items())
            if (!m["name"].string().empty()) meshesAfter.push_back(m["name"].string());
        EXPECT_EQ(meshesAfter, meshesBefore) << ship;
    }
}

// ---- Without the cargo add-on ------------------------------------------------------

// The bundled root copied without the add-on's marker mesh; at --step 0.25 the
// system time at the end of frame n is n / 4 s, and the notices end 30 s after
// set-up.
class CargoWithoutAddon : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new fs::path(ScratchDir("cargo_nokit"));
        const fs::path root = *dir_ / "root";
        fs::copy(KARVEX_SOURCE_ROOT, root, fs::copy_options::recursive);
        fs::remove(root / "Meshes" / "UniversalCars" / "bin" / "ConfigDarkScreen.msh");
        std::string script = "1 camera internal\n10 key C\n";
        for (const Notice& n : kNotices)
            script += std::to_string(n.frame) + " state s" + std::to_string(n.frame) + ".json\n";
        script += "12 hud grapple.svg\n";
        script += "20 key 9\n22 hud select.svg\n";
        WriteFile(*dir_ / "nokit.keys", script);
        run_ = new testsupport::ProgramRun(testsupport::runSimulator(
            {"run", "Karvex Cargo", "--root", root.string(), "--step", "0.25", "--keys", (*dir_ / "nokit.keys").string(),
             "--save", (*dir_ / "save.scn").string()},
            *dir_));
    }
    static void TearDownTestSuite() {
        fs::remove_all(*dir_);
        delete dir_;
        delete run_;
    }
    void SetUp() override { ASSERT_EQ(run_->exitCode, 0) << run_->out << run_->err; }

    struct Notice {
        int frame;
        const char* debug;
    };
    static constexpr Notice kNotices[] = {
        // t = 1 s: 29 s left, first 10 s of a 15 s cycle
        {4, "KDR Manifest is compatible with \"Universal Cars & Cargo\" (UCGO) addon. "
            "Download at your simulator's add-on library (29)"},
        {44, "UCGO will push this addon one step further. (19)"},           // t = 11 s, 11 mod 15 = 11
        {64, "KDR Manifest is compatible with \"Universal Cars & Cargo\" (UCGO) addon. "
             "Download at your simulator's add-on library (14)"},           // t = 16 s, 16 mod 15 = 1
        {104, "Don't Miss universal Cars & Cargo for Orbiter (UCGO) (4)"},  // t = 26 s: blinking, on
        {107, ""},                                                          // t = 26.75 s: off
        {108, "Don't Miss universal Cars & Cargo for Orbiter (UCGO) (3)"},  // t = 27 s: on
        {124, ""},                                                          // t = 31 s: ended
        {200, ""},                                                          // and never again
    };
    static fs::path* dir_;
    static testsupport::ProgramRun* run_;
};
fs::path* CargoWithoutAddon::dir_ = nullptr;
testsupport::ProgramRun* CargoWithoutAddon::run_ = nullptr;

TEST_F(CargoWithoutAddon, NoticesCountDownAndEnd) {
    for (const Notice& n : kNotices)
        EXPECT_EQ(ReadState(*dir_ / ("s" + std::to_string(n.frame) + ".json"))["debug"].string(), n.debug)
            << "frame " << n.frame;
}

TEST_F(CargoWithoutAddon, HoldStaysInert) {
    EXPECT_EQ(CargoLine(*dir_ / "grapple.txt"), "bad config, mesh not found or slot not declared");
    EXPECT_EQ(CargoLine(*dir_ / "select.txt"), "none - selected");
    const JsonValue state = ReadState(*dir_ / "s200.json");
    EXPECT_NE(FindVessel(state, "Crate1"), nullptr) << "the crate in range stays where it was";
    for (const char* ship : {"Karvex Base", "Karvex Hauler"}) {
        const JsonValue& v = *FindVessel(state, ship);
        EXPECT_EQ(v["empty_mass"].number(), 100000) << ship << ": the scenario's cargo is not taken aboard";
        EXPECT_EQ(v["meshes"].size(), 2u) << ship;
    }
    // The block's hold line is kept and written back unchanged.
    const std::string saved = testsupport::readFile(*dir_ / "save.scn");
    EXPECT_TRUE(CargoLinesOf(saved, "Karvex Base").empty());
    EXPECT_EQ(CargoLinesOf(saved, "Karvex Hauler"),
              std::vector<std::string>{"UCGO @@0,1,1,3200,Rover,@@1,1,0,0,@@2,1,1,800,Crate,"});
}

// ---- A hauler class of our own -------------------------------------------------------

// KxHauler (tests/fixtures/hauler) over the cargo test root, one class per
// set-up; each ship flies alone, since the debug line is shared.
std::string HaulerScenario(const std::string& cls, const std::string& lines) {
    return "BEGIN_ENVIRONMENT\n  System Sol\nEND_ENVIRONMENT\nBEGIN_FOCUS\n  Ship H1\nEND_FOCUS\nBEGIN_SHIPS\n" +
           testsupport::vesselBlock("H1", cls,
                                    "  STATUS Orbiting Earth\n  RPOS 7000000.00 0.00 0.00\n"
                                    "  RVEL 0.00 0.00 7546.05\n  AROT 0.00 0.00 0.00\n" + lines) +
           "END_SHIPS\n";
}

JsonValue RunHauler(const std::string& cls, const std::string& lines) {
    const fs::path dir = ScratchDir("cargo_hauler_" + cls);
    WriteFile(dir / "h.scn", HaulerScenario(cls, lines));
    const testsupport::ProgramRun r = testsupport::runSimulator(
        {"run", (dir / "h.scn").string(), "--root", std::string(KARVEX_TEST_DATA) + "/cargo-root", "--frames", "2",
         "--state", (dir / "state.json").string()},
        dir);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    JsonValue state = ReadState(dir / "state.json");
    fs::remove_all(dir);
    return state;
}

TEST(CargoSetUpOrder, MissingCallIsNamedOnTheDebugLine) {
    struct Case {
        const char* cls;
        const char* debug;
    } cases[] = {
        {"KxHaulerNoDeclare", "UCGO SDK ERROR: You forgot to call DeclareCargoSlot() in your code. See Doc!"},
        {"KxHaulerNoInit", "UCGO SDK ERROR: You forgot to call Init() in your code. See doc !"},
        {"KxHauler", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(RunHauler(c.cls, "")["debug"].string(), c.debug) << c.cls;
}

// Slot 0 is turned (0, 90, 0) degrees and slot 1 (30, 0, -45): each cargo mesh
// gets one rotation per non-zero component, x before z, about the mesh origin.
TEST(CargoSlotRotation, NewVisualTurnsTheCargoMeshes) {
    const JsonValue state = RunHauler("KxHauler", "  UCGO @@0,1,1,800,Crate,@@1,1,1,3200,Rover,@@2,1,1,800,Crate,\n");
    const JsonValue& ship = *FindVessel(state, "H1");
    ASSERT_TRUE(ship["visual"].boolean());
    struct Transform {
        double mesh;
        VECTOR3 axis;
        double angleDeg;
    } expected[] = {
        {24, {0, 1, 0}, 90},
        {25, {1, 0, 0}, 30},
        {25, {0, 0, 1}, -45},
    };
    const JsonValue& got = ship["mesh_transforms"];
    ASSERT_EQ(got.size(), std::size(expected)) << "slot 2 is not turned";
    for (size_t i = 0; i < std::size(expected); ++i) {
        const JsonValue& t = got[i];
        EXPECT_EQ(t["mesh"].number(), expected[i].mesh) << i;
        EXPECT_EQ(t["group"].number(), -1) << i << ": the whole mesh";
        EXPECT_EQ(t["type"].string(), "rotate") << i;
        const VECTOR3 axis = Vec(t["axis"]), ref = Vec(t["ref"]);
        EXPECT_EQ(axis.x, expected[i].axis.x);
        EXPECT_EQ(axis.y, expected[i].axis.y);
        EXPECT_EQ(axis.z, expected[i].axis.z);
        EXPECT_EQ(ref.x * ref.x + ref.y * ref.y + ref.z * ref.z, 0.0);
        // Handed over at single precision.
        EXPECT_NEAR(t["angle"].number(), expected[i].angleDeg * M_PI / 180, 1e-6) << i;
    }
}

}  // namespace
