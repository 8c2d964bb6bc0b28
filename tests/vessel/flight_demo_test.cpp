// The bundled demos, run through the command-line program as a user would:
// key script -> vessel state -> HUD, read back from the program's outputs.
// Each run uses a copy of the bundled key script with state and HUD outputs
// added at the frames under test; the keys themselves are the bundled ones.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/types.h"
#include "support/json_reader.h"
#include "support/program_run.h"
#include "support/test_folder.h"

namespace {

namespace fs = std::filesystem;
using Json = testsupport::JsonValue;

VECTOR3 Vec(const Json& a) { return {a[0].number(), a[1].number(), a[2].number()}; }

using testsupport::readFile;

// The named vessel of a state file, or a null value.
const Json& Vessel(const Json& state, const std::string& name) {
    for (const Json& v : state["vessels"].items())
        if (v["name"].string() == name) return v;
    ADD_FAILURE() << "no vessel " << name;
    static const Json kNull;
    return kNull;
}

// ---- Running the program ------------------------------------------------------

struct HudLine {
    int x, y;
    std::string rgb;
    std::string text;
};

class FlightDemo : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::freshTestFolder("karvex-demo");
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir_);
    }

    // The bundled script with "FRAME state sFRAME.json" and "FRAME hud hFRAME.svg"
    // added for each frame asked for; a script's outputs are relative to the
    // folder the run starts in, which Run makes the test's folder.
    fs::path ScriptWithOutputs(const std::string& bundled, const std::vector<int>& stateFrames,
                               const std::vector<int>& hudFrames) {
        std::string text = readFile(fs::path(KARVEX_SOURCE_ROOT) / "Scripts" / bundled);
        EXPECT_FALSE(text.empty()) << bundled;
        text += "\n";
        for (int f : stateFrames) text += std::to_string(f) + " state " + StateName(f) + "\n";
        for (int f : hudFrames) text += std::to_string(f) + " hud " + HudName(f) + "\n";
        const fs::path script = dir_ / bundled;
        std::ofstream(script) << text;
        return script;
    }

    int Run(const std::string& args) {
        const std::string cmd = "cd \"" + dir_.string() + "\" && \"" + KARVEX_SIM_EXE + "\" " + args + " > \"" +
                                (dir_ / "out.txt").string() + "\" 2>&1";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static std::string StateName(int f) { return "s" + std::to_string(f) + ".json"; }
    static std::string HudName(int f) { return "h" + std::to_string(f) + ".svg"; }

    const Json& State(int frame) {
        auto it = states_.find(frame);
        if (it != states_.end()) return it->second;
        Json& j = states_[frame];
        const std::string text = readFile(dir_ / StateName(frame));
        std::string error;
        EXPECT_TRUE(testsupport::ParseJson(text, j, &error)) << "state of frame " << frame << ": " << error;
        return j;
    }
    std::vector<HudLine> Hud(int frame) const {
        std::vector<HudLine> lines;
        std::istringstream in(readFile(dir_ / ("h" + std::to_string(frame) + ".txt")));
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream ls(line);
            HudLine h;
            ls >> h.x >> h.y >> h.rgb;
            ls.get();
            std::getline(ls, h.text);
            lines.push_back(h);
        }
        EXPECT_FALSE(lines.empty()) << "HUD of frame " << frame;
        return lines;
    }
    // The first HUD text that is `text`, or with a prefix, that begins with it.
    enum class Match { kWhole, kPrefix };
    const HudLine* Find(const std::vector<HudLine>& hud, const std::string& text,
                        Match match = Match::kWhole) const {
        for (const HudLine& h : hud)
            if (match == Match::kWhole ? h.text == text : h.text.rfind(text, 0) == 0) return &h;
        return nullptr;
    }
    size_t Pixels(int frame, const char* colour) const {
        const std::string svg = readFile(dir_ / HudName(frame));
        const std::string mark = std::string("height=\"1\" fill=\"") + colour + "\"";
        size_t n = 0;
        for (size_t at = svg.find(mark); at != std::string::npos; at = svg.find(mark, at + 1)) ++n;
        return n;
    }
    std::string Output() const { return readFile(dir_ / "out.txt"); }

    fs::path dir_;
    std::map<int, Json> states_;
};

constexpr double kStep = 0.05;  // the program's default step, seconds

double Fuel(const Json& vessel) { return vessel["propellant"][0]["mass"].number(); }
VECTOR3 Nose(const Json& vessel) {
    const Json& r = vessel["rot"];
    return {r[2].number(), r[5].number(), r[8].number()};  // rotation matrix times (0, 0, 1)
}

VECTOR3 BodyPos(const Json& state, const std::string& name) {
    for (const Json& b : state["bodies"].items())
        if (b["name"].string() == name) return Vec(b["pos"]);
    ADD_FAILURE() << "no body " << name;
    return {0, 0, 0};
}

