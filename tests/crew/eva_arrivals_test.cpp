// EVA, transfer and arrivals, driven by frames through the headless host.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "crew/crew_fixture.h"
#include "host/outside_addons.h"
#include "support/alloc_counter.h"

namespace crewtest {
namespace {

VECTOR3 localOf(sim::Simulator& s, const std::string& ship, const std::string& other) {
    VESSEL* k = s.vessel(ship)->iface;
    VECTOR3 g, l;
    oapiGetGlobalPos(s.vessel(other)->handle, &g);
    k->Global2Local(g, l);
    return l;
}

TEST_F(CrewTest, EvaPutsMemberOutsideAndRecordsHim) {
    loadShip();
    CrewShip* k = ship();
    ASSERT_TRUE(k->press(OAPI_KEY_E));
    EXPECT_STREQ(k->line.text, "EVA OK - Marek left the ship");
    const std::optional<sim::VesselView> v = sim_->vessel("UMmu_Capt-Marek");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->className, "UMmu");
    const VECTOR3 l = localOf(*sim_, "K1", "UMmu_Capt-Marek");
    EXPECT_NEAR(l.x, 0, 1e-6);
    EXPECT_NEAR(l.y, 11.212, 1e-6);
    EXPECT_NEAR(l.z, -192.0, 1e-6);
    const addon::CrewTransferRecord r = readRecord(layerFile("UMmutmp.cfg"));
    EXPECT_STREQ(r.name, "UMmu_Capt-Marek");
    EXPECT_STREQ(r.mesh, "ummu/ummup");
    EXPECT_EQ(r.age, 51);
    EXPECT_EQ(r.weight, 79);
    EXPECT_EQ(r.extra, 100);
    EXPECT_EQ(k->crew.GetCrewCount(), 3);
    EXPECT_DOUBLE_EQ(sim_->vessel("K1")->emptyMass, 100000.0 - 79.0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(KARVEX_SOURCE_ROOT) / "Config" / "UMmutmp.cfg"));

    // A second Marek while the first is outside gets a numbered vessel.
    ASSERT_EQ(k->crew.AddCrewMember("Marek", 51, 65, 79, "Capt"), 1);
    EXPECT_EQ(k->crew.EvaCrewMember("Marek"), crew::kEvaDone);
    EXPECT_TRUE(sim_->vessel("UMmu_Capt-Marek1"));

    // Closed airlock, unknown name, nobody of that name.
    k->crew.SetAirlockDoor(0);
    EXPECT_EQ(k->crew.EvaCrewMember("Voss"), crew::kEvaAirlockClosed);
    k->crew.SetAirlockDoor(1);
    EXPECT_EQ(k->crew.EvaCrewMember("Nobody"), crew::kEvaNoSuchMember);
    EXPECT_EQ(k->crew.EvaCrewMember("A name of forty characters, far too long"), crew::kEvaNoSuchMember);
}

