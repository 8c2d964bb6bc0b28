// The built-in stand-ins: crew vessels, cargo vessels and the docking
// partner, over a small root folder made by the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "addons/addons.h"
#include "core/simulator.h"
#include "headless/host_test_support.h"
#include "host/outside_addons.h"

namespace {

namespace fs = std::filesystem;

// Parent folders are made first because an ofstream does not create them. Binary mode keeps line
// ends as given, and a file already at the path is replaced.
void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Builds one ship entry in a fixed orbit. The extra lines go in verbatim just before END, so a
// caller must indent them and end them with a newline, or END would run into the last one.
std::string block(const std::string& name, const std::string& cls, const std::string& lines = "") {
    return name + ":" + cls + "\n  STATUS Orbiting Earth\n  RPOS 7000000 0 0\n  RVEL 0 0 7546.05\n" + lines + "END\n";
}

// The blocks are pasted in as they stand, so several ships are given by joining the results of
// block().
std::string scenario(const std::string& focus, const std::string& blocks) {
    return "BEGIN_ENVIRONMENT\n  System Sol\nEND_ENVIRONMENT\nBEGIN_FOCUS\n  Ship " + focus +
           "\nEND_FOCUS\nBEGIN_SHIPS\n" + blocks + "END_SHIPS\n";
}

// The pointer leads into the view's own list, so it lasts only as long as that view. Callers that
// read through it keep the view in a local variable first. Gives null when no point has both the
// side and the id.
const sim::AttachmentView* findAttachment(const sim::VesselView& v, bool toParent, const char* id) {
    for (const auto& a : v.attachments)
        if (a.toParent == toParent && a.id == id) return &a;
    return nullptr;
}

// The comparison yields 0 or 1, so adding it counts the matches.
int countSide(const sim::VesselView& v, bool toParent) {
    int n = 0;
    for (const auto& a : v.attachments) n += a.toParent == toParent;
    return n;
}

// Compares each component to within a few units in the last place and goes on after a mismatch, so
// one run reports all wrong components.
void expectVec(const VECTOR3& v, double x, double y, double z) {
    EXPECT_DOUBLE_EQ(v.x, x);
    EXPECT_DOUBLE_EQ(v.y, y);
    EXPECT_DOUBLE_EQ(v.z, z);
}

// Each test works on a root folder of its own making and a simulator over it. The folder outlives
// the simulator: start() swaps the simulator while the files stay, which lets a test change a file
// and then see what a fresh load makes of it.
class AddonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folder.
        // Clearing it first removes what an aborted run with the same id may have left.
        root_ = fs::path(::testing::TempDir()) / ("addons_root_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        // The words after the mesh name must be dropped when it is read. The nine numbers of P are
        // position, direction and rotation, three each, followed by the id of the point.
        writeFile(root_ / "Config/Vessels/UCGO/Cargos/Crate.cfg",
                  "; a crate\nMeshName = UCGO\\Crate extra words\nUcDescription = Food crate\nMass = 800\n"
                  "Size = 1.5\nP = 0 1.2 0  0 1 0  0 0 1  UCGOCG\n");
        writeFile(root_ / "Config/Vessels/UCGO/Cargos/Loose.cfg",
                  "MeshName = UCGO\\Crate\nUcDescription = no point\nMass = 50\n");
        // Each line here is bad in its own way: a mesh path that climbs out of its folder, a
        // second mass that is not a number, and a P line with an id but no numbers.
        writeFile(root_ / "Config/Vessels/UCGO/Cargos/Odd.cfg",
                  "MeshName = ..\\..\\secret\nMass = 250\nMass = oops\nP UCGOCG without numbers =\n");
        writeFile(root_ / "Meshes/UCGO/Crate.msh", "MSHX1\nGROUPS 2\n");
        writeFile(root_ / "Meshes/UMmu/ummu.msh", "MSHX1\nGROUPS 3\n");
        writeFile(root_ / "Meshes/UMmu/ummuMED.msh", "MSHX1\nGROUPS 3\n");
        // writeEvaRecord() opens its file without making parents, so it relies on this folder.
        fs::create_directories(root_ / "Config");
        start();
    }
    void TearDown() override {
        // The simulator goes before the folder, so its files are not deleted while it still
        // exists.
        sim_.reset();
        fs::remove_all(root_);
    }
    void start() {
        // Resetting first destroys the old simulator before the new one is built. Assigning the
        // new one alone would let both exist for a moment.
        sim_.reset();
        sim::Options o;
        o.root = root_.string();
        sim_ = std::make_unique<sim::Simulator>(o);
        // Classes are registered with one simulator, so each new one needs this again before a
        // scenario that uses them is loaded.
        sim::registerAddonClasses(*sim_);
        hosttest::failOnViolation(*sim_);
    }
    // A failed ASSERT leaves only this function, not the test that called it. That is why callers
    // wrap it in ASSERT_NO_FATAL_FAILURE.
    void load(const std::string& text) {
        sim::Status st = sim_->loadScenarioText(text);
        ASSERT_TRUE(st.ok) << st.error;
    }
    // Saves, reloads into a fresh simulator and saves again: both texts must match.
    void expectRoundTrip() {
        const std::string first = sim_->saveScenarioText();
        // From here on sim_ is a different simulator. Handles and interface pointers taken earlier
        // belong to the destroyed one, so callers must fetch their views again.
        start();
        ASSERT_NO_FATAL_FAILURE(load(first));
        EXPECT_EQ(sim_->saveScenarioText(), first);
    }
    void writeEvaRecord(const char* name, const char* mesh, int age, int pulse, int weight) {
        // Zeroing the record gives unused bytes a fixed value, and snprintf cuts long text to the
        // field and ends it with a zero.
        addon::CrewTransferRecord r{};
        std::snprintf(r.name, sizeof r.name, "%s", name);
        std::snprintf(r.mesh, sizeof r.mesh, "%s", mesh);
        r.age = age;
        r.pulse = pulse;
        r.extra = 100;
        r.weight = weight;
        // The struct is written as it lies in memory. The temporary stream closes at the end of
        // this statement, so the file is complete before a simulator reads it. A second call
        // replaces the record, so there is one at a time.
        std::ofstream(root_ / "Config/UMmutmp.cfg", std::ios::binary).write(reinterpret_cast<const char*>(&r), sizeof r);
    }

