// Key scripts: parsing, chords, and what each command does to a running
// simulator, seen from a recording vessel.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/script.h"
#include "core/simulator.h"
#include "headless/host_test_support.h"

namespace {

namespace fs = std::filesystem;
using Op = sim::ScriptCommand::Op;

// ---- parsing ----

struct GoodLine {
    // Parsed as a whole script by itself, so the resulting command has to carry line number 1.
    const char* text;
    uint64_t frame;
    Op op;
    const char* arg;  // text field, "" when unused
};

TEST(ScriptParse, GoodLinesBecomeCommands) {
    // The rows pin down how the argument text is split. Blanks and tabs around the frame are
    // skipped. `input` keeps the rest of its line, '#' included, while `state` drops a trailing
    // comment. `focus` takes a name with spaces with or without quotes, but `place` and `dock`
    // need the quotes because more arguments follow the name. Two dots inside a file name, as in
    // last..scn, are accepted, and 10000000 is the highest frame allowed.
    const GoodLine cases[] = {
        {"1 key K", 1, Op::Key, ""},
        {"  7\tpress Shift+J", 7, Op::Press, ""},
        {"3 release J", 3, Op::Release, ""},
        {"4 hold F11 10", 4, Op::Hold, ""},
        {"5 code 257 2", 5, Op::Code, ""},
        {"6 input  Jean Luc # not a comment", 6, Op::Input, "Jean Luc # not a comment"},
        {"6 input", 6, Op::Input, ""},
        {"8 escape", 8, Op::Escape, ""},
        {"9 step 0", 9, Op::Step, ""},
        {"10 focus Karvex Base", 10, Op::Focus, "Karvex Base"},
        {"10 focus \"Karvex Base\"", 10, Op::Focus, "Karvex Base"},
        {"11 thrust main 0.5", 11, Op::Thrust, ""},
        {"12 camera internal", 12, Op::Camera, ""},
        {"13 place Crate \"Karvex Base\" 0 -3.5 1e2", 13, Op::Place, "Crate"},
        {"14 dock \"K 1\" 0 T 0", 14, Op::Dock, "K 1"},
        {"15 fail create", 15, Op::FailCreate, ""},
        {"15 fail open config\\UMmutmp.cfg", 15, Op::FailOpen, "config\\UMmutmp.cfg"},
        {"15 fail mesh Karvex", 15, Op::FailMesh, "Karvex"},
        {"16 hud out dir/h.svg", 16, Op::Hud, "out dir/h.svg"},
        {"10000000 save last..scn", 10000000, Op::Save, "last..scn"},
        {"16 state s.json  # trailing comment", 16, Op::State, "s.json"},
        {"16 save s.scn", 16, Op::Save, "s.scn"},
    };
    for (const GoodLine& c : cases) {
        SCOPED_TRACE(c.text);
        sim::KeyScript script;
        sim::Status st = script.parse(c.text);
        ASSERT_TRUE(st.ok) << st.error;
        // Asserted, not just expected, because the next line indexes the first command.
        ASSERT_EQ(script.commands().size(), 1u);
        const sim::ScriptCommand& cmd = script.commands()[0];
        EXPECT_EQ(cmd.frame, c.frame);
        EXPECT_EQ(cmd.op, c.op);
        EXPECT_EQ(cmd.line, 1);
        // An empty arg skips the text comparison, so those rows check only the frame, op and line.
        if (*c.arg) {
            EXPECT_EQ(cmd.text, c.arg);
        }
    }
}

TEST(ScriptParse, ArgumentsAreKept) {
    sim::KeyScript script;
    // Every command is for frame 1, so sorting by frame leaves them in written order and c[i]
    // below is the i-th line of this text.
    ASSERT_TRUE(script.parse("1 hold Ctrl+5 12\n"
                             "1 code 258 -4\n"
                             "1 thrust 13 0.25\n"
                             "1 thrust HOVER 1\n"
                             "1 place A \"B c\" 1 -2 3.5\n"
                             "1 dock A 2 B 1\n"
                             "1 step 0.125\n"
                             "1 camera external\n")
                    .ok);
    const auto& c = script.commands();
    ASSERT_EQ(c.size(), 8u);
    EXPECT_EQ(c[0].chord.key, OAPI_KEY_5);
    // A plain Ctrl stands for the left control key; the right one has its own prefix, RCtrl.
    EXPECT_EQ(c[0].chord.modifiers, std::vector<DWORD>{OAPI_KEY_LCONTROL});
    EXPECT_EQ(c[0].count, 12);
    // Commands share a few numeric fields instead of having their own. `code 258 -4` puts the code
    // in count and its argument in value.
    EXPECT_EQ(c[1].count, 258);
    EXPECT_EQ(c[1].value, -4);
    // A thruster group can be given by number or by name. 13 selects THGROUP_ATT_FORWARD here, and
    // HOVER in the next command shows that the case of a group name does not matter, although
    // command words are case sensitive.
    EXPECT_EQ(c[2].group, THGROUP_ATT_FORWARD);
    EXPECT_DOUBLE_EQ(c[2].number, 0.25);
    EXPECT_EQ(c[3].group, THGROUP_HOVER);
    EXPECT_EQ(c[4].text, "A");
    EXPECT_EQ(c[4].text2, "B c");
    EXPECT_DOUBLE_EQ(c[4].point.x, 1);
    EXPECT_DOUBLE_EQ(c[4].point.y, -2);
    EXPECT_DOUBLE_EQ(c[4].point.z, 3.5);
    // `dock A 2 B 1` reuses the same two fields: count is the port of the first vessel and value
    // the port of the second.
    EXPECT_EQ(c[5].count, 2);
    EXPECT_EQ(c[5].value, 1);
    EXPECT_DOUBLE_EQ(c[6].number, 0.125);
    EXPECT_FALSE(c[7].internal);
}

TEST(ScriptParse, CommentsBlankLinesAndStableSortByFrame) {
    sim::KeyScript script;
    ASSERT_TRUE(script.parse("# a script\n"
                             "\n"
                             "3 key A\n"
                             "   # indented comment\n"
                             "1 key B\n"
                             "3 key C\r\n"
                             "1 key D\n")
                    .ok);
    const auto& c = script.commands();
    ASSERT_EQ(c.size(), 4u);
    const DWORD order[] = {OAPI_KEY_B, OAPI_KEY_D, OAPI_KEY_A, OAPI_KEY_C};
    const int lines[] = {5, 7, 3, 6};
    for (size_t i = 0; i < c.size(); ++i) {
        EXPECT_EQ(c[i].chord.key, order[i]) << i;
        EXPECT_EQ(c[i].line, lines[i]) << i;
    }
    EXPECT_EQ(script.lastFrame(), 3u);
}

struct BadLine {
    const char* text;
    const char* error;  // expected in the message, after "line N: "
};

TEST(ScriptParse, BadLinesNameTheLineAndTheProblem) {
    // The numbers around 2^64 check that a frame too big for 64 bits is refused and does not wrap:
    // 18446744073709551616 would otherwise turn into 0, and the message must still quote it as
    // written. The output rows show that a path is judged part by part, so a '..' or a name with a
    // leading dot is refused in any position, not just at the start.
    const BadLine cases[] = {
        {"key K", "frame 'key'"},
        {"0 key K", "frame '0'"},
        {"-2 key K", "frame '-2'"},
        {"1.5 key K", "frame '1.5'"},
        {"10000001 key K", "frame '10000001' is not a whole number from 1 to 10000000"},
        {"18446744073709551615 key K", "frame '18446744073709551615'"},
        {"18446744073709551616 key K", "frame '18446744073709551616'"},
        {"3", "missing command"},
        {"3 jump", "unknown command 'jump'"},
        {"3 KEY K", "unknown command 'KEY'"},
        {"3 key", "missing argument"},
        {"3 key Shift+", "bad key chord"},
        {"3 key Alt+K", "unknown modifier 'Alt'"},
        {"3 key F13", "unknown key 'F13'"},
        {"3 key Shift", "has no key"},
        {"3 key K L", "unexpected text 'L'"},
        {"3 hold K", "frame count"},
        {"3 hold K 0", "frame count '0'"},
        {"3 hold K two", "frame count 'two'"},
        {"3 code 100 1", "code '100'"},
        {"3 code 257", "code needs"},
        {"3 code 257 x", "value 'x'"},
        {"3 escape now", "unexpected text"},
        {"3 step -1", "step '-1'"},
        {"3 step fast", "step 'fast'"},
        {"3 step nan", "step 'nan'"},
        {"3 focus", "missing argument"},
        {"3 thrust main", "thrust needs"},
        {"3 thrust warp 1", "unknown thruster group 'warp'"},
        {"3 thrust main full", "level 'full'"},
        {"3 camera sideways", "camera takes"},
        {"3 show-hud", "show-hud needs 'on' or 'off'"},
        {"3 show-hud dim", "show-hud takes 'on' or 'off', not 'dim'"},
        {"3 show-hud on now", "unexpected text 'now'"},
        {"3 place A B 1 2", "place needs"},
        {"3 place A B 1 2 z", "coordinate 'z'"},
        {"3 place \"A B 1 2 3", "unterminated quote"},
        {"3 dock A 0 B", "dock needs"},
        {"3 dock A -1 B 0", "dock ports"},
        {"3 fail", "fail needs"},
        {"3 fail everything", "fail takes"},
        {"3 fail open", "missing argument"},
        {"3 state", "missing argument"},
        {"3 save /tmp/x.scn", "output '/tmp/x.scn' is not a relative path"},
        {"3 hud \"/tmp/h.svg\"", "output '/tmp/h.svg' is not a relative path"},
        {"3 state ../s.json", "output '../s.json' holds '..'"},
        {"3 save out/../../x.scn", "holds '..'"},
        {"3 save out/..", "holds '..'"},
        {"3 save .bashrc", "output '.bashrc' names a hidden file or folder"},
        {"3 save .ssh/authorized_keys", "output '.ssh/authorized_keys' names a hidden file or folder"},
        {"3 state out/.x.json", "names a hidden file or folder"},
        {"3 save notes.md", "output 'notes.md' does not end in .scn, .json, .svg or .txt"},
        {"3 hud picture", "does not end in .scn, .json, .svg or .txt"},
        {"3 save out.scn/", "does not end in .scn, .json, .svg or .txt"},
        {"3 key \x1b[2J", "unknown key '?[2J'"},
    };
    for (const BadLine& c : cases) {
        SCOPED_TRACE(c.text);
        sim::KeyScript script;
        // The bad line is the third; the script stays empty after the error.
        sim::Status st = script.parse(std::string("# header\n1 key K\n") + c.text + "\n");
        ASSERT_FALSE(st.ok);
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test: the message has to begin with the line number.
        EXPECT_EQ(st.error.rfind("line 3: ", 0), 0u) << st.error;
        EXPECT_NE(st.error.find(c.error), std::string::npos) << st.error;
        EXPECT_TRUE(script.commands().empty());
        // Read as unsigned so that bytes above 0x7f do not count as negative and fail. The last
        // row holds an escape byte (0x1b), which must reach the message as '?', so that printing
        // an error cannot send control sequences to a terminal.
        for (unsigned char ch : st.error) EXPECT_GE(ch, 0x20) << "control byte in the error";
    }
}

TEST(ScriptParse, OutputsOfTheFourKindsAreTaken) {
    sim::KeyScript script;
    // The ending is compared without regard to case (b.JSON), is not tied to the command (save may
    // write a .txt), and a leading "./" is not taken for a hidden name.
    const sim::Status st = script.parse("1 save a.scn\n1 state ./b.JSON\n2 hud sub/c.svg\n2 save notes.txt\n");
    ASSERT_TRUE(st.ok) << st.error;
    EXPECT_EQ(script.commands().size(), 4u);
}

TEST(ScriptParse, MissingFileIsAnError) {
    sim::KeyScript script;
    sim::Status st = script.loadFile("/nonexistent/dir/x.keys");
    EXPECT_FALSE(st.ok);
    EXPECT_NE(st.error.find("/nonexistent/dir/x.keys"), std::string::npos);
}

// A script file is read up to 4 MiB: one byte more is refused without the
// rest being read, so an endless device ends in the same error.
TEST(ScriptParse, FileLongerThanTheLimitIsRefused) {
    constexpr size_t kLimit = 4u << 20;
    // The process id in the name keeps test processes that run at the same time from writing the
    // same file.
    const std::string path = ::testing::TempDir() + "limit_" + std::to_string(::getpid()) + ".keys";
    const std::string line = "1 key K  # padding to the limit\n";
    std::string text;
    while (text.size() + line.size() <= kLimit) text += line;
    text.append(kLimit - text.size(), '#');  // a comment line ending the file at exactly the limit
    struct Case {
        size_t size;
        const char* error;  // "" when the file is read
    };
    const Case cases[] = {{kLimit, ""}, {kLimit + 1, "is longer than 4194304 bytes"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string body = text;
        // For the larger case this appends a single '#', which would parse as a comment, so the
        // length is the only ground for refusing the file.
        body.resize(c.size, '#');
        std::ofstream(path, std::ios::binary | std::ios::trunc) << body;
        sim::KeyScript script;
        sim::Status st = script.loadFile(path);
        EXPECT_EQ(st.ok, *c.error == '\0') << st.error;
        // Searching for "" gives position 0, so this check also holds for the row that expects
        // success.
        EXPECT_NE(st.error.find(c.error), std::string::npos) << st.error;
    }
    // The checks in the loop do not leave the function when they fail, so the file is removed in
    // that case too.
    std::remove(path.c_str());
    sim::KeyScript script;
    // This device never reaches an end of file, so the limit has to be applied while reading; a
    // load that first collected the whole file would not return.
    sim::Status st = script.loadFile("/dev/zero");
    EXPECT_FALSE(st.ok);
    EXPECT_NE(st.error.find("key script '/dev/zero' is longer than 4194304 bytes"), std::string::npos) << st.error;
}

// ---- chords ----

struct ChordCase {
    const char* text;
    DWORD key;
    // Compared as an ordered list: modifiers are kept in the order they are first written, and a
    // repeated one is kept once, so "Shift+Shift+K" gives one left shift.
    std::vector<DWORD> modifiers;
};

TEST(ScriptChord, PrefixesInAnyOrderAndCombination) {
    const ChordCase cases[] = {
        {"K", OAPI_KEY_K, {}},
        {"k", OAPI_KEY_K, {}},
        {"0", OAPI_KEY_0, {}},
        {"9", OAPI_KEY_9, {}},
        {"F1", OAPI_KEY_F1, {}},
        {"F10", OAPI_KEY_F10, {}},
        {"F12", OAPI_KEY_F12, {}},
        {"Shift+K", OAPI_KEY_K, {OAPI_KEY_LSHIFT}},
        {"Ctrl+F11", OAPI_KEY_F11, {OAPI_KEY_LCONTROL}},
        {"RShift+5", OAPI_KEY_5, {OAPI_KEY_RSHIFT}},
        {"RCtrl+Z", OAPI_KEY_Z, {OAPI_KEY_RCONTROL}},
        {"Ctrl+Shift+A", OAPI_KEY_A, {OAPI_KEY_LCONTROL, OAPI_KEY_LSHIFT}},
        {"rshift+RCTRL+Shift+ctrl+Q", OAPI_KEY_Q,
         {OAPI_KEY_RSHIFT, OAPI_KEY_RCONTROL, OAPI_KEY_LSHIFT, OAPI_KEY_LCONTROL}},
        {"Shift+Shift+K", OAPI_KEY_K, {OAPI_KEY_LSHIFT}},
    };
    for (const ChordCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::string why;
        auto chord = sim::parseChord(c.text, &why);
        // Asserted because the lines below dereference the result; on failure the parser's reason
        // is printed.
        ASSERT_TRUE(chord) << why;
        EXPECT_EQ(chord->key, c.key);
        EXPECT_EQ(chord->modifiers, c.modifiers);
    }
    // The key must come last and exactly once, and no part may be empty: "K+Shift" has its
    // modifier after the key, "Shift++K" an empty part and "Shift+Ctrl" no key. The reason
    // argument is left out here, so it is optional.
    for (const char* bad : {"", "+", "K+", "+K", "Shift+", "Shift++K", "KK", "F0", "F13", "Alt+K", "K+Shift",
                            "Space", "Shift+Ctrl"}) {
        EXPECT_FALSE(sim::parseChord(bad)) << bad;
    }
}

// ---- running ----

// Records what the simulator delivers to the focus vessel, stamped with the
// frame it came in (its post-steps so far, plus one).
struct Event {
    int frame;
    DWORD key;
    bool down;
    // The modifiers as the key state showed them at delivery, which is how a test tells whether a
    // chord's modifiers were already down at the press and still down at the release.
    bool shift, ctrl, rshift;
};

// Logs what reaches the vessel through its callbacks. Buffered keys go to events, the key state
// polled in each frame to held, codes above 255 to codes, and input box replies to answers. The
// tests run a script and then compare these lists.
class Recorder : public VESSEL2 {
public:
    Recorder(OBJHANDLE h, int fmodel) : VESSEL2(h, fmodel) { last = this; }
    ~Recorder() override {
        if (last == this) last = nullptr;
    }
    void clbkSetClassCaps(FILEHANDLE) override {
        // The one thruster group is the main group. Tests rely on that: `thrust main` has
        // something to act on, and `thrust hover` must fail for lack of a group.
        SetSize(2);
        SetEmptyMass(100);
        PROPELLANT_HANDLE tank = CreatePropellantResource(10);
        THRUSTER_HANDLE th = CreateThruster(_V(0, 0, 0), _V(0, 0, 1), 10, tank, 1000);
        CreateThrusterGroup(&th, 1, THGROUP_MAIN);
    }
    // Runs after the frame's key callbacks, so while keys are delivered steps counts the finished
    // frames and steps + 1 is the current one.
    void clbkPostStep(double, double, double) override { ++steps; }
    int clbkConsumeBufferedKey(DWORD key, bool down, char* kstate) override {
        // Codes above 255 are not keys, and for them kstate points to an int argument or is null.
        // They must be handled before the KEYDOWN calls below, which would read that int as a key
        // table.
        if (key > 255) {
            codes.push_back({static_cast<int>(key), kstate ? *reinterpret_cast<int*>(kstate) : 0});
            return 1;
        }
        events.push_back({steps + 1, key, down, KEYDOWN(kstate, OAPI_KEY_LSHIFT), KEYDOWN(kstate, OAPI_KEY_LCONTROL),
                          KEYDOWN(kstate, OAPI_KEY_RSHIFT)});
        // Opened on the press only, because `key` also delivers a release, which would open a
        // second box. Passing this as user data is how the static callback finds its way back to
        // the recorder.
        if (key == OAPI_KEY_I && down) oapiOpenInputBox("Name?", &Recorder::answer, nullptr, 20, this);
        return 1;
    }
    int clbkConsumeDirectKey(char* kstate) override {
        // One entry per polled frame, whether or not a key is down, so tests can check the frames
        // before and after a hold as well.
        held.push_back({steps + 1, KEYDOWN(kstate, OAPI_KEY_H), KEYDOWN(kstate, OAPI_KEY_LSHIFT)});
        return 0;
    }
    // The input box takes a plain function pointer, hence static; usr is the recorder passed when
    // the box was opened. The text is copied into answers, so nothing points at the box's buffer
    // afterwards.
    static bool answer(void*, char* str, void* usr) {
        static_cast<Recorder*>(usr)->answers.push_back(str);
        return true;
    }

    struct Held {
        int frame;
        bool h, shift;
    };
    int steps = 0;
    std::vector<Event> events;
    std::vector<Held> held;
    std::vector<std::pair<int, int>> codes;
    std::vector<std::string> answers;
    static Recorder* last;
};
Recorder* Recorder::last = nullptr;

// Two vessels of the same class on the same course, S 100 m further out along x than R (7000100
// against 7000000). R has the focus, so it receives the keys until a script moves the focus.
constexpr char kScenario[] =
    "BEGIN_ENVIRONMENT\n  System Sol\nEND_ENVIRONMENT\n"
    "BEGIN_FOCUS\n  Ship R\nEND_FOCUS\n"
    "BEGIN_SHIPS\n"
    "R:Recorder\n  STATUS Orbiting Earth\n  RPOS 7000000 0 0\n  RVEL 0 0 7546.05\nEND\n"
    "S:Recorder\n  STATUS Orbiting Earth\n  RPOS 7000100 0 0\n  RVEL 0 0 7546.05\nEND\n"
    "END_SHIPS\n";

// Gives each test a fresh simulator with both vessels loaded. Tests that loop over cases call
// SetUp again to start each case from the same state.
class ScriptRun : public ::testing::Test {
protected:
    void SetUp() override {
        sim::Options o;
        o.root = KARVEX_TEST_DATA "/root";
        sim_ = std::make_unique<sim::Simulator>(o);
        // Installed before the class is registered and the scenario loaded, so a violation during
        // loading fails the test too.
        hosttest::failOnViolation(*sim_);
        sim_->registerClass("Recorder", &hosttest::initVessel<Recorder>, &hosttest::exitVessel<Recorder>);
        sim::Status st = sim_->loadScenarioText(kScenario);
        ASSERT_TRUE(st.ok) << st.error;
        // The cast holds because the scenario declares R with class Recorder. The pointer belongs
        // to this simulator's vessel, so it is stale once sim_ is reset, until SetUp sets it
        // again.
        rec_ = static_cast<Recorder*>(sim_->vessel("R")->iface);
    }
    // Parses the script and runs `frames` frames under it.
    sim::Status run(const std::string& text, uint64_t frames) {
        // script_ outlives a call to SetUp, so in the looping tests each parse has to replace the
        // commands of the case before. A parse error returns here, before any frame is run.
        sim::Status st = script_.parse(text);
        if (!st) return st;
        return sim::runFrames(*sim_, &script_, frames);
    }

    std::unique_ptr<sim::Simulator> sim_;
    sim::KeyScript script_;
    Recorder* rec_ = nullptr;
};

TEST_F(ScriptRun, KeyIsPressedAndReleasedInItsFrameWithItsModifiers) {
    ASSERT_TRUE(run("2 key Shift+K\n3 key RShift+Ctrl+J\n", 3).ok);
    ASSERT_EQ(rec_->events.size(), 4u);
    // Each key gives a press and a release in the same frame, with the modifiers down for both.
    // The second chord names RShift, so the left shift flag stays false while rshift is true.
    const Event expect[] = {
        {2, OAPI_KEY_K, true, true, false, false},
        {2, OAPI_KEY_K, false, true, false, false},
        {3, OAPI_KEY_J, true, false, true, true},
        {3, OAPI_KEY_J, false, false, true, true},
    };
    for (size_t i = 0; i < 4; ++i) {
        const Event& e = rec_->events[i];
        EXPECT_EQ(e.frame, expect[i].frame) << i;
        EXPECT_EQ(e.key, expect[i].key) << i;
        EXPECT_EQ(e.down, expect[i].down) << i;
        EXPECT_EQ(e.shift, expect[i].shift) << i;
        EXPECT_EQ(e.ctrl, expect[i].ctrl) << i;
        EXPECT_EQ(e.rshift, expect[i].rshift) << i;
    }
}

TEST_F(ScriptRun, HoldKeepsTheChordHeldForNFrames) {
    ASSERT_TRUE(run("2 hold Shift+H 3\n", 6).ok);
    EXPECT_TRUE(rec_->events.empty()) << "hold sends no buffered event";
    ASSERT_EQ(rec_->held.size(), 6u);
    for (const auto& h : rec_->held) {
        // The starting frame counts as one of the held frames: 3 frames from frame 2 are frames 2,
        // 3 and 4. Modifiers follow the same span as the key.
        const bool inside = h.frame >= 2 && h.frame <= 4;
        EXPECT_EQ(h.h, inside) << "frame " << h.frame;
        EXPECT_EQ(h.shift, inside) << "frame " << h.frame;
    }
}

TEST_F(ScriptRun, PressHoldsUntilRelease) {
    ASSERT_TRUE(run("2 press Shift+H\n4 release Shift+H\n", 5).ok);
    ASSERT_EQ(rec_->events.size(), 2u);
    EXPECT_TRUE(rec_->events[0].down);
    EXPECT_EQ(rec_->events[0].frame, 2);
    EXPECT_FALSE(rec_->events[1].down);
    EXPECT_EQ(rec_->events[1].frame, 4);
    // The release takes effect before the key state of its own frame is polled, so H is down in
    // frames 2 and 3 but already up in frame 4.
    for (const auto& h : rec_->held) EXPECT_EQ(h.h, h.frame >= 2 && h.frame <= 3) << "frame " << h.frame;
}

TEST_F(ScriptRun, CodeCarriesItsValue) {
    ASSERT_TRUE(run("1 code 257 3\n", 1).ok);
    ASSERT_EQ(rec_->codes.size(), 1u);
    EXPECT_EQ(rec_->codes[0], std::make_pair(257, 3));
}

TEST_F(ScriptRun, InputAnswersTheOpenBoxAndEscapeClosesIt) {
    // The box is opened twice. The first is answered in frame 2, the second closed in frame 4, and
    // the single entry in answers shows that escape does not report a reply.
    ASSERT_TRUE(run("1 key I\n2 input Jean Luc\n3 key I\n4 escape\n", 4).ok);
    EXPECT_EQ(rec_->answers, std::vector<std::string>{"Jean Luc"});
    EXPECT_FALSE(sim_->inputBoxOpen());
}

struct RuntimeFailure {
    const char* script;
    const char* error;
};

TEST_F(ScriptRun, FailingCommandsStopTheRunNamingTheirLine) {
    const RuntimeFailure cases[] = {
        {"1 key K\n2 input nobody asked\n", "line 2: no input box is open"},
        {"# c\n1 escape\n", "line 2: no input box is open"},
        {"1 focus Nobody\n", "line 1: no vessel \"Nobody\"; there are \"R\", \"S\""},
        {"1 place Nobody R 0 0 1\n", "line 1: no vessel \"Nobody\""},
        {"1 place R Q 0 0 1\n", "line 1: no vessel \"Q\"; there are \"R\", \"S\""},
        {"1 place R R 0 0 1\n", "line 1: cannot place 'R' relative to 'R'"},
        {"1 dock R 0 Q 0\n", "line 1: no vessel \"Q\""},
        {"1 thrust hover 1\n", "line 1: the focus vessel has no thruster group"},
        {"1 dock R 0 S 0\n", "line 1: cannot dock 'R' to 'S'"},
        {"1 state no-such-folder/s.json\n", "line 1: cannot write 'no-such-folder/s.json'"},
        {"1 step 100001\n", "line 1: step is not between 0 and 1e5 seconds"},
        {"1 place R S 0 0 1e308\n", "line 1: cannot place 'R' relative to 'S': place is farther than 1e20 m"},
    };
    for (const RuntimeFailure& c : cases) {
        SCOPED_TRACE(c.script);
        // The old simulator is destroyed before SetUp builds the next one. Assigning over it
        // directly would have both alive for a moment.
        sim_.reset();
        SetUp();
        const uint64_t before = sim_->frame();
        sim::Status st = run(c.script, 3);
        ASSERT_FALSE(st.ok);
        EXPECT_NE(st.error.find(c.error), std::string::npos) << st.error;
        // Three frames were asked for, so ending below before + 3 proves that the error cut the
        // run short.
        EXPECT_LT(sim_->frame(), before + 3) << "the run stops at the failing command";
    }
}

TEST_F(ScriptRun, WorldCommandsReachTheSimulator) {
    // Order matters here: `thrust` acts on the focus vessel, so the focus has to move to S in
    // frame 1 for the level to land on S in frame 2.
    ASSERT_TRUE(run("1 focus S\n"
                    "2 thrust main 0.75\n"
                    "2 step 0.2\n"
                    "3 camera internal\n"
                    "3 show-hud off\n"
                    "3 place R S 0 0 50\n",
                    3)
                    .ok);
    EXPECT_FALSE(sim_->hudOn());
    EXPECT_EQ(sim_->focusName(), "S");
    // Index 0 is the recorder's only thruster, the one in its main group.
    EXPECT_DOUBLE_EQ(sim_->vessel("S")->thrusterLevels[0], 0.75);
    EXPECT_DOUBLE_EQ(sim_->step(), 0.2);
    EXPECT_TRUE(sim_->cameraInternal());
    // Placed 50 m ahead of S in S's frame, moving with S (one frame of
    // slightly different gravity since).
    const std::optional<sim::VesselView> r = sim_->vessel("R");
    const std::optional<sim::VesselView> s = sim_->vessel("S");
    VECTOR3 d = r->rpos - s->rpos;
    // The vessels start 100 m apart, so a `place` without effect would miss by far more than the
    // tolerance.
    EXPECT_NEAR(length(d), 50.0, 0.01);
}

TEST_F(ScriptRun, FaultInjectionReachesTheSimulator) {
    // The script only arms the faults; the calls below, made after its single frame, are the ones
    // that run into them.
    ASSERT_TRUE(run("1 fail create\n1 fail open Config\\x.cfg\n1 fail mesh KxProbe\n", 1).ok);
    VESSELSTATUS vs{};
    // Borrows R's state as a valid start for the new vessels, so the first creation has no other
    // cause to fail.
    rec_->GetStatus(vs);
    EXPECT_EQ(oapiCreateVessel("N1", "Recorder", vs), nullptr);
    EXPECT_NE(oapiCreateVessel("N2", "Recorder", vs), nullptr) << "only the next creation fails";
    // The script wrote Config\x.cfg, so the armed path is matched without regard to case.
    EXPECT_TRUE(sim_->openWillFail("config\\X.cfg"));
    EXPECT_EQ(oapiLoadMesh("KxProbe"), nullptr);
}

// A folder of the test's own under the test temp folder, removed at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name)
        : path_(fs::path(::testing::TempDir()) / (name + "_" + std::to_string(::getpid()))) {
        // Clears what an earlier run with the same process id may have left, so names() lists only
        // what this test made.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    // Also runs when an assertion returns early from the test. Symbolic links inside are removed
    // as links; what they point to is left alone.
    ~ScratchFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    // The names in the folder, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const auto& e : fs::directory_iterator(path_)) n.push_back(e.path().filename().string());
        // Directory iteration has no defined order, and the tests compare against fixed lists.
        std::sort(n.begin(), n.end());
        return n;
    }

private:
    fs::path path_;
};

// A file that cannot be opened gives an empty string, not an error, so a failed output shows up as
// a failed text comparison.
std::string readText(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(ScriptRun, OutputsAreWrittenAfterTheirFrame) {
    ScratchFolder dir("script_outputs");
    script_.setOutputFolder(dir.path().string());
    // Zero frames means this only parses. The paths are therefore accepted while the folder sub
    // does not exist yet; it is made below, before any frame runs.
    ASSERT_TRUE(run("2 state state.json\n2 hud sub/hud.svg\n2 save save.scn\n", 0).ok);
    fs::create_directories(dir.path() / "sub");
    ASSERT_TRUE(sim::runFrames(*sim_, &script_, 3).ok);
    // The comma ends the number, so frame 20 would not match. The state must show frame 2, the
    // frame that ordered it, although the run goes on to frame 3.
    EXPECT_NE(readText(dir / "state.json").find("\"frame\":2,"), std::string::npos) << readText(dir / "state.json");
    EXPECT_EQ(readText(dir / "sub/hud.svg").rfind("<?xml", 0), 0u);
    EXPECT_TRUE(fs::exists(dir / "sub/hud.txt")) << "HUD text beside the picture";
    EXPECT_NE(readText(dir / "save.scn").find("R:Recorder"), std::string::npos);
    // The exact list also shows that no temporary file was left beside the outputs.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"save.scn", "state.json", "sub"}));
}

// Links inside the output folder are followed; one that leads out of it
// fails the command with its line, and nothing is written outside.
TEST_F(ScriptRun, OutputsStayInsideTheirFolderThroughLinks) {
    ScratchFolder dir("script_links"), outside("script_outside");
    fs::create_directories(dir.path() / "in");
    fs::create_directory_symlink(outside.path(), dir.path() / "away");
    fs::create_directory_symlink(dir.path() / "in", dir.path() / "here");
    fs::create_symlink(outside / "victim.scn", dir.path() / "victim.scn");
    // No script names h.txt. It is reached only as the text that `hud h.svg` writes beside its
    // picture, so that second path has to be checked as well.
    fs::create_symlink(outside / "h.txt", dir.path() / "h.txt");
    // A relative link is resolved from its own folder, so this means in/kept.json. That file does
    // not exist until the `state` case writes it through the link.
    fs::create_symlink("in/kept.json", dir.path() / "kept.json");
    std::ofstream(outside / "victim.scn") << "outside\n";

    struct Case {
        const char* script;
        const char* error;  // "" when the output is written
        const char* written;  // the file inside the folder that holds it
    };
    const Case cases[] = {
        {"1 save away/x.scn\n", "line 1: output 'away/x.scn' leads out of the folder", nullptr},
        {"1 save victim.scn\n", "line 1: output 'victim.scn' leads out of the folder", nullptr},
        {"1 hud h.svg\n", "line 1: output 'h.txt' leads out of the folder", nullptr},
        {"1 save here/a.scn\n", "", "in/a.scn"},
        {"1 state kept.json\n", "", "in/kept.json"},
        {"1 state ./in/./b.json\n", "", "in/b.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        sim_.reset();
        SetUp();
        script_.setOutputFolder(dir.path().string());
        sim::Status st = run(c.script, 1);
        if (*c.error != '\0') {
            ASSERT_FALSE(st.ok);
            EXPECT_NE(st.error.find(c.error), std::string::npos) << st.error;
        } else {
            ASSERT_TRUE(st.ok) << st.error;
            EXPECT_FALSE(readText(dir / c.written).empty());
        }
        // Checked after each case: victim.scn must stay the only name outside, which catches a
        // stray x.scn or h.txt, and the next line shows that its content was not replaced.
        EXPECT_EQ(outside.names(), std::vector<std::string>{"victim.scn"});
        EXPECT_EQ(readText(outside / "victim.scn"), "outside\n");
        EXPECT_TRUE(fs::is_symlink(dir.path() / "kept.json")) << "a link inside stays a link";
    }
}

// Replacing files: the new text or the old file, never a part; links and
// permissions kept; no temporary left either way.
TEST(OutputFiles, ReplaceKeepsLinksAndPermissionsAndLeavesNoTemporary) {
    ScratchFolder dir("output_files");
    const std::string target = dir / "target.txt", link = dir / "link.txt";
    std::ofstream(target) << "old\n";
    // Owner only, which is narrower than files usually get by default, so a replacement created
    // with default permissions would be noticed below.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("target.txt", link);

    ASSERT_TRUE(sim::replaceFile(link, "new through the link\n").ok);
    // Writing to the link must change the file it points to; renaming a new file over the link
    // would turn it into a regular file and leave target.txt old.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readText(target), "new through the link\n");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // The second file cannot be made: neither is written.
    sim::Status st = sim::replaceFiles({{target, "first\n"}, {dir / "no-folder/second.txt", "second\n"}});
    ASSERT_FALSE(st.ok);
    EXPECT_EQ(st.error, "cannot write '" + (dir / "no-folder/second.txt") + "'");
    EXPECT_EQ(readText(target), "new through the link\n");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"link.txt", "target.txt"}));
}

TEST(ScriptPaths, HudTextBesideThePicture) {
    // Only an .svg ending is swapped for .txt; otherwise .txt is appended. The dot in the folder
    // name "a.b" and the leading dot of ".hidden" do not count as endings, and "hud.txt" becomes
    // "hud.txt.txt", so the text never gets the same path as the picture.
    const std::pair<const char*, const char*> cases[] = {
        {"hud.svg", "hud.txt"},
        {"out/hud.svg", "out/hud.txt"},
        {"hud", "hud.txt"},
        {"a.b/hud", "a.b/hud.txt"},
        {"dir/.hidden", "dir/.hidden.txt"},
        {"hud.txt", "hud.txt.txt"},
    };
    for (const auto& [svg, txt] : cases) EXPECT_EQ(sim::hudTextPathFor(svg), txt) << svg;
}

}  // namespace
