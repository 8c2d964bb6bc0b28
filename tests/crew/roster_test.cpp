// Roster, marker and scenario lines of the crew manager.
#include <cstring>

#include "crew/crew_fixture.h"
#include "host/outside_addons.h"

namespace crewtest {
namespace {

// Checks the crew manager from outside: by its roster calls, the ship's empty mass, the airlock
// marker and the saved scenario text. Members come in by call or by crew line, and several tests
// then compare the mass and the marker with the new roster. markerRot fetches the marker's vector,
// whose x follows the door and whose z is the number of free places, 20 less the crew. A test that
// loads a new scenario asks ship() again before it uses the roster.
VECTOR3 markerRot(const std::optional<sim::VesselView>& v) {
    for (const sim::AttachmentView& a : v->attachments)
        if (!a.toParent && a.id == addon::kAirlockMarkerId) return a.rot;
    ADD_FAILURE() << "no airlock marker";
    return {};
}

TEST_F(CrewTest, SetUpPublishesDefaultCrewAndFollowsDoor) {
    loadShip();
    CrewShip* k = ship();
    EXPECT_EQ(k->crew.GetCrewCount(), 4);
    EXPECT_EQ(k->crew.GetCapacity(), 20);
    EXPECT_DOUBLE_EQ(k->crew.GetTotalCrewWeight(), 280.0);
    // The ship sets its own empty mass after the crew set-up counted 280 kg in.
    EXPECT_DOUBLE_EQ(sim_->vessel("K1")->emptyMass, 100000.0);
    VECTOR3 r = markerRot(sim_->vessel("K1"));
    EXPECT_EQ(r.x, 1);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.z, 16);
    k->door = 0;
    // The manager takes over the ship's door variable during a frame, so the marker shows the new
    // value only after one has run.
    frames(1);
    EXPECT_EQ(markerRot(sim_->vessel("K1")).x, 0);
    EXPECT_EQ(k->crew.SetAirlockDoor(2), 1);
    EXPECT_EQ(k->crew.GetAirlockDoor(), 0);
}

TEST_F(CrewTest, AddLimitsAndCleansWhatItStores) {
    struct Case {
        const char* name;
        int age, pulse, weight;
        const char* function;
        const char* storedName;
        int storedAge, storedPulse;
        double storedWeight;
        const char* storedFunction;
    };
    // Age 0 and weight 2 rise to 1 and 5, age 200 and weight 400 fall to 140 and 300. The
    // 30-character name is cut to 25 and Captain to 4; a dash or apostrophe in a name turns into a
    // blank.
    const Case cases[] = {
        {"Low", 0, -5, 2, "Doc", "Low", 1, 0, 5, "Doc"},
        {"High", 200, 300, 400, nullptr, "High", 140, 180, 300, ""},
        {"Abcdefghijklmnopqrstuvwxyz1234", 30, 70, 60, "Captain", "Abcdefghijklmnopqrstuvwxy", 30, 70, 60, "Capt"},
        {"Jean-Luc O'Neil", 30, 70, 60, "", "Jean Luc O Neil", 30, 70, 60, ""},
    };
    loadShip();
    CrewShip* k = ship();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double mass = sim_->vessel("K1")->emptyMass;
        ASSERT_EQ(k->crew.AddCrewMember(c.name, c.age, c.pulse, c.weight, c.function), 1);
        const int slot = k->crew.GetCrewCount() - 1;
        EXPECT_STREQ(k->crew.GetCrewName(slot), c.storedName);
        EXPECT_EQ(k->crew.GetCrewAge(slot), c.storedAge);
        EXPECT_STREQ(k->crew.GetCrewFunction(slot), c.storedFunction);
        EXPECT_DOUBLE_EQ(sim_->vessel("K1")->emptyMass - mass, c.storedWeight);
    }
    EXPECT_EQ(markerRot(sim_->vessel("K1")).z, 20 - 8);
}