    fs::path root_;
    std::unique_ptr<sim::Simulator> sim_;
};

// ---- crew vessel ----

struct RecordMatch {
    const char* vesselName;
    // True expects mass, mesh and point from the record; false expects the default mass of 80 and
    // the default mesh.
    bool takesRecord;
};

TEST_F(AddonsTest, CrewVesselTakesTheMemberFromAMatchingRecord) {
    // The blank in the record's name matches an underscore in the vessel's name, and up to three
    // digits may follow: 399 is accepted, 1234 is not. The record is written once for all cases,
    // so a load that takes it must leave the file in place.
    writeEvaRecord("UMmu_Doc-Jean Luc", "ummu/ummuMED", 41, 65, 68);
    const RecordMatch cases[] = {
        {"UMmu_Doc-Jean_Luc", true},
        {"UMmu_Doc-Jean_Luc1", true},     // a numbered name when the first was taken
        {"UMmu_Doc-Jean_Luc399", true},
        {"UMmu_Doc-Jean_Luc1234", false},
        {"UMmu_Doc-Jean_Luc1a", false},
        {"UMmu_Doc-Jean_Lu", false},
        {"UMmu_Doc-Jean Luc", false},     // the ship's names never hold blanks
        {"Doc-Jean_Luc", false},          // not a crew vessel name
    };
    for (const RecordMatch& c : cases) {
        SCOPED_TRACE(c.vesselName);
        start();
        ASSERT_NO_FATAL_FAILURE(load(scenario(c.vesselName, block(c.vesselName, "UMmu"))));
        const std::optional<sim::VesselView> v = sim_->vessel(c.vesselName);
        ASSERT_TRUE(v);
        EXPECT_DOUBLE_EQ(v->size, 1.0);
        // The airlock reads the member from the last parent-side point.
        ASSERT_GE(countSide(*v, true), 2);
        // The loop overwrites the pointer at each match, so it ends on the last one in list order.
        const sim::AttachmentView* last = nullptr;
        for (const auto& a : v->attachments)
            if (a.toParent) last = &a;
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->id, "U-Mm");
        ASSERT_EQ(v->meshes.size(), 1u);
        if (c.takesRecord) {
            EXPECT_DOUBLE_EQ(v->emptyMass, 68);
            // This point carries data, not a place: x is the age, y the pulse and z the weight.
            expectVec(last->pos, 41, 65, 68);
            EXPECT_EQ(v->meshes[0].name, "ummu/ummuMED");
        } else {
            EXPECT_DOUBLE_EQ(v->emptyMass, 80);
            // Without a record only the weight is checked here, and it must agree with the
            // vessel's mass.
            EXPECT_DOUBLE_EQ(last->pos.z, 80);
            EXPECT_EQ(v->meshes[0].name, "UMmu/ummu");
        }
    }
}

