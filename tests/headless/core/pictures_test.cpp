// The pictures of a run, from made-up inputs: the track recorder keeps the
// turning points and the events within its bound, the track picture clips
// and dashes, the ship picture places and names its marks, mesh vertex
// lines are read or left alone, and the film chooses its frames.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "core/film.h"
#include "core/mesh_geometry.h"
#include "core/ship_picture.h"
#include "core/track.h"
#include "support/svg_render.h"
#include "support/test_folder.h"

namespace {

namespace fs = std::filesystem;
constexpr double kPi = 3.14159265358979323846;

OBJHANDLE handle(uintptr_t n) { return reinterpret_cast<OBJHANDLE>(n); }  // a made-up vessel's

sim::VesselSample sample(uintptr_t id, const char* name, VECTOR3 pos, VECTOR3 vel = {0, 0, 0}) {
    sim::VesselSample s;
    s.handle = handle(id);
    s.name = name;
    s.gpos = pos;
    s.gvel = vel;
    return s;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class PictureFolder : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::freshTestFolder("pictures");
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Renders with rsvg-convert, or skips the rest of the test.
    void expectRenders(const std::string& svg, const char* name) {
        if (!testsupport::svgRendererFound()) GTEST_SKIP() << testsupport::kNoSvgRenderer;
        EXPECT_EQ(testsupport::renderSvg(svg, dir_, name), "");
    }
    fs::path dir_;
};

// ---- Track recorder ----

// One vessel flown through `positions` (one a frame, 1 s steps) at `speed`.
std::vector<sim::TrackPoint> fly(const std::vector<VECTOR3>& positions, double speed) {
    sim::TrackRecorder r;
    for (size_t i = 0; i < positions.size(); ++i) {
        const sim::VesselSample s = sample(1, "Probe", positions[i], VECTOR3{speed, 0, 0});
        r.record(i + 1, 1.0, VECTOR3{0, 0, 0}, std::span(&s, 1));
    }
    return r.tracks().at(0).points;
}

TEST(TrackRecorder, KeepsTurningPointsOnly) {
    // A straight line of 1,000 frames is its two ends.
    std::vector<VECTOR3> line;
    for (int i = 0; i < 1000; ++i) line.push_back(VECTOR3{100.0 * i, 0, 0});
    const auto straight = fly(line, 100);
    ASSERT_EQ(straight.size(), 2u);
    EXPECT_EQ(straight.front().frame, 1u);
    EXPECT_EQ(straight.back().frame, 1000u);
    EXPECT_TRUE(straight.front().marks & sim::kTrackFirst);
    EXPECT_TRUE(straight.back().marks & sim::kTrackLast);

    // A circle of 7,000 km in 3,600 samples turns 0.1 degree a sample: about
    // one point a degree, each on the circle, and no sample farther from
    // the path than a one-degree chord's bulge (1.7 km at this radius).
    constexpr double kR = 7e6;
    std::vector<VECTOR3> circle;
    for (int i = 0; i <= 3600; ++i) circle.push_back(VECTOR3{kR * std::cos(i * kPi / 1800), 0, kR * std::sin(i * kPi / 1800)});
    const auto round = fly(circle, 2 * kPi * kR / 3600);
    EXPECT_GE(round.size(), 150u);
    EXPECT_LE(round.size(), 400u);
    for (const auto& p : round) EXPECT_NEAR(length(p.pos), kR, 1e-3);
    for (size_t i = 0; i + 1 < round.size(); ++i) {
        const double chord = length(round[i + 1].pos - round[i].pos);
        EXPECT_LE(kR - std::sqrt(kR * kR - chord * chord / 4), 1.7e3) << "between frames " << round[i].frame << " and "
                                                                       << round[i + 1].frame;
    }

    // At rest, numbers that wobble below half a metre add nothing.
    std::vector<VECTOR3> still;
    for (int i = 0; i < 500; ++i) still.push_back(VECTOR3{0.1 * (i % 3), 0.2 * (i % 2), 0});
    EXPECT_EQ(fly(still, 0).size(), 2u);
}

TEST(TrackRecorder, MarksAJumpAndWhereItLeftFrom) {
    struct Case {
        const char* what;
        double speed;  // m/s, the step is 1 s
        double moved;  // m in the frame after frame 10
        bool jump;
    };
    const Case cases[] = {
        {"flown at its speed", 100, 100, false},
        {"within the spare tenth", 100, 109, false},
        {"farther than its speed allows", 100, 200, true},
        {"at rest, moved by a metre and a half", 0, 1.5, true},
        {"at rest, moved by half a metre", 0, 0.5, false},
    };
    for (const Case& c : cases) {
        std::vector<VECTOR3> path;
        double x = 0;
        for (int f = 1; f <= 20; ++f) {
            path.push_back(VECTOR3{x, 0, 0});
            x += f == 10 ? c.moved : c.speed;
        }
        const auto points = fly(path, c.speed);
        size_t jumps = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            if (!(points[i].marks & sim::kTrackJump)) continue;
            ++jumps;
            EXPECT_EQ(points[i].frame, 11u) << c.what;
            ASSERT_GT(i, 0u);
            EXPECT_EQ(points[i - 1].frame, 10u) << c.what;
            EXPECT_TRUE(points[i - 1].marks & sim::kTrackJumpStart) << c.what;
        }
        EXPECT_EQ(jumps, c.jump ? 1u : 0u) << c.what;
    }
}