// How far the ship stands from where its velocity alone would have taken it
// between two consecutive frames, along its nose and across it, all relative
// to celestial body 0 (the first body of the state), whose frame the drive
// keeps the velocity in. The ship's own reference body may change between the
// two frames when it leaves a planet's neighbourhood; a body's velocity is
// taken from its own motion over the frame.
void ExpectDisplacedAlongNose(const Json& state0, const Json& state1, const std::string& ship, double distance) {
    const std::string body0 = state0["bodies"][0]["name"].string();
    ASSERT_FALSE(body0.empty());
    auto bodyVel = [&](const std::string& name) { return (BodyPos(state1, name) - BodyPos(state0, name)) / kStep; };
    auto toBody0 = [&](const Json& state, VECTOR3& pos, VECTOR3& vel) {
        const Json& v = Vessel(state, ship);
        const std::string ref = v["ref"].string();
        pos = BodyPos(state, ref) + Vec(v["rpos"]) - BodyPos(state, body0);
        vel = Vec(v["rvel"]) + bodyVel(ref) - bodyVel(body0);
    };
    VECTOR3 p0, v0, p1, v1;
    toBody0(state0, p0, v0);
    toBody0(state1, p1, v1);
    const VECTOR3 extra = (p1 - p0) - (v0 + v1) * (0.5 * kStep);
    const VECTOR3 nose = Nose(Vessel(state1, ship));
    EXPECT_NEAR(dotp(extra, nose), distance, 1.0);
    EXPECT_NEAR(length(extra - nose * dotp(extra, nose)), 0.0, 1.0);
    EXPECT_LT(length(v1 - v0), 0.5) << "the displacement keeps the velocity relative to " << body0
                                    << "; only gravity acts";
}

const char* const kOwnKeys[] = {"DR", "SS", "FTL", "WARP", "WFX", "WSFX"};

// The six vessel lines of one ship's block in a saved scenario.
std::vector<std::string> OwnLines(const std::string& scenario, const std::string& ship) {
    std::istringstream in(scenario);
    std::vector<std::string> out;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        const size_t b = line.find_first_not_of(" \t");
        const std::string t = b == std::string::npos ? "" : line.substr(b);
        if (!inside) {
            inside = t == ship + ":Karvex";
            continue;
        }
        if (t == "END") break;
        const std::string key = t.substr(0, t.find(' '));
        for (const char* k : kOwnKeys)
            if (key == k) out.push_back(t);
    }
    return out;
}

// ---- Karvex Demo: spool, warp, door and panels, views, save ------------------

TEST_F(FlightDemo, ContinuousWarpDemo) {
    const fs::path script = ScriptWithOutputs("flight-demo.keys", {50, 51, 100, 101, 125, 135, 145, 250, 251, 275},
                                              {100, 215, 251, 275});
    const fs::path save = dir_ / "save.scn";
    ASSERT_EQ(Run("run \"Karvex Demo\" --frames 300 --keys \"" + script.string() + "\" --save \"" + save.string() +
                  "\""),
              0)
        << Output();

    // Spooling since frame 10: after frame 100 the spool stands at 91 x 0.005.
    const std::vector<HudLine> hud100 = Hud(100);
    ASSERT_NE(Find(hud100, "ON-LINE IN: 45.50%"), nullptr);
    EXPECT_EQ(Find(hud100, "ON-LINE IN: 45.50%")->rgb, "0,255,0");
    EXPECT_NE(Find(hud100, "FTL FACTOR: 4"), nullptr);
    EXPECT_NE(Find(Hud(215), "ON-LINE"), nullptr);
    EXPECT_NEAR(Fuel(Vessel(State(100), "Karvex")) - Fuel(Vessel(State(101), "Karvex")), 5.0, 1e-6);
    EXPECT_NEAR(Fuel(Vessel(State(250), "Karvex")) - Fuel(Vessel(State(251), "Karvex")), 1.0, 1e-6);

    // Door and panels move 0.3 of a stroke per second (animations: spin,
    // panels, three bays, door).
    const Json& k50 = Vessel(State(50), "Karvex");
    const Json& k51 = Vessel(State(51), "Karvex");
    EXPECT_NEAR(k51["animations"][5]["state"].number() - k50["animations"][5]["state"].number(), 0.3 * kStep, 1e-9);
    EXPECT_NEAR(k50["animations"][1]["state"].number() - k51["animations"][1]["state"].number(), 0.3 * kStep, 1e-9);
    const Json& k125 = Vessel(State(125), "Karvex");
    EXPECT_DOUBLE_EQ(k125["animations"][5]["state"].number(), 1.0);
    EXPECT_DOUBLE_EQ(k125["animations"][1]["state"].number(), 0.0);

    // Views: aft from the stern, view 2, then the bridge with the hull hidden.
    const VECTOR3 aft = Vec(k125["camera_offset"]);
    EXPECT_NEAR(aft.y, 11.202, 1e-9);
    EXPECT_NEAR(aft.z, -189.16, 1e-9);
    EXPECT_DOUBLE_EQ(Vec(k125["camera_dir"]).z, -1.0);
    EXPECT_NEAR(Vec(Vessel(State(135), "Karvex")["camera_offset"]).z, 3.3819, 1e-9);
    const Json& k145 = Vessel(State(145), "Karvex");
    EXPECT_NEAR(Vec(k145["camera_offset"]).z, 5.2561, 1e-9);
    EXPECT_EQ(k145["meshes"][0]["visibility"].number(), 1.0);
    const Json& k275 = Vessel(State(275), "Karvex");
    EXPECT_EQ(k275["meshes"][0]["visibility"].number(), 3.0);
    EXPECT_NEAR(Vec(k275["camera_offset"]).z, 5.2561, 1e-9) << "the camera stays at the inside position";

    // Engaged from frame 230: 100 km x 10 (factor 4) along the nose every frame.
    ExpectDisplacedAlongNose(State(250), State(251), "Karvex", 1e6);
    const std::vector<HudLine> hud251 = Hud(251);
    EXPECT_NE(Find(hud251, "FTL DRIVE: ENGAGED"), nullptr);
    EXPECT_NE(Find(hud251, "SD: ", Match::kPrefix), nullptr) << "panels at 0 show the scoop lines";
    EXPECT_NE(Find(hud251, "FUEL:: ", Match::kPrefix), nullptr);
    EXPECT_GT(Pixels(251, "#ffffff"), 0u) << "streak field while warping in the inside view";
    EXPECT_EQ(Pixels(275, "#ffffff"), 0u);
    EXPECT_NE(Find(Hud(275), "FTL DRIVE: DISENGAGED"), nullptr);

    // The save reloads to the same six lines.
    const std::string first = readFile(save);
    const std::vector<std::string> expected = {"DR 1 1.0000", "SS 0 0.0000", "FTL 1 1.0000",
                                               "WARP 1",      "WFX 0 4 0 0", "WSFX 1"};
    EXPECT_EQ(OwnLines(first, "Karvex"), expected) << first;
    const fs::path second = dir_ / "second.scn";
    ASSERT_EQ(Run("run \"" + save.string() + "\" --frames 0 --save \"" + second.string() + "\""), 0) << Output();
    EXPECT_EQ(OwnLines(readFile(second), "Karvex"), expected);
}