TEST_F(AddonsTest, CrewVesselWithoutRecordOrWithBrokenRecordKeepsDefaults) {
    // A short file is not a record.
    writeFile(root_ / "Config/UMmutmp.cfg", "UMmu_Capt-Marek");
    // The name in the file is the right one, so only its length of 15 bytes can make it fail as a
    // record.
    ASSERT_NO_FATAL_FAILURE(load(scenario("UMmu_Capt-Marek", block("UMmu_Capt-Marek", "UMmu"))));
    std::optional<sim::VesselView> v = sim_->vessel("UMmu_Capt-Marek");
    ASSERT_TRUE(v);
    EXPECT_DOUBLE_EQ(v->emptyMass, 80);

    // A record naming a mesh outside the crew folder loads the default mesh.
    writeEvaRecord("UMmu_Capt-Marek", "../Karvex", 51, 65, 0);
    start();
    ASSERT_NO_FATAL_FAILURE(load(scenario("UMmu_Capt-Marek", block("UMmu_Capt-Marek", "UMmu"))));
    v = sim_->vessel("UMmu_Capt-Marek");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->meshes[0].name, "UMmu/ummu");
    EXPECT_DOUBLE_EQ(v->emptyMass, 80) << "a record weight of 0 gives the default weight";
    // Fields fall back one by one: age 51 and pulse 65 are kept although the mesh and the weight
    // of the same record were refused.
    expectVec(findAttachment(*v, true, "U-Mm")->pos, 51, 65, 80);
}

TEST_F(AddonsTest, CrewVesselKeepsItsMemberThroughSaveAndLoad) {
    writeEvaRecord("UMmu_Eng-Tam", "ummu/ummuMED", 25, 65, 79);
    ASSERT_NO_FATAL_FAILURE(load(scenario("UMmu_Eng-Tam", block("UMmu_Eng-Tam", "UMmu"))));
    const std::string saved = sim_->saveScenarioText();
    EXPECT_NE(saved.find("AGE 25"), std::string::npos) << saved;
    EXPECT_NE(saved.find("PULSE 65"), std::string::npos);
    EXPECT_NE(saved.find("WEIGHT 79"), std::string::npos);
    // The record is gone or names someone else by the time the scenario reloads.
    writeEvaRecord("UMmu_Capt-Marek", "ummu/ummu", 51, 60, 90);
    // The record on disk now belongs to another member, so whatever the reloaded vessel knows must
    // come from the saved text.
    ASSERT_NO_FATAL_FAILURE(expectRoundTrip());
    const std::optional<sim::VesselView> v = sim_->vessel("UMmu_Eng-Tam");
    ASSERT_TRUE(v);
    EXPECT_DOUBLE_EQ(v->emptyMass, 79);
    expectVec(findAttachment(*v, true, "U-Mm")->pos, 25, 65, 79);
    // The mesh has to be saved too, as the record now names a different one.
    EXPECT_EQ(v->meshes[0].name, "ummu/ummuMED");
}

TEST_F(AddonsTest, CrewVesselScenarioKeysOverrideAndBadValuesAreIgnored) {
    ASSERT_NO_FATAL_FAILURE(load(scenario(
        "Walker", block("Walker", "UMmu",
                        "  AGE 33\n  PULSE 72\n  WEIGHT -5\n  MESH ../../x\n  WEIGHT 91.5\n  AGE 1e300\n  PULSE -9e18\n"))));
    const std::optional<sim::VesselView> v = sim_->vessel("Walker");
    ASSERT_TRUE(v);
    // The last usable value wins. WEIGHT -5 is skipped and 91.5 taken, while the later AGE 1e300
    // and PULSE -9e18 leave 33 and 72 standing.
    EXPECT_DOUBLE_EQ(v->emptyMass, 91.5);
    expectVec(findAttachment(*v, true, "U-Mm")->pos, 33, 72, 91.5);
    EXPECT_EQ(v->meshes[0].name, "UMmu/ummu");
}

// ---- cargo vessels ----

