// The event kinds' table, an event as a JSON line and as a terminal line,
// the log file and the run's summary.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "core/event_log.h"
#include "core/events.h"
#include "support/json_reader.h"
#include "support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// The README lists the kinds with their fields, and expect event names them:
// each name once, each template naming only fields the row lists.
TEST(EventKinds, NamesAreUniqueAndTemplatesUseListedFields) {
    std::set<std::string> names;
    for (const sim::EventKindRow& k : sim::eventKinds()) {
        // insert reports false in second when the name is already in the set, so a repeated kind
        // name fails here.
        EXPECT_TRUE(names.insert(k.name).second) << k.name;
        EXPECT_EQ(sim::eventKindNamed(k.name), k.kind) << k.name;
        // The list gets a separator at both ends so that a search for ", name," matches whole
        // names only: "by" must not be found inside "by_vessel", nor missed when it stands first
        // or last.
        const std::string fields = std::string(", ") + k.fields + ",";
        std::string_view t = k.line;
        for (size_t open; (open = t.find('{')) != std::string_view::npos; t.remove_prefix(open + 1)) {
            // A field name in a template ends at '?' or '}'; what follows a '?' is not part of the
            // name. The loop then drops the text up to and including this brace and looks for the
            // next one.
            const std::string_view placeholder = t.substr(open + 1, t.find_first_of("?}", open) - open - 1);
            EXPECT_NE(fields.find(", " + std::string(placeholder) + ","), std::string::npos)
                << k.name << " template names '" << placeholder << "' which its fields do not list";
        }
    }
    EXPECT_FALSE(sim::eventKindNamed("keys"));
    // The kinds the log promises.
    for (const char* name : {"key", "code", "input", "message", "debug", "created", "deleted", "focus", "camera",
                             "docked", "undocked", "attached", "detached", "mass", "mechanism", "lights", "thrust",
                             "reference", "file", "violation", "save", "state", "hud"})
        EXPECT_TRUE(sim::eventKindNamed(name)) << name;
}

TEST(EventJson, WritesOneObjectALineWithItsFields) {
    sim::Event e(215, 3.58, sim::EventKind::Key, "Karvex");
    e.text("chord", "Ctrl+F12").yes("down", true).yes("taken", false);
    std::string line;
    sim::eventJson(e, line);
    // The whole line is compared, so the order of members is fixed too: frame, t, kind, vessel,
    // then the event's own fields in the order they were added, and one newline at the end.
    EXPECT_EQ(line, "{\"frame\":215,\"t\":3.58,\"kind\":\"key\",\"vessel\":\"Karvex\",\"chord\":\"Ctrl+F12\","
                    "\"down\":true,\"taken\":false}\n");

    // No vessel: no member; numbers read back as the same double.
    sim::Event m(3, 0.1 + 0.2, sim::EventKind::Debug);
    // Neither 1.0 / 3 nor 0.1 + 0.2 has a short decimal form. The sum is 0.30000000000000004 at
    // full precision, and a writer that rounded it to 0.3 would fail the exact comparisons below.
    m.number("x", 1.0 / 3).integer("n", -7);
    // The string still holds the first event's line, which has a vessel, so eventJson has to
    // replace the text and not append to it.
    sim::eventJson(m, line);
    testsupport::JsonValue v;
    std::string why;
    ASSERT_TRUE(testsupport::ParseJson(line, v, &why)) << why << "\n" << line;
    EXPECT_EQ(v.find("vessel"), nullptr);
    EXPECT_EQ(v["t"].number(), 0.1 + 0.2);
    EXPECT_EQ(v["x"].number(), 1.0 / 3);
    EXPECT_EQ(v["n"].number(), -7);
}