TEST(TrackRecorder, MarksWhatHappenedToEachVessel) {
    sim::TrackRecorder r;
    const VECTOR3 origin{0, 0, 0};
    auto frame = [&](uint64_t f, std::vector<sim::VesselSample> s) { r.record(f, 1.0, origin, s); };
    sim::VesselSample a = sample(1, "A", {0, 0, 0}), b = sample(2, "B", {50, 0, 0}), c = sample(3, "C", {90, 0, 0});
    frame(1, {a, b});
    frame(2, {b, a});  // another order: still matched by handle
    r.mark("B", sim::kTrackDocked);
    r.mark("C", sim::kTrackDocked);  // no path yet: left alone
    frame(3, {a, b, c});  // B docks, C is new
    r.mark("C", sim::kTrackAttached);
    frame(4, {a, b, c});  // C hangs on A
    r.mark("B", sim::kTrackUndocked);
    r.mark("C", sim::kTrackDetached);
    frame(5, {a, b, c});  // B undocks, C lets go
    frame(6, {a, c});     // B is gone
    r.mark("B", sim::kTrackDocked);  // gone: left alone
    frame(7, {a, c});

    const auto tracks = r.tracks();
    ASSERT_EQ(tracks.size(), 3u);
    auto marksAt = [&](const sim::Track& t, uint32_t f) {
        uint16_t m = 0;
        for (const auto& p : t.points)
            if (p.frame == f) m |= p.marks;
        return m;
    };
    EXPECT_EQ(tracks[0].name, "A");
    EXPECT_EQ(tracks[1].name, "B");
    EXPECT_EQ(tracks[2].name, "C");
    EXPECT_FALSE(marksAt(tracks[0], 1) & sim::kTrackCreated) << "in the world from the first frame";
    EXPECT_TRUE(marksAt(tracks[1], 3) & sim::kTrackDocked);
    EXPECT_TRUE(marksAt(tracks[1], 5) & sim::kTrackUndocked);
    EXPECT_TRUE(tracks[1].gone);
    EXPECT_TRUE(marksAt(tracks[1], 5) & sim::kTrackDeleted) << "its last point is where it was last seen";
    EXPECT_TRUE(marksAt(tracks[2], 3) & sim::kTrackCreated);
    EXPECT_FALSE(marksAt(tracks[2], 3) & sim::kTrackDocked);
    EXPECT_TRUE(marksAt(tracks[2], 4) & sim::kTrackAttached);
    EXPECT_TRUE(marksAt(tracks[2], 5) & sim::kTrackDetached);
    EXPECT_FALSE(tracks[2].gone);
    EXPECT_EQ(tracks[2].points.back().frame, 7u);
}

