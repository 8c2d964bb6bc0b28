// Whatever enters the roster, by whichever way, is saved as a crew line that
// reads back as the same member; and a crew vessel comes aboard one ship once.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crew/crew_fixture.h"
#include "host/outside_addons.h"

namespace crewtest {
namespace {

// Puts members into a ship's roster in five ways, then checks the crew lines the ship saves and
// what a load makes of them. crewLines cuts one vessel's UMMUCREW values out of a scenario text,
// and the table of cases drives a test that enters a member, saves, loads that text and saves
// again. Two more tests move crew vessels in and out of airlocks. A new member is expected in the
// last roster slot, so the table's checks look at the last line and at the count less one.
std::vector<std::string> crewLines(const std::string& saved, const std::string& vessel = "K1") {
    std::vector<std::string> out;
    bool inside = false;
    size_t at = 0;
    while (at < saved.size()) {
        size_t end = saved.find('\n', at);
        if (end == std::string::npos) end = saved.size();
        std::string line = saved.substr(at, end - at);
        at = end + 1;
        // On a line that is empty or all blanks find_first_not_of gives npos, and the erase then
        // clears the whole line.
        line.erase(0, line.find_first_not_of(' '));
        if (!inside) {
            // The colon is part of the match, so that K1 does not also open the block of a vessel
            // named K10.
            inside = line.rfind(vessel + ":", 0) == 0;
            continue;
        }
        if (line == "END") break;
        if (line.rfind("UMMUCREW ", 0) == 0) out.push_back(line.substr(9));
    }
    return out;
}

enum class Way { kAdd, kDialog, kWalkIn, kTransfer, kLine };

struct Case {
    const char* what;
    Way way;
    const char* name;      // also the dialog's name answer, the crew vessel's or record's crew text
    // A dialog case hands over only the age; its members are expected with pulse 70 and weight 70
    // all the same. Line cases leave all three at 0, since their numbers stand in the name text.
    int age, pulse, weight;
    const char* function;  // the dialog's function answer, or the function added
    const char* saved;     // the member's crew line value after entering
};

// Numbers out of range are drawn to the nearest limit: age 0, pulse -5 and weight 2 save as 1-1-5.
// In a function a dash, blank, dollar sign or colon saves as an underscore, so C$:- becomes C___,
// and the line of a member without function starts with the bare dash.
const Case kCases[] = {
    {"function with a dash", Way::kDialog, "Jo", 33, 70, 70, "Co-P", "Co_P-Jo-33-70-70"},
    {"function starting with a dash", Way::kDialog, "Jo", 33, 70, 70, "-Doc", "_Doc-Jo-33-70-70"},
    {"function with a blank", Way::kDialog, "Jo", 33, 70, 70, "Co P", "Co_P-Jo-33-70-70"},
    {"name with dash and underscore", Way::kDialog, "Ann-Li_Wu", 33, 70, 70, "Doc", "Doc-Ann_Li_Wu-33-70-70"},
    {"added low", Way::kAdd, "Low", 0, -5, 2, "Doc", "Doc-Low-1-1-5"},
    {"added pulse 0", Way::kAdd, "Calm", 30, 0, 60, "Doc", "Doc-Calm-30-1-60"},
    {"added high", Way::kAdd, "High", 200, 300, 400, nullptr, "-High-140-180-300"},
    {"added function of symbols", Way::kAdd, "Sym", 30, 70, 60, "C$:-", "C___-Sym-30-70-60"},
    {"walked in with pulse 0", Way::kWalkIn, "Co-Jo", 33, 0, 70, nullptr, "Co-Jo-33-1-70"},
    {"walked in at the corners", Way::kWalkIn, "Eng-Max", 140, 180, 300, nullptr, "Eng-Max-140-180-300"},
    {"transferred with pulse 0", Way::kTransfer, "Eng-Bob", 40, 0, 4, nullptr, "Eng-Bob-40-1-5"},
    {"transferred without function", Way::kTransfer, "Bob", 1, 1, 300, nullptr, "-Bob-1-1-300"},
    {"line with symbols in the function", Way::kLine, "Ca$t-Ann-30-70-60", 0, 0, 0, nullptr, "Ca_t-Ann-30-70-60"},
    {"line at the corners", Way::kLine, "-Min-1-1-5", 0, 0, 0, nullptr, "-Min-1-1-5"},
};

TEST_F(CrewTest, EveryMemberTheRosterTakesReadsBack) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        if (c.way == Way::kLine) {
            load(scenario(orbitBlock("K1", "CrewShip", 7000000, std::string("  UMMUCREW ") + c.name + "\n")));
        } else if (c.way == Way::kWalkIn) {
            loadShip(orbitBlock(std::string("UMmu_") + c.name, "UMmu", 7000500,
                                "  AGE " + std::to_string(c.age) + "\n  PULSE " + std::to_string(c.pulse) +
                                    "\n  WEIGHT " + std::to_string(c.weight) + "\n"));
        } else if (c.way == Way::kTransfer) {
            loadShip(orbitBlock("UMmuTK1", "UMmu", 7000600));
        } else {
            loadShip();
        }
        CrewShip* k = ship();
        const int before = k->crew.GetCrewCount();
        switch (c.way) {
            case Way::kAdd:
                ASSERT_EQ(k->crew.AddCrewMember(c.name, c.age, c.pulse, c.weight, c.function), 1);
                break;
            case Way::kDialog: {
                ASSERT_TRUE(k->press(OAPI_KEY_M));
                // The answers go in the order name, age, function, with a frame before each. A
                // null function would break the string built here, so a dialog case must give one.
                for (const std::string& answer : {std::string(c.name), std::to_string(c.age), std::string(c.function)}) {
                    frames(1);
                    ASSERT_TRUE(sim_->answerInputBox(answer));
                }
                frames(1);
                break;
            }
            case Way::kWalkIn:
                frames(1);
                ASSERT_TRUE(sim_->placeVessel(std::string("UMmu_") + c.name, "K1", _V(0, 11, -100)));
                frames(60);
                break;
            case Way::kTransfer: {
                addon::CrewTransferRecord r{};
                std::snprintf(r.name, sizeof r.name, "UMmu_%s", c.name);
                r.age = c.age;
                r.pulse = c.pulse;
                r.extra = 100;
                r.weight = c.weight;
                std::filesystem::create_directories(layer_ / "Config");
                // The stream is a temporary that closes at the end of this statement, so the
                // record is complete on disk before the frames run. Binary mode keeps a byte of
                // value 10 from being widened to two on Windows.
                std::ofstream(layerFile("UMmutmpT.cfg"), std::ios::binary)
                    .write(reinterpret_cast<const char*>(&r), sizeof r);
                frames(60);
                break;
            }
            case Way::kLine:
                break;
        }
        ASSERT_EQ(k->crew.GetCrewCount(), c.way == Way::kLine ? 1 : before + 1);

