// The three pictures of karvex-sim run on the bundled demos, rendered with a
// real SVG renderer: the flight demo's film strip has a panel per hud line of
// its script, the jump demo's track shows the jump dashed, and the flight
// demo's ship has its 132 lights, of which Shift+G switches the 16 strobes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/svg_render.h"
#include "support/test_folder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;

class PicturesCli : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::freshTestFolder("pictures_cli");
    }
    void TearDown() override { fs::remove_all(dir_); }

    testsupport::ProgramRun sim(const std::vector<std::string>& args) { return testsupport::runSimulator(args, dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    static std::string script(const char* name) { return std::string(KARVEX_SOURCE_ROOT) + "/Scripts/" + name; }
    // The picture renders with rsvg-convert; without it the test skips here,
    // after the checks of the picture's text.
    void expectRenders(const std::string& file) {
        if (!testsupport::svgRendererFound()) GTEST_SKIP() << testsupport::kNoSvgRenderer;
        EXPECT_EQ(testsupport::renderSvg(readFile(path(file)), dir_, "rendered"), "") << file;
    }
    fs::path dir_;
};

// The frames of a script's hud lines.
std::vector<unsigned long> hudFrames(const std::string& scriptText) {
    std::vector<unsigned long> frames;
    std::istringstream in(scriptText);
    std::string line;
    const std::regex hud(R"(^\s*([0-9]+)\s+hud\s)");
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_search(line, m, hud)) frames.push_back(std::stoul(m[1]));
    return frames;
}

TEST_F(PicturesCli, FilmOfTheFlightDemoHasAPanelPerHudLine) {
    const auto r = sim({"run", "Karvex Demo", "--frames", "300", "--keys", script("flight-demo.keys"), "--film",
                        path("film.svg")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<unsigned long> frames = hudFrames(readFile(script("flight-demo.keys")));
    ASSERT_EQ(frames.size(), 7u) << "the demo's script names seven moments";
    const std::string svg = readFile(path("film.svg"));
    const std::string text = readFile(path("film.txt"));
    std::regex panel(R"re(<g class="panel" id="frame-([0-9]+)")re");
    std::vector<unsigned long> panels;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), panel); it != std::sregex_iterator(); ++it)
        panels.push_back(std::stoul((*it)[1]));
    EXPECT_EQ(panels, frames);
    for (unsigned long f : frames) {
        // Each panel is the HUD the hud line wrote, and the text lists it.
        const std::string hud = readFile(path("demo-hud-" + std::string(f < 100 ? "0" : "") + std::to_string(f) + ".txt"));
        ASSERT_FALSE(hud.empty()) << f;
        const std::string head = "# frame " + std::to_string(f) + ", t ";
        const size_t at = text.find(head);
        ASSERT_NE(at, std::string::npos) << f;
        const size_t body = text.find('\n', at) + 1;
        EXPECT_EQ(text.substr(body, hud.size()), hud) << "panel of frame " << f;
        EXPECT_NE(text.find(", focus Karvex\n", at), std::string::npos);
    }
    EXPECT_NE(svg.find("frame 245 \xC2\xB7 t = 12.25 s \xC2\xB7 Karvex"), std::string::npos);
    EXPECT_NE(svg.find("FTL DRIVE: ENGAGED"), std::string::npos) << "the panel of frame 245 warps";
    expectRenders("film.svg");
}

