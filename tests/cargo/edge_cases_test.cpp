// Edges of the hold that its main-path tests leave open: grappling into an
// undeclared slot, the length of the configuration list, what cuts a
// description and how long a describer line is, the mass of the description
// line, a negative saved mass, where a hold line is split, the start of the
// notice's blinking and the empty mass of a released cargo.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cargo/cargo_fixture.h"

namespace cargotest {
namespace {

namespace fs = std::filesystem;

// A private copy of the empty cargo root, with the crate's mesh and the files
// the case writes into its cargo folder.
class CargoFileEdges : public CargoTest {
protected:
    fs::path folder() const { return scratch_ / "Config/Vessels/UCGO/Cargos"; }
    void write(const std::string& file, const std::string& text) {
        std::ofstream(folder() / file, std::ios::binary) << text;
    }
    void withCrateMesh() {
        fs::create_directories(scratch_ / "Meshes/UCGO");
        fs::copy_file(fs::path(KARVEX_TEST_DATA) / "cargo-root/Meshes/UCGO/Crate.msh", scratch_ / "Meshes/UCGO/Crate.msh");
    }
    // Every description line of the listing, in selection order.
    static std::vector<std::string> descriptionLines(CargoManager& hold) {
        std::vector<std::string> lines{hold.SelectedDescription()};
        for (int i = 1; i < hold.ConfigCount(); ++i) lines.push_back(hold.SelectNextCargoConfig());
        return lines;
    }
    // Whether one of the lines reads "<index>-" and then tail.
    static bool listed(const std::vector<std::string>& lines, const std::string& tail) {
        for (const std::string& l : lines)
            if (const size_t dash = l.find('-'); dash != std::string::npos && l.substr(dash + 1) == tail) return true;
        return false;
    }
};

constexpr char kAttachLine[] = "P = 0 1 0  0 1 0  0 0 1  UCGOCG\n";

TEST_F(CargoTest, GrappleIntoAnUndeclaredSlotIsABadConfig) {
    start();
    Hauler::setUp = HoldSetUp::kNothing;
    Hauler* h = ship();
    ASSERT_EQ(h->hold.Init(h->GetHandle()), 1);
    h->hold.DeclareCargoSlot(0, Hauler::SlotPosition(0), _V(0, 0, 0));
    cargoAt("C1", "Crate", _V(0, 0, 20));
    EXPECT_EQ(h->hold.GrappleCargo(5), cargo::kBadConfig);
    EXPECT_EQ(h->hold.Slot(5).occupied, 0);
    EXPECT_TRUE(sim_->vessel("C1"));
    EXPECT_EQ(h->hold.GrappleCargo(0), cargo::kDone);
}

TEST_F(CargoFileEdges, AtMostNinetyEightFilesAreListed) {
    start("cargo-empty", true);
    for (int i = 0; i < 99; ++i) write("C" + std::to_string(100 + i) + ".cfg", "Mass = 5\n");
    Hauler* h = ship();
    EXPECT_EQ(h->hold.ConfigCount(), 98);
}

// A description ends at the first code below 14 (the CR of a CRLF file
// included); code 14 itself is kept.
TEST_F(CargoFileEdges, DescriptionEndsAtTheFirstCodeBelowFourteen) {
    start("cargo-empty", true);
    withCrateMesh();
    write("Crlf.cfg", std::string("MeshName = UCGO\\Crate\r\nUcDescription = Crlf crate\r\nMass = 800\r\n") + kAttachLine);
    write("Shift.cfg", std::string("MeshName = UCGO\\Crate\nUcDescription = Shift\x0Eout\nMass = 800\n") + kAttachLine);
    write("Tab.cfg", std::string("MeshName = UCGO\\Crate\nUcDescription = Tab\x0Bped\nMass = 800\n") + kAttachLine);
    Hauler* h = ship();
    ASSERT_EQ(h->hold.ConfigCount(), 3);
    const std::vector<std::string> lines = descriptionLines(h->hold);
    struct Case {
        const char* cargo;
        const char* description;
    };
    const Case cases[] = {{"Crlf", "Crlf crate"}, {"Shift", "Shift\x0Eout"}, {"Tab", "Tab"}};
    for (int slot = 0; slot < 3; ++slot) {
        const Case& c = cases[slot];
        SCOPED_TRACE(c.cargo);
        const std::string tail = std::string(c.description) + " mass:800kg [" + c.cargo + "]";
        EXPECT_TRUE(listed(lines, tail)) << tail;
        ASSERT_EQ(h->hold.LoadCargoIntoSlot(c.cargo, slot), cargo::kDone);
        EXPECT_STREQ(h->hold.Slot(slot).description, c.description);
    }
}

// The describer reads lines of up to 149 characters whole; the rest of a
// longer line is a line of its own. The mass here stands at a line's end.
// Without a mass line, or with a negative one, the description shows 0 kg.
TEST_F(CargoFileEdges, DescriptionLineMass) {
    start("cargo-empty", true);
    write("A149.cfg", std::string(140, 'x') + "Mass=9999\n");
    write("B150.cfg", std::string(141, 'x') + "Mass=9999\n");
    write("C.cfg", "UcDescription = Weightless\n");
    write("D.cfg", "UcDescription = Below\nMass = -50\n");
    Hauler* h = ship();
    ASSERT_EQ(h->hold.ConfigCount(), 4);
    const std::vector<std::string> lines = descriptionLines(h->hold);
    for (const char* want : {"unknow mass:9999kg [A149]", "unknow mass:999kg [B150]", "Weightless mass:0kg [C]",
                             "Below mass:0kg [D]"})
        EXPECT_TRUE(listed(lines, want)) << want;
}

TEST_F(CargoTest, SavedEntryWithNegativeMassLeavesItsSlotEmpty) {
    struct Case {
        const char* line;
        int occupied;
    };
    const Case cases[] = {
        {"UCGO @@0,1,1,-1,Crate,", 0},
        {"UCGO @@0,1,1,0,Crate,", 1},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Hauler* h = ship();
        EXPECT_EQ(h->hold.LoadCargoLine(c.line), 1);
        EXPECT_EQ(h->hold.Slot(0).occupied, c.occupied);
        oapiDeleteVessel(oapiGetVesselByName("H1"));
    }
}

// A hold line is written once its value is longer than 70 characters: a value
// of exactly 70 goes on, one of 71 is written.
TEST_F(CargoTest, HoldLineIsWrittenOnceLongerThanSeventyCharacters) {
    struct Case {
        const char* loaded;
        const char* firstLine;
    };
    const Case cases[] = {
        {"UCGO @@0,1,1,400,LongNamedCargoContainerForTheOuterRim,",  // 50 + 10 + 10 = 70, then 80
         "@@0,1,1,400,LongNamedCargoContainerForTheOuterRim,@@1,1,0,0,@@2,1,0,0,@@3,1,0,0,"},
        {"UCGO @@0,1,1,1234,LongNamedCargoContainerForTheOuterRim,",  // 51 + 10 + 10 = 71
         "@@0,1,1,1234,LongNamedCargoContainerForTheOuterRim,@@1,1,0,0,@@2,1,0,0,"},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loaded);
        Hauler* h = ship();
        ASSERT_EQ(h->hold.LoadCargoLine(c.loaded), 1);
        ASSERT_EQ(h->hold.Slot(0).occupied, 1);
        const std::string saved = sim_->saveScenarioText();
        const size_t at = saved.find("UCGO @@");
        ASSERT_NE(at, std::string::npos) << saved;
        EXPECT_EQ(saved.substr(at + 5, saved.find('\n', at) - at - 5), c.firstLine);
        oapiDeleteVessel(oapiGetVesselByName("H1"));
    }
}

// Made at system time 0 without the add-on, the ship's notices end at 30 s;
// with 5 s or less left they blink.
TEST_F(CargoTest, MissingAddOnNoticeBlinksFromFiveSecondsLeft) {
    start("cargo-nokit", false, 0.25);
    ship();
    struct Case {
        double t;
        std::string text;
    };
    const Case cases[] = {
        {24.75, "KDR Manifest is compatible with \"Universal Cars & Cargo\" (UCGO) addon. Download at "
                "your simulator's add-on library (5)"},
        {25.0, "Don't Miss universal Cars & Cargo for Orbiter (UCGO) (5)"},
    };
    for (const Case& c : cases) {
        while (sim_->sysTime() < c.t) sim_->runFrame();
        ASSERT_EQ(sim_->sysTime(), c.t);
        EXPECT_EQ(sim_->debugString(), c.text) << "at " << c.t;
    }
}

// A released cargo weighs what its slot held, not what its file says.
TEST_F(CargoTest, ReleasedCargoTakesTheSlotsMass) {
    start();
    for (const bool landed : {false, true}) {
        SCOPED_TRACE(landed ? "landed" : "in flight");
        Hauler* h = ship(landed);
        ASSERT_EQ(h->hold.LoadCargoLine("UCGO @@0,1,1,1234,Crate,"), 1);
        ASSERT_EQ(h->hold.Slot(0).mass, 1234);
        ASSERT_EQ(h->hold.ReleaseCargo(0), 1);
        const std::optional<sim::VesselView> c = sim_->vessel("CARG01");
        ASSERT_TRUE(c);
        EXPECT_EQ(c->emptyMass, 1234);
        EXPECT_EQ(view().emptyMass, kShipEmptyMass);
        oapiDeleteVessel(c->handle);
        oapiDeleteVessel(oapiGetVesselByName("H1"));
    }
}

}  // namespace
}  // namespace cargotest