// Bytes that are not valid UTF-8 are read one by one as Latin-1. So \xe9 becomes U+00E9, written
// C3 A9, and the cut sequence E2 82 becomes U+00E2 and U+0082, written C3 A2 C2 82.
TEST(EventJson, EscapesTextsIntoValidJson) {
    struct Case {
        std::string text, decoded;
    } cases[] = {
        {"say \"hi\"", "say \"hi\""},
        {"back\\slash", "back\\slash"},
        {"line\nbreak\ttab\x1b[0m", "line\nbreak\ttab\x1b[0m"},
        {"M\xc3\xa9lanie", "M\xc3\xa9lanie"},  // UTF-8 kept as it is
        {"M\xe9lanie", "M\xc3\xa9lanie"},      // a Latin-1 byte becomes its character
        {"cut \xe2\x82", "cut \xc3\xa2\xc2\x82"},  // a sequence cut short is bytes of their own
    };
    for (const Case& c : cases) {
        // The same text serves as vessel name and as field, because both must be escaped.
        sim::Event e(1, 0, sim::EventKind::Message, c.text);
        e.text("text", c.text);
        std::string line;
        sim::eventJson(e, line);
        // The first newline has to be the last byte. A raw newline from the text would split the
        // event over two lines of the log.
        EXPECT_EQ(line.find('\n'), line.size() - 1) << c.text;
        testsupport::JsonValue v;
        std::string why;
        ASSERT_TRUE(testsupport::ParseJson(line, v, &why)) << why << "\n" << line;
        EXPECT_EQ(v["text"].string(), c.decoded);
        EXPECT_EQ(v["vessel"].string(), c.decoded);
    }
}

// A yes/no field picks wording instead of being printed: down adds nothing when true and "up" when
// false, and taken gives "(taken)" or "(not taken)". Time has two decimals and mass none, so
// 120250.5 shows as 120250, unlike in the JSON line, where numbers keep their full value.
TEST(EventLine, FillsTheKindsTemplate) {
    struct Case {
        sim::Event event;
        const char* line;
    } cases[] = {
        {sim::Event(215, 3.58, sim::EventKind::Key, "Karvex").text("chord", "Ctrl+F12").yes("down", true).yes("taken", true),
         "f 215  t 3.58  Karvex  key Ctrl+F12 (taken)\n"},
        {sim::Event(216, 3.6, sim::EventKind::Key, "Karvex").text("chord", "K").yes("down", false).yes("taken", false),
         "f 216  t 3.60  Karvex  key K up (not taken)\n"},
        // A field the event lacks leaves no double blank.
        {sim::Event(9, 0.45, sim::EventKind::Created, "Doc").text("class", "UMmu").text("by", "module").text("by_vessel", "KB"),
         "f 9  t 0.45  Doc  created UMmu by module KB\n"},
        {sim::Event(0, 0, sim::EventKind::Created, "KB").text("class", "Karvex").text("by", "scenario"),
         "f 0  t 0.00  KB  created Karvex by scenario\n"},
        {sim::Event(4, 0.2, sim::EventKind::Mass, "KB").number("old", 120000).number("new", 120250.5),
         "f 4  t 0.20  KB  mass 120000 -> 120250 kg\n"},
        {sim::Event(5, 0.25, sim::EventKind::Lights, "KB").integer("first", 55).integer("last", 61).yes("on", false),
         "f 5  t 0.25  KB  lights 55-61 off\n"},
        // A module's text cannot send control bytes to the terminal.
        {sim::Event(6, 0.3, sim::EventKind::Debug).text("text", "bad\x1b[2Jline"),
         "f 6  t 0.30  debug \"bad?[2Jline\"\n"},
    };
    // One string serves all cases, so each call must also clear what the call before it left.
    std::string line;
    for (const Case& c : cases) {
        sim::eventLine(c.event, line);
        EXPECT_EQ(line, c.line);
    }
}

// Each test starts with a folder of its own and removes it afterwards, which lets a test count the
// files in it.
class EventLogFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::freshTestFolder("eventlog");
    }
    void TearDown() override { fs::remove_all(dir_); }
    static std::string read(const fs::path& p) {
        // Binary mode keeps the bytes as written, with no newline translation to hide a
        // difference.
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir_;
};