TEST(TrackRecorder, StaysWithinItsBoundKeepingMarkedPoints) {
    // A zigzag turns at every sample; every 1,000th frame it docks or undocks.
    sim::TrackRecorder r;
    sim::VesselSample s = sample(1, "Zig", {0, 0, 0}, {100, 0, 0});
    size_t most = 0;
    for (uint64_t f = 1; f <= 30000; ++f) {
        s.gpos = VECTOR3{10.0 * f, f % 2 ? 10.0 : -10.0, 0};
        s.gvel = VECTOR3{30, 0, 0};
        if (f % 1000 == 0) r.mark("Zig", f % 2000 ? sim::kTrackDocked : sim::kTrackUndocked);
        r.record(f, 1.0, VECTOR3{0, 0, 0}, std::span(&s, 1));
        most = std::max(most, r.largestTrack());
    }
    EXPECT_LE(most, sim::kMaxTrackPoints);
    const auto points = r.tracks().at(0).points;
    EXPECT_EQ(points.front().frame, 1u);
    EXPECT_EQ(points.back().frame, 30000u);
    size_t events = 0;
    for (const auto& p : points) events += (p.marks & (sim::kTrackDocked | sim::kTrackUndocked)) != 0;
    EXPECT_EQ(events, 30u);
    for (size_t i = 0; i + 1 < points.size(); ++i) ASSERT_LT(points[i].frame, points[i + 1].frame);
}

TEST(TrackRecorder, AWarpIsOneDashedRun) {
    // 100 km a frame for 50 frames at 10 m/s: each frame a jump, one line.
    std::vector<VECTOR3> path;
    for (int f = 0; f < 10; ++f) path.push_back(VECTOR3{10.0 * f, 0, 0});
    for (int f = 1; f <= 50; ++f) path.push_back(VECTOR3{90 + 1e5 * f, 0, 0});
    for (int f = 1; f <= 10; ++f) path.push_back(VECTOR3{90 + 5e6 + 10.0 * f, 0, 0});
    const auto points = fly(path, 10);
    // The start, where the warp left, its first and last arrivals, the end.
    ASSERT_EQ(points.size(), 5u);
    EXPECT_TRUE(points[1].marks & sim::kTrackJumpStart);
    EXPECT_EQ(points[1].frame, 10u);
    EXPECT_TRUE(points[2].marks & sim::kTrackJump);
    EXPECT_TRUE(points[3].marks & sim::kTrackJump);
    EXPECT_EQ(points[3].frame, 60u);
    EXPECT_FALSE(points[4].marks & sim::kTrackJump) << "flown again after the warp";
}

TEST(TrackRecorder, EventsEveryFrameStillStayWithinTheBound) {
    sim::TrackRecorder r;
    sim::VesselSample s = sample(1, "Dock", {0, 0, 0});
    for (uint64_t f = 1; f <= 20000; ++f) {
        r.mark("Dock", f % 2 ? sim::kTrackDocked : sim::kTrackUndocked);
        r.record(f, 1.0, VECTOR3{0, 0, 0}, std::span(&s, 1));
        ASSERT_LE(r.largestTrack(), sim::kMaxTrackPoints) << "after frame " << f;
    }
}

// ---- Track picture ----