TEST_F(PicturesCli, TrackOfTheJumpDemoShowsTheJumpDashed) {
    const auto r = sim({"run", "Karvex Jump", "--keys", script("jump-demo.keys"), "--track", path("track.svg")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string svg = readFile(path("track.svg"));
    // Jumper jumps 200,000 km along its path once on-line (the command at
    // frame 220, the sequence before it): a dashed segment in the top view.
    const std::regex jump(R"re(<path class="jump" d="[^"]*"[^>]*stroke-dasharray="[^"]*"><title>Jumper jumped 200,0[0-9][0-9] km after frame ([0-9]+)</title>)re");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(svg, m, jump)) << svg.substr(0, 3000);
    EXPECT_GT(std::stoul(m[1]), 220u);
    EXPECT_NE(svg.find("<title>Jumper leaves the view</title>"), std::string::npos);
    for (const char* name : {">Jumper<", ">Crate<", ">Karvex Dry<"}) EXPECT_NE(svg.find(name), std::string::npos) << name;
    // The crate placed into bay APS1 and taken in twice, let go twice.
    EXPECT_EQ(std::regex_search(svg, std::regex("Crate attached after frame 10 ")), true);
    EXPECT_EQ(std::regex_search(svg, std::regex("Crate detached after frame 30 ")), true);
    EXPECT_EQ(std::regex_search(svg, std::regex("Crate attached after frame 40 ")), true);
    EXPECT_EQ(std::regex_search(svg, std::regex("Crate detached after frame 60 ")), true);
    EXPECT_NE(svg.find("in the frame of Earth"), std::string::npos);
    expectRenders("track.svg");
}

// Each light's id and whether it is on, from a ship picture.
std::map<int, bool> lights(const std::string& svg) {
    std::map<int, bool> out;
    const std::regex light(R"re(<g class="light (on|off)" id="light-([0-9]+)">)re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), light); it != std::sregex_iterator(); ++it)
        out[std::stoi((*it)[2])] = (*it)[1] == "on";
    return out;
}

TEST_F(PicturesCli, ShipOfTheFlightDemoHasItsLightsAndShiftGSwitchesTheStrobes) {
    const std::string demo = readFile(script("flight-demo.keys"));
    std::ofstream(dir_ / "strobes.keys") << demo << "\n300 key Shift+G\n";
    auto run = [&](const std::string& keys, const char* out) {
        const auto r = sim({"run", "Karvex Demo", "--frames", "300", "--keys", keys, "--ship", path(out)});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return readFile(path(out));
    };
    const std::string before = run(script("flight-demo.keys"), "ship.svg");
    const std::string after = run(path("strobes.keys"), "strobes.svg");
    const std::map<int, bool> on = lights(before), off = lights(after);
    ASSERT_EQ(on.size(), 132u);
    ASSERT_EQ(off.size(), 132u);
    // The strobes are handed over after the 55 hull lights and the 4 bay
    // lights: records 59 to 74.
    std::vector<int> changed;
    for (const auto& [id, lit] : on)
        if (off.at(id) != lit) changed.push_back(id);
    std::vector<int> strobes;
    for (int i = 59; i <= 74; ++i) strobes.push_back(i);
    EXPECT_EQ(changed, strobes);
    for (int i : strobes) {
        EXPECT_TRUE(on.at(i)) << "strobe " << i << " is lit before Shift+G";
        EXPECT_FALSE(off.at(i));
    }
    // Every mark names itself; the door's groups stand 6 m lower open.
    EXPECT_NE(before.find("<title>light 59: on, star, 0.6 m, blinking every 0.8 s</title>"), std::string::npos);
    EXPECT_NE(before.find("<title>attachment \"APS1\" (for children 1): free</title>"), std::string::npos);
    EXPECT_NE(before.find("<title>airlock box of point \"UMmu\" (for children 0): door open"), std::string::npos);
    EXPECT_NE(before.find("<title>docking port 0: free</title>"), std::string::npos);
    EXPECT_EQ(std::regex_search(before, std::regex("<title>thruster 24: level")), true);
    EXPECT_NE(before.find("<title>mesh 0 \"Karvex\" group 2801</title>"), std::string::npos);
    expectRenders("ship.svg");
}

TEST_F(PicturesCli, PictureOptionsAreChecked) {
    struct Case {
        std::vector<std::string> args;
        int exit;
        const char* error;
    };
    const std::vector<Case> cases = {
        {{"--track", "t.svg", "--track-frame", "Mars"}, 2, "--track-frame 'Mars' is no body or vessel of the scenario"},
        {{"--film", "f.svg", "--film-every", "0"}, 2, "--film-every '0' is not a whole number of frames above 0"},
        {{"--film-every", "5"}, 2, "--film-every needs --film FILE"},
        {{"--track-frame", "Earth"}, 2, "--track-frame needs --track FILE"},
        {{"--film", "x.svg", "--hud", "x.svg"}, 2, "x.svg"},
        {{"--film", "f.svg", "--save", "f.txt"}, 2, "f.txt"},  // the film's text
        {{"--ship", "s.svg", "--track", "s.svg"}, 2, "s.svg"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"run", "Karvex Demo", "--frames", "2"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = sim(args);
        EXPECT_EQ(r.exitCode, c.exit) << c.error;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
    // A frame given by body or vessel name, in any letter case for a body.
    for (const char* frame : {"earth", "Karvex Base"}) {
        const auto r = sim({"run", "Karvex Demo", "--frames", "5", "--track", path("t.svg"), "--track-frame", frame});
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    EXPECT_NE(readFile(path("t.svg")).find("in the frame of Karvex Base"), std::string::npos);
}

}  // namespace