TEST_F(AddonsTest, CargoVesselIsMadeFromItsConfigurationFile) {
    // The class prefix must match in any letter case. The file's own name keeps its case in both,
    // since a file system may tell cases apart.
    const char* classes[] = {"UCGO\\Cargos\\Crate", "ucgo\\CARGOS\\Crate"};
    for (const char* cls : classes) {
        SCOPED_TRACE(cls);
        start();
        ASSERT_NO_FATAL_FAILURE(load(scenario("C1", block("C1", cls))));
        const std::optional<sim::VesselView> v = sim_->vessel("C1");
        ASSERT_TRUE(v);
        EXPECT_DOUBLE_EQ(v->emptyMass, 800);
        EXPECT_DOUBLE_EQ(v->size, 1.5);
        ASSERT_EQ(v->meshes.size(), 1u);
        EXPECT_EQ(v->meshes[0].name, "UCGO\\Crate");
        ASSERT_EQ(countSide(*v, true), 1);
        const sim::AttachmentView* p = findAttachment(*v, true, "UCGOCG");
        ASSERT_NE(p, nullptr);
        expectVec(p->pos, 0, 1.2, 0);
        expectVec(p->dir, 0, 1, 0);
        expectVec(p->rot, 0, 0, 1);
    }
}

TEST_F(AddonsTest, CargoVesselReadsOnlyWhatItCanTrust) {
    // No P line: no point for a carrier.
    ASSERT_NO_FATAL_FAILURE(load(scenario("L", block("L", "UCGO\\Cargos\\Loose"))));
    const std::optional<sim::VesselView> loose = sim_->vessel("L");
    ASSERT_TRUE(loose);
    EXPECT_DOUBLE_EQ(loose->emptyMass, 50);
    EXPECT_EQ(countSide(*loose, true), 0);

    // A mesh name leaving the Meshes folder is not loaded; a mass that is
    // not a number leaves the one before; a P line without numbers gives the
    // default point.
    start();
    ASSERT_NO_FATAL_FAILURE(load(scenario("O", block("O", "UCGO\\Cargos\\Odd"))));
    const std::optional<sim::VesselView> odd = sim_->vessel("O");
    ASSERT_TRUE(odd);
    EXPECT_TRUE(odd->meshes.empty());
    EXPECT_DOUBLE_EQ(odd->emptyMass, 250);
    const sim::AttachmentView* p = findAttachment(*odd, true, "UCGOCG");
    ASSERT_NE(p, nullptr);
    // The default point faces down, unlike the upward one in Crate.cfg, so the two cannot be
    // confused.
    expectVec(p->dir, 0, -1, 0);
}

TEST_F(AddonsTest, CargoClassWithoutConfigurationCannotBeCreated) {
    // In turn: no such file, a path climbing out of the folder, a subfolder, and an empty name.
    const char* classes[] = {"UCGO\\Cargos\\Nothing", "UCGO\\Cargos\\..\\..\\Karvex", "UCGO\\Cargos\\Sub\\Crate",
                             "UCGO\\Cargos\\"};
    ASSERT_NO_FATAL_FAILURE(load(scenario("C1", block("C1", "UCGO\\Cargos\\Crate"))));
    VESSELSTATUS vs{};
    // A loaded crate supplies a valid state, so a refusal below cannot be blamed on the status
    // passed in.
    sim_->vessel("C1")->iface->GetStatus(vs);
    for (const char* cls : classes) {
        EXPECT_EQ(oapiCreateVessel("X", cls, vs), nullptr) << cls;
        // A null result is not enough: no half-made vessel may stay behind under the name.
        EXPECT_FALSE(sim_->vessel("X")) << cls;
    }
    // Files that exist, under names a scenario's class text cannot hold.
    const char* unsaveable[] = {"Box ", " Box", "Semi;colon", "Line\nBreak", "Tab\tbed"};
    for (const char* name : unsaveable) {
        // The file is written first, so that a missing file cannot be the reason for the refusal.
        writeFile(root_ / "Config/Vessels/UCGO/Cargos" / (std::string(name) + ".cfg"),
                  "MeshName = UCGO\\Crate\nUcDescription = odd\nMass = 5\nP = 0 1 0  0 1 0  0 0 1  UCGOCG\n");
        const std::string cls = std::string("UCGO\\Cargos\\") + name;
        EXPECT_EQ(oapiCreateVessel("X", cls.c_str(), vs), nullptr) << cls;
    }
    // The same name and status work with a good class, which shows that the nulls above were due
    // to the class text.
    EXPECT_NE(oapiCreateVessel("X", "UCGO\\Cargos\\Crate", vs), nullptr);
}

