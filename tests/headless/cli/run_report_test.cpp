// What karvex-sim says of a run: the event log and its terminal lines on the
// bundled crew demo, expectations holding and failing with exit 4, the
// summary, and the checks made before the first frame.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/json_reader.h"
#include "support/program_run.h"
#include "support/test_folder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;

// Runs karvex-sim on bundled and hand-written scripts and scenarios and judges it by exit code,
// both output streams and the files it leaves. The fixture gives each test a fresh folder, hands
// it to the program and removes it afterwards; write() puts input there and path() names what is
// read back. Log text goes through readLog into parsed events, which findEvent searches by kind
// and member values. The exit codes pinned here are 0 for a run that went through, 1 for a script
// command naming no vessel or a warning under --strict, 2 for mistakes caught before the first
// frame and 4 for failed expectations.
class RunReport : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::freshTestFolder("report");
    }
    void TearDown() override { fs::remove_all(dir_); }
    // The folder goes along so that relative names land in it: a script's "save out.scn" is later
    // looked for at path("out.scn").
    testsupport::ProgramRun sim(const std::vector<std::string>& args) { return testsupport::runSimulator(args, dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    // The unnamed stream is destroyed at the end of its statement, so the text is flushed and
    // closed before the path is returned and the program opens it. Writing a name a second time
    // replaces the text, which the loops over names.keys and one.scn rely on. Binary mode keeps
    // line ends and byte-order marks as given.
    std::string write(const char* name, const std::string& text) const {
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return path(name);
    }
    // The two strings are joined at compile time, so KARVEX_TEST_DATA has to be a string literal.
    // Runs of "Probe" and of scenarios written here pass this as --root; runs of the bundled
    // scenarios go without.
    static std::string probeRoot() { return KARVEX_TEST_DATA "/root"; }
    fs::path dir_;
};

// Expects one JSON value per line. A line that does not parse is still pushed, so the number of
// events stays equal to the number of lines.
std::vector<testsupport::JsonValue> readLog(const std::string& text) {
    std::vector<testsupport::JsonValue> events;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        testsupport::JsonValue v;
        std::string why;
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and does not
        // compile in a function that returns one.
        EXPECT_TRUE(testsupport::ParseJson(line, v, &why)) << why << ": " << line;
        events.push_back(v);
    }
    return events;
}

// The first event of a kind whose members hold these values, or null.
const testsupport::JsonValue* findEvent(const std::vector<testsupport::JsonValue>& events, const std::string& kind,
                                        const std::map<std::string, std::string>& has) {
    // A scan from the front, so the earliest match wins. The result points into the caller's
    // vector, which must outlive it and not grow meanwhile.
    for (const testsupport::JsonValue& e : events) {
        if (e["kind"].string() != kind) continue;
        bool all = true;
        for (const auto& [key, value] : has) {
            const testsupport::JsonValue& m = e[key];
            // Wanted values are written as text, so the member is turned into text too: true
            // becomes "true", port 0 becomes "0". Numbers lose their fraction on the way, so a
            // mass of 99921.4 would match "99921"; a wanted value with decimals could not match a
            // number.
            const std::string got = m.kind() == testsupport::JsonValue::Kind::Bool ? (m.boolean() ? "true" : "false")
                                    : m.isNumber()                                ? std::to_string(int(m.number()))
                                                                                  : m.string();
            all = all && got == value;
        }
        if (all) return &e;
    }
    return nullptr;
}

