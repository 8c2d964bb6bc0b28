// The add-crew dialog through the host's input box, and the add-on notices
// and function table over roots made for each case.
#include <fstream>

#include "crew/crew_fixture.h"

namespace crewtest {
namespace {

// Drives the ship through key presses, host frames and typed answers, then reads back its crew
// line, roster and the host's debug string. The dialog tests answer the name, age and function
// prompts in turn, with a frame between answers so that the next prompt can open. The add-on tests
// first build a root and start the host on it, then load the ship, because the notices and the
// mesh table depend on the files found there.
TEST_F(CrewTest, DialogAddsMemberFromThreeAnswers) {
    struct Case {
        const char* name;
        const char* age;
        const char* function;
        const char* line;
        int storedAge;
        const char* storedName;
        const char* storedFunction;
    };
    // The crew line quotes the name as typed while the roster keeps it cleaned: "Ann-Li" is stored
    // as "Ann Li". Ages end up within 5 to 100, so 3 gives 5 and 150 gives 100, and text without a
    // number also gives 5.
    const Case cases[] = {
        {"Jo", "33", "Doc", "Crew \"Jo\" aged 33 added to vessel", 33, "Jo", "Doc"},
        {"Ann-Li", "3", "Captain", "Crew \"Ann-Li\" aged 5 added to vessel", 5, "Ann Li", "Capt"},
        {"Old", "150", "Pax", "Crew \"Old\" aged 100 added to vessel", 100, "Old", "Pax"},
        {"Zed", "abc", "Crew", "Crew \"Zed\" aged 5 added to vessel", 5, "Zed", "Crew"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadShip();
        CrewShip* k = ship();
        ASSERT_TRUE(k->press(OAPI_KEY_M));
        frames(1);
        ASSERT_EQ(sim_->inputBoxTitle(), "Enter new crew's name (or escape)");
        // One and 39 characters are refused: the box stays open on the same prompt.
        for (const std::string& refused : {std::string("J"), std::string(39, 'x')}) {
            EXPECT_TRUE(sim_->answerInputBox(refused));
            EXPECT_EQ(sim_->inputBoxTitle(), "Enter new crew's name (or escape)");
            EXPECT_EQ(k->dialog.stage, 2);
        }
        ASSERT_TRUE(sim_->answerInputBox(c.name));
        frames(1);
        ASSERT_EQ(sim_->inputBoxTitle(), "Enter crew's age");
        // A one-character answer is refused, so a single digit is typed with a blank after it.
        ASSERT_TRUE(sim_->answerInputBox(c.age[1] ? c.age : std::string(c.age) + " "));
        frames(1);
        ASSERT_EQ(sim_->inputBoxTitle(), "Enter function (Capt,Sec,Vip,Sci,Doc,Tech,Crew,Pax)");
        ASSERT_TRUE(sim_->answerInputBox(c.function));
        frames(1);
        EXPECT_STREQ(k->line.text, c.line);
        // The default roster holds four members, so the new one is the fifth, at index 4.
        ASSERT_EQ(k->crew.GetCrewCount(), 5);
        EXPECT_STREQ(k->crew.GetCrewName(4), c.storedName);
        EXPECT_EQ(k->crew.GetCrewAge(4), c.storedAge);
        EXPECT_STREQ(k->crew.GetCrewFunction(4), c.storedFunction);
    }
}

// A full roster does not stop the dialog early: all three answers are still accepted, and the
// refusal shows only afterwards.
TEST_F(CrewTest, DialogWithFullRosterSaysSo) {
    loadShip();
    CrewShip* k = ship();
    while (k->crew.GetCrewCount() < 20) k->crew.AddCrewMember("Extra", 30, 70, 70);
    ASSERT_TRUE(k->press(OAPI_KEY_M));
    for (const char* answer : {"Jo", "33", "Doc"}) {
        frames(1);
        ASSERT_TRUE(sim_->answerInputBox(answer));
    }
    frames(1);
    EXPECT_STREQ(k->line.text, "ERROR: Crew not added (vessel full?)");
    EXPECT_EQ(k->crew.GetCrewCount(), 20);
}

// A root of its own: the add-on's module file, version file and function
// folder as each case has them.
class CrewAddonRoot : public CrewTest {
protected:
    // Left empty so that the base set-up does not run; each test must call makeRoot before
    // loadShip.
    void SetUp() override {}
    void makeRoot(bool module, const char* version, const std::vector<std::string>& functionFiles) {
        makeAddonRoot(module, version, functionFiles);
        start(addonRoot_.string());
    }
};

TEST_F(CrewAddonRoot, MissingAddonShowsErrorEveryFrame) {
    makeRoot(false, "2.03", {});
    loadShip();
    EXPECT_FALSE(ship()->crew.IsReady());
    EXPECT_EQ(ship()->crew.GetCrewCount(), 0);
    // The roster is empty here, yet the result is the misc error and not "no such member".
    EXPECT_EQ(ship()->crew.EvaCrewMember("Marek"), crew::kEvaMiscError);
    frames(3);
    EXPECT_EQ(sim_->debugString(), "KDR Manifest ERROR UMMU 2.0 not properly initialised in your code.");
}

TEST_F(CrewAddonRoot, OutdatedVersionNoticeRunsTwentySeconds) {
    // A version text without a number counts as outdated, just like 1.5.
    for (const char* version : {"1.5", "abc"}) {
        SCOPED_TRACE(version);
        makeRoot(true, version, {});
        loadShip();
        frames(1);
        EXPECT_NE(sim_->debugString().find("KDR Manifest require \"Universal MMU\" ver 2.0 or higher. Download at "),
                  std::string::npos)
            << sim_->debugString();
        bool sawOutdated = false;
        // The notice texts alternate, so the loop notes whether this one ever appeared. Each root
        // must start again at system time 0, or the second version would skip the loop.
        while (sim_->sysTime() < 20.5) {
            frames(1);
            sawOutdated |= sim_->debugString().rfind("Your version of UMMU is outdated (", 0) == 0;
        }
        EXPECT_TRUE(sawOutdated);
        frames(1);
        EXPECT_EQ(sim_->debugString(), "");
    }
    makeRoot(true, "2.03", {});
    loadShip();
    frames(5);
    EXPECT_EQ(sim_->debugString(), "");
}

TEST_F(CrewAddonRoot, FunctionFolderFeedsMeshTable) {
    std::vector<std::string> files = {"ummuPIL-pilot-Pil.cfg", "ummuX-one-P.cfg", "ummuX-five-Abcde.cfg",
                                      "ummuNineteenCharsXY-long-Lng.cfg", "ummuDOC2-doctor-Doc.cfg"};
    makeRoot(true, "2.03", files);
    loadShip();
    struct Case {
        const char* code;
        const char* mesh;
    };
    // Codes match regardless of case, and a folder entry wins over the built-in one, so "doc"
    // finds ummuDOC2. "Eng" comes from the built-in list. The one-letter code "P" and the file
    // with a 19-character mesh name are not taken up, so both fall back to the plain mesh.
    const Case cases[] = {
        {"Pil", "ummu/ummuPIL"}, {"doc", "ummu/ummuDOC2"}, {"Eng", "ummu/ummuTECH"}, {"Pax", "ummu/ummu"},
        {"", "ummu/ummu"},       {"P", "ummu/ummu"},       {"Lng", "ummu/ummu"},
    };
    for (const Case& c : cases) EXPECT_STREQ(crew::FindCrewMesh(c.code), c.mesh) << c.code;

    // Fourteen fitting names leave out the built-in list.
    files.clear();
    // For i = 13 this gives "ummuF13-f-F13.cfg": mesh ummuF13 under code F13.
    for (int i = 0; i < 14; ++i) files.push_back("ummuF" + std::to_string(i) + "-f-F" + std::to_string(i) + ".cfg");
    makeRoot(true, "2.03", files);
    loadShip();
    EXPECT_STREQ(crew::FindCrewMesh("F13"), "ummu/ummuF13");
    EXPECT_STREQ(crew::FindCrewMesh("Doc"), "ummu/ummu");
}

}  // namespace
}  // namespace crewtest