TEST_F(PictureFolder, TrackPictureClipsDashesAndScales) {
    // Two ships 20 km apart in orbit; one jumps 200,000 km along its path
    // after frame 95 and flies on there.
    sim::TrackRecorder r;
    constexpr double kR = 7e6, kV = 7546;
    for (uint64_t f = 1; f <= 100; ++f) {
        const double z = kV * f;
        std::vector<sim::VesselSample> s = {sample(1, "Jumper", {kR, 0, z + (f > 95 ? 2e8 : 0)}, {0, 0, kV}),
                                            sample(2, "Dry", {kR, 0, z + 2e4}, {0, 0, kV})};
        r.record(f, 1.0, VECTOR3{0, 0, 0}, s);
    }
    sim::TrackView view;
    view.frameName = "Earth";
    view.bodyRadius = 6.371e6;
    view.step = 1;
    sim::orbitAxes(VECTOR3{kR, 0, 0}, VECTOR3{0, 0, kV}, view);
    const std::string svg = sim::trackSvg(r.tracks(), view, 1, 100);

    EXPECT_EQ(count(svg, "class=\"jump\""), 1u) << "the top view shows the jump; the side view sees it end-on";
    EXPECT_NE(svg.find("stroke-dasharray"), std::string::npos);
    EXPECT_NE(svg.find("Jumper jumped 200,008 km after frame 96"), std::string::npos);
    EXPECT_GE(count(svg, "Jumper leaves the view"), 1u) << "clipped with an arrow, not scaled to take it in";
    // Every coordinate of every path lies on the picture.
    const std::regex path(R"re(class="(track|jump)" d="([^"]*)")re"), point(R"([ML](-?[0-9.]+) (-?[0-9.]+))");
    for (auto p = std::sregex_iterator(svg.begin(), svg.end(), path); p != std::sregex_iterator(); ++p) {
        const std::string d = (*p)[2];
        for (auto it = std::sregex_iterator(d.begin(), d.end(), point); it != std::sregex_iterator(); ++it) {
            const double x = std::stod((*it)[1]), y = std::stod((*it)[2]);
            EXPECT_TRUE(x >= 0 && x <= 1140 && y >= 0 && y <= 668) << it->str();
        }
    }
    // The view spans the 740 km the ships flew, not the jump: the bar is
    // 100 km, and the Earth, 630 km below, is out of it.
    EXPECT_NE(svg.find(">100 km<"), std::string::npos);
    EXPECT_EQ(svg.find("class=\"body\""), std::string::npos);
    expectRenders(svg, "track");
}

TEST(TrackPicture, BodyOutlineWhereItIsInView) {
    // A ship that falls from 7,000 km to 6,000 km from the centre of a body
    // of 6,371 km crosses the surface: the outline shows.
    sim::TrackRecorder r;
    for (uint64_t f = 1; f <= 11; ++f) {
        const sim::VesselSample s = sample(1, "Faller", {7e6 - 1e5 * (f - 1), 0, 0}, {-1e5, 0, 0});
        r.record(f, 1.0, VECTOR3{0, 0, 0}, std::span(&s, 1));
    }
    sim::TrackView view;
    view.frameName = "Earth";
    view.bodyRadius = 6.371e6;
    const std::string svg = sim::trackSvg(r.tracks(), view, 1, 11);
    EXPECT_EQ(count(svg, "class=\"body\""), 2u);
    EXPECT_NE(svg.find("<title>Earth</title>"), std::string::npos);
}

// ---- Ship picture ----

// A small vessel: a box of a mesh whose group 1 a translation moves, two
// lights, a point for children, an airlock marker, a port and a thruster.
struct ShipFixture {
    VECTOR3 lightPos[2] = {{10, 0, 0}, {-10, 0, 0}};
    VECTOR3 lightCol[2] = {{1, 0, 0}, {0, 0, 1}};
    BEACONLIGHTSPEC lights[2] = {{BEACONSHAPE_STAR, &lightPos[0], &lightCol[0], 0.5, 0.5, 0.8, 0.4, 0, true},
                                 {BEACONSHAPE_DIFFUSE, &lightPos[1], &lightCol[1], 0.5, 0.5, 0, 0, 0, false}};
    UINT group1[1] = {1};
    MGROUP_TRANSLATE slide{0, group1, 1, VECTOR3{0, 0, 20}};
    std::vector<sim::MeshVertex> vertices = {
        {0, {-20, -5, -40}}, {0, {20, -5, -40}}, {0, {20, 5, 40}}, {0, {-20, 5, 40}},
        {1, {-5, 6, 0}},     {1, {5, 6, 0}},     {1, {5, 6, 10}},  {1, {-5, 6, 10}},
    };
    sim::VesselView view{};

    explicit ShipFixture(double slideState) {
        view.name = "Tug <1>";
        view.className = "Tug";
        view.meshes.push_back(sim::MeshView{"Tug", 3, VECTOR3{0, 0, 0}, 2});
        view.animations.push_back(sim::AnimationView{0, {sim::AnimComponentView{0, 1, &slide, nullptr}}});
        view.animationStates.push_back(slideState);
        view.beacons = {sim::BeaconView{&lights[0]}, sim::BeaconView{&lights[1]}};
        view.attachments.push_back(sim::AttachmentView{nullptr, false, "BAY", {0, 0, 30}, {0, 0, 1}, {0, 1, 0}, false, "Crate"});
        // The airlock marker: x -2..2, y 3..5, z -30..-20, door open, 7 seats.
        view.attachments.push_back(sim::AttachmentView{nullptr, false, "UMmu", {-2, 2, 3}, {5, -30, -20}, {1, 0, 7}, false, ""});
        view.docks.push_back(sim::DockView{nullptr, {0, 0, -40}, {0, 0, -1}, {0, 1, 0}, ""});
        sim::ThrusterView t{};
        t.maxThrust = 1000;
        t.pos = VECTOR3{0, 0, -40};
        t.dir = VECTOR3{0, 0, 1};
        view.thrusters.push_back(t);
        view.thrusterLevels.push_back(0.5);
    }
    std::string svg() {
        return sim::shipSvg(view, [this](size_t m) { return m == 0 ? &vertices : nullptr; }, 42);
    }
};

TEST_F(PictureFolder, ShipPictureNamesEveryMark) {
    ShipFixture ship(0);
    const std::string svg = ship.svg();
    EXPECT_NE(svg.find("Tug &lt;1&gt; (Tug) after frame 42"), std::string::npos);
    EXPECT_EQ(count(svg, "class=\"light on\""), 1u);
    EXPECT_EQ(count(svg, "class=\"light off\""), 1u);
    EXPECT_NE(svg.find("<title>light 0: on, star, 0.5 m, blinking every 0.8 s</title>"), std::string::npos);
    EXPECT_NE(svg.find("<title>light 1: off, diffuse, 0.5 m</title>"), std::string::npos);
    EXPECT_NE(svg.find("<title>attachment \"BAY\" (for children 0): holds \"Crate\"</title>"), std::string::npos);
    EXPECT_NE(svg.find("<title>airlock box of point \"UMmu\" (for children 1): door open, 7 free seats</title>"),
              std::string::npos);
    EXPECT_EQ(svg.find("attachment \"UMmu\""), std::string::npos) << "the marker is drawn as its box only";
    EXPECT_NE(svg.find("<title>docking port 0: free</title>"), std::string::npos);
    EXPECT_NE(svg.find("<title>thruster 0: level 0.50, max 1e+03 N</title>"), std::string::npos);
    EXPECT_EQ(count(svg, "class=\"mesh\""), 6u) << "two groups in three views";
    EXPECT_EQ(count(svg, "<title>mesh 0 \"Tug\" group 1</title>"), 3u);
    expectRenders(svg, "ship");
}

TEST(ShipPicture, AnimationsMoveTheirGroups) {
    // Group 1 slides 20 m forward over the animation's range: at state 0.5
    // its outline in the top view stands 10 m higher on the picture than
    // at state 0; group 0 stays.
    auto topOutlines = [](double state) {
        ShipFixture ship(state);
        const std::string svg = ship.svg();
        const size_t top = svg.find("id=\"top\""), side = svg.find("id=\"side\"");
        std::vector<std::string> paths;
        const std::regex mesh(R"re(<path class="mesh" d="([^"]*)")re");
        const std::string view = svg.substr(top, side - top);
        for (auto it = std::sregex_iterator(view.begin(), view.end(), mesh); it != std::sregex_iterator(); ++it)
            paths.push_back((*it)[1]);
        return paths;
    };
    auto firstY = [](const std::string& d) { return std::stod(d.substr(d.find(' ') + 1)); };
    const auto rest = topOutlines(0), half = topOutlines(0.5);
    ASSERT_EQ(rest.size(), 2u);
    ASSERT_EQ(half.size(), 2u);
    EXPECT_EQ(rest[0], half[0]);
    // The top view is 480 px for the widest of 52 m across and 92 m along
    // (the marks and 6 m on each side): 480 / 92 px a metre along.
    const double pxPerMetre = std::min(480.0 / 52.0, 600.0 / 92.0);
    EXPECT_NEAR(firstY(rest[1]) - firstY(half[1]), 10 * pxPerMetre, 0.2);
}

// ---- Mesh vertices ----

TEST(MeshVertices, TakesWholeVertexLinesOnly) {
    const char* text =
        "MSHX1\nGROUPS 3\n; comment\n"
        "V 0 1 2 3\n"
        "V 2 -1.5 0 1e3\r\n"
        "V 3 0 0 0\n"        // no group 3
        "V -1 0 0 0\n"       // no group -1
        "V 1 0 0\n"          // a coordinate short
        "V 1 0 0 0 9\n"      // text after the point
        "V 1 nan 0 0\n"      // not finite
        "V 1 x 0 0\n"        // not a number
        "VERTEX 1 0 0 0\n";  // another word
    const auto v = sim::parseMeshVertices(text, 3);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].group, 0);
    EXPECT_EQ(v[0].pos.z, 3);
    EXPECT_EQ(v[1].group, 2);
    EXPECT_EQ(v[1].pos.z, 1000);
}

// ---- Film strip ----

TEST(FilmFrames, OncePerFrameAndAtMostSixtyFour) {
    EXPECT_EQ(sim::filmFrames({30, 10, 20, 10}), (std::vector<uint64_t>{10, 20, 30}));
    std::vector<uint64_t> many;
    for (uint64_t f = 1; f <= 1000; ++f) many.push_back(f);
    const auto chosen = sim::filmFrames(many);
    ASSERT_EQ(chosen.size(), sim::kMaxFilmPanels);
    EXPECT_EQ(chosen.front(), 1u);
    EXPECT_EQ(chosen.back(), 1000u);
    for (size_t i = 1; i < chosen.size(); ++i) EXPECT_NEAR(double(chosen[i] - chosen[i - 1]), 999.0 / 63, 1.0);

    EXPECT_EQ(sim::filmFramesEvery(100, 350), (std::vector<uint64_t>{100, 200, 300}));
    const auto every = sim::filmFramesEvery(10, 10'000'000);
    ASSERT_EQ(every.size(), sim::kMaxFilmPanels);
    EXPECT_EQ(every.front(), 10u);
    EXPECT_EQ(every.back(), 10'000'000u);
    for (uint64_t f : every) EXPECT_EQ(f % 10, 0u);
}

TEST_F(PictureFolder, FilmHasAPanelPerFrameStampedAndListed) {
    sim::FilmRecorder film({2, 4, 6});
    for (uint64_t f = 1; f <= 5; ++f) {
        sim::HudRecord hud;
        if (f != 4) {  // no HUD drawn in frame 4
            hud.frame = f;
            hud.W = 640;
            hud.H = 400;
            hud.texts.push_back(sim::HudText{5, 10, RGB(0, 255, 0), "DRIVE " + std::to_string(f)});
        }
        film.record(f, 0.05 * f, "Ship", hud);
    }
    const std::string svg = film.svg(640, 400);
    EXPECT_EQ(count(svg, "<g class=\"panel\""), 3u);
    EXPECT_EQ(count(svg, "viewBox=\"0 0 640 400\""), 3u) << "each panel is the screen, scaled";
    EXPECT_NE(svg.find(">DRIVE 2<"), std::string::npos);
    EXPECT_EQ(svg.find(">DRIVE 3<"), std::string::npos);
    EXPECT_NE(svg.find("frame 2 \xC2\xB7 t = 0.10 s \xC2\xB7 Ship"), std::string::npos);
    EXPECT_NE(svg.find("frame 6 \xC2\xB7 not reached"), std::string::npos);
    EXPECT_EQ(film.text(),
              "# frame 2, t 0.10 s, focus Ship\n5 10 0,255,0 DRIVE 2\n"
              "# frame 4, t 0.20 s, focus Ship, no HUD drawn\n"
              "# frame 6, not reached\n");
    expectRenders(svg, "film");
}

}  // namespace
