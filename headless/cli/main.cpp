// karvex-sim: runs a scenario of the headless simulator for a number of
// frames, optionally driven by a key script, and writes the saved scenario,
// the state as JSON and the last HUD drawn as a picture and text.
//
// Exit codes: 0 done; 1 the scenario did not load, a script command failed
// while running or memory ran out; 2 bad arguments or a file that cannot be
// read or written; 3 a vessel module broke the simulator's contract; 4 an
// expectation of the key script failed.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "addons/addons.h"
#include "cli/pictures.h"
#include "core/diagnostics.h"
#include "core/event_log.h"
#include "core/expect.h"
#include "core/output.h"
#include "core/paths.h"
#include "core/script.h"
#include "core/simulator.h"

namespace {

constexpr char kProgram[] = "karvex-sim";
constexpr int kExitOk = 0;
constexpr int kExitRunFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitContract = 3;
constexpr int kExitExpectFailed = 4;
constexpr int kMinScreen = 16;       // pixels
constexpr int kMaxScreen = 16384;    // pixels
constexpr uint64_t kProgressMinFrames = 200;

constexpr char kHelpHead[] = R"(Usage: karvex-sim run SCENARIO [options]
       karvex-sim --help
       karvex-sim --version

Loads SCENARIO into the headless simulator, runs frames and writes what was
asked for. Vessel modules are looked up in the root's Modules folder and in
the modules folder beside this program.

SCENARIO is, tried in this order: a path relative to the simulator root
("Scenarios/Karvex Demo.scn"), a name in the root's Scenarios folder with or
without ".scn" ("Karvex Demo"), or a scenario file path on this computer.
Root-relative names are matched without regard to letter case.

Options:
)";

// After the list of options.
constexpr char kHelpMiddle[] = R"(
Options take their value as the next argument or after '=' (--frames=20).
Output and script file names are paths on this computer; relative ones start
from the current folder. Each output replaces its file whole, or leaves it as
it was when it cannot be written; two outputs of one run (the HUD's text and
the key script's outputs included) may not name the same file.

A scenario is at most 64 MiB long.

Key scripts: one command a line, "FRAME COMMAND ARGS". FRAME is the frame
number, counting from 1, at whose start the command applies; lines may come in
any order and are sorted by frame, keeping their order within a frame. '#'
starts a comment (but not in the text of input); blank lines are skipped.
A script is at most 4194304 bytes (4 MiB) long and names frames 1 to
10000000. Its hud, state and save FILEs are relative paths inside the current
folder: absolute paths, '..' and links that lead out of it are refused, and
so are hidden files and folders (a part starting with '.') and files that do
not end in .scn, .json, .svg or .txt.

)";

// After the list of key-script commands.
constexpr char kHelpTail[] = R"(
CHORD is a key name, 0-9, A-Z or F1-F12, after any of the prefixes Shift+,
Ctrl+ (left keys), RShift+, RCtrl+ (right keys): K, Shift+K, Ctrl+RShift+F11.
Vessel names holding spaces are written in double quotes in place and dock:
  12 place Crate "Karvex Base" 0 0 -250
A command that fails while running (unknown vessel, no input box open) stops
the run with an error naming its line.

Example: with spool.keys holding
  # Ctrl+F11 spools the drive up: 10 s, 200 frames of 0.05 s
  1 key Ctrl+F11
  205 save spooled.scn
the run
  karvex-sim run "Karvex Demo" --keys spool.keys
writes spooled.scn, where the ship's line "FTL 1 1.0000" shows the drive
on-line with its spool at 1.

Every run ends with a summary on stderr (unless -q): the scenario, frames,
simulated and wall time, vessels made and removed, HUD messages shown, the
expectations that held and the files written.

Exit codes: 0 done; 1 the scenario did not load, a script command failed or
memory ran out; 2 bad arguments or a file that cannot be read or written; 3 a
vessel module broke the simulator's contract; 4 an expectation failed (the
run still went to its last frame and wrote its outputs).
)";

