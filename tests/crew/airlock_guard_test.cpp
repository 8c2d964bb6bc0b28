// The airlock takes back only a member who walked in: not one who has just
// stepped out, however many did, nor one saved standing in the box; and a
// transfer comes aboard only the ship it was meant for.
#include <string>

#include "crew/crew_fixture.h"

namespace crewtest {
namespace {

TEST_F(CrewTest, AnyNumberOfFreshEvasStayOutside) {
    loadShip();
    CrewShip* k = ship();
    constexpr int kExtra = 12;
    for (int i = 0; i < kExtra; ++i)
        ASSERT_EQ(k->crew.AddCrewMember(("Hand" + std::string(1, static_cast<char>('a' + i))).c_str(), 30, 70, 70), 1);
    frames(1);
    const int aboard = k->crew.GetCrewCount();
    for (int i = 0; i < aboard; ++i) ASSERT_EQ(k->crew.EvaCrewMember(k->crew.GetCrewName(0)), crew::kEvaDone);
    frames(60);
    EXPECT_EQ(k->crew.GetCrewCount(), 0) << "a member who stepped out was taken straight back";

    // Once outside the box and back in, each comes aboard again.
    for (const char* name : {"UMmu_Capt-Marek", "UMmu_Handa"}) {
        ASSERT_TRUE(sim_->placeVessel(name, "K1", _V(0, 11, -230)).ok);
        frames(30);
        ASSERT_TRUE(sim_->placeVessel(name, "K1", _V(0, 11, -100)).ok);
        frames(30);
        EXPECT_FALSE(sim_->vessel(name)) << name;
    }
    EXPECT_EQ(k->crew.GetCrewCount(), 2);
}

// The guard needs no stored line: a member standing in the box when the
// ship's first frame runs has not yet left it.
TEST_F(CrewTest, MemberSavedJustAfterEvaStaysOutsideAfterALoad) {
    loadShip();
    frames(1);
    ASSERT_EQ(ship()->crew.EvaCrewMember("Tam"), crew::kEvaDone);
    frames(1);
    const std::string saved = sim_->saveScenarioText();
    ASSERT_NE(saved.find("UMmu_Eng-Tam:UMmu"), std::string::npos);

    load(saved);
    frames(60);
    EXPECT_TRUE(sim_->vessel("UMmu_Eng-Tam")) << "taken back at the load";
    EXPECT_EQ(ship()->crew.GetCrewCount(), 3);
    ASSERT_TRUE(sim_->placeVessel("UMmu_Eng-Tam", "K1", _V(0, 11, -230)).ok);
    frames(30);
    ASSERT_TRUE(sim_->placeVessel("UMmu_Eng-Tam", "K1", _V(0, 11, -190)).ok);
    frames(30);
    EXPECT_FALSE(sim_->vessel("UMmu_Eng-Tam"));
    EXPECT_EQ(ship()->crew.GetCrewCount(), 4);
}

// "Kx Two" docked at K1 and "Kx_Two" far away both read the transfer vessel
// "UMmuTKx_Two" as theirs; only the one at whose airlock it was made takes it,
// whichever scans first.
TEST_F(CrewTest, TransferComesAboardTheDockedShipNotItsNamesake) {
    for (const bool namesakeFirst : {true, false}) {
        SCOPED_TRACE(namesakeFirst ? "namesake scans first" : "docked ship scans first");
        // Scan timers of K1, Kx Two and Kx_Two, in the order their blocks load.
        sim_->scriptRandom(namesakeFirst ? std::vector<double>{0.0, 0.0, 0.2} : std::vector<double>{0.0, 0.2, 0.0});
        loadShip(orbitBlock("Kx Two", "CrewShip", 7000300, kDefaultCrewLines) +
                 orbitBlock("Kx_Two", "CrewShip", 8000000, kDefaultCrewLines));
        ASSERT_TRUE(sim_->dock("K1", 0, "Kx Two", 0));
        ASSERT_EQ(ship()->crew.EvaCrewMember("Voss"), crew::kEvaTransferred);
        frames(60);
        EXPECT_FALSE(sim_->vessel("UMmuTKx_Two"));
        EXPECT_EQ(ship("Kx Two")->crew.GetCrewCount(), 5);
        EXPECT_EQ(ship("Kx_Two")->crew.GetCrewCount(), 4);
        EXPECT_EQ(ship()->crew.GetCrewCount(), 3);
    }
}

}  // namespace
}  // namespace crewtest