TEST_F(AddonsTest, CargoEmptyMassAndControlModeArePersisted) {
    ASSERT_NO_FATAL_FAILURE(load(scenario("C1", block("C1", "UCGO\\Cargos\\Crate", "  CTRLMODE 24\n"))));
    std::optional<sim::VesselView> v = sim_->vessel("C1");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->adCtrlMode, addon::kUcgoNoGrappleBits);
    // A ship releasing cargo sets its mass from outside.
    oapiSetEmptyMass(v->handle, 612.25);
    EXPECT_DOUBLE_EQ(sim_->vessel("C1")->emptyMass, 612.25);
    ASSERT_NO_FATAL_FAILURE(expectRoundTrip());
    v = sim_->vessel("C1");
    ASSERT_TRUE(v);
    EXPECT_DOUBLE_EQ(v->emptyMass, 612.25);
    EXPECT_EQ(v->adCtrlMode, 24u);
}

// ---- docking partner ----

TEST_F(AddonsTest, TenderHasOneDockAndNoAirlockUnlessConfigured) {
    ASSERT_NO_FATAL_FAILURE(load(scenario("T", block("T", "KxTender"))));
    const std::optional<sim::VesselView> v = sim_->vessel("T");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->docks.size(), 1u);
    // The false side holds points where this vessel carries others. An airlock is published there,
    // so its absence means no airlock.
    EXPECT_EQ(findAttachment(*v, false, "UMmu"), nullptr);
    EXPECT_EQ(countSide(*v, true), 1) << "a point to be carried by";
}

TEST_F(AddonsTest, TenderPublishesItsAirlockAndKeepsIt) {
    // The eight numbers are spread over one attachment point: the first three become its position,
    // the next three its direction, the seventh (door) rot.x and the eighth (seats) rot.z, with
    // rot.y left at 0.
    ASSERT_NO_FATAL_FAILURE(load(scenario("T", block("T", "KxTender", "  AIRLOCK -1.5 1.5 -1 2 4.25 6 1 3\n"))));
    std::optional<sim::VesselView> v = sim_->vessel("T");
    ASSERT_TRUE(v);
    const sim::AttachmentView* m = findAttachment(*v, false, "UMmu");
    ASSERT_NE(m, nullptr);
    expectVec(m->pos, -1.5, 1.5, -1);
    expectVec(m->dir, 2, 4.25, 6);
    expectVec(m->rot, 1, 0, 3);
    ASSERT_NO_FATAL_FAILURE(expectRoundTrip());
    v = sim_->vessel("T");
    ASSERT_TRUE(v);
    // Assigning v replaced the list that m pointed into, so the point must be looked up again.
    m = findAttachment(*v, false, "UMmu");
    ASSERT_NE(m, nullptr);
    expectVec(m->rot, 1, 0, 3);
}

TEST_F(AddonsTest, TenderIgnoresBadAirlockLines) {
    const char* lines[] = {
        "AIRLOCK -1 1 -1 1 -1 1 1",          // seven numbers
        "AIRLOCK -1 1 -1 1 -1 1 2 3",        // door neither 0 nor 1
        "AIRLOCK -1 1 -1 one -1 1 1 3",      // not a number
        "AIRLOCK -1 1 -1 1 -1 1 1 1e300",    // seat count out of any range
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        // A fresh simulator for each line keeps an airlock accepted by mistake from showing up in
        // the next case.
        start();
        ASSERT_NO_FATAL_FAILURE(load(scenario("T", block("T", "KxTender", std::string("  ") + line + "\n"))));
        EXPECT_EQ(findAttachment(*sim_->vessel("T"), false, "UMmu"), nullptr);
    }
    // A later good line still counts; a bad one after it changes nothing.
    start();
    ASSERT_NO_FATAL_FAILURE(load(scenario(
        "T", block("T", "KxTender", "  AIRLOCK 0 1 0 1 0 1 0 4\n  AIRLOCK 0 1 0 1 0 1 5 5\n"))));
    const std::optional<sim::VesselView> v = sim_->vessel("T");
    ASSERT_TRUE(v);
    const sim::AttachmentView* m = findAttachment(*v, false, "UMmu");
    ASSERT_NE(m, nullptr);
    // Door 0 and 4 seats are from the first line. The second fails on door 5 and is dropped whole,
    // so its 5 seats do not get through either.
    expectVec(m->rot, 0, 0, 4);
}

TEST_F(AddonsTest, TendersDockWithEachOther) {
    ASSERT_NO_FATAL_FAILURE(load(scenario("A", block("A", "KxTender") + block("B", "KxTender"))));
    ASSERT_TRUE(sim_->dock("A", 0, "B", 0));
    // The link must be recorded at both ends, each dock naming the other ship.
    EXPECT_EQ(sim_->vessel("A")->docks[0].mate, "B");
    EXPECT_EQ(sim_->vessel("B")->docks[0].mate, "A");
}

}  // namespace
