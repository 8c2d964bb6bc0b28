// Edges of the crew manager that its main-path tests leave open: the crew
// text of a member without function, the limits of the record, the EVA push,
// the by-name refusals, the set-up refusals, the arrival scan's marker and
// timing, the crew line's number fields, the typed age, the function table's
// size rule and the last seconds of the outdated notice.
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "crew/crew_fixture.h"
#include "support/alloc_counter.h"
#include "host/outside_addons.h"

namespace crewtest {
namespace {

// ---- EVA ----------------------------------------------------------------------

TEST_F(CrewTest, MemberWithoutFunctionGoesOutUnderHisNameAlone) {
    loadShip();
    CrewShip* k = ship();
    ASSERT_EQ(k->crew.AddCrewMember("Anna Lee", 30, 70, 60, nullptr), 1);
    ASSERT_EQ(k->crew.EvaCrewMember("Anna Lee"), crew::kEvaDone);
    EXPECT_TRUE(sim_->vessel("UMmu_Anna_Lee"));
    EXPECT_STREQ(readRecord(layerFile("UMmutmp.cfg")).name, "UMmu_Anna Lee");
    EXPECT_STREQ(k->crew.GetLastEvaName(), "Anna Lee");
}

// What the record carries is kept within the add-on's ranges: an age above
// 120 travels as 41, a pulse above 140 as 60; the limits themselves pass.
TEST_F(CrewTest, RecordCarriesAgeAndPulseWithinTheAddonsRanges) {
    struct Case {
        int age, pulse;
        int recordAge, recordPulse;
    };
    const Case cases[] = {
        {120, 140, 120, 140},
        {121, 141, 41, 60},
        {130, 150, 41, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.age << "/" << c.pulse);
        loadShip();
        CrewShip* k = ship();
        ASSERT_EQ(k->crew.AddCrewMember("Olds", c.age, c.pulse, 70, "Sci"), 1);
        ASSERT_EQ(k->crew.EvaCrewMember("Olds"), crew::kEvaDone);
        const addon::CrewTransferRecord r = readRecord(layerFile("UMmutmp.cfg"));
        EXPECT_EQ(r.age, c.recordAge);
        EXPECT_EQ(r.pulse, c.recordPulse);
    }
}

// The crew vessel leaves with the ship's velocity plus 5 m/s per rad/s of
// turn about the ship's x and y axes, along the ship's own +z; a roll about z
// adds nothing.
TEST_F(CrewTest, EvaPushFollowsPitchAndYawButNotRoll) {
    struct Case {
        VECTOR3 spin;  // rad/s about the ship's axes
        double push;   // m/s along the ship's +z
    };
    const Case cases[] = {
        {{0.1, 0, 0}, 0.5},
        {{0, -0.2, 0}, 1.0},
        {{0.1, -0.1, 0}, 1.0},
        {{0, 0, 0.3}, 0.0},
        {{0.1, 0, -0.4}, 0.5},
    };
    // A turned ship, so that its +z is not a global axis.
    const std::string block = "K1:CrewShip\n  STATUS Orbiting Earth\n  RPOS 7000000 0 0\n  RVEL 0 0 7546.05\n"
                              "  AROT 0.3 -0.5 0.7\n" +
                              std::string(kDefaultCrewLines) + "END\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.spin.x << "," << c.spin.y << "," << c.spin.z);
        load(scenario(block));
        CrewShip* k = ship();
        k->SetAngularVel(c.spin);
        ASSERT_EQ(k->crew.EvaCrewMember("Voss"), crew::kEvaDone);
        const std::optional<sim::VesselView> s = sim_->vessel("K1");
        const std::optional<sim::VesselView> v = sim_->vessel("UMmu_Doc-Voss");
        ASSERT_TRUE(v);
        const VECTOR3 local = tmul(s->rot, v->rvel - s->rvel);
        EXPECT_NEAR(local.x, 0, 1e-9);
        EXPECT_NEAR(local.y, 0, 1e-9);
        EXPECT_NEAR(local.z, c.push, 1e-9);
    }
}

// A name the roster could never hold is refused before anything else is
// looked at: not the roster, not the airlock.
TEST_F(CrewTest, EvaRefusesAbsentOrOverlongNameFirst) {
    struct Case {
        const char* what;
        const char* name;
        int result;
    };
    const std::string longest(39, 'x'), tooLong(40, 'x');
    const Case cases[] = {
        {"no name", nullptr, crew::kEvaNoSuchMember},
        {"40 characters", tooLong.c_str(), crew::kEvaNoSuchMember},
        {"39 characters", longest.c_str(), crew::kEvaAirlockClosed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadShip();
        CrewShip* k = ship();
        k->crew.SetAirlockDoor(0);
        const double mass = sim_->vessel("K1")->emptyMass;
        const size_t vessels = sim_->vessels().size();
        EXPECT_EQ(k->crew.EvaCrewMember(c.name), c.result);
        EXPECT_EQ(k->crew.GetCrewCount(), 4);
        EXPECT_EQ(sim_->vessel("K1")->emptyMass, mass);
        EXPECT_EQ(sim_->vessels().size(), vessels);
    }
}

// A crew vessel the host refuses, or a transfer vessel it makes without an
// interface (which is deleted again, as it could carry no data marker), keeps
// the member aboard and shows the misc error.
TEST_F(CrewTest, EvaThatTheHostSpoilsShowsTheMiscError) {
    struct Case {
        const char* what;
        bool docked;
        const char* vessel;  // the vessel that must not be left
    };
    const Case cases[] = {
        {"crew vessel refused", false, "UMmu_Doc-Voss"},
        {"transfer vessel without interface", true, "UMmuTSecond_Ship"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadShip(orbitBlock("Second Ship", "CrewShip", 7000300, kDefaultCrewLines));
        if (c.docked) {
            ASSERT_TRUE(sim_->dock("K1", 0, "Second Ship", 0));
            sim_->hideNextInterface();
        } else {
            sim_->failNextCreate();
        }
        CrewShip* k = ship();
        const double mass = sim_->vessel("K1")->emptyMass;
        k->selected = 1;
        ASSERT_TRUE(k->press(OAPI_KEY_E));
        EXPECT_STREQ(k->line.text, "Misc error with UMMU install it again");
        EXPECT_EQ(k->selected, 1);
        EXPECT_EQ(k->crew.GetCrewCount(), 4);
        EXPECT_EQ(k->crew.GetCrewAgeByName("Voss"), 41);
        EXPECT_EQ(sim_->vessel("K1")->emptyMass, mass);
        EXPECT_FALSE(sim_->vessel(c.vessel));
        EXPECT_FALSE(std::filesystem::exists(layerFile("UMmutmpT.cfg")));
        EXPECT_EQ(ship("Second Ship")->crew.GetCrewCount(), 4);
    }
}

// ---- Selection key ------------------------------------------------------------

TEST_F(CrewTest, SelectingPastTheLastMemberKeepsTheSelectionAndSaysWho) {
    loadShip();
    CrewShip* k = ship();
    k->selected = 3;
    ASSERT_TRUE(k->press(OAPI_KEY_1));
    EXPECT_EQ(k->selected, 3);
    EXPECT_STREQ(k->line.text, "Slot 3 Eng \"Tam\" aged 25 Selected for EVA or Transfer, please press \"E\" to EVA");
}

// ---- Set-up and roster refusals -----------------------------------------------

TEST(CrewManagerAlone, InitWithoutVesselIsRefused) {
    crew::CrewManager m;
    EXPECT_EQ(m.InitCrew(nullptr), -1);
    EXPECT_FALSE(m.IsReady());
    EXPECT_EQ(m.DefineAirlock(1, -1, 1, -1, 1, -1, 1), 0);
}

TEST(CrewNames, CleaningKeepsDigitsAndLettersOnly) {
    // The neighbours of each kept range become blanks.
    char name[] = "/09:@AZ[`az{R2D9";
    crew::SanitizeCrewName(name);
    EXPECT_STREQ(name, " 09  AZ  az R2D9");
}

TEST_F(CrewTest, CapacityTakesOneToHundredSeats) {
    struct Case {
        int seats;
        int result;
        int capacity;  // afterwards, from 20
    };
    const Case cases[] = {{0, 0, 20}, {1, 1, 1}, {100, 1, 100}, {101, 0, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seats);
        loadShip();
        CrewShip* k = ship();
        EXPECT_EQ(k->crew.SetCapacity(c.seats), c.result);
        EXPECT_EQ(k->crew.GetCapacity(), c.capacity);
    }
}

// A larger capacity gives the roster more room: the members aboard keep their
// places and the new seats fill. A capacity the memory cannot give is
// refused and changes nothing.
TEST_F(CrewTest, ALargerCapacityKeepsTheMembersAboard) {
    loadShip();
    CrewShip* k = ship();
    testsupport::failNextNothrowAllocation();
    EXPECT_EQ(k->crew.SetCapacity(100), 0);
    EXPECT_FALSE(testsupport::nothrowFailurePending());
    EXPECT_EQ(k->crew.GetCapacity(), 20);
    EXPECT_EQ(k->crew.GetCrewCount(), 4);

    ASSERT_EQ(k->crew.SetCapacity(100), 1);
    const char* const aboard[] = {"Marek", "Voss", "Petra", "Tam"};
    const int ages[] = {51, 41, 25, 25};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(k->crew.GetCrewName(i), aboard[i]);
        EXPECT_EQ(k->crew.GetCrewAge(i), ages[i]);
    }
    while (k->crew.GetCrewCount() < 100) ASSERT_EQ(k->crew.AddCrewMember("Extra", 30, 70, 70), 1);
    EXPECT_EQ(k->crew.AddCrewMember("One more", 30, 70, 70), 0);
    EXPECT_STREQ(k->crew.GetCrewName(99), "Extra");
    EXPECT_NE(sim_->saveScenarioText().find(kDefaultCrewLines), std::string::npos);
}

TEST_F(CrewTest, AirlockBoxMustNotBeInverted) {
    struct Case {
        const char* what;
        int door;
        float box[6];
        int result;
    };
    const Case cases[] = {
        {"x inverted", 1, {2, -2, 9, 13, -197, 8}, 0},
        {"y inverted", 1, {-2, 2, 13, 9, -197, 8}, 0},
        {"z inverted", 1, {-2, 2, 9, 13, 8, -197}, 0},
        {"door 2", 2, {-2, 2, 9, 13, -197, 8}, 0},
        {"equal bounds", 0, {1, 1, 2, 2, 3, 3}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadShip();
        const float* b = c.box;
        EXPECT_EQ(ship()->crew.DefineAirlock(c.door, b[0], b[1], b[2], b[3], b[4], b[5]), c.result);
    }
}

TEST_F(CrewTest, RemoveTakesNamesUpToTheLimitOnly) {
    loadShip();
    CrewShip* k = ship();
    const std::string full = "Abcdefghijklmnopqrstuvwxy";  // the longest name the roster stores
    ASSERT_EQ(k->crew.AddCrewMember(full.c_str(), 30, 70, 70, "Pax"), 1);
    EXPECT_EQ(k->crew.RemoveCrewMember(std::string(40, 'x').c_str()), 0);
    EXPECT_EQ(k->crew.GetCrewCount(), 5);
    EXPECT_EQ(k->crew.RemoveCrewMember(full.c_str()), 1);
    EXPECT_EQ(k->crew.GetCrewCount(), 4);
}

// ---- Arrivals -----------------------------------------------------------------

// A crew vessel of a class whose name begins with "UMmu", with the parent-side
// points the case gives it; the last one's position carries age, pulse, weight.
class OddSuit : public VESSEL2 {
public:
    OddSuit(OBJHANDLE h, int fmodel) : VESSEL2(h, fmodel) {}
    static inline std::vector<std::string> points;
    void clbkSetClassCaps(FILEHANDLE) override {
        SetSize(1);
        SetEmptyMass(68);
        for (const std::string& id : points) CreateAttachment(true, _V(41, 65, 68), _V(0, 0, 1), _V(0, 1, 0), id.c_str());
    }
    static VESSEL* init(OBJHANDLE h, int fmodel) { return new OddSuit(h, fmodel); }
    static void exit(VESSEL* v) { delete static_cast<OddSuit*>(v); }
};

TEST_F(CrewTest, OnlyACrewVesselWhoseLastOfSeveralPointsIsTheDataMarkerComesAboard) {
    struct Case {
        const char* what;
        std::vector<std::string> points;
        bool taken;
    };
    const Case cases[] = {
        {"hand point, then data marker", {"UMmuHAND", "U-Mm"}, true},
        {"data marker alone", {"U-Mm"}, false},
        {"data marker first", {"U-Mm", "UMmuHAND"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OddSuit::points = c.points;
        sim_->registerClass("UMmuOdd", &OddSuit::init, &OddSuit::exit);
        loadShip(orbitBlock("UMmu_Doc-Voss", "UMmuOdd", 7000500));
        CrewShip* k = ship();
        k->crew.RemoveCrewMember("Voss");
        frames(1);  // walks in after the ship's first frame, as from outside
        ASSERT_TRUE(sim_->placeVessel("UMmu_Doc-Voss", "K1", _V(0, 11, -100)).ok);
        frames(25);
        EXPECT_EQ(!sim_->vessel("UMmu_Doc-Voss"), c.taken);
        EXPECT_EQ(k->crew.GetCrewCount(), c.taken ? 4 : 3);
    }
}

// The scan is due once its timer has passed a quarter second: with steps of
// 0.125 s the second step after a scan reaches 0.25 s exactly and does not
// scan, the third does.
TEST_F(CrewTest, ArrivalScanRunsOnlyOnceItsTimerPassesAQuarterSecond) {
    loadShip(orbitBlock("UMmu_Doc-Voss", "UMmu", 7000500, "  AGE 41\n"));
    CrewShip* k = ship();
    k->crew.RemoveCrewMember("Voss");
    ASSERT_TRUE(sim_->setStep(0.3).ok);
    frames(1);  // due whatever the timer started at: it scans, finds nobody in the box, and starts again at 0
    ASSERT_EQ(k->crew.GetCrewCount(), 3);
    ASSERT_TRUE(sim_->setStep(0.125).ok);
    ASSERT_TRUE(sim_->placeVessel("UMmu_Doc-Voss", "K1", _V(0, 11, -100)).ok);
    frames(2);
    EXPECT_TRUE(sim_->vessel("UMmu_Doc-Voss")) << "taken at 0.25 s";
    frames(1);
    EXPECT_FALSE(sim_->vessel("UMmu_Doc-Voss")) << "not taken at 0.375 s";
    EXPECT_EQ(k->crew.GetCrewCount(), 4);
}

// ---- Crew lines ---------------------------------------------------------------

// Each number is read from the five characters after its dash.
TEST_F(CrewTest, CrewLineNumbersAreReadFromFiveCharacters) {
    struct Case {
        const char* line;
        int age, pulse;
        double weight;
    };
    const Case cases[] = {
        {"UMMUCREW Doc-Ada-000030-70-60", 3, 70, 60},
        {"UMMUCREW Doc-Bea-30-000070-60", 30, 7, 60},
        {"UMMUCREW Doc-Cid-30-70-000060", 30, 70, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        load(scenario(orbitBlock("K1", "CrewShip", 7000000, std::string("  ") + c.line + "\n")));
        CrewShip* k = ship();
        ASSERT_EQ(k->crew.GetCrewCount(), 1);
        EXPECT_EQ(k->crew.GetCrewAge(0), c.age);
        EXPECT_NE(sim_->saveScenarioText().find("-" + std::to_string(c.pulse) + "-"), std::string::npos);
        EXPECT_DOUBLE_EQ(k->crew.GetTotalCrewWeight(), c.weight);
    }
}

// ---- Dialog -------------------------------------------------------------------

TEST_F(CrewTest, TypedAgeBelowFiveIsRaisedToFive) {
    struct Case {
        const char* typed;  // one character is refused, so a single digit goes with a blank
        int age;
    };
    const Case cases[] = {{"4 ", 5}, {"5 ", 5}, {"6 ", 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        loadShip();
        CrewShip* k = ship();
        ASSERT_TRUE(k->press(OAPI_KEY_M));
        for (const char* answer : {"Jo", c.typed, "Doc"}) {
            frames(1);
            ASSERT_TRUE(sim_->answerInputBox(answer));
        }
        frames(1);
        ASSERT_EQ(k->crew.GetCrewCount(), 5);
        EXPECT_EQ(k->crew.GetCrewAge(4), c.age);
        EXPECT_EQ(std::string(k->line.text), "Crew \"Jo\" aged " + std::to_string(c.age) + " added to vessel");
    }
}

// ---- Add-on files and notices -------------------------------------------------

// A root of its own with the add-on's files as each case has them, and frames
// of a quarter second so that system time stays exact.
class CrewRootEdges : public CrewTest {
protected:
    void SetUp() override {}
    void makeRoot(const char* version, const std::vector<std::string>& functionFiles) {
        makeAddonRoot(true, version, functionFiles);
        start(addonRoot_.string(), 0.25);
    }
};

TEST_F(CrewRootEdges, ThirteenFolderEntriesStillGetTheBuiltInList) {
    std::vector<std::string> files;
    for (int i = 0; i < 13; ++i) files.push_back("ummuF" + std::to_string(i) + "-f-F" + std::to_string(i) + ".cfg");
    makeRoot("2.03", files);
    loadShip();
    EXPECT_STREQ(crew::FindCrewMesh("F12"), "ummu/ummuF12");
    EXPECT_STREQ(crew::FindCrewMesh("Capt"), "ummu/ummup");
    EXPECT_STREQ(crew::FindCrewMesh("Doc"), "ummu/ummuMED");
    EXPECT_STREQ(crew::FindCrewMesh("Spe"), "ummu/ummuTECH");
}

TEST_F(CrewRootEdges, MissingVersionFileCountsAsOutdated) {
    makeRoot(nullptr, {});
    loadShip();
    frames(1);
    EXPECT_EQ(sim_->debugString().rfind("KDR Manifest require \"Universal MMU\" ver 2.0 or higher. Download at ", 0),
              0u)
        << sim_->debugString();
}

// Set up at system time 0, so the notice ends at 20 s; from 5 s left it is
// shown for the first 0.75 s of each second.
TEST_F(CrewRootEdges, OutdatedNoticeBlinksInItsLastFiveSeconds) {
    makeRoot("1.5", {});
    loadShip();
    struct Case {
        double t;
        std::string text;
    };
    const Case cases[] = {
        {14.75, "Your version of UMMU is outdated (5)"},  // 5.25 s left: last 5 s of the 15 s cycle
        {15.0, "Your version of UMMU is outdated (5)"},   // 5 s left: blinking, on
        {15.5, "Your version of UMMU is outdated (4)"},
        {15.75, ""},
        {16.0, "Your version of UMMU is outdated (4)"},
        {18.5, "Your version of UMMU is outdated (2)"},
        {18.75, ""},
    };
    for (const Case& c : cases) {
        while (sim_->sysTime() < c.t) frames(1);
        ASSERT_EQ(sim_->sysTime(), c.t);
        EXPECT_EQ(sim_->debugString(), c.text) << "at " << c.t;
    }
}

}  // namespace
}  // namespace crewtest
