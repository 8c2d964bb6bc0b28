// The karvex-sim program, run as a user runs it: the probe module flies a
// scripted burn end to end, and bad invocations fail with one line and the
// documented exit code.
#include <gtest/gtest.h>

#include "support/program_run.h"
#include "support/test_folder.h"
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using testsupport::readFile;
using testsupport::shellQuote;
using Result = testsupport::ProgramRun;

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::freshTestFolder("cli");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the program in the test's folder (where a key script's outputs
    // go) with stdin closed and both outputs captured.
    Result sim(const std::vector<std::string>& args) { return testsupport::runSimulator(args, dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    std::string write(const char* name, const std::string& text) const {
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return path(name);
    }

    static std::string testRoot() { return KARVEX_TEST_DATA "/root"; }
    fs::path dir_;
};

// The number after `key` at or after the first occurrence of `anchor`.
double numberAfter(const std::string& text, const std::string& anchor, const std::string& key) {
    size_t a = text.find(anchor);
    if (a == std::string::npos) return NAN;
    size_t k = text.find(key, a);
    if (k == std::string::npos) return NAN;
    return std::strtod(text.c_str() + k + key.size(), nullptr);
}

// rvel of the first vessel: "rvel":[x,y,z]
std::vector<double> vectorAfter(const std::string& text, const std::string& key) {
    std::vector<double> v;
    size_t k = text.find(key);
    if (k == std::string::npos) return v;
    const char* p = text.c_str() + k + key.size();
    for (int i = 0; i < 3; ++i) {
        char* end = nullptr;
        v.push_back(std::strtod(p, &end));
        p = end + 1;
    }
    return v;
}

constexpr double kProbeTank = 500.0;      // kg
constexpr double kProbeFlow = 20000.0 / 3000.0;  // kg/s at full main thrust
constexpr double kFrame = 0.05;           // s

TEST_F(CliTest, ProbeFliesAScriptedBurnEndToEnd) {
    // Full main thrust from frame 1 until frame 41 cuts it: 40 frames.
    const std::string keys = write("burn.keys",
                                   "# main engine burn\n"
                                   "1 thrust main 1\n"
                                   "41 thrust main 0\n"
                                   "30 state mid.json\n");
    Result burn = sim({"run", "Probe", "--root", testRoot(), "--frames", "60", "--keys", keys, "--state",
                       path("burn.json"), "--save", path("burn.scn"), "--hud", path("hud.svg"), "-q"});
    ASSERT_EQ(burn.exitCode, 0) << burn.err;
    EXPECT_EQ(burn.err, "");
    Result coast = sim({"run", "Probe", "--root", testRoot(), "--frames", "60", "--state", path("coast.json")});
    ASSERT_EQ(coast.exitCode, 0) << coast.err;

    const std::string b = readFile(path("burn.json")), c = readFile(path("coast.json"));
    EXPECT_NE(b.find("\"frame\":60,"), std::string::npos);
    EXPECT_NE(b.find("\"name\":\"Probe-1\",\"class\":\"KxProbe\""), std::string::npos) << b.substr(0, 300);
    const double burnt = kProbeTank - numberAfter(b, "\"propellant\"", "\"mass\":");
    EXPECT_NEAR(burnt, 40 * kFrame * kProbeFlow, 0.5 * kFrame * kProbeFlow);
    EXPECT_DOUBLE_EQ(numberAfter(c, "\"propellant\"", "\"mass\":"), kProbeTank);
    EXPECT_NE(readFile(path("mid.json")).find("\"frame\":30,"), std::string::npos);

    // The engine points along the probe's +z, which is the orbit's direction of
    // flight: the burn adds about thrust / mass * time to that velocity.
    auto vb = vectorAfter(b, "\"rvel\":["), vc = vectorAfter(c, "\"rvel\":[");
    ASSERT_EQ(vb.size(), 3u);
    ASSERT_EQ(vc.size(), 3u);
    EXPECT_NEAR(vb[2] - vc[2], 20000.0 / 1490.0 * 40 * kFrame, 1.0);
    auto pb = vectorAfter(b, "\"rpos\":["), pc = vectorAfter(c, "\"rpos\":[");
    EXPECT_GT(pb[2], pc[2]) << "the burning probe got further along its orbit";

    const std::string saved = readFile(path("burn.scn"));
    EXPECT_NE(saved.find("PROBE 60"), std::string::npos) << saved;
    EXPECT_EQ(readFile(path("hud.svg")).rfind("<?xml", 0), 0u);
    EXPECT_TRUE(fs::exists(path("hud.txt")));

    // The saved scenario, loaded from its file and saved without a frame, is the same text.
    Result again = sim({"run", path("burn.scn"), "--root", testRoot(), "--frames", "0", "--save", path("again.scn")});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(readFile(path("again.scn")), saved);
}

TEST_F(CliTest, RunsAreRepeatableWithTheSameSeed) {
    for (const char* out : {"a.json", "b.json"}) {
        Result r = sim({"run", "Probe", "--root", testRoot(), "--frames", "20", "--seed", "7", "--state", path(out)});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    EXPECT_EQ(readFile(path("a.json")), readFile(path("b.json")));
}

TEST_F(CliTest, ScenarioIsFoundByNamePathOrFile) {
    const std::string file = write("copy.scn", readFile(testRoot() + "/Scenarios/Probe.scn"));
    for (const std::string& name : {std::string("Probe"), std::string("Probe.scn"), std::string("scenarios/PROBE.SCN"),
                                    std::string("Scenarios\\Probe.scn"), file}) {
        Result r = sim({"run", name, "--root", testRoot(), "--frames", "1"});
        EXPECT_EQ(r.exitCode, 0) << name << ": " << r.err;
    }
}

TEST_F(CliTest, FramesDefaultToTheScriptsLastFrame) {
    const std::string keys = write("k.keys", "25 state s.json\n");
    Result r = sim({"run", "Probe", "--root", testRoot(), "--keys", keys, "--save", path("s.scn")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(readFile(path("s.scn")).find("PROBE 25"), std::string::npos);
}

TEST_F(CliTest, HelpExplainsTheProgramAndTheScriptFormat) {
    Result r = sim({"--help"});
    ASSERT_EQ(r.exitCode, 0);
    for (const char* word : {"run SCENARIO", "--root", "--frames", "--step", "--seed", "--screen", "--keys", "--save",
                             "--state", "--hud", "FRAME COMMAND ARGS", "key CHORD", "press CHORD", "release CHORD",
                             "hold CHORD N", "code N VALUE", "input TEXT", "escape", "step SECONDS", "focus NAME",
                             "thrust GROUP LEVEL", "camera internal|external", "show-hud on|off", "place NAME REL X Y Z",
                             "dock A PORT B PORT", "fail create", "fail open PATH", "fail mesh NAME", "hud FILE",
                             "state FILE", "save FILE", "RShift+", "RCtrl+", "F1-F12", "Exit codes"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    EXPECT_EQ(sim({"run", "--help"}).exitCode, 0);
}

// The lines of `text` after the line that ends in `intro`, up to the first
// line that is not indented by two blanks, without the indent.
std::vector<std::string> indentedBlockAfter(const std::string& text, const std::string& intro) {
    std::vector<std::string> block;
    std::istringstream in(text);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!inside) {
            inside = line.size() >= intro.size() && line.compare(line.size() - intro.size(), intro.size(), intro) == 0;
            continue;
        }
        if (line.rfind("  ", 0) != 0) break;
        block.push_back(line.substr(2));
    }
    return block;
}

TEST_F(CliTest, HelpExampleRunsAndSpoolsTheDrive) {
    const std::string help = sim({"--help"}).out;
    const std::vector<std::string> script = indentedBlockAfter(help, "holding");
    const std::vector<std::string> command = indentedBlockAfter(help, "the run");
    ASSERT_FALSE(script.empty()) << help;
    ASSERT_EQ(command.size(), 1u) << help;
    const std::string program = "karvex-sim ";
    ASSERT_EQ(command[0].rfind(program, 0), 0u) << command[0];

    std::string keys;
    for (const std::string& line : script) keys += line + "\n";
    write("spool.keys", keys);
    // The example names its files relative to the current folder, as a user runs it.
    Result r = testsupport::runCommandIn(dir_, shellQuote(KARVEX_SIM_EXE) + " " + command[0].substr(program.size()));
    ASSERT_EQ(r.exitCode, 0) << r.err;

    // "Karvex" is the scenario's first ship; spooled up it is on-line with the
    // spool at its end.
    const std::string saved = readFile(path("spooled.scn"));
    const size_t ship = saved.find("Karvex:Karvex\n");
    ASSERT_NE(ship, std::string::npos) << saved;
    const size_t ftl = saved.find("  FTL ", ship);
    ASSERT_NE(ftl, std::string::npos) << saved;
    EXPECT_EQ(saved.substr(ftl, saved.find('\n', ftl) - ftl), "  FTL 1 1.0000") << saved;
}

TEST_F(CliTest, DefaultRootIsFoundFromTheProgramsFolder) {
    // A copy of the program, its library and the probe module in a tree of
    // its own, with the root where the build placed it relative to the program.
    const fs::path rel = KARVEX_ROOT_FROM_PROGRAM;
    fs::path bin = dir_ / "tree";
    for (const fs::path& part : rel)
        if (part == "..") bin /= "d";
    bin /= "bin";
    const fs::path root = (bin / rel).lexically_normal();
    ASSERT_EQ(root.string().rfind((dir_ / "tree").string(), 0), 0u) << root;
    fs::create_directories(bin / "modules");
    fs::create_directories(bin.parent_path() / "lib");
    const fs::path probe = fs::path(KARVEX_MODULE_FILE).parent_path() / "KxProbe.so";
    fs::copy_file(KARVEX_SIM_EXE, bin / "karvex-sim");
    fs::copy_file(probe, bin / "modules" / "KxProbe.so");
    fs::copy_file(KARVEX_HOST_LIB, bin.parent_path() / "lib" / fs::path(KARVEX_HOST_LIB).filename());
    const std::string program = shellQuote((bin / "karvex-sim").string());

    Result missing = testsupport::runCommandIn(dir_, program + " run Probe --frames 1");
    EXPECT_EQ(missing.exitCode, 2) << missing.err;
    EXPECT_NE(missing.err.find("no bundled root at '" + root.string() + "'"), std::string::npos) << missing.err;

    fs::create_directories(root.parent_path());
    fs::copy(testRoot(), root, fs::copy_options::recursive);
    Result found = testsupport::runCommandIn(dir_, program + " run Probe --frames 3 --state s.json");
    ASSERT_EQ(found.exitCode, 0) << found.err;
    EXPECT_NE(readFile(path("s.json")).find("\"class\":\"KxProbe\""), std::string::npos);
}

// The bundled demo flown without its drive-effect mesh: spool up, engage the
// warp, raise the factor, inside view on and off. The drive and the views
// leave alone the meshes that are not there, and the flight is the one the
// whole root gives.
TEST_F(CliTest, ShipFliesWithoutItsEffectMesh) {
    const std::string keys = write("warp.keys",
                                   "1 camera internal\n"  // the HUD is drawn in the cockpit only
                                   "1 key Ctrl+F11\n"     // spooled after 200 frames of 0.05 s
                                   "210 key Ctrl+F12\n"
                                   "215 key F8\n"
                                   "220 key F8\n"
                                   "230 key 4\n");
    auto flyWith = [&](const fs::path& root, const char* state) {
        return sim({"run", "Karvex Demo", "--root", root.string(), "--keys", keys, "--frames", "240", "--state",
                    path(state), "--hud", path("hud.svg")});
    };
    Result whole = flyWith(KARVEX_SOURCE_ROOT, "whole.json");
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    const std::vector<double> wholePos = vectorAfter(readFile(path("whole.json")), "\"rpos\":[");

    struct Case {
        const char* name;
        std::vector<const char*> removed, garbled;  // files under Meshes/
        const char* meshes;                         // the ship's mesh list in the state
    };
    const Case cases[] = {
        {"effect mesh missing", {"KarvexS.msh"}, {}, "\"meshes\":[{\"index\":0,\"name\":\"Karvex\""},
        {"effect mesh unreadable", {}, {"KarvexS.msh"}, "\"meshes\":[{\"index\":0,\"name\":\"Karvex\""},
        {"no mesh at all", {"KarvexS.msh", "Karvex.msh"}, {}, "\"meshes\":[],"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path root = dir_ / "root";
        fs::remove_all(root);
        fs::copy(KARVEX_SOURCE_ROOT, root, fs::copy_options::recursive);
        for (const char* f : c.removed) fs::remove(root / "Meshes" / f);
        for (const char* f : c.garbled) std::ofstream(root / "Meshes" / f, std::ios::trunc) << "not a mesh\n";

        Result r = flyWith(root, "s.json");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string state = readFile(path("s.json"));
        const size_t ship = state.find("\"class\":\"Karvex\"");
        ASSERT_NE(ship, std::string::npos);
        EXPECT_NE(state.find(c.meshes, ship), std::string::npos) << state.substr(state.find("\"meshes\"", ship), 120);
        EXPECT_EQ(vectorAfter(state, "\"rpos\":["), wholePos) << "warped as far as the ship with its effect mesh";
        EXPECT_NE(readFile(path("hud.txt")).find("FTL DRIVE: ENGAGED"), std::string::npos);
        EXPECT_NE(readFile(path("hud.txt")).find("FTL FACTOR: 2"), std::string::npos);
    }
}

// Runs the program in `cwd` under a file-size limit, as a user's `ulimit -f`
// would: every write past `limit` bytes fails (the program is not told to
// ignore the signal that the limit raises; it must itself).
Result runWithFileSizeLimit(const fs::path& cwd, const std::vector<std::string>& args, rlim_t limit) {
    const std::string out = (cwd / "stdout").string(), err = (cwd / "stderr").string();
    std::vector<std::string> words = {KARVEX_SIM_EXE};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const rlimit rl{limit, limit};
        if (in < 0 || o < 0 || e < 0 || ::dup2(in, 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 ||
            ::chdir(cwd.c_str()) != 0 || ::setrlimit(RLIMIT_FSIZE, &rl) != 0)
            ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    Result r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readFile(out);
    r.err = readFile(err);
    return r;
}

// Each output, from the command line or from a key script, written under a
// file-size limit smaller than its text: the run fails naming the file, and
// the file it would have replaced stays whole, with no temporary left beside.
TEST_F(CliTest, FailedWriteLeavesTheOldFileWhole) {
    constexpr rlim_t kLimit = 512;  // bytes; every output of the demo is longer
    const std::string oldText = "old text, kept whole\n";
    struct Case {
        std::vector<std::string> args;        // after "run" "Karvex Demo"
        const char* script;                   // key script lines after the camera's
        std::vector<const char*> kept;        // files that exist before and must stay as they were
        int code;
    };
    const Case cases[] = {
        {{"--save", "old.scn"}, "", {"old.scn"}, 2},
        {{"--state", "old.json"}, "", {"old.json"}, 2},
        {{"--hud", "old.svg"}, "", {"old.svg", "old.txt"}, 2},
        {{}, "1 save old.scn\n", {"old.scn"}, 1},
        {{}, "1 state old.json\n", {"old.json"}, 1},
        {{}, "1 hud old.svg\n", {"old.svg", "old.txt"}, 1},
    };
    for (const Case& c : cases) {
        const fs::path run = dir_ / "run";
        fs::remove_all(run);
        fs::create_directories(run);
        std::vector<std::string> args = {"run", "Karvex Demo", "--frames", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // In the cockpit, so that the HUD is drawn and its files are long.
        std::ofstream(run / "k.keys") << "1 camera internal\n" << c.script;
        args.insert(args.end(), {"--keys", "k.keys"});
        std::vector<std::string> expectedNames = {"k.keys", "stderr", "stdout"};
        for (const char* f : c.kept) {
            std::ofstream(run / f) << oldText;
            expectedNames.push_back(f);
        }
        SCOPED_TRACE(c.args.empty() ? c.script : c.args[0]);
        Result r = runWithFileSizeLimit(run, args, kLimit);
        EXPECT_EQ(r.exitCode, c.code) << r.err;
        EXPECT_NE(r.err.find("cannot write '"), std::string::npos) << r.err;
        for (const char* f : c.kept) EXPECT_EQ(readFile(run / f), oldText) << f;
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(run)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        std::sort(expectedNames.begin(), expectedNames.end());
        EXPECT_EQ(names, expectedNames) << "no temporary file is left";
    }
}

// Two outputs of one run on one file are refused before the run, however the
// paths are spelt; the message names both.
TEST_F(CliTest, OutputsThatNameOneFileAreRefused) {
    fs::create_directories(dir_ / "sub");
    std::ofstream(dir_ / "real.json") << "{}";
    fs::create_symlink("real.json", dir_ / "alias.json");
    fs::create_hard_link(dir_ / "real.json", dir_ / "hard.json");
    write("save.keys", "5 save x.scn\n");
    write("twice.keys", "5 state s.json\n9 state ./s.json\n");
    write("hudtxt.keys", "5 hud h.svg\n6 save h.txt\n");
    // Links that lead nowhere yet, straight or in a chain, to a file another output names.
    fs::create_symlink("out.scn", dir_ / "h.txt");
    fs::create_symlink("chain2", dir_ / "chain1");
    fs::create_symlink("sub/o.scn", dir_ / "chain2");
    struct Case {
        std::vector<std::string> args;  // after "run" "Karvex Demo"
        const char* error;
    };
    const Case cases[] = {
        {{"--save", "out.txt", "--hud", "out.svg"}, "--save 'out.txt' and --hud's text 'out.txt' are the same file"},
        {{"--save", "./a", "--state", "a"}, "--save './a' and --state 'a' are the same file"},
        {{"--save", "sub/../a", "--state", "a"}, "--save 'sub/../a' and --state 'a'"},
        {{"--save", path("b"), "--state", "b"}, "are the same file"},
        {{"--save", "alias.json", "--state", "real.json"}, "--save 'alias.json' and --state 'real.json'"},
        {{"--state", "hard.json", "--hud", "real.svg", "--save", "real.json"}, "--save 'real.json' and --state 'hard.json'"},
        {{"--save", "x.scn", "--keys", "save.keys"}, "--save 'x.scn' and key script line 1 (save)"},
        {{"--keys", "twice.keys"}, "key script line 1 (state) '"},
        {{"--keys", "hudtxt.keys"}, "key script line 1 (hud text) '"},
        {{"--save", "out.scn", "--hud", "h.svg"}, "--save 'out.scn' and --hud's text 'h.txt' are the same file"},
        {{"--state", "sub/o.scn", "--save", "chain1"}, "--save 'chain1' and --state 'sub/o.scn'"},
        {{"--save", "./nosuchdir/../o.scn", "--state", "o.scn"},
         "cannot write './nosuchdir/../o.scn' (--save): no folder './nosuchdir/..'"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"run", "Karvex Demo", "--frames", "10"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        Result r = sim(args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "a") || fs::exists(dir_ / "x.scn") || fs::exists(dir_ / "s.json") ||
                     fs::exists(dir_ / "out.scn") || fs::exists(dir_ / "o.scn") || fs::exists(dir_ / "sub/o.scn"))
            << "nothing is written";
    }
    EXPECT_EQ(readFile(path("real.json")), "{}");
}

// --hud writes the last HUD drawn: with the camera taken outside after frame
// 3, or the HUD switched off, the picture is that of frame 3; with the camera
// outside from the start none was drawn, and the run says so.
TEST_F(CliTest, HudFileHoldsTheLastHudDrawn) {
    struct Case {
        const char* what;
        const char* keys;
        const char* svgHas;
        bool note, textEmpty;
    } cases[] = {
        {"cockpit throughout", "1 key K\n", "<!-- HUD of frame 6 -->", false, false},
        {"outside after frame 3", "4 camera external\n", "<!-- HUD of frame 3 -->", false, false},
        {"HUD off after frame 3", "4 show-hud off\n", "<!-- HUD of frame 3 -->", false, false},
        {"outside from the start", "1 camera external\n", "no HUD was drawn", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string keys = write("hud.keys", c.keys);
        const std::string svg = path("hud.svg");
        std::filesystem::remove(svg);
        std::filesystem::remove(path("hud.txt"));
        Result r = sim({"run", "Probe", "--root", testRoot(), "--frames", "6", "--keys", keys, "--hud", svg, "-q"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(readFile(svg).find(c.svgHas), std::string::npos) << readFile(svg);
        EXPECT_EQ(readFile(path("hud.txt")).empty(), c.textEmpty) << readFile(path("hud.txt"));
        EXPECT_TRUE(fs::exists(path("hud.txt")));
        if (c.note) {
            EXPECT_EQ(r.err.rfind("karvex-sim: note: no HUD was drawn", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(svg), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.err, "");
        }
    }
}

struct BadRun {
    std::vector<std::string> args;
    int code;
    const char* error;  // expected in the one line on stderr
};

TEST_F(CliTest, BadInvocationsFailWithOneLine) {
    const std::string root = testRoot();
    const std::string badKeys = write("bad.keys", "1 key K\n2 jump\n");
    const std::string failKeys = write("fail.keys", "1 key K\n3 focus Nobody\n");
    const std::string farKeys = write("far.keys", "18446744073709551615 key K\n");
    const std::string absKeys = write("abs.keys", "2 save /tmp/x.scn\n");
    const std::string brokenScn = write("broken.scn", "BEGIN_SHIPS\nX:NoSuchClass\nEND\nEND_SHIPS\n");
    // A scenario file on disk one byte past the 64 MiB limit, sparse so that
    // making it costs nothing.
    const std::string hugeScn = write("huge.scn", "");
    std::filesystem::resize_file(hugeScn, (std::uintmax_t{64} << 20) + 1);
    // The same file named root-relative gets the same refusal and exit code.
    const std::string hugeRoot = path("huge-root");
    std::filesystem::create_directories(hugeRoot + "/Scenarios");
    std::filesystem::create_hard_link(hugeScn, hugeRoot + "/Scenarios/Huge.scn");
    std::ofstream(hugeRoot + "/Scenarios/Small.scn") << "BEGIN_SHIPS\nEND_SHIPS\n";
    const BadRun cases[] = {
        {{}, 2, "no command"},
        {{"fly"}, 2, "unknown command 'fly'"},
        {{"run"}, 2, "needs a scenario"},
        {{"run", "Probe", "Other", "--root", root}, 2, "unexpected argument 'Other'"},
        {{"run", "Probe", "--root", root, "--bogus"}, 2, "unknown option '--bogus'"},
        {{"run", "Probe", "--root", root, "--frames"}, 2, "--frames needs a value"},
        {{"run", "Probe", "--root", root, "--frames="}, 2, "--frames needs a value"},
        {{"run", "Probe", "--root", root, "--frames", "-1"}, 2, "--frames '-1'"},
        {{"run", "Probe", "--root", root, "--frames", "ten"}, 2, "--frames 'ten'"},
        {{"run", "Probe", "--root", root, "--step", "0"}, 2, "--step '0'"},
        {{"run", "Probe", "--root", root, "--step=-0.1"}, 2, "--step '-0.1'"},
        {{"run", "Probe", "--root", root, "--step", "inf"}, 2, "--step 'inf'"},
        {{"run", "Probe", "--root", root, "--step", "1e300"}, 2, "--step: step is not between 0 and 1e5 seconds"},
        {{"run", "Probe", "--root", root, "--seed", "x"}, 2, "--seed 'x'"},
        {{"run", "Probe", "--root", root, "--screen", "800"}, 2, "--screen '800'"},
        {{"run", "Probe", "--root", root, "--screen", "8x8"}, 2, "--screen '8x8'"},
        {{"run", "Probe", "--root", root, "--screen", "800x"}, 2, "--screen '800x'"},
        {{"run", "Probe", "--root", "/nonexistent/root"}, 2, "root '/nonexistent/root' is not a folder"},
        {{"run", "Probe", "--root", root, "--keys", "/nonexistent/k.keys"}, 2, "cannot read key script"},
        {{"run", "Probe", "--root", root, "--keys", badKeys}, 2, "line 2: unknown command 'jump'"},
        {{"run", "Probe", "--root", root, "--keys", farKeys}, 2, "line 1: frame '18446744073709551615' is not"},
        {{"run", "Probe", "--root", root, "--keys", "/dev/zero"}, 2, "key script '/dev/zero' is longer than"},
        {{"run", "Probe", "--root", root, "--keys", absKeys}, 2, "line 1: output '/tmp/x.scn' is not a relative"},
        {{"run", "NoSuch", "--root", root}, 2, "no scenario 'NoSuch'"},
        {{"run", "../Probe", "--root", root}, 2, "no scenario '../Probe'"},
        {{"run", "Probe", "--root", root, "--state", "/nonexistent/dir/s.json"}, 2, "cannot write"},
        {{"run", brokenScn, "--root", root}, 1, "scenario '"},
        {{"run", hugeScn, "--root", root}, 2, "is larger than the limit of 64 MiB"},
        {{"run", "Huge", "--root", hugeRoot}, 2, "is larger than the limit of 64 MiB"},
        {{"run", "Small", "--root", hugeRoot, "--write-dir", hugeRoot + "/Scenarios/new"}, 2, "lies inside the root"},
        {{"run", "Small", "--root", hugeRoot, "--write-dir", hugeRoot}, 2, "lies inside the root"},
        {{"run", "Probe", "--root", root, "--keys", failKeys}, 1, "line 2: no vessel \"Nobody\""},
    };
    for (const BadRun& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        Result r = sim(c.args);
        EXPECT_EQ(r.exitCode, c.code) << r.err;
        EXPECT_EQ(r.err.rfind("karvex-sim: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "exactly one line: " << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(fs::exists(hugeRoot + "/Scenarios/new")) << "no folder is made in the root";
}

// SIGTERM while an output is being written: the temporary file beside it
// goes, the old file stays, and the run says where it stopped.
TEST_F(CliTest, StopSignalDuringAWriteLeavesNoTemporaryFile) {
    std::string ships;
    for (int i = 0; i < 800; ++i)
        ships += "K" + std::to_string(i) + ":Karvex\n  STATUS Orbiting Earth\n  RPOS 7000000 0 " + std::to_string(i * 500) +
                 "\n  RVEL 0 0 7546.05\nEND\n";
    const std::string scn = write("fleet.scn", "BEGIN_ENVIRONMENT\n  System Sol\nEND_ENVIRONMENT\nBEGIN_SHIPS\n" + ships +
                                                   "END_SHIPS\n");
    const std::string state = write("fleet.json", "old\n");
    const std::string err = path("stderr");
    std::vector<std::string> words = {KARVEX_SIM_EXE, "run", scn, "--frames", "1", "-q", "--write-dir", path("w"),
                                      "--state", state};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int o = ::open("/dev/null", O_WRONLY);
        if (e < 0 || o < 0 || ::dup2(e, 2) < 0 || ::dup2(o, 1) < 0) ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // Wait for the temporary file of the state, then stop the run.
    const auto temporary = [&] {
        for (const auto& entry : fs::directory_iterator(dir_))
            if (entry.path().filename().string().rfind(".fleet.json.tmp-", 0) == 0) return true;
        return false;
    };
    bool seen = false;
    int status = 0;
    for (int i = 0; i < 200000 && !seen; ++i) {
        seen = temporary();
        if (!seen && ::waitpid(child, &status, WNOHANG) == child) break;
        if (!seen) ::usleep(100);
    }
    if (seen) ::kill(child, SIGTERM);
    if (seen) ::waitpid(child, &status, 0);
    ASSERT_TRUE(seen) << "the run ended before its state was being written: " << readFile(err);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_FALSE(temporary()) << "a temporary file is left";
    EXPECT_EQ(readFile(state), "old\n");
    EXPECT_NE(readFile(err).find("karvex-sim: stopped by signal 15 while writing the outputs after frame 1"),
              std::string::npos)
        << readFile(err);
}

// The module's files outlast the run in the root's own default write folder:
// a scenario saved while a member was on the way to a docked ship brings the
// member aboard when a later run loads it.
TEST_F(CliTest, TransferSavedOnTheWayArrivesInALaterRun) {
    const fs::path root = dir_ / "root";
    fs::copy(KARVEX_SOURCE_ROOT, root, fs::copy_options::recursive);
    const std::string keys = write("transfer.keys", "1 dock \"Karvex Two\" 0 Karvex 0\n2 key E\n2 save mid.scn\n");
    // -q leaves the folder's name out with the rest of the summary.
    Result quiet = sim({"run", "Karvex Crew", "--root", root.string(), "--keys", keys, "-q"});
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    Result first = sim({"run", "Karvex Crew", "--root", root.string(), "--keys", keys});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.err.find("files the module wrote"), first.err.rfind("files the module wrote")) << "said once";
    const std::string mid = readFile(path("mid.scn"));
    ASSERT_NE(mid.find("UMmuTKarvex_Two:UMmu"), std::string::npos) << "the member is on the way when saved";
    const std::string folderNote = "files the module wrote are in ";
    const size_t at = first.err.find(folderNote);
    ASSERT_NE(at, std::string::npos) << first.err;
    const std::string folder = first.err.substr(at + folderNote.size(), first.err.find('\n', at) - at - folderNote.size());
    EXPECT_TRUE(fs::exists(fs::path(folder) / "Config" / "UMmutmpT.cfg")) << folder;

    Result second = sim({"run", path("mid.scn"), "--root", root.string(), "--frames", "40", "--save", path("end.scn"), "-q"});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const std::string end = readFile(path("end.scn"));
    EXPECT_EQ(end.find("UMmuTKarvex_Two"), std::string::npos) << "the transfer vessel was taken";
    const size_t two = end.find("Karvex Two:Karvex");
    ASSERT_NE(two, std::string::npos);
    EXPECT_NE(end.find("UMMUCREW Capt-Marek", two), std::string::npos) << "the captain reached Karvex Two";
    EXPECT_FALSE(fs::exists(fs::path(folder) / "Config" / "UMmutmpT.cfg"));
    fs::remove_all(folder);
}

TEST_F(CliTest, NoProgressWhenStderrIsNotATerminal) {
    Result r = sim({"run", "Probe", "--root", testRoot(), "--frames", "400", "-q"});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
}

}  // namespace