struct Args {
    std::string scenario;
    std::string root;
    std::optional<uint64_t> frames;
    double step = 0.05;
    uint64_t seed = 1;
    int screenW = 1280, screenH = 800;
    std::string keys, save, state, hud;
    std::string writeDir;
    std::string log;
    bool verbose = false, quiet = false, strict = false;
    cli::PictureOptions pictures;
};

// Where a run is, for a signal that stops it: the simulator whose frames
// run, and whether its outputs are being written.
const sim::Simulator* volatile stoppingRun = nullptr;
volatile std::sig_atomic_t writingOutputs = 0;

// Appends the decimal digits of n to a fixed line.
size_t putNumber(char* out, size_t at, size_t size, unsigned long long n) {
    char digits[24];
    size_t k = 0;
    do {
        digits[k++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (k > 0 && at + 1 < size) out[at++] = digits[--k];
    return at;
}

size_t putText(char* out, size_t at, size_t size, const char* text) {
    while (*text && at + 1 < size) out[at++] = *text++;
    return at;
}

// SIGTERM or SIGINT: the temporary file of an output being written goes, the
// run says where it stopped, and the signal ends the program as it would
// have. Only what a signal handler may call: fixed buffers, unlink, write.
void onStopSignal(int sig) {
    sim::removeStagedOutputs();
    char line[200];
    size_t n = putText(line, 0, sizeof line, "karvex-sim: stopped by signal ");
    n = putNumber(line, n, sizeof line, static_cast<unsigned long long>(sig));
    if (const sim::Simulator* s = stoppingRun) {
        n = putText(line, n, sizeof line, writingOutputs ? " while writing the outputs after frame " : " at frame ");
        n = putNumber(line, n, sizeof line, s->frame());
        n = putText(line, n, sizeof line, writingOutputs ? "; no file was left half-written" : "; the outputs named on the command line were not written");
    } else {
        n = putText(line, n, sizeof line, " before the first frame");
    }
    line[n++] = '\n';
    ssize_t ignored = ::write(STDERR_FILENO, line, n);
    (void)ignored;
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// One-line error on stderr; returns the exit code to use.
int fail(int code, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", kProgram, what.c_str());
    return code;
}

template <typename T>
bool parseWhole(std::string_view s, T& out) {
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size() && !s.empty();
}

bool parseSeconds(const std::string& s, double& out) {
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size() && !s.empty() && std::isfinite(out);
}

bool parseScreen(const std::string& s, int& w, int& h) {
    size_t x = s.find_first_of("xX");
    if (x == std::string::npos) return false;
    return parseWhole(std::string_view(s).substr(0, x), w) && parseWhole(std::string_view(s).substr(x + 1), h) &&
           w >= kMinScreen && w <= kMaxScreen && h >= kMinScreen && h <= kMaxScreen;
}

// The options of run, in the order help lists them: how each is written,
// what help says of it, and how its value goes into Args (an error text,
// empty when the value is good).
struct RunOption {
    const char* name;   // "--frames"
    const char* value;  // "N" as help shows the value; "" for a switch, which takes none
    const char* help;   // '\n' breaks the text into lines
    std::string (*parse)(const std::string& value, Args& a);
};

constexpr RunOption kRunOptions[] = {
    {"--root", "DIR", "simulator root folder (default: the root bundled with\nthis program, found from its folder)",
     [](const std::string& v, Args& a) {
         a.root = v;
         return std::string();
     }},
    {"--frames", "N",
     "frames to run (default 1, or up to the key script's last\nframe when a script is given; fewer leave the script's\n"
     "later lines out, and the run says how many); 0 only loads",
     [](const std::string& v, Args& a) {
         uint64_t n = 0;
         if (!parseWhole(v, n)) return "--frames '" + v + "' is not a whole number of 0 or more";
         a.frames = n;
         return std::string();
     }},
    {"--step", "SECONDS", "simulation step and real frame length, above 0 and at\nmost 1e5 (default 0.05)",
     [](const std::string& v, Args& a) {
         if (!parseSeconds(v, a.step) || a.step <= 0) return "--step '" + v + "' is not a number of seconds above 0";
         return std::string();
     }},
    {"--seed", "N", "seed of the simulator's random numbers (default 1)",
     [](const std::string& v, Args& a) {
         if (!parseWhole(v, a.seed)) return "--seed '" + v + "' is not a whole number of 0 or more";
         return std::string();
     }},
    {"--screen", "WxH", "HUD size in pixels (default 1280x800)",
     [](const std::string& v, Args& a) {
         if (!parseScreen(v, a.screenW, a.screenH)) return "--screen '" + v + "' is not WxH (16 to 16384 each)";
         return std::string();
     }},
    {"--keys", "FILE", "key script driving the run (format below)",
     [](const std::string& v, Args& a) {
         a.keys = v;
         return std::string();
     }},
    {"--save", "FILE", "write the world as scenario text after the last frame",
     [](const std::string& v, Args& a) {
         a.save = v;
         return std::string();
     }},
    {"--state", "FILE", "write the world's state as JSON after the last frame",
     [](const std::string& v, Args& a) {
         a.state = v;
         return std::string();
     }},
    {"--hud", "FILE",
     "write the last HUD drawn as SVG to FILE, and as text to the\nsame name with \".txt\" (\"x y r,g,b text\", one line per\n"
     "text). The HUD is drawn only while the camera is internal\nand the HUD is on (see camera and show-hud below); when\n"
     "none was drawn, FILE shows an empty screen that says so,\nthe text file is empty and a note goes to stderr",
     [](const std::string& v, Args& a) {
         a.hud = v;
         return std::string();
     }},
    {"--write-dir", "DIR",
     "folder for the files the vessel modules write, such as\nthe crew's record files (Config/UMmutmp.cfg); the module\n"
     "reads a file there first, then in the root, which is\nnever written to (DIR may not lie inside it). Default:\n"
     "the root's own folder, which later runs over the root\nread again: runs/root-NAME-HASH in the build folder when\n"
     "this program runs from its build tree, else under\n$XDG_STATE_HOME/karvex-sim or ~/.local/state/karvex-sim;\n"
     "its name is printed when the module has files there\n(unless -q)",
     [](const std::string& v, Args& a) {
         a.writeDir = v;
         return std::string();
     }},
    {"--film", "FILE",
     "write the HUD as a film strip: an SVG grid of the HUDs drawn\nat the frames of the key script's hud commands (or every\n"
     "--film-every frames; without either, a dozen over the run),\nat most 64, each panel stamped with its frame, time and\n"
     "focus vessel; FILE's \".txt\" lists each panel's texts",
     [](const std::string& v, Args& a) {
         a.pictures.film = v;
         return std::string();
     }},
    {"--film-every", "N", "a film panel every N frames (64 at most: past that, evenly\nchosen)",
     [](const std::string& v, Args& a) {
         if (!parseWhole(v, a.pictures.filmEvery) || a.pictures.filmEvery == 0)
             return "--film-every '" + v + "' is not a whole number of frames above 0";
         return std::string();
     }},
    {"--track", "FILE",
     "write where every vessel went as SVG: its path, sampled each\nframe and kept at its turning points (at most 4000 a\n"
     "vessel), from above the orbit plane and from the side, with\na scale bar, the body's outline, each vessel's name at its\n"
     "last point and marks where it was made, removed, docked or\nattached; a jump is dashed, a path leaving the view ends in\n"
     "an arrow at the edge",
     [](const std::string& v, Args& a) {
         a.pictures.track = v;
         return std::string();
     }},
    {"--track-frame", "NAME",
     "the body or vessel the track is drawn around (default: the\nfocus vessel's reference body after frame 1)",
     [](const std::string& v, Args& a) {
         a.pictures.trackFrame = v;
         return std::string();
     }},
    {"--ship", "FILE",
     "write the focus vessel after the last frame as SVG: top,\nside and rear views of its meshes, its lights (filled on,\n"
     "hollow off), points, ports, thrusters and airlock box;\nhovering a mark in a browser names it",
     [](const std::string& v, Args& a) {
         a.pictures.ship = v;
         return std::string();
     }},
    {"--log", "FILE",
     "write every event of the run to FILE as JSON Lines, one\nobject a line in the order they happened (kinds below)",
     [](const std::string& v, Args& a) {
         a.log = v;
         return std::string();
     }},
    {"-v", "", "print every event as a line on stdout as it happens",
     [](const std::string&, Args& a) {
         a.verbose = true;
         return std::string();
     }},
    {"--strict", "", "a warning about the scenario is an error: the run stops\nwith exit 1 before the first frame",
     [](const std::string&, Args& a) {
         a.strict = true;
         return std::string();
     }},
    {"-q", "", "no summary when the run is over, nor the write\nfolder's name",
     [](const std::string&, Args& a) {
         a.quiet = true;
         return std::string();
     }},
};

constexpr char kHelpOption[] = "-h, --help";  // the option every command takes, listed last
constexpr int kOptionColumn = 18;             // width of the option column of the option list

// Prints "  USAGE  help" with the help's further lines under its first.
void printColumns(std::string usage, std::string_view help, int column) {
    if (static_cast<int>(usage.size()) < column) {
        usage.resize(static_cast<size_t>(column), ' ');
    } else {
        std::printf("  %s\n", usage.c_str());
        usage.assign(static_cast<size_t>(column), ' ');
    }
    while (true) {
        const size_t nl = help.find('\n');
        std::printf("  %s%.*s\n", usage.c_str(), static_cast<int>(help.substr(0, nl).size()), help.data());
        if (nl == std::string_view::npos) break;
        help.remove_prefix(nl + 1);
        usage.assign(static_cast<size_t>(column), ' ');
    }
}

constexpr int kUsageColumn = 21;  // width of the command column of the script list

// The help text; its lists of options and of key-script commands come from
// the tables the parsers read.
void printHelp() {
    std::fputs(kHelpHead, stdout);
    for (const RunOption& o : kRunOptions)
        printColumns(*o.value ? std::string(o.name) + " " + o.value : std::string(o.name), o.help, kOptionColumn);
    printColumns(kHelpOption, "show this text", kOptionColumn);
    std::fputs(kHelpMiddle, stdout);
    for (const sim::ScriptCommandRow& c : sim::scriptCommands()) {
        std::string usage = c.word;
        if (c.keyword) usage.append(" ").append(c.keyword);
        if (*c.args) usage.append(" ").append(c.args);
        printColumns(usage, c.help, kUsageColumn);
    }
    std::fputs("\nExpectations, checked at the end of their frame (\"140 expect vessel Doc\"):\n", stdout);
    for (const sim::ExpectFormRow& f : sim::expectForms())
        printColumns(std::string("expect ") + f.word + " " + f.args, f.help, kUsageColumn);
    std::fputs("TEXT is what a text must contain; names and texts holding blanks are written in\n"
               "double quotes. A failure says \"FILE:LINE: expect failed at frame N: want ...,\n"
               "got ...\" with the nearest texts or names found.\n",
               stdout);
    std::fputs("\nEvents (--log, -v and expect event), each with frame, t, kind and vessel:\n", stdout);
    for (const sim::EventKindRow& k : sim::eventKinds()) printColumns(k.name, std::string(k.fields) + ": " + k.what, 12);
    std::fputs(kHelpTail, stdout);
}

// Parses argv after "run". Returns an error text, empty when the arguments are good.
std::string parseRunArgs(int argc, char** argv, int first, Args& a) {
    for (int i = first; i < argc; ++i) {
        std::string arg = argv[i];
        // "--name" or a one-letter switch such as "-v".
        const bool isOption = arg.size() >= 2 && arg[0] == '-' && (arg[1] == '-' || std::isalpha(static_cast<unsigned char>(arg[1])));
        if (!isOption) {
            if (!a.scenario.empty()) return "unexpected argument '" + arg + "'";
            if (arg.empty()) return "empty scenario name";
            a.scenario = arg;
            continue;
        }
        std::string name = arg, value;
        bool inlineValue = false;
        if (size_t eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inlineValue = true;
        }
        const RunOption* option = nullptr;
        for (const RunOption& o : kRunOptions)
            if (name == o.name) option = &o;
        if (option == nullptr) {
            std::vector<std::string_view> names;
            for (const RunOption& o : kRunOptions) names.push_back(o.name);
            return "unknown option '" + name + "'" + sim::didYouMean(name, names);
        }
        if (!*option->value) {  // a switch
            if (inlineValue) return "option " + name + " takes no value";
            option->parse({}, a);
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= argc) return "option " + name + " needs a value";
            value = argv[++i];
        }
        if (value.empty()) return "option " + name + " needs a value";
        if (std::string error = option->parse(value, a); !error.empty()) return error;
    }
    if (a.scenario.empty()) return "run needs a scenario (see --help)";
    return {};
}

std::string programDir(const char* argv0) {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) exe = std::filesystem::absolute(argv0, ec);
    return exe.parent_path().string();
}

bool isFile(const std::string& hostPath) {
    std::error_code ec;
    return std::filesystem::is_regular_file(hostPath, ec);
}

// The scenario as a root-relative path, or as host file text.
struct ScenarioSource {
    std::string rootRelative;
    std::string hostPath;
};

std::optional<ScenarioSource> findScenario(const std::string& root, const std::string& name) {
    const std::string candidates[] = {name, "Scenarios/" + name, "Scenarios/" + name + ".scn"};
    for (const std::string& rel : candidates) {
        if (sim::isRefusedPath(rel)) continue;
        auto host = sim::resolveRootPath(root, rel);
        if (host && isFile(*host)) return ScenarioSource{rel, {}};
    }
    if (isFile(name)) return ScenarioSource{{}, name};
    return std::nullopt;
}

// Reads a scenario file from disk, at most the simulator's limit: a longer
// one (or a device that never ends) is refused after one byte past it.
sim::Status readHostScenario(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return sim::Status::Fail("cannot read scenario '" + path + "'");
    char buf[8192];
    text.clear();
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        const size_t n = static_cast<size_t>(in.gcount());
        if (n > sim::kMaxScenarioBytes - text.size())
            return sim::Status::Fail("scenario '" + path + "' is larger than the limit of 64 MiB");
        text.append(buf, n);
    }
    if (in.bad()) return sim::Status::Fail("cannot read scenario '" + path + "'");
    return sim::Status::Ok();
}