        const std::string first = sim_->saveScenarioText();
        const std::vector<std::string> lines = crewLines(first);
        // With at least one member counted above, equal sizes also make sure that lines is not
        // empty when back() is called.
        ASSERT_EQ(static_cast<int>(lines.size()), k->crew.GetCrewCount()) << first;
        EXPECT_EQ(lines.back(), c.saved);
        const std::string function = k->crew.GetCrewFunction(k->crew.GetCrewCount() - 1);
        const std::string name = k->crew.GetCrewName(k->crew.GetCrewCount() - 1);

        load(first);
        CrewShip* again = ship();
        ASSERT_EQ(again->crew.GetCrewCount(), static_cast<int>(lines.size()));
        EXPECT_EQ(again->crew.GetCrewFunction(again->crew.GetCrewCount() - 1), function);
        EXPECT_EQ(again->crew.GetCrewName(again->crew.GetCrewCount() - 1), name);
        // All lines are compared, not just the newest: whatever the first save replaced must come
        // through a second round unchanged.
        EXPECT_EQ(crewLines(sim_->saveScenarioText()), lines);
    }
}

// A member of a function with blanks steps out and walks back in as himself.
TEST_F(CrewTest, EvaAndWalkBackKeepNameAndFunction) {
    loadShip();
    CrewShip* k = ship();
    ASSERT_EQ(k->crew.AddCrewMember("Jo", 33, 70, 70, "Co-P"), 1);
    frames(1);
    ASSERT_EQ(k->crew.EvaCrewMember("Jo"), crew::kEvaDone);
    // Co-P is stored as Co P, and the vessel's name carries the blank as an underscore, which lets
    // the dash alone part function from name.
    ASSERT_TRUE(sim_->vessel("UMmu_Co_P-Jo"));
    ASSERT_TRUE(sim_->placeVessel("UMmu_Co_P-Jo", "K1", _V(0, 11, -230)));
    frames(60);
    ASSERT_TRUE(sim_->placeVessel("UMmu_Co_P-Jo", "K1", _V(0, 11, -100)));
    frames(60);
    ASSERT_EQ(k->crew.GetCrewCount(), 5);
    EXPECT_STREQ(k->crew.GetCrewName(4), "Jo");
    EXPECT_STREQ(k->crew.GetCrewFunction(4), "Co P");
}

// The host removes a deleted vessel only at the end of the frame: a crew
// vessel standing in two open airlocks comes aboard the first ship to scan,
// and the second, scanning in the same frame, passes it by.
TEST_F(CrewTest, CrewVesselInTwoAirlocksComesAboardOnce) {
    sim_->scriptRandom({0.1, 0.1});  // both ships' scans fall due in the same frame
    loadShip(orbitBlock("K2", "CrewShip", 7000000, kDefaultCrewLines) +
             orbitBlock("UMmu_Doc-Voss", "UMmu", 7000500, "  AGE 41\n  PULSE 65\n  WEIGHT 68\n"));
    frames(1);
    // K2 is put on K1's own position, so that one point can lie in both airlocks.
    ASSERT_TRUE(sim_->placeVessel("K2", "K1", _V(0, 0, 0)));
    ASSERT_TRUE(sim_->placeVessel("UMmu_Doc-Voss", "K1", _V(0, 11, -100)));
    const double massBefore = sim_->vessel("K1")->emptyMass + sim_->vessel("K2")->emptyMass;
    frames(60);
    EXPECT_FALSE(sim_->vessel("UMmu_Doc-Voss"));
    // Four members in each ship and the one who boards make 9; boarding twice would make 10 and
    // add 136 kg instead of 68.
    EXPECT_EQ(ship("K1")->crew.GetCrewCount() + ship("K2")->crew.GetCrewCount(), 9);
    EXPECT_DOUBLE_EQ(sim_->vessel("K1")->emptyMass + sim_->vessel("K2")->emptyMass, massBefore + 68);
}

}  // namespace
}  // namespace crewtest