TEST_F(CrewTest, RemoveMovesLastMemberAndFullRosterRefuses) {
    loadShip();
    CrewShip* k = ship();
    EXPECT_EQ(k->crew.RemoveCrewMember("marek"), 1);
    // The last member fills the gap while Voss and Petra keep slots 1 and 2, so a slot number kept
    // across a removal may then mean someone else.
    EXPECT_STREQ(k->crew.GetCrewName(0), "Tam");
    EXPECT_STREQ(k->crew.GetCrewName(1), "Voss");
    EXPECT_STREQ(k->crew.GetCrewName(2), "Petra");
    EXPECT_EQ(k->crew.RemoveCrewMember("Nobody"), 0);
    EXPECT_STREQ(k->crew.GetCrewName(3), "");
    EXPECT_EQ(k->crew.GetCrewAge(3), -1);
    // Both 0 and 101 are refused and leave the capacity at 20, which the filling loop below relies
    // on.
    EXPECT_EQ(k->crew.SetCapacity(0), 0);
    EXPECT_EQ(k->crew.SetCapacity(101), 0);

    while (k->crew.GetCrewCount() < 20) ASSERT_EQ(k->crew.AddCrewMember("Extra", 30, 70, 70), 1);
    const double mass = sim_->vessel("K1")->emptyMass;
    EXPECT_EQ(k->crew.AddCrewMember("One more", 30, 70, 70), 0);
    EXPECT_EQ(k->crew.GetCrewCount(), 20);
    EXPECT_DOUBLE_EQ(sim_->vessel("K1")->emptyMass, mass);
    EXPECT_EQ(markerRot(sim_->vessel("K1")).z, 0);
}

TEST_F(CrewTest, SavedRosterLoadsBackAndBadLinesAreRefused) {
    loadShip();
    const std::string saved = sim_->saveScenarioText();
    EXPECT_NE(saved.find(kDefaultCrewLines), std::string::npos) << saved;

    struct LineCase {
        const char* line;
        bool accepted;
    };
    // A crew line is refused where AddCrewMember would adjust: age must lie in 1 to 140, pulse in
    // 1 to 180 and weight in 5 to 300, limits included. The name may not be empty but the function
    // may, and the keyword is taken in capitals or small letters. The figures checked after the
    // load are written by hand, so a changed row may need them changed too.
    const LineCase cases[] = {
        {"UMMUCREW -Anna_Lee-30-70-60", true},       {"ummucrew Engineer-Bob-40-70-80", true},
        {"UMMUCREW Doc-Max-140-180-300", true},      {"UMMUCREW Doc-Min-1-1-5", true},
        {"UMMUCREW Doc-Old-141-70-60", false},       {"UMMUCREW Doc-Young-0-70-60", false},
        {"UMMUCREW Doc-Calm-30-0-60", false},        {"UMMUCREW Doc-Fast-30-181-60", false},
        {"UMMUCREW Doc-Light-30-70-4", false},       {"UMMUCREW Doc-Heavy-30-70-301", false},
        {"UMMUCREW Doc--30-70-60", false},           {"UMMUCREW Doc-Short-30-70", false},
        {"UMMUCREW NoDash", false},                  {"UMMUCRE", false},
        {"UMMUCREW Doc-Huge-99999999999-70-60", false},
    };
    std::string lines;
    for (const LineCase& c : cases) lines += std::string("  ") + c.line + "\n";
    load(scenario(orbitBlock("K1", "CrewShip", 7000000, lines)));
    CrewShip* k = ship();
    ASSERT_EQ(k->crew.GetCrewCount(), 4);
    EXPECT_STREQ(k->crew.GetCrewName(0), "Anna Lee");
    EXPECT_STREQ(k->crew.GetCrewFunction(0), "");
    EXPECT_EQ(k->crew.GetCrewAge(0), 30);
    EXPECT_STREQ(k->crew.GetCrewFunction(1), "Engi");
    EXPECT_STREQ(k->crew.GetCrewName(3), "Min");
    EXPECT_DOUBLE_EQ(k->crew.GetTotalCrewWeight(), 60 + 80 + 300 + 5);
    // The loaded roster replaces the default one in the mass as well: 280 kg go off and 445 kg
    // come on, giving 100165.
    EXPECT_DOUBLE_EQ(sim_->vessel("K1")->emptyMass, 100000 - 280 + 445);
    EXPECT_EQ(markerRot(sim_->vessel("K1")).z, 16);
    EXPECT_NE(sim_->saveScenarioText().find("UMMUCREW -Anna_Lee-30-70-60"), std::string::npos);
}

