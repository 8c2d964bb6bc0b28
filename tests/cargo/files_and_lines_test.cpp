// Cargo files (listing, selection line, FindNoCase) and the hold's
// scenario lines.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cargo/cargo_fixture.h"
#include "cargo/config_files.h"

namespace cargotest {
namespace {

// Checks how cargo files are found, listed and described, and how a hold's contents travel through
// scenario text. Apart from the plain search test, each case starts a simulator over a test root
// and makes a Hauler, whose class set-up lists the cargo folder; files must therefore be written
// before ship() is called. The hold is then driven directly, or saved with the scenario and read
// back. Hauler::setUp is shared static state that the fixture resets before each test.
TEST(CargoFindNoCase, FindsThePatternByItsFirst21Characters) {
    struct Case { const char* text; const char* pattern; int at; };  // -1: not found
    // The two alphabet rows pin the limit: a 26-letter pattern matches a text of only its first 21
    // letters, while a 20-letter text is too short for a 21-letter pattern. An empty pattern is
    // not found, unlike with strstr.
    const Case cases[] = {
        {"config\\vessels\\ucgo\\cargos\\x", "UCGO\\Cargos\\", 15},
        {"UCGO\\Cargos\\Crate", "ucgo\\cargos\\", 0},
        {"abcdefghijklmnopqrstu", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0},
        {"abcdefghijklmnopqrst", "ABCDEFGHIJKLMNOPQRSTU", -1},
        {"", "a", -1},
        {"abc", "", -1},
        {"Massive", "mass", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const char* found = cargo::FindNoCase(c.text, c.pattern);
        EXPECT_EQ(found ? static_cast<int>(found - c.text) : -1, c.at);
    }
}

TEST_F(CargoTest, SelectionCyclesThroughTheListingWithItsDescriptionLine) {
    start();
    Hauler* h = ship();
    ASSERT_EQ(h->hold.ConfigCount(), 17);
    EXPECT_STREQ(h->hold.SelectedDescription(), "0-Caf mass:100kg [Accent]") << "cut before the accented letter";
    struct Case { int index; const char* line; };
    // Indices rise and then return to 0, so the last row proves the wrap from 16, the last of the
    // 17 files, back to the first.
    const Case cases[] = {
        {1, "1-Reactor core mass:10000kg [Anvil]"},
        {2, "2-Truss beam 12 m mass:2400kg [Beam]"},
        {3, "3-Box with a dot mass:900kg [Big.Box]"},
        {4, "4-Food crate mass:800kg [Crate]"},
        {5, "5-mass driver mass:0kg [Driver]"},
        {8, "8-Fuel mass:800kg [Fraction]"},
        {12, "12-Long name mass:400kg [LongNamedCargoContainerForTheOuterRim]"},
        {16, "16-Six hundred mass:600kg [Six]"},
        {0, "0-Caf mass:100kg [Accent]"},
    };
    int selected = 0;
    for (const Case& c : cases) {
        const char* line = nullptr;
        // Steps at least once, then on to the wanted row: from 5 to 8 takes three calls. An index
        // the selection never reaches would loop forever.
        do {
            line = h->hold.SelectNextCargoConfig();
            selected = h->hold.SelectedConfig();
        } while (selected != c.index);
        EXPECT_STREQ(line, c.line);
    }
}

TEST_F(CargoTest, ListingLeavesOutNamesTooLongToKeep) {
    start("cargo-empty", true);
    const std::filesystem::path dir = scratch_ / "Config/Vessels/UCGO/Cargos";
    // With ".cfg" added the names are 98 and 99 characters long, one on each side of the limit.
    const std::string kept(94, 'k'), dropped(95, 'd');
    std::ofstream(dir / (kept + ".cfg")) << "UcDescription = kept\nMass = 5\n";
    std::ofstream(dir / (dropped + ".cfg")) << "UcDescription = dropped\nMass = 5\n";
    Hauler* h = ship();
    ASSERT_EQ(h->hold.ConfigCount(), 1);
    EXPECT_EQ(std::string(h->hold.ConfigFile(0)), kept + ".cfg");
    EXPECT_EQ(std::string(h->hold.SelectedDescription()), "0-kept mass:5kg [" + kept + "]");
    // Frees the name H1 for the next ship; h is stale until it is assigned again.
    oapiDeleteVessel(oapiGetVesselByName("H1"));

    // The second ship's set-up finds only the overlong name, so its listing is empty. Late.cfg
    // arrives after that and must not change the answer "none".
    std::filesystem::remove(dir / (kept + ".cfg"));
    h = ship();
    std::filesystem::remove(dir / (dropped + ".cfg"));
    std::ofstream(dir / "Late.cfg") << "Mass = 5\n";
    EXPECT_STREQ(h->hold.SelectNextCargoConfig(), "none") << "files added later are not seen";
}

// A released cargo's class is "UCGO\Cargos\<name>" on a scenario line, so a
// file whose name that line cannot carry is neither listed nor loaded, and a
// hold filled from the rest saves and loads back.
TEST_F(CargoTest, FileNamesAScenarioCannotHoldAreNotListedOrLoaded) {
    start("cargo-empty", true);
    const std::filesystem::path dir = scratch_ / "Config/Vessels/UCGO/Cargos";
    // Complete and loadable content, so that only the file name can be the cause of a refusal.
    const char* kFile = "MeshName = UCGO\\Crate\nUcDescription = odd\nMass = 5\nP = 0 1 0  0 1 0  0 0 1  UCGOCG\n";
    struct Case { const char* name; int load; };
    const Case cases[] = {
        {"Box ", cargo::kBadConfig},     {" Box", cargo::kBadConfig},       {"Line\nBreak", cargo::kBadConfig},
        {"Ret\rurn", cargo::kBadConfig}, {"Tab\tbed", cargo::kBadConfig},   {"Semi;colon", cargo::kBadConfig},
        {"Del\x7f", cargo::kBadConfig},  {"Co:lon", cargo::kNothing},
    };
    for (const Case& c : cases) std::ofstream(dir / (std::string(c.name) + ".cfg")) << kFile;
    std::ofstream(dir / "Inner Blank.cfg") << kFile;
    std::filesystem::create_directories(scratch_ / "Meshes/UCGO");
    // The file text names this mesh, and Inner Blank has to load fully for the release and round
    // trip below.
    std::ofstream(scratch_ / "Meshes/UCGO/Crate.msh") << "MSHX1\nGROUPS 1\n";
    Hauler* h = ship();
    // Nine files were written; the eight names in cases are all left out.
    ASSERT_EQ(h->hold.ConfigCount(), 1);
    EXPECT_STREQ(h->hold.ConfigFile(0), "Inner Blank.cfg") << "a blank inside the name is kept";
    for (const Case& c : cases) EXPECT_EQ(h->hold.LoadCargoIntoSlot(c.name, 0), c.load) << c.name;
    ASSERT_EQ(h->hold.LoadCargoIntoSlot("Inner Blank", 0), cargo::kDone);
    ASSERT_EQ(h->hold.ReleaseCargo(0), 1);
    const std::string saved = sim_->saveScenarioText();
    EXPECT_NE(saved.find(":UCGO\\Cargos\\Inner Blank\n"), std::string::npos) << saved;
    // The simulator is rebuilt by hand because start() with a writable root would delete the
    // scratch folder and copy it afresh, losing the files written above.
    sim_.reset();
    sim::Options o;
    o.root = scratch_.string();
    sim_ = std::make_unique<sim::Simulator>(o);
    sim::registerAddonClasses(*sim_);
    sim_->registerClass("Hauler", &initHauler, &exitHauler);
    const sim::Status st = sim_->loadScenarioText(saved);
    ASSERT_TRUE(st.ok) << st.error;
    EXPECT_EQ(sim_->saveScenarioText(), saved);
}

// Holds set up while the folder is unchanged share the listing made for the
// first; a changed folder is listed anew, and a hold keeps the listing of its
// own set-up.
TEST_F(CargoTest, ListingIsReusedWhileTheFolderIsUnchanged) {
    start("cargo-empty", true);
    const std::filesystem::path dir = scratch_ / "Config/Vessels/UCGO/Cargos";
    std::ofstream(dir / "A.cfg") << "Mass = 5\n";
    // An hour back, because a folder changed just now is listed at every set-up and the reuse
    // would never show.
    const auto settled = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    // Set after A.cfg is written, since creating a file updates the folder's own time.
    std::filesystem::last_write_time(dir, settled);
    Hauler* first = ship(false, "H1");
    ASSERT_EQ(first->hold.ConfigCount(), 1);

    // A file slipped in under the old time is not seen: the folder counts as unchanged.
    std::ofstream(dir / "B.cfg") << "Mass = 5\n";
    std::filesystem::last_write_time(dir, settled);
    Hauler* second = ship(false, "H2");
    ASSERT_EQ(second->hold.ConfigCount(), 1);
    // Compares the pointers, not the texts: both holds must read the same stored name.
    EXPECT_EQ(second->hold.ConfigFile(0), first->hold.ConfigFile(0)) << "one listing for both";

    // Still 59 minutes in the past, so the new listing is due to the changed time and not to a
    // recent change.
    std::filesystem::last_write_time(dir, settled + std::chrono::minutes(1));
    Hauler* third = ship(false, "H3");
    ASSERT_EQ(third->hold.ConfigCount(), 2);
    EXPECT_STREQ(third->hold.ConfigFile(1), "B.cfg");
    EXPECT_EQ(first->hold.ConfigCount(), 1);

    // A folder changed just now is listed at every set-up.
    std::filesystem::remove(dir / "A.cfg");
    // The folder now holds B.cfg alone, then B.cfg and C.cfg for the fifth ship. The two changes
    // may fall so close together that the folder time cannot tell them apart.
    Hauler* fourth = ship(false, "H4");
    std::ofstream(dir / "C.cfg") << "Mass = 5\n";
    Hauler* fifth = ship(false, "H5");
    EXPECT_EQ(fourth->hold.ConfigCount(), 1);
    EXPECT_EQ(fifth->hold.ConfigCount(), 2);
    oapiDeleteVessel(oapiGetVesselByName("H1"));
    // A.cfg is gone from disk and H1 is deleted, yet the second hold still reads the name from the
    // shared listing.
    EXPECT_STREQ(second->hold.ConfigFile(0), "A.cfg") << "the listing outlives the hold that made it";
}

TEST_F(CargoTest, EmptyHoldSavesSixLinesOfEntries) {
    start();
    ship();
    const std::string saved = sim_->saveScenarioText();
    std::vector<std::string> lines;
    // Skips the five characters of "UCGO " and keeps the value up to the line's end.
    for (size_t at = saved.find("UCGO @@"); at != std::string::npos; at = saved.find("UCGO @@", at + 1))
        lines.push_back(saved.substr(at + 5, saved.find('\n', at) - at - 5));
    ASSERT_EQ(lines.size(), 6u) << saved;
    EXPECT_EQ(lines[0], "@@0,1,0,0,@@1,1,0,0,@@2,1,0,0,@@3,1,0,0,@@4,1,0,0,@@5,1,0,0,@@6,1,0,0,@@7,1,0,0,");
    // A line closes once its value passes 70 characters. Entries take 10 characters for slots 0 to
    // 9 and 11 from slot 10 on: seven make exactly 70, so slot 7 still joins the first line (80).
    // The second holds 8 to 14 (20 + 55 = 75), the next three hold seven each (77), and 36 to 39
    // are left over.
    const char* firsts[] = {"@@0,", "@@8,", "@@15,", "@@22,", "@@29,", "@@36,"};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(lines[i].rfind(firsts[i], 0), 0u) << lines[i];
    EXPECT_EQ(lines[5], "@@36,1,0,0,@@37,1,0,0,@@38,1,0,0,@@39,1,0,0,");
}

TEST_F(CargoTest, NothingDeclaredWritesNoHoldLine) {
    start();
    // Must come before ship(), because the class set-up reads it while the vessel is being made.
    Hauler::setUp = HoldSetUp::kInitOnly;
    ship();
    EXPECT_EQ(sim_->saveScenarioText().find("UCGO @@"), std::string::npos);
}

TEST_F(CargoTest, SavedHoldLoadsBackTheSame) {
    start();
    Hauler* h = ship();
    ASSERT_EQ(h->hold.LoadCargoIntoSlot("Crate", 0), cargo::kDone);
    ASSERT_EQ(h->hold.LoadCargoIntoSlot("Fraction", 3), cargo::kDone);
    ASSERT_EQ(h->hold.LoadCargoIntoSlot("Big.Box", 21), cargo::kDone);
    ASSERT_EQ(h->hold.LoadCargoIntoSlot("LongNamedCargoContainerForTheOuterRim", 39), cargo::kDone);
    h->hold.SetSlotDoorState(0, 21);
    const std::string first = sim_->saveScenarioText();
    EXPECT_NE(first.find("UCGO @@0,1,1,800,Crate,@@1,1,0,0,"), std::string::npos) << first;
    EXPECT_NE(first.find("@@3,1,1,800,Fraction,"), std::string::npos) << "the fraction is cut";

    // Replaces the simulator and with it the first ship, so h must not be used until it is fetched
    // again below.
    start();
    ASSERT_TRUE(sim_->loadScenarioText(first).ok);
    h = static_cast<Hauler*>(sim_->vessel("H1")->iface);
    EXPECT_EQ(h->hold.GetCargoCount(), 4);
    EXPECT_EQ(h->hold.Slot(3).mass, 800) << "the saved mass, not the file's";
    // No frame is run after loading, so DoorStep has not yet applied the ship's open door to the
    // slot.
    EXPECT_EQ(h->hold.Slot(21).open, 0) << "until the next frame";
    EXPECT_STREQ(h->hold.Slot(39).name, "LongNamedCargoContainerForTheOuterRim");
    // Ship plus Crate, Fraction, Big.Box and the long-named container: 102900 kg.
    EXPECT_EQ(view().emptyMass, 100000 + 800 + 800 + 900 + 400);
    EXPECT_EQ(cargoMesh(21), "UCGO\\Crate");
    EXPECT_EQ(sim_->saveScenarioText(), first);
}

TEST_F(CargoTest, UnusableEntriesLeaveTheirSlotEmptyAndReadingGoesOn) {
    struct Case {
        const char* what;
        const char* line;
        int consumed;
        std::vector<int> filled;  // slots holding a cargo afterwards
    };
    // An entry reads slot, open flag, occupied flag, mass and, when occupied, name, each closed by
    // a comma; without the last comma the entry is dropped. The "UCGO @@" start alone decides
    // consumption: "@@junk" still returns 1, while 0 leaves the line to the ship's other parsing.
    const Case cases[] = {
        {"good entries", "UCGO @@0,1,1,800,Crate,@@1,1,0,0,@@2,0,1,850,Rover,", 1, {0, 2}},
        {"occupied flag 2", "UCGO @@3,1,2,0,@@4,1,1,800,Crate,", 1, {4}},
        {"slot 40", "UCGO @@40,1,1,800,Crate,@@5,1,1,800,Crate,", 1, {5}},
        {"open flag 7", "UCGO @@1,7,1,800,Crate,@@6,1,1,800,Crate,", 1, {6}},
        {"file gone", "UCGO @@0,1,1,800,Missing,@@1,1,1,800,Crate,", 1, {1}},
        {"mass over 10000", "UCGO @@0,1,1,20000,Crate,@@1,1,1,800,Crate,", 1, {1}},
        {"name refused", "UCGO @@0,1,1,800,..\\Karvex,@@1,1,1,800,Crate,", 1, {1}},
        {"name too long", "UCGO @@0,1,1,800,xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                          "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx,@@1,1,1,800,Crate,", 1, {1}},
        {"slot filled twice", "UCGO @@0,1,1,800,Crate,@@0,1,1,3200,Rover,", 1, {0}},
        {"comma missing", "UCGO @@0,1,1,800,Crate", 1, {}},
        {"no usable entry", "UCGO @@junk", 1, {}},
        {"not a hold line", "UCGO 0,1,1,800,Crate,", 0, {}},
        {"another key", "UCGOX @@0,1,1,800,Crate,", 0, {}},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Hauler* h = ship();
        EXPECT_EQ(h->hold.LoadCargoLine(c.line), c.consumed);
        std::vector<int> filled;
        for (int s = 0; s < cargo::kSlotCount; ++s)
            if (h->hold.Slot(s).occupied) filled.push_back(s);
        EXPECT_EQ(filled, c.filled);
        EXPECT_EQ(h->hold.GetCargoCount(), static_cast<int>(c.filled.size()));
        if (!c.filled.empty()) {
            // In the row that fills slot 0 twice this shows that the first entry wins: 800, not
            // 3200.
            EXPECT_EQ(h->hold.Slot(c.filled[0]).mass, 800);
        }
        // The next row needs an empty hold and the name H1 again.
        oapiDeleteVessel(oapiGetVesselByName("H1"));
    }
}

}  // namespace
}  // namespace cargotest