// 140 frames last 7.00 s, so a frame is 0.05 s; that is why the key of frame 10 is printed further
// down with t 0.50.
TEST_F(RunReport, TheCrewDemoLogsWhatItDoesInOrder) {
    const auto r = sim({"run", "Karvex Crew", "--frames", "140", "--keys", KARVEX_SOURCE_ROOT "/Scripts/crew-demo.keys",
                        "--log", path("crew.jsonl"), "-v"});
    // Fatal, because the log read next is worth checking only after a run that went through.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<testsupport::JsonValue> events = readLog(readFile(path("crew.jsonl")));
    // Without this an empty log with empty output would pass both the line count, 0 against 0, and
    // the order loop, which would have nothing to visit.
    ASSERT_FALSE(events.empty());
    // One terminal line per event.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), static_cast<long>(events.size()));
    double lastT = 0;
    uint64_t lastFrame = 0;
    // Equal frames and times are allowed because one frame can hold several events: the key press,
    // the file write, the new vessel and the message wanted below share frame 10.
    for (const testsupport::JsonValue& e : events) {
        EXPECT_GE(e["frame"].number(), lastFrame) << "in the order they happened";
        EXPECT_GE(e["t"].number(), lastT);
        lastFrame = static_cast<uint64_t>(e["frame"].number());
        lastT = e["t"].number();
    }
    // Each row is looked up from the start of the log, so the order of the rows is not itself
    // checked. A row needs at least one member in its map, since the failure message prints the
    // first one; maps sort by key, so for the first row that is the value of "by".
    struct Want {
        const char* kind;
        std::map<std::string, std::string> has;
        int frame;  // -1: any
    } wants[] = {
        {"created", {{"vessel", "Karvex"}, {"class", "Karvex"}, {"by", "scenario"}}, 0},
        {"key", {{"vessel", "Karvex"}, {"chord", "E"}, {"down", "true"}, {"taken", "true"}}, 10},
        {"file", {{"op", "write"}, {"path", "config\\UMmutmp.cfg"}}, 10},
        {"created", {{"vessel", "UMmu_Capt-Marek"}, {"class", "UMmu"}, {"by", "module"}, {"by_vessel", "Karvex"}}, 10},
        {"message", {{"change", "changed"}, {"text", "EVA OK - Marek left the ship"}}, 10},
        {"deleted", {{"vessel", "UMmu_Capt-Marek"}, {"by", "module"}, {"by_vessel", "Karvex"}}, 61},
        {"mass", {{"vessel", "Karvex"}, {"old", "99921"}, {"new", "100000"}}, -1},
        {"docked", {{"vessel", "Karvex Two"}, {"port", "0"}, {"mate", "Karvex"}, {"mate_port", "0"}}, -1},
        {"file", {{"op", "remove"}, {"path", "config\\UMmutmpT.cfg"}}, -1},
        {"focus", {{"vessel", "Karvex Two"}, {"from", "Karvex"}}, -1},
        {"input", {{"text", "Jo"}, {"title", "Enter new crew's name (or escape)"}}, -1},
        {"mechanism", {{"vessel", "Karvex"}, {"change", "started"}}, -1},
    };
    for (const Want& w : wants) {
        const testsupport::JsonValue* e = findEvent(events, w.kind, w.has);
        ASSERT_NE(e, nullptr) << w.kind << " with " << w.has.begin()->second << "\n" << r.out;
        // findEvent gives the first match, so a pinned frame also says that no event with the same
        // values came earlier.
        if (w.frame >= 0) {
            EXPECT_EQ((*e)["frame"].number(), w.frame) << w.kind;
        }
    }
    // A key comes before what it did.
    size_t key = 0, made = 0;
    // Index 0 stands for "not found yet" in both variables. If no module made a vessel, made stays
    // 0 and the comparison after the loop fails. That a key event exists is known from the table
    // above.
    for (size_t i = 0; i < events.size(); ++i) {
        if (!key && events[i]["kind"].string() == "key") key = i;
        // "by" has to be looked at as well, because the scenario's own vessels are logged as
        // created at frame 0, ahead of the key.
        if (!made && events[i]["kind"].string() == "created" && events[i]["by"].string() == "module") made = i;
    }
    EXPECT_LT(key, made);
    EXPECT_NE(r.out.find("f 10  t 0.50  Karvex  key E (taken)\n"), std::string::npos) << r.out;
    // The summary says what the run did and names the log.
    EXPECT_NE(r.err.find("karvex-sim: Karvex Crew: 140 frames, 7.00 s simulated in "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("; 4 vessels made, 2 removed; "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("karvex-sim: wrote " + path("crew.jsonl")), std::string::npos) << r.err;
}

TEST_F(RunReport, ExpectationsHoldOrFailWithExitFour) {
    const std::string keys = write("probe.keys",
                                   "1 thrust main 1\n"
                                   "3 expect vessel Probe-1\n"
                                   "3 expect line Probe-1 \"PROBE 3\"\n"
                                   "3 expect event thrust \"main 0 -> 1\"\n"
                                   "4 expect event thrust\n"   // none since frame 3
                                   "5 expect class Probe-1 Karvex\n"
                                   "5 expect vessel Probe-2\n"
                                   "6 save out.scn\n");
    // There is no --frames here, so the script decides how long the run is. Its save at frame 6
    // comes after the last failure at frame 5, so finding out.scn shows that failed expectations
    // do not stop the run.
    const auto r = sim({"run", "Probe", "--root", probeRoot(), "--keys", keys});
    EXPECT_EQ(r.exitCode, 4) << r.err;
    // The number after the file name is the line in the script, not the frame: the script's fifth
    // line is the one for frame 4.
    EXPECT_NE(r.err.find(keys + ":5: expect failed at frame 4: want a thrust event, got no thrust event since the last check\n"),
              std::string::npos) << r.err;
    EXPECT_NE(r.err.find(keys + ":6: expect failed at frame 5: want \"Probe-1\" of class \"Karvex\", got class \"KxProbe\"\n"),
              std::string::npos) << r.err;
    EXPECT_NE(r.err.find(keys + ":7: expect failed at frame 5: want a vessel \"Probe-2\", got no vessel \"Probe-2\" (did you mean \"Probe-1\"?)\n"),
              std::string::npos) << r.err;
    EXPECT_NE(r.err.find("karvex-sim: expectations: 3 of 6 held\n"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(path("out.scn"))) << "the run goes on to its last frame and writes its outputs";

    // The counterpart where both expectations hold: the exit code is 0 and the tally is still
    // printed.
    const std::string good = write("good.keys", "2 expect line Probe-1 \"PROBE 2\"\n2 expect status Probe-1 orbiting\n");
    const auto ok = sim({"run", "Probe", "--root", probeRoot(), "--keys", good});
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_NE(ok.err.find("karvex-sim: expectations: 2 of 2 held\n"), std::string::npos) << ok.err;
}

TEST_F(RunReport, QuietRunsSayNothingAndLateScriptLinesAreCounted) {
    // With nothing wrong, -q leaves both streams empty. It does not hide errors and warnings:
    // other tests here pass -q and still find them in the error stream.
    const auto quiet = sim({"run", "Probe", "--root", probeRoot(), "--frames", "3", "-q"});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, "");
    // With a limit of 5 frames the lines for frames 9 and 12 are out of reach, which makes the 2
    // in the note. It is a note and not an error, so the exit code stays 0.
    const std::string keys = write("late.keys", "1 key K\n9 key K\n12 save late.scn\n");
    const auto r = sim({"run", "Probe", "--root", probeRoot(), "--keys", keys, "--frames", "5"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("karvex-sim: " + keys + ": note: 2 script lines after frame 5 are not reached\n"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("karvex-sim: Probe: 5 frames, 0.25 s simulated"), std::string::npos) << r.err;
    const auto version = sim({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // rfind with position 0 can match only at the very start, so this is a starts-with test that
    // leaves the version number itself open.
    EXPECT_EQ(version.out.rfind("karvex-sim ", 0), 0u) << version.out;
}

TEST_F(RunReport, MistakesAreCaughtBeforeTheFirstFrameWithANearName) {
    // The scripts are written while this table is built, before the first run. Each row therefore
    // needs a file name of its own; with a shared name every run would read the text of the last
    // row.
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--log", "/nonexistent/dir/run.jsonl"}, "cannot write '/nonexistent/dir/run.jsonl' (--log): no folder '/nonexistent/dir'"},
        {{"--frams", "3"}, "unknown option '--frams' (did you mean '--frames'?)"},
        {{"-v=1"}, "option -v takes no value"},
        {{"--keys", write("typo.keys", "1 kye K\n")}, "line 1: unknown command 'kye' (did you mean 'key'?)"},
        {{"--keys", write("chord.keys", "1 key Ctlr+K\n")}, "line 1: unknown modifier 'Ctlr' (did you mean 'Ctrl'?)"},
        {{"--keys", write("form.keys", "1 expect vesel Probe-1\n")}, "line 1: unknown expectation 'vesel' (did you mean 'vessel'?)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"run", "Probe", "--root", probeRoot()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = sim(args);
        EXPECT_EQ(r.exitCode, 2) << c.error;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        // One line break means the mistake is the whole output. These runs are made without -q, so
        // a run that had gone ahead would have added its summary line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // An editor's byte-order mark before the first line is not part of it.
    const std::string bom = write("bom.keys", "\xEF\xBB\xBF" "1 key K\n");
    EXPECT_EQ(sim({"run", "Probe", "--root", probeRoot(), "--keys", bom, "-q"}).exitCode, 0);
}

// A vessel name a script or an expectation gets wrong is told with the
// nearest name there is.
TEST_F(RunReport, MisspeltVesselNamesGetTheNearestName) {
    struct Case {
        const char* script;
        int exitCode;
        const char* error;
    } cases[] = {
        {"1 focus Probe-2\n", 1, " line 1: no vessel \"Probe-2\" (did you mean \"Probe-1\"?)"},
        {"1 place Prbe-1 Probe-1 0 0 10\n", 1, " line 1: no vessel \"Prbe-1\" (did you mean \"Probe-1\"?)"},
        {"1 dock Probe-1 0 Probe-11 0\n", 1, " line 1: no vessel \"Probe-11\" (did you mean \"Probe-1\"?)"},
        {"1 expect focus Probe-2\n", 4,
         ":1: expect failed at frame 1: want the focus on \"Probe-2\", got the focus on \"Probe-1\"; no vessel \"Probe-2\" "
         "(did you mean \"Probe-1\"?)"},
        {"1 expect attached Probe-1 Prob-1\n", 4,
         ":1: expect failed at frame 1: want \"Probe-1\" attached to \"Prob-1\", got attached to nothing; no vessel "
         "\"Prob-1\" (did you mean \"Probe-1\"?)"},
    };
    for (const Case& c : cases) {
        // The file is rewritten for each row, which works because the run of the row before has
        // already ended.
        const std::string keys = write("names.keys", c.script);
        const auto r = sim({"run", "Probe", "--root", probeRoot(), "--keys", keys, "-q"});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.script << r.err;
        EXPECT_NE(r.err.find(keys + c.error), std::string::npos) << r.err;
    }
}

// Each line a scenario got wrong is a warning with its file, line, vessel
// and why; the run goes on unless --strict.
TEST_F(RunReport, ScenarioLinesNobodyTookAreWarnedWithFileAndLine) {
    // A near name is offered only where there is one: "p" gets 'P' suggested, while "Q" gets no
    // suggestion. The message begins with ":4:" because it is joined to the scenario's path.
    struct Case {
        const char* line;  // the probe's fourth line, after its STATUS
        const char* warning;
    } cases[] = {
        {"RPOZ 1 2 3", ":4: warning: vessel \"P\": unknown line \"RPOZ 1 2 3\" (did you mean 'RPOS'?); nobody took it"},
        {"STATUS Landd Earth", ":4: warning: vessel \"P\": STATUS \"Landd\" is not Landed, Orbiting or Flight (did you mean 'Landed'?)"},
        {"STATUS Orbiting Mars", ":4: warning: vessel \"P\": no body \"Mars\" in the system (it has Sun, Earth)"},
        {"RPOS 7e6x 0 0", ":4: warning: vessel \"P\": RPOS \"7e6x 0 0\" does not read as 3 numbers; it is left out"},
        {"Q:KxProbe", ":4: warning: vessel \"P\": \"Q:KxProbe\" inside this vessel's block starts another vessel (END missing?)"},
        {"ATTACHED 0:0,p", ":4: warning: vessel \"P\": ATTACHED to \"p\": no such vessel (did you mean 'P'?); the link is left out"},
        {"DOCKINFO 0:0,Q", ":4: warning: vessel \"P\": DOCKINFO to \"Q\": no such vessel; the link is left out"},
    };
    for (const Case& c : cases) {
        const std::string scn = write("one.scn", std::string("BEGIN_SHIPS\nP:KxProbe\n  STATUS Orbiting Earth\n  ") + c.line +
                                                     "\nEND\nEND_SHIPS\n");
        // The same file runs twice. Without --strict the warning leaves the exit code at 0; with
        // it the code is 1, and the count of 1 shows that a bad line is reported once.
        const auto r = sim({"run", scn, "--root", probeRoot(), "-q"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find(scn + c.warning), std::string::npos) << r.err;
        const auto strict = sim({"run", scn, "--root", probeRoot(), "-q", "--strict"});
        EXPECT_EQ(strict.exitCode, 1) << c.line;
        EXPECT_NE(strict.err.find("karvex-sim: --strict: 1 warning about the scenario"), std::string::npos) << strict.err;
    }
    const std::string focus = write("focus.scn", "BEGIN_FOCUS\n  Ship Prboe\nEND_FOCUS\nBEGIN_SHIPS\nProbe:KxProbe\nEND\nEND_SHIPS\n"
                                                 "BEGIN_CAMERA\n  TARGET Erth\nEND_CAMERA\n");
    const auto f = sim({"run", focus, "--root", probeRoot(), "-q"});
    EXPECT_NE(f.err.find(focus + ":2: warning: focus \"Prboe\": no such vessel (did you mean 'Probe'?); the focus is on \"Probe\""),
              std::string::npos) << f.err;
    EXPECT_NE(f.err.find(focus + ":9: warning: camera TARGET \"Erth\": no such vessel or body (did you mean 'Earth'?); the "
                                 "line is left out"),
              std::string::npos) << f.err;
    EXPECT_NE(f.err.find(focus + ":5: warning: vessel \"Probe\": no STATUS line: the vessel was put at the centre of Earth"),
              std::string::npos) << f.err;

    // The mark is a separate literal because a hex escape takes in all hex digits that follow; the
    // B and E of BEGIN would become part of the last one.
    std::string many = "\xEF\xBB\xBF" "BEGIN_SHIPS\nP:KxProbe\n  STATUS Orbiting Earth\n";  // a byte-order mark is skipped
    // 25 bad lines are more than the 20 that are printed one by one, so the other 5 appear as a
    // single count.
    for (int i = 0; i < 25; ++i) many += "  NOPE " + std::to_string(i) + "\n";
    const std::string manyScn = write("many.scn", many + "END\nEND_SHIPS\n");
    // Run without -q, because the closing lines are part of the count: 20 warnings, one line for
    // the rest and two summary lines make 23.
    const auto m = sim({"run", manyScn, "--root", probeRoot()});
    EXPECT_EQ(m.exitCode, 0) << m.err;
    EXPECT_EQ(std::count(m.err.begin(), m.err.end(), '\n'), 20 + 1 + 2) << m.err;  // twenty, the count, the summary
    EXPECT_NE(m.err.find(manyScn + ": 5 more warnings\n"), std::string::npos) << m.err;
    EXPECT_NE(m.err.find("karvex-sim: 25 scenario warnings\n"), std::string::npos) << m.err;
}

TEST_F(RunReport, TheBundledScenariosLoadWithoutWarnings) {
    for (const char* name : {"Karvex Demo", "Karvex Jump", "Karvex Yard", "Karvex Crew", "Karvex Cargo"}) {
        // Zero frames are enough, since the warnings concern the scenario's text; --strict turns a
        // warning into a failing exit code.
        const auto r = sim({"run", name, "--frames", "0", "--strict", "-q"});
        EXPECT_EQ(r.exitCode, 0) << name << ": " << r.err;
        EXPECT_EQ(r.err.find("warning"), std::string::npos) << name << ": " << r.err;
    }
}

// The crew script's own comment tells users to stop the run early to see
// each crew line: each of its --frames runs, and shows what it says.
TEST_F(RunReport, TheCrewScriptsCommentSaysWhatEachStopShows) {
    const std::string script = readFile(KARVEX_SOURCE_ROOT "/Scripts/crew-demo.keys");
    const size_t intro = script.find("stop earlier to see another one:");
    ASSERT_NE(intro, std::string::npos);
    // The phrases below must lie within 300 characters of the words found above, so a longer
    // comment in the script can push the last ones out of reach. A line break inside a phrase
    // would also stop it from matching.
    const std::string comment = script.substr(intro, 300);
    // Each row ties three things together: the frame to stop at, the words the script's comment
    // uses for it and the text the HUD shows there. Changing the crew script's timing means
    // changing all three.
    struct Stop {
        int frames;
        const char* says;     // as the comment names it
        const char* crewLine;  // the crew line of that frame's HUD
    } stops[] = {
        {20, "the EVA", "EVA OK - Marek left the ship"},
        {75, "the walk back in", "Capt \"Marek\" aged 51 entered into our ship"},
        {115, "the transfer on Karvex Two's", "Eng \"Tam\" aged 25 was transfered to our ship"},
        {140, "the member added by hand", "Crew \"Jo\" aged 33 added to vessel"},
    };
    for (const Stop& s : stops) {
        // The comment spells out the option for the first stop only, so the text sought is
        // "--frames 20 the EVA" but then plain "75 the walk back in".
        const std::string said = (s.frames == 20 ? "--frames 20 " : std::to_string(s.frames) + " ") + s.says;
        EXPECT_NE(comment.find(said), std::string::npos) << "the comment no longer says \"" << said << "\":\n" << comment;
        const auto r = sim({"run", "Karvex Crew", "--frames", std::to_string(s.frames), "--keys",
                            KARVEX_SOURCE_ROOT "/Scripts/crew-demo.keys", "--hud", path("crew.svg"), "-q"});
        EXPECT_EQ(r.exitCode, 0) << s.frames << ": " << r.err;
        // The run is asked for crew.svg, and its text is read from crew.txt beside it. The fixed
        // start and the line break at the end make the crew line match as a whole, so a longer
        // message would not pass.
        EXPECT_NE(readFile(path("crew.txt")).find(std::string(" 195 0,255,0 ") + s.crewLine + "\n"), std::string::npos)
            << s.frames << ":\n" << readFile(path("crew.txt"));
    }
}

}  // namespace