// The token stands between any of the C locale's blanks (the scenario
// reader's own), not only spaces and tabs.
TEST_F(CrewTest, CrewLineTokenEndsAtAnyBlank) {
    loadShip();
    CrewShip* k = ship();
    ASSERT_EQ(k->crew.LoadCrewLine("UMMUCREW \t\v\fDoc-Vee-30-70-60\v-ignored"), 1);
    ASSERT_EQ(k->crew.LoadCrewLine("UMMUCREW\rTech-Eff-31-70-60\f"), 1);
    ASSERT_EQ(k->crew.GetCrewCount(), 6) << "the four saved members, then these two";
    EXPECT_STREQ(k->crew.GetCrewFunction(4), "Doc");
    EXPECT_STREQ(k->crew.GetCrewName(4), "Vee");
    EXPECT_STREQ(k->crew.GetCrewName(5), "Eff");
    EXPECT_EQ(k->crew.GetCrewAge(5), 31);
}

TEST_F(CrewTest, BlockWithoutCrewLinesLoadsEmptyRoster) {
    load(scenario(orbitBlock("K1", "CrewShip", 7000000)));
    EXPECT_EQ(ship()->crew.GetCrewCount(), 0);
    // The default crew's 280 kg were counted in at set-up; a block without crew lines takes them
    // off again, leaving 99720.
    EXPECT_DOUBLE_EQ(sim_->vessel("K1")->emptyMass, 100000.0 - 280.0);
    EXPECT_EQ(sim_->saveScenarioText().find("UMMUCREW"), std::string::npos);
    std::string lines;
    // One line more than the capacity: the 21st is turned away, while 20 members of the same name
    // are taken.
    for (int i = 0; i < 21; ++i) lines += "  UMMUCREW Crew-Hand-30-70-70\n";
    load(scenario(orbitBlock("K1", "CrewShip", 7000000, lines)));
    EXPECT_EQ(ship()->crew.GetCrewCount(), 20);
}

// Records are taken first-free and given back; a ship beyond the table flies
// without crew and says so.
TEST_F(CrewTest, AirlockRecordsAreNeverShared) {
    std::string ships;
    for (int i = 0; i < 100; ++i) ships += orbitBlock("S" + std::to_string(i), "CrewShip", 7000000 + 100.0 * i);
    // S100 comes last in the text, after a hundred ships have taken the hundred records. Its
    // second line has a lower-case keyword, to show that the text is kept as it stands and not
    // rebuilt.
    ships += orbitBlock("S100", "CrewShip", 7010000, "  UMMUCREW Doc-Ana_Lee-30-70-60\n  ummucrew -Bo-1-1-5\n");
    load(scenario(ships, "S0"));
    EXPECT_TRUE(ship("S99")->crew.IsReady());
    EXPECT_FALSE(ship("S100")->crew.IsReady());
    frames(1);
    EXPECT_EQ(sim_->debugString(), "KDR Manifest ERROR UMMU 2.0 not properly initialised in your code.");
    // The ship without a record flies without crew, but keeps its block's
    // crew lines and writes them back unchanged.
    EXPECT_EQ(ship("S100")->crew.GetCrewCount(), 0);
    // No 280 kg are taken off here, unlike a ready ship whose block has no crew lines.
    EXPECT_DOUBLE_EQ(sim_->vessel("S100")->emptyMass, 100000.0);
    const std::string saved = sim_->saveScenarioText();
    const size_t block = saved.find("S100:CrewShip");
    ASSERT_NE(block, std::string::npos);
    EXPECT_NE(saved.find("  UMMUCREW Doc-Ana_Lee-30-70-60\n  ummucrew -Bo-1-1-5\n", block), std::string::npos)
        << saved.substr(block);
    // Each ready ship's marker is its own (the blocks carry no crew lines).
    ship("S3")->crew.AddCrewMember("Solo", 30, 70, 70);
    EXPECT_EQ(markerRot(sim_->vessel("S3")).z, 19);
    EXPECT_EQ(markerRot(sim_->vessel("S99")).z, 20);
    // A destroyed ship gives its record back to the next one made.
    ASSERT_TRUE(oapiDeleteVessel(sim_->vessel("S5")->handle));
    VESSELSTATUS2 vs{};
    vs.version = 2;
    vs.rbody = oapiGetGbodyByIndex(1);
    vs.rpos = _V(6900000, 0, 0);
    ASSERT_NE(oapiCreateVesselEx("Late", "CrewShip", &vs), nullptr);
    // With all hundred records taken before, Late can be ready only by getting the one S5 gave
    // back.
    EXPECT_TRUE(ship("Late")->crew.IsReady());
}

}  // namespace
}  // namespace crewtest