// The default writable layer of a root: one folder per root, which later
// runs over the same root read again, as the simulator keeps its own config
// folder (a crew member on the way between two ships when the scenario was
// saved is still in the record there). It lies under runs/ of the build tree
// the program runs from (a folder holding CMakeCache.txt above its bin/),
// else in the user's state folder ($XDG_STATE_HOME or ~/.local/state), else
// under the system's temporary folder, and is named after the root's last
// folder and a hash of its full path. Empty when it cannot be made.
std::string rootWriteDir(const std::string& programFolder, const std::string& root) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path build = fs::path(programFolder).parent_path();
    fs::path base;
    if (fs::is_regular_file(build / "CMakeCache.txt", ec)) {
        base = build / "runs";
    } else if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
        base = fs::path(state) / kProgram;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        base = fs::path(home) / ".local" / "state" / kProgram;
    } else {
        base = fs::temp_directory_path(ec) / kProgram;
    }
    const fs::path canonical = fs::weakly_canonical(fs::absolute(root, ec), ec);
    uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a
    for (const unsigned char c : canonical.string()) hash = (hash ^ c) * 0x100000001b3ull;
    std::string name;
    for (const char c : canonical.filename().string().substr(0, 40))
        name += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
    char tail[24];
    std::snprintf(tail, sizeof tail, "-%016llx", static_cast<unsigned long long>(hash));
    const fs::path dir = base / ("root-" + name + tail);
    fs::create_directories(dir, ec);
    return fs::is_directory(dir, ec) ? dir.string() : std::string();
}