// ---- Karvex Jump: capture and release, single jump, low-fuel lock-out --------

TEST_F(FlightDemo, JumpCaptureAndLowFuelDemo) {
    const fs::path script =
        ScriptWithOutputs("jump-demo.keys", {9, 10, 30, 40, 60, 80, 228, 229, 249, 256}, {100, 226, 256});
    ASSERT_EQ(Run("run \"Karvex Jump\" --frames 260 --keys \"" + script.string() + "\""), 0) << Output();

    auto attachedAtAps1 = [&](int frame) {
        for (const Json& a : Vessel(State(frame), "Jumper")["attachments"].items())
            if (a["id"].string() == "APS1") return a["attached"].string();
        ADD_FAILURE() << "no APS1";
        return std::string();
    };
    EXPECT_EQ(attachedAtAps1(9), "");
    EXPECT_EQ(attachedAtAps1(10), "Crate") << "captured in the frame it arrived";
    EXPECT_EQ(attachedAtAps1(30), "") << "J releases the selected bay";
    EXPECT_EQ(attachedAtAps1(40), "Crate");
    EXPECT_EQ(attachedAtAps1(60), "") << "code 257 releases bay 1";
    const Json& s80 = State(80);
    EXPECT_NEAR(length(Vec(Vessel(s80, "Crate")["rvel"]) - Vec(Vessel(s80, "Jumper")["rvel"])), 1.0, 0.05);

    // Single-jump panel while spooling (from frame 5) with the distance held
    // up to 100,000 km and factor 2.
    const std::vector<HudLine> hud100 = Hud(100);
    EXPECT_NE(Find(hud100, "FTL STATUS"), nullptr);
    EXPECT_NE(Find(hud100, "SPOOLING UP: 48.00%"), nullptr);
    EXPECT_NE(Find(hud100, "JD: 1.000000e+08m"), nullptr);
    EXPECT_NE(Find(hud100, "TD: 2.000000e+08m"), nullptr);
    EXPECT_NE(Find(Hud(226), "JUMPING"), nullptr);

    // Commanded in frame 220: progress rises for four frames, turns, falls
    // for four, and the ship jumps in frame 229.
    ExpectDisplacedAlongNose(State(228), State(229), "Jumper", 2e8);

    // Karvex Dry, on-line and engaged with a tenth of its tank: locked out.
    const std::vector<HudLine> hud256 = Hud(256);
    const HudLine* lowFuel = Find(hud256, "LOW FUEL DISABLE");
    ASSERT_NE(lowFuel, nullptr);
    EXPECT_EQ(lowFuel->rgb, "255,0,0");
    EXPECT_NE(Find(hud256, "FTL DRIVE: DISENGAGED"), nullptr);
    const Json& dry249 = Vessel(State(249), "Karvex Dry");
    const Json& dry256 = Vessel(State(256), "Karvex Dry");
    EXPECT_LT(length(Vec(dry256["rpos"]) - Vec(dry249["rpos"])), 7 * kStep * 7600.0) << "no warp, orbit only";
}

}  // namespace