// The member stays aboard whenever the crew vessel cannot be made whole.
TEST_F(CrewTest, EvaThatCannotCompleteKeepsMemberAboard) {
    struct Case {
        const char* what;
        void (*arrange)(sim::Simulator&);
    };
    const Case cases[] = {
        {"host refuses the vessel", [](sim::Simulator& s) { s.failNextCreate(); }},
        {"record file cannot be written", [](sim::Simulator& s) { s.failOpen("config\\UMmutmp.cfg"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadShip();
        CrewShip* k = ship();
        c.arrange(*sim_);
        const double mass = sim_->vessel("K1")->emptyMass;
        EXPECT_EQ(k->crew.EvaCrewMember("Voss"), crew::kEvaMiscError);
        EXPECT_EQ(k->crew.GetCrewCount(), 4);
        EXPECT_EQ(k->crew.GetCrewAgeByName("Voss"), 41);
        EXPECT_DOUBLE_EQ(sim_->vessel("K1")->emptyMass, mass);
        EXPECT_FALSE(sim_->vessel("UMmu_Doc-Voss"));
    }
}

// A record the file system takes only in part (here a file-size limit of 0
// bytes) leaves no empty or cut file behind for a crew vessel to read.
TEST_F(CrewTest, EvaRecordNotWrittenWholeLeavesNoFile) {
    loadShip();
    CrewShip* k = ship();
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved;
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    const int result = k->crew.EvaCrewMember("Voss");
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(result, crew::kEvaMiscError);
    EXPECT_EQ(k->crew.GetCrewCount(), 4);
    EXPECT_FALSE(std::filesystem::exists(layerFile("UMmutmp.cfg")));
}

TEST_F(CrewTest, DockedShipRefusalsAndTransfer) {
    struct Case {
        const char* what;
        std::string other;  // the vessel docked at K1's port 0
        int result;
    };
    const std::string tender = "Tender";
    const Case cases[] = {
        {"no marker", orbitBlock(tender, "KxTender", 7000300), crew::kEvaDockedNoMarker},
        {"closed marker", orbitBlock(tender, "KxTender", 7000300, "  AIRLOCK -1 1 -1 1 -1 1 0 3\n"),
         crew::kEvaDockedAirlockClosed},
        {"full", orbitBlock(tender, "KxTender", 7000300, "  AIRLOCK -1 1 -1 1 -1 1 1 0\n"), crew::kEvaDockedFull},
        {"name too long", orbitBlock("A docked ship with a 34-char name!", "CrewShip", 7000300, kDefaultCrewLines),
         crew::kEvaMiscError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadShip(c.other);
        const std::string name = c.other.substr(0, c.other.find(':'));
        ASSERT_TRUE(sim_->dock("K1", 0, name, 0));
        EXPECT_EQ(ship()->crew.EvaCrewMember("Voss"), c.result);
        EXPECT_EQ(ship()->crew.GetCrewCount(), 4);
    }

    // Transfer to a ship whose name has a blank; it arrives at the next scan.
    loadShip(orbitBlock("Second Ship", "CrewShip", 7000300, kDefaultCrewLines));
    ASSERT_TRUE(sim_->dock("K1", 0, "Second Ship", 0));
    ASSERT_EQ(ship()->crew.EvaCrewMember("Voss"), crew::kEvaTransferred);
    EXPECT_TRUE(sim_->vessel("UMmuTSecond_Ship"));
    EXPECT_TRUE(std::filesystem::exists(layerFile("UMmutmpT.cfg")));
    // A second transfer before the first was taken would overwrite its file.
    EXPECT_EQ(ship()->crew.EvaCrewMember("Petra"), crew::kEvaMiscError);
    frames(25);  // more than a quarter second at 0.05 s per frame, from any start of the scan timer
    CrewShip* b = ship("Second Ship");
    EXPECT_EQ(b->crew.GetCrewCount(), 5);
    EXPECT_STREQ(b->line.text, "Doc \"Voss\" aged 41 was transfered to our ship");
    EXPECT_FALSE(sim_->vessel("UMmuTSecond_Ship"));
    EXPECT_FALSE(std::filesystem::exists(layerFile("UMmutmpT.cfg")));
    EXPECT_EQ(sim_->focusName(), "K1");
}

TEST_F(CrewTest, CrewVesselInAirlockComesAboard) {
    const std::string voss = orbitBlock("UMmu_Doc-Voss", "UMmu", 7000500, "  AGE 41\n  PULSE 65\n  WEIGHT 68\n");
    struct Case {
        const char* what;
        VECTOR3 where;
        int door;
        bool taken;
    };
    const Case cases[] = {
        {"inside, open", {0, 11, -100}, 1, true},
        {"on the box face", {2.0, 11, -100}, 1, false},
        {"inside, closed", {0, 11, -100}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadShip(voss);
        CrewShip* k = ship();
        ship()->crew.RemoveCrewMember("Voss");
        k->door = c.door;
        k->crew.SetAirlockDoor(c.door);  // arrivals run before the post-step hands the door over
        sim_->setFocus("UMmu_Doc-Voss");
        frames(1);  // walks in after the ship's first frame, as from outside
        ASSERT_TRUE(sim_->placeVessel("UMmu_Doc-Voss", "K1", c.where));
        frames(25);
        EXPECT_EQ(!sim_->vessel("UMmu_Doc-Voss"), c.taken);
        EXPECT_EQ(k->crew.GetCrewAgeByName("Voss") == 41, c.taken);
        if (!c.taken) continue;
        EXPECT_STREQ(k->line.text, "Doc \"Voss\" aged 41 entered into our ship");
        EXPECT_STREQ(k->crew.GetCrewFunctionByName("voss"), "Doc");
        EXPECT_EQ(sim_->focusName(), "K1");
    }
}

TEST_F(CrewTest, ArrivalsWaitForSeatAndSkipOwnFreshEva) {
    // Full roster: the crew vessel waits, then comes in once a seat is free.
    const std::string voss = orbitBlock("UMmu_Doc-Voss", "UMmu", 7000500, "  AGE 41\n");
    loadShip(voss);
    CrewShip* k = ship();
    while (k->crew.GetCrewCount() < 20) k->crew.AddCrewMember("Extra", 30, 70, 70);
    frames(1);  // walks in after the ship's first frame, as from outside
    ASSERT_TRUE(sim_->placeVessel("UMmu_Doc-Voss", "K1", _V(0, 11, -100)));
    frames(25);
    EXPECT_TRUE(sim_->vessel("UMmu_Doc-Voss"));
    k->crew.RemoveCrewMember("Extra");
    frames(25);
    EXPECT_FALSE(sim_->vessel("UMmu_Doc-Voss"));

    // A member who just stepped out is not taken straight back, but is once
    // he has been outside the box.
    loadShip();
    k = ship();
    ASSERT_EQ(k->crew.EvaCrewMember("Tam"), crew::kEvaDone);
    frames(25);
    EXPECT_TRUE(sim_->vessel("UMmu_Eng-Tam"));
    ASSERT_TRUE(sim_->placeVessel("UMmu_Eng-Tam", "K1", _V(0, 11, -220)));
    frames(25);
    ASSERT_TRUE(sim_->placeVessel("UMmu_Eng-Tam", "K1", _V(0, 11, -190)));
    frames(25);
    EXPECT_FALSE(sim_->vessel("UMmu_Eng-Tam"));
    EXPECT_EQ(k->crew.GetCrewCount(), 4);
}

TEST_F(CrewTest, TransferForAnotherShipDoesNotBlockAndShortRecordBringsNobody) {
    // The transfer vessel comes first in the list and is not for K1.
    loadShip(orbitBlock("UMmuTElsewhere", "UMmu", 7000600) +
             orbitBlock("UMmu_Doc-Voss", "UMmu", 7000500, "  AGE 41\n"));
    frames(1);  // walks in after the ship's first frame, as from outside
    ASSERT_TRUE(sim_->placeVessel("UMmu_Doc-Voss", "K1", _V(0, 11, -100)));
    frames(25);
    EXPECT_FALSE(sim_->vessel("UMmu_Doc-Voss"));
    EXPECT_TRUE(sim_->vessel("UMmuTElsewhere"));

    // A transfer record cut short adds nobody; vessel and file are removed.
    loadShip(orbitBlock("UMmuTK1", "UMmu", 7000600));
    {
        std::filesystem::create_directories(layer_ / "Config");
        std::ofstream out(layerFile("UMmutmpT.cfg"), std::ios::binary);
        out << "UMmu_Doc-Short";
    }
    frames(25);
    EXPECT_FALSE(sim_->vessel("UMmuTK1"));
    EXPECT_FALSE(std::filesystem::exists(layerFile("UMmutmpT.cfg")));
    EXPECT_EQ(ship()->crew.GetCrewCount(), 4);
    EXPECT_NE(sim_->debugString().find("UMmutmpT.cfg was not a whole record"), std::string::npos)
        << sim_->debugString();
    EXPECT_NE(sim_->debugString().find("transfer vessel UMmuTK1 removed"), std::string::npos);
}

// A record the receiving ship cannot open is not given up: the transfer
// vessel and the file wait, and the member comes aboard once it can be read.
TEST_F(CrewTest, TransferWhoseRecordCannotBeOpenedWaitsForIt) {
    addon::CrewTransferRecord r{};
    std::snprintf(r.name, sizeof r.name, "UMmu_Doc-Hale");
    r.age = 44;
    r.pulse = 70;
    r.weight = 71;
    const auto writeRecord = [&] {
        std::filesystem::create_directories(layer_ / "Config");
        std::ofstream(layerFile("UMmutmpT.cfg"), std::ios::binary).write(reinterpret_cast<const char*>(&r), sizeof r);
    };

    // Refused by the file system: nothing is touched.
    loadShip(orbitBlock("UMmuTK1", "UMmu", 7000600));
    writeRecord();
    sim_->failOpen("config\\UMmutmpT.cfg");
    frames(25);
    EXPECT_TRUE(sim_->vessel("UMmuTK1"));
    EXPECT_TRUE(std::filesystem::exists(layerFile("UMmutmpT.cfg")));
    EXPECT_EQ(ship()->crew.GetCrewCount(), 4);

    // Not there yet (a scenario saved while the member was on the way, say):
    // the vessel waits, and the record written later brings the member.
    start(KARVEX_SOURCE_ROOT);
    loadShip(orbitBlock("UMmuTK1", "UMmu", 7000600));
    std::filesystem::remove(layerFile("UMmutmpT.cfg"));
    frames(25);
    ASSERT_TRUE(sim_->vessel("UMmuTK1"));
    EXPECT_EQ(ship()->crew.GetCrewCount(), 4);
    writeRecord();
    frames(25);
    EXPECT_FALSE(sim_->vessel("UMmuTK1"));
    EXPECT_EQ(ship()->crew.GetCrewCount(), 5);
    EXPECT_EQ(ship()->crew.GetCrewAgeByName("Hale"), 44);
    EXPECT_FALSE(std::filesystem::exists(layerFile("UMmutmpT.cfg")));
}

// What another ship's record or a crew vessel's name brings is bounded and
// checked: a name field without its terminating zero, a name without the
// "UMmu_" prefix, a name the roster stores cleaned.
TEST_F(CrewTest, ReceivedNamesAreBoundedAndChecked) {
    struct Case {
        const char* what;
        std::string recordName;  // written into all 40 bytes, unterminated when 40 long
        int count;               // K1's roster afterwards (it starts with 3)
        const char* line;        // K1's crew line, "" when nothing came
        const char* stored;      // the member's name in the roster
    };
    const Case cases[] = {
        {"name field full, no zero", "UMmu_Eng-" + std::string(31, 'x'), 4,
         "Eng \"xxxxxxxxxxxxxxxxxxxxxxxxx\" aged 30 was transfered to our ship", "xxxxxxxxxxxxxxxxxxxxxxxxx"},
        {"no UMmu_ prefix", "Eng-Bob", 3, "", nullptr},
        {"name stored cleaned", "UMmu_Eng-O'Neil", 4, "Eng \"O'Neil\" aged 30 was transfered to our ship",
         "O Neil"},
        // An empty name would be saved as a crew line that does not read back.
        {"nothing after the prefix", "UMmu_", 3, "", nullptr},
        {"nothing after the function", "UMmu_Eng-", 3, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadShip(orbitBlock("UMmuTK1", "UMmu", 7000600));
        CrewShip* k = ship();
        k->crew.RemoveCrewMember("Tam");
        addon::CrewTransferRecord r{};
        std::memcpy(r.name, c.recordName.data(), std::min(c.recordName.size(), sizeof r.name));
        r.age = 30;
        r.pulse = 60;
        r.weight = 70;
        std::filesystem::create_directories(layer_ / "Config");
        std::ofstream(layerFile("UMmutmpT.cfg"), std::ios::binary).write(reinterpret_cast<const char*>(&r), sizeof r);
        frames(25);
        EXPECT_FALSE(sim_->vessel("UMmuTK1"));
        EXPECT_EQ(k->crew.GetCrewCount(), c.count);
        EXPECT_STREQ(k->line.text, c.line);
        if (c.stored) {
            EXPECT_STREQ(k->crew.GetCrewName(3), c.stored);
        }
    }

    // A crew vessel in the open airlock whose name lacks the prefix, or names
    // nobody the roster could keep, stays out.
    for (const char* name : {"Bob", "UMmu_", "UMmu_Eng-"}) {
        SCOPED_TRACE(name);
        loadShip(orbitBlock(name, "UMmu", 7000500, "  AGE 41\n"));
        ship()->crew.RemoveCrewMember("Tam");
        frames(1);  // walks in after the ship's first frame, as from outside
        ASSERT_TRUE(sim_->placeVessel(name, "K1", _V(0, 11, -100)).ok);
        frames(25);
        EXPECT_TRUE(sim_->vessel(name));
        EXPECT_EQ(ship()->crew.GetCrewCount(), 3);
    }
}

// Every numbered name of the member's crew vessel taken: refused, member aboard.
TEST_F(CrewTest, EvaWithEveryNumberedNameTakenKeepsMemberAboard) {
    std::string crowd = orbitBlock("UMmu_Capt-Marek", "UMmu", 7001000);
    for (int n = 1; n <= 399; ++n) crowd += orbitBlock("UMmu_Capt-Marek" + std::to_string(n), "UMmu", 7001000 + n);
    loadShip(crowd);
    const double mass = sim_->vessel("K1")->emptyMass;
    const size_t vessels = sim_->vessels().size();
    EXPECT_EQ(ship()->crew.EvaCrewMember("Marek"), crew::kEvaMiscError);
    EXPECT_EQ(ship()->crew.GetCrewAgeByName("Marek"), 51);
    EXPECT_EQ(sim_->vessel("K1")->emptyMass, mass);
    EXPECT_EQ(sim_->vessels().size(), vessels);
}

TEST_F(CrewTest, PerFrameCrewWorkAllocatesNothing) {
    loadShip(orbitBlock("UMmu_Doc-Voss", "UMmu", 7000500, "  AGE 41\n"));
    CrewShip* k = ship();
    frames(2);
    sim_->setStep(0.3);  // every frame's scan is due
    const uint64_t before = testsupport::allocationCount();
    for (int i = 0; i < 4; ++i) {
        k->door = i % 2 == 1;
        k->clbkPostStep(0, 0, 0);
        for (DWORD key : {OAPI_KEY_1, OAPI_KEY_2, OAPI_KEY_A, OAPI_KEY_S}) k->press(key);
    }
    // Last, as the prompt it asks for is the host's to open.
    k->press(OAPI_KEY_M);
    EXPECT_EQ(testsupport::allocationCount() - before, 0u);
}

}  // namespace
}  // namespace crewtest