int run(const Args& a, const char* argv0) {
    std::error_code ec;
    const std::string root = a.root.empty() ? sim::bundledRoot() : a.root;
    if (!std::filesystem::is_directory(root, ec)) {
        if (a.root.empty()) return fail(kExitUsage, "no bundled root at '" + root + "' (give one with --root)");
        return fail(kExitUsage, "root '" + root + "' is not a folder");
    }

    sim::KeyScript script;
    if (!a.keys.empty()) {
        sim::Status st = script.loadFile(a.keys);
        if (!st) return fail(kExitUsage, st.error);
    }
    std::vector<sim::NamedOutput> outputs;
    if (!a.save.empty()) outputs.push_back({"--save", a.save});
    if (!a.state.empty()) outputs.push_back({"--state", a.state});
    if (!a.hud.empty()) {
        outputs.push_back({"--hud", a.hud});
        outputs.push_back({"--hud's text", sim::hudTextPathFor(a.hud)});
    }
    if (!a.log.empty()) outputs.push_back({"--log", a.log});
    for (sim::NamedOutput& o : script.outputFiles()) outputs.push_back(std::move(o));
    const uint64_t plannedFrames = a.frames.value_or(std::max<uint64_t>(1, script.lastFrame()));
    cli::RunPictures pictures(a.pictures, script, plannedFrames);
    pictures.addOutputs(outputs);
    if (sim::Status st = sim::checkDistinctOutputs(outputs); !st) return fail(kExitUsage, st.error);
    // Every output's folder is there and writable before the first frame, so
    // that a long run does not end in "cannot write".
    for (const sim::NamedOutput& o : outputs) {
        std::filesystem::path folder = std::filesystem::path(o.hostPath).parent_path();
        if (folder.empty()) folder = ".";
        if (!std::filesystem::is_directory(folder, ec))
            return fail(kExitUsage, "cannot write '" + o.hostPath + "' (" + o.source + "): no folder '" + folder.string() + "'");
        if (::access(folder.c_str(), W_OK) != 0)
            return fail(kExitUsage,
                        "cannot write '" + o.hostPath + "' (" + o.source + "): folder '" + folder.string() + "' is not writable");
    }

    uint64_t frames = plannedFrames;
    // Fewer frames than the script names: the run stops early and says what
    // of the script it left out.
    std::string notReached;
    if (a.frames && script.lastFrame() > frames) {
        size_t after = 0;
        for (const sim::ScriptCommand& c : script.commands()) after += c.frame > frames;
        char note[192];
        std::snprintf(note, sizeof note, "%s: note: %zu script line%s after frame %llu %s not reached", a.keys.c_str(),
                      after, after == 1 ? "" : "s", static_cast<unsigned long long>(frames), after == 1 ? "is" : "are");
        notReached = note;
    }

    auto source = findScenario(root, a.scenario);
    if (!source) return fail(kExitUsage, "no scenario '" + a.scenario + "' in root '" + root + "' or on disk");
    // Read here, whether named by a path or root-relative, so that a file
    // that cannot be read is one error with one exit code either way.
    std::string hostText;
    const std::string scenarioFile =
        source->hostPath.empty() ? sim::resolveRootPath(root, source->rootRelative).value_or(source->rootRelative)
                                 : source->hostPath;
    if (sim::Status st = readHostScenario(scenarioFile, hostText); !st) return fail(kExitUsage, st.error);

    std::string writeDir = a.writeDir;
    const bool defaultWriteDir = writeDir.empty();
    if (defaultWriteDir) {
        writeDir = rootWriteDir(programDir(argv0), root);
        if (writeDir.empty()) return fail(kExitUsage, "cannot make a folder for written files (give one with --write-dir)");
    } else {
        // The module's files would land in the root itself, which a run never
        // writes; asked before the folder is made, so that none is made there.
        const std::filesystem::path inRoot = std::filesystem::canonical(root, ec);
        const std::filesystem::path layer = std::filesystem::weakly_canonical(std::filesystem::absolute(writeDir, ec), ec);
        if (std::mismatch(inRoot.begin(), inRoot.end(), layer.begin(), layer.end()).first == inRoot.end())
            return fail(kExitUsage, "--write-dir '" + writeDir + "' lies inside the root '" + root +
                                        "'; give a folder outside it");
        std::filesystem::create_directories(writeDir, ec);
        if (!std::filesystem::is_directory(writeDir, ec))
            return fail(kExitUsage, "--write-dir '" + writeDir + "' is not a folder and cannot be made");
    }
    // The default folder stays for later runs; the run says where it is when
    // the module has files there (in the summary, or on its way out when the
    // run fails), unless it is to be quiet.
    struct WriteDirNote {
        std::string dir;
        bool shown;
        bool holdsFiles() const {
            std::error_code e;
            return !std::filesystem::is_empty(dir, e) && !e;
        }
        ~WriteDirNote() {
            if (shown && holdsFiles()) std::fprintf(stderr, "%s: files the module wrote are in %s\n", kProgram, dir.c_str());
        }
    } note{writeDir, defaultWriteDir && !a.quiet};

    sim::Options options;
    options.root = root;
    options.writeDir = writeDir;
    options.modulePaths = {programDir(argv0) + "/modules"};
    options.step = a.step;
    options.seed = a.seed;
    options.screenW = a.screenW;
    options.screenH = a.screenH;
    sim::Simulator simulator(options);
    if (sim::Status st = simulator.setStep(a.step); !st) return fail(kExitUsage, "--step: " + st.error);
    sim::registerAddonClasses(simulator);
    simulator.setViolationHandler([](const std::string& rule) {
        std::fprintf(stderr, "%s: host contract violation: %s\n", kProgram, rule.c_str());
        std::fflush(stderr);
        std::_Exit(kExitContract);
    });

    // The recorders hear the run from the scenario's first vessel on.
    sim::JsonLinesLog log;
    if (!a.log.empty()) {
        if (sim::Status st = log.open(a.log); !st) return fail(kExitUsage, "--log: " + st.error);
        simulator.addEventSink(&log);
    }
    sim::EventPrinter printer(stdout);
    if (a.verbose) simulator.addEventSink(&printer);
    sim::RunSummary summary;
    summary.scenario = a.scenario;
    if (!a.quiet) simulator.addEventSink(&summary.tally);
    const auto started = std::chrono::steady_clock::now();

    sim::Status loaded = simulator.loadScenarioText(hostText);
    if (!loaded) return fail(kExitRunFailed, "scenario '" + a.scenario + "': " + loaded.error);
    // What the scenario got wrong, with its file and line: at most twenty,
    // then a count.
    const sim::WarningList& warnings = simulator.loadWarnings();
    if (!warnings.empty()) {
        const std::string file = source->hostPath.empty() ? root + "/" + source->rootRelative : source->hostPath;
        std::fputs(warnings.report(file).c_str(), stderr);
        if (a.strict)
            return fail(kExitRunFailed, "--strict: " + std::to_string(warnings.size()) + " warning" +
                                            (warnings.size() == 1 ? "" : "s") + " about the scenario");
    }
    summary.warnings = warnings.size();
    if (sim::Status st = pictures.prepare(simulator); !st) return fail(kExitUsage, st.error);
    if (!notReached.empty()) std::fprintf(stderr, "%s: %s\n", kProgram, notReached.c_str());

    stoppingRun = &simulator;
    struct StopNote {
        ~StopNote() { stoppingRun = nullptr; }
    } stopNote;
    const bool showProgress = frames >= kProgressMinFrames && isatty(STDERR_FILENO);
    const uint64_t every = std::max<uint64_t>(1, frames / 100);
    auto afterFrame = [&](uint64_t done) {
        if (showProgress && (done % every == 0 || done == frames))
            std::fprintf(stderr, "\rframe %llu/%llu", static_cast<unsigned long long>(done),
                         static_cast<unsigned long long>(frames));
        pictures.afterFrame(simulator);
    };
    // Nothing is called after a frame unless progress is shown or a picture recorded.
    sim::Status ran = sim::runFrames(simulator, a.keys.empty() ? nullptr : &script, frames,
                                     showProgress || pictures.recording() ? std::function<void(uint64_t)>(afterFrame)
                                                                          : nullptr);
    if (showProgress) std::fputc('\n', stderr);
    if (!ran) {
        std::string where = a.keys.empty() ? ran.error : a.keys + " " + ran.error;
        return fail(kExitRunFailed, where);
    }

    writingOutputs = 1;
    if (!a.save.empty()) {
        if (sim::Status st = sim::writeTextFile(a.save, simulator.saveScenarioText()); !st)
            return fail(kExitUsage, st.error);
        simulator.noteOutput(sim::EventKind::Save, a.save, "--save");
    }
    if (!a.state.empty()) {
        if (sim::Status st = sim::writeTextFile(a.state, simulator.stateJson()); !st)
            return fail(kExitUsage, st.error);
        simulator.noteOutput(sim::EventKind::State, a.state, "--state");
    }
    if (!a.hud.empty()) {
        if (sim::Status st = sim::writeHudFiles(simulator, a.hud); !st) return fail(kExitUsage, st.error);
        simulator.noteOutput(sim::EventKind::Hud, a.hud, "--hud", simulator.lastHud().drawn());
        // Not an error: an outside camera is a run like any other, but the
        // user asked for a picture and gets an empty one.
        if (!simulator.lastHud().drawn())
            std::fprintf(stderr, "%s: note: %s; %s shows an empty screen\n", kProgram, sim::kNoHudDrawn,
                         a.hud.c_str());
    }
    std::vector<std::string> notes;
    if (sim::Status st = pictures.write(simulator, notes); !st) return fail(kExitUsage, st.error);
    for (const std::string& n : notes) std::fprintf(stderr, "%s: note: %s\n", kProgram, n.c_str());
    if (!a.log.empty()) {
        simulator.removeEventSink(&log);
        if (sim::Status st = log.finish(); !st) return fail(kExitUsage, "--log: " + st.error);
    }

    const sim::KeyScript::ExpectTally& expectations = script.expectations();
    for (const std::string& f : expectations.failures) std::fprintf(stderr, "%s\n", f.c_str());
    if (!a.quiet) {
        summary.frames = simulator.frame();
        summary.simSeconds = simulator.simTime();
        summary.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        summary.expectations = expectations.checked;
        summary.expectationsHeld = expectations.checked - expectations.failures.size();
        for (const sim::NamedOutput& o : outputs) summary.outputs.push_back(o.hostPath);
        if (note.shown && note.holdsFiles()) summary.writeDir = note.dir;
        note.shown = false;
        std::fputs(sim::formatSummary(summary).c_str(), stderr);
    }
    return expectations.failures.empty() ? kExitOk : kExitExpectFailed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return fail(kExitUsage, "no command given (see --help)");
    std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        printHelp();
        return kExitOk;
    }
    if (command == "--version") {
        std::printf("%s %s\n", kProgram, KARVEX_VERSION);
        return kExitOk;
    }
    if (command != "run") return fail(kExitUsage, "unknown command '" + command + "' (see --help)");
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            printHelp();
            return kExitOk;
        }
    }
    Args args;
    std::string error = parseRunArgs(argc, argv, 2, args);
    if (!error.empty()) return fail(kExitUsage, error);
    // A file-size limit then fails the write, which is reported and leaves
    // the old file, instead of killing the program half-way.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGTERM, onStopSignal);
    std::signal(SIGINT, onStopSignal);
    try {
        return run(args, argv[0]);
    } catch (const std::bad_alloc&) {
        return fail(kExitRunFailed, "out of memory");
    }
}