TEST_F(EventLogFile, ReplacesTheOldLogOnlyWhenFinished) {
    const fs::path path = dir_ / "run.jsonl";
    // The unnamed stream closes at the end of the statement, so the old text is on disk before the
    // log opens.
    std::ofstream(path) << "old\n";
    {
        sim::JsonLinesLog log;
        ASSERT_TRUE(log.open(path.string()));
        log.onEvent(sim::Event(1, 0.05, sim::EventKind::Focus, "A").text("from", "B"));
        log.onEvent(sim::Event(2, 0.1, sim::EventKind::Debug).text("text", "x"));
        // Two events have been logged by now, yet the path still shows the old text: the new log
        // takes its place only in finish.
        EXPECT_EQ(read(path), "old\n");
        ASSERT_TRUE(log.finish());
    }
    EXPECT_EQ(read(path),
              "{\"frame\":1,\"t\":0.05,\"kind\":\"focus\",\"vessel\":\"A\",\"from\":\"B\"}\n"
              "{\"frame\":2,\"t\":0.1,\"kind\":\"debug\",\"text\":\"x\"}\n");

    // A log never finished (the run failed) leaves the old file and no temporary.
    std::ofstream(path) << "old\n";
    {
        sim::JsonLinesLog log;
        ASSERT_TRUE(log.open(path.string()));
        log.onEvent(sim::Event(1, 0.05, sim::EventKind::Debug).text("text", "x"));
    }
    EXPECT_EQ(read(path), "old\n");
    // The one entry is run.jsonl itself. The log went out of scope without finish, and a temporary
    // left behind would make the count 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(EventLogFile, AFolderThatIsNotThereFailsNamingThePath) {
    sim::JsonLinesLog log;
    const std::string path = (dir_ / "no" / "run.jsonl").string();
    const sim::Status st = log.open(path);
    EXPECT_FALSE(st);
    EXPECT_EQ(st.error, "cannot write '" + path + "'");
    // After a failed open there is nothing to put in place, so finish has to report failure as
    // well.
    EXPECT_FALSE(log.finish());
}

TEST(RunSummary, SaysWhatTheRunDid) {
    sim::RunSummary s;
    s.scenario = "Karvex Crew";
    s.frames = 140;
    s.simSeconds = 7;
    s.wallSeconds = 0.25;
    // The tally counts events, not different names: two Created events for the same "A" give "2
    // vessels made".
    for (sim::EventKind k : {sim::EventKind::Created, sim::EventKind::Created, sim::EventKind::Deleted})
        s.tally.onEvent(sim::Event(1, 0, k, "A"));
    // Lines that appear or change count; one that goes away does not.
    for (const char* change : {"appeared", "changed", "went"})
        s.tally.onEvent(sim::Event(1, 0, sim::EventKind::Message).text("change", change));
    s.outputs = {"crew-state.json", "crew-hud.svg"};
    s.writeDir = "build/runs/karvex-run-abc";
    s.expectations = 5;
    s.expectationsHeld = 4;
    EXPECT_EQ(sim::formatSummary(s),
              "karvex-sim: Karvex Crew: 140 frames, 7.00 s simulated in 0.25 s; 2 vessels made, 1 removed; "
              "2 messages shown\n"
              "karvex-sim: expectations: 4 of 5 held\n"
              "karvex-sim: wrote crew-state.json, crew-hud.svg\n"
              "karvex-sim: files the module wrote are in build/runs/karvex-run-abc\n");
    // With no expectations, outputs or write folder set, their lines are left out altogether. One
    // frame takes the singular, while a count of 0 takes the plural.
    sim::RunSummary quiet;
    quiet.scenario = "X";
    quiet.frames = 1;
    EXPECT_EQ(sim::formatSummary(quiet),
              "karvex-sim: X: 1 frame, 0.00 s simulated in 0.00 s; 0 vessels made, 0 removed; 0 messages shown\n");
}

}  // namespace
