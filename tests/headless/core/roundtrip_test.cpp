// Save, load and save again: worlds made from a seed, with Karvex ships in
// orbit and on the ground in every mechanism state and drive setting, tenders
// and crates hung in the bays, tenders docked in pairs, and the scenario's
// own sections. Each world is loaded, run for a few frames and saved; the text
// is loaded into a fresh simulator and saved again, and the two texts must be
// the same byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/karvex_fixture.h"

namespace {

// Draws spelled out here rather than through <random>'s distributions, whose
// results differ between standard libraries: a seed makes the same world
// with every compiler.
class Draw {
public:
    explicit Draw(uint64_t seed) : engine_(seed) {}
    uint64_t bits() { return engine_(); }
    int below(int n) { return static_cast<int>(bits() % static_cast<uint64_t>(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
    double unit() { return static_cast<double>(bits() >> 11) * 0x1.0p-53; }
    double range(double lo, double hi) { return lo + (hi - lo) * unit(); }

private:
    std::mt19937_64 engine_;
};

// A number as a scenario author might type it: few or many decimals.
std::string number(Draw& d, double x) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", d.between(0, 9), x);
    return buf;
}

// Key texts are read without regard to letter case.
std::string spelled(Draw& d, const char* key) {
    std::string k = key;
    if (d.chance(15))
        for (char& c : k) c = static_cast<char>(c - 'A' + 'a');
    return k;
}

std::string mechanism(Draw& d, const char* key) {
    // State 0..3 with a position 0..1; now and then a position past either end,
    // which the lines take as written.
    const double pos = d.chance(10) ? d.range(-0.5, 1.5) : d.unit();
    return "  " + spelled(d, key) + " " + std::to_string(d.below(4)) + " " + number(d, pos) + "\n";
}

std::string flight(Draw& d) {
    const double r = d.range(6.6e6, 4.0e7);
    const double lng = d.range(-M_PI, M_PI), lat = d.range(-1.5, 1.5);
    const double v = std::sqrt(3.986004418e14 / r) * d.range(0.8, 1.2);
    std::string s = "  STATUS Orbiting Earth\n";
    s += "  RPOS " + number(d, r * std::cos(lat) * std::cos(lng)) + " " + number(d, r * std::sin(lat)) + " " +
         number(d, r * std::cos(lat) * std::sin(lng)) + "\n";
    s += "  RVEL " + number(d, -v * std::sin(lng)) + " " + number(d, d.range(-500, 500)) + " " +
         number(d, v * std::cos(lng)) + "\n";
    s += "  AROT " + number(d, d.range(-180, 180)) + " " + number(d, d.range(-90, 90)) + " " +
         number(d, d.range(-180, 180)) + "\n";
    if (d.chance(50))
        s += "  VROT " + number(d, d.range(-5, 5)) + " " + number(d, d.range(-5, 5)) + " " + number(d, d.range(-5, 5)) +
             "\n";
    return s;
}

std::string ground(Draw& d) {
    return "  STATUS Landed Earth\n  POS " + number(d, d.range(-180, 180)) + " " + number(d, d.range(-89, 89)) +
           "\n  HEADING " + number(d, d.range(0, 360)) + "\n";
}

std::string place(Draw& d) { return d.chance(70) ? flight(d) : ground(d); }

std::string levels(Draw& d, const char* key, int count, int entries) {
    std::string s = "  " + std::string(key);
    for (int i = 0; i < entries; ++i) s += " " + std::to_string(d.below(count)) + ":" + number(d, d.unit());
    return s + "\n";
}

struct Ship {
    std::string name;
    int freeBays = 0b111;  // bays APS1..APS3 not yet holding a craft
    bool docked = false;   // port 0 taken
};

// What the hold's and the crew's lines may hold, drawn from a stream of its
// own so that the rest of each seed's world stays as it was.
class Names {
public:
    explicit Names(uint64_t seed) : d_(seed ^ 0xC2B2AE3D27D4EB4Full) {}

    // Every kind of name the hold's line reader takes: the root's cargo by
    // its name, with ".cfg", with the class prefix, in other letter case, and
    // names that name no file of the root (not restored).
    const char* cargo(const char* plain) {
        static constexpr const char* kOther[] = {"Crate.cfg", "UCGO\\Cargos\\FuelDrum", "rover", "Two..Dots",
                                                 "Big.Box",   "x",                      "Crate.CFG"};
        return d_.chance(70) ? plain : kOther[d_.below(static_cast<int>(std::size(kOther)))];
    }
    // Crew texts of letters, digits, '_' for a blank and marks the roster
    // cleans away: functions empty, short or longer than four characters,
    // names up to past 25 characters.
    bool chance() { return d_.chance(50); }
    std::string function() { return text(0, 6); }
    std::string name() { return text(1, 30); }
    // Age, pulse or weight anywhere in its range, its ends included.
    std::string within(int lo, int hi) {
        return std::to_string(d_.chance(20) ? (d_.chance(50) ? lo : hi) : d_.between(lo, hi));
    }

private:
    std::string text(int shortest, int longest) {
        static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789__$'.";
        std::string t;
        for (int n = d_.between(shortest, longest); n > 0; --n) t += kChars[d_.below(sizeof kChars - 1)];
        return t;
    }

    Draw d_;
};

// The Karvex's own lines, each present or left to its construction value.
std::string karvexLines(Draw& d, Names& names) {
    constexpr int kThrusters = 25;
    std::string s;
    if (d.chance(80)) s += levels(d, "PRPLEVEL", 1, 1);
    if (d.chance(50)) s += levels(d, "THLEVEL", kThrusters, d.between(1, 6));
    if (d.chance(60)) {
        // A hold: some slots closed, some holding cargo the bundled root has.
        static constexpr const char* kCargo[] = {"Crate", "FuelDrum", "Rover"};
        std::string line = "  UCGO ";
        for (int slot = 0; slot < 40; ++slot) {
            if (!d.chance(30)) continue;
            const bool loaded = d.chance(40);
            line += "@@" + std::to_string(slot) + "," + std::to_string(d.below(2)) + "," + (loaded ? "1" : "0") + "," +
                    (loaded ? std::to_string(d.between(100, 4000)) + "," + names.cargo(kCargo[d.below(3)])
                            : std::string("0")) +
                    ",";
            if (line.size() > 200) {
                s += line + "\n";
                line = "  UCGO ";
            }
        }
        if (line.size() > 7) s += line + "\n";
    }
    static constexpr const char* kFunctions[] = {"Capt", "Eng", "Doc", "Tech", "Sci", "Crew"};
    static constexpr const char* kNames[] = {"Marek", "Voss", "Petra", "Tam", "Ana_Lee", "Jo"};
    for (int n = d.between(0, 4); n > 0; --n) {
        std::string function = kFunctions[d.below(6)], name = kNames[d.below(6)];
        std::string age = std::to_string(d.between(18, 70)), pulse = std::to_string(d.between(50, 90));
        std::string weight = std::to_string(d.between(45, 110));
        if (names.chance()) {
            function = names.function();
            name = names.name();
            age = names.within(1, 140);
            pulse = names.within(1, 180);
            weight = names.within(5, 300);
        }
        s += "  UMMUCREW " + function + "-" + name + "-" + age + "-" + pulse + "-" + weight + "\n";
    }
    if (d.chance(85)) s += mechanism(d, "DR");
    if (d.chance(85)) s += mechanism(d, "SS");
    if (d.chance(85)) s += mechanism(d, "FTL");
    if (d.chance(85)) s += "  " + spelled(d, "WARP") + " " + std::to_string(d.between(-1, 2)) + "\n";
    if (d.chance(85))
        s += "  " + spelled(d, "WFX") + " " + std::to_string(d.below(2)) + " " + std::to_string(d.between(-3, 14)) +
             " " + std::to_string(d.below(2)) + " " + std::to_string(d.between(0, 40)) + "\n";
    if (d.chance(85)) s += "  " + spelled(d, "WSFX") + " " + std::to_string(d.below(2)) + "\n";
    return s;
}

std::string airlock(Draw& d) {
    return "  AIRLOCK " + number(d, d.range(-5, -1)) + " " + number(d, d.range(1, 5)) + " " + number(d, d.range(-3, -1)) +
           " " + number(d, d.range(1, 3)) + " " + number(d, d.range(-6, -2)) + " " + number(d, d.range(2, 6)) + " " +
           std::to_string(d.below(2)) + " " + std::to_string(d.between(0, 8)) + "\n";
}

// A whole scenario for one seed.
std::string makeWorld(uint64_t seed) {
    Draw d(seed);
    Names names(seed);
    std::vector<Ship> ships(static_cast<size_t>(d.between(1, 3)));
    std::string blocks;
    for (size_t i = 0; i < ships.size(); ++i) {
        ships[i].name = "K" + std::to_string(i + 1);
        blocks += testsupport::vesselBlock(ships[i].name, "Karvex", place(d) + karvexLines(d, names));
    }
    // The ATTACHED line of a craft in a bay: the craft's first child-side
    // point on the ship's bay, counted among the ship's parent-side points
    // (the crew's airlock marker "UMmu" comes first, then APS1..APS3).
    // Returns the ship's index, -1 when its bays are full.
    auto intoBay = [&](std::string& lines) {
        const int ship = d.below(static_cast<int>(ships.size()));
        Ship& s = ships[static_cast<size_t>(ship)];
        if (s.freeBays == 0) return -1;
        int bay = d.below(3);
        while (!(s.freeBays & (1 << bay))) bay = (bay + 1) % 3;
        s.freeBays &= ~(1 << bay);
        lines += "  ATTACHED 0:" + std::to_string(bay + 1) + "," + s.name + "\n";
        return ship;
    };
    const int tenders = d.between(0, 4);
    std::string pending;  // name of a tender waiting for a mate
    for (int i = 0; i < tenders; ++i) {
        const std::string name = "T" + std::to_string(i + 1);
        std::string lines = place(d);
        if (d.chance(30)) lines += airlock(d);
        const int carrier = d.chance(35) ? intoBay(lines) : -1;
        // Not docked to the ship whose bay holds it: the bay and the port
        // would each put it somewhere else.
        if (d.chance(25) && !ships[0].docked && carrier != 0) {
            ships[0].docked = true;
            lines += "  DOCKINFO 0:0," + ships[0].name + "\n";
        } else if (!pending.empty() && d.chance(70)) {
            lines += "  DOCKINFO 0:0," + pending + "\n";
            pending.clear();
        } else if (pending.empty() && d.chance(60)) {
            pending = name;
        }
        blocks += testsupport::vesselBlock(name, "KxTender", lines);
    }
    const int crates = d.between(0, 3);
    for (int i = 0; i < crates; ++i) {
        std::string lines = place(d);
        if (d.chance(50)) lines += "  EMPTYMASS " + number(d, d.range(100, 5000)) + "\n";
        if (d.chance(50)) lines += "  CTRLMODE " + std::to_string(d.below(8)) + "\n";
        if (d.chance(50)) intoBay(lines);
        blocks += testsupport::vesselBlock("Crate" + std::to_string(i + 1), "UCGO\\Cargos\\Crate", lines);
    }

    std::string text;
    if (d.chance(50)) text += "BEGIN_DESC\nSeed " + std::to_string(seed) + (d.chance(50) ? "\r" : "") + "\nEND_DESC\n";
    text += "BEGIN_ENVIRONMENT\n  System Sol\n";
    if (d.chance(70)) text += "  Date MJD " + number(d, d.range(51000, 62000)) + "\n";
    text += "END_ENVIRONMENT\n";
    text += "BEGIN_FOCUS\n  Ship " + ships[static_cast<size_t>(d.below(static_cast<int>(ships.size())))].name +
            "\nEND_FOCUS\n";
    if (d.chance(50))
        text += std::string("BEGIN_CAMERA\n  MODE ") + (d.chance(50) ? "Extern" : "Cockpit") + "\n  FOV " +
                number(d, d.range(10, 80)) + "\nEND_CAMERA\n";
    if (d.chance(30)) text += "BEGIN_MFD Left\n  TYPE Orbit\nEND_MFD\n";
    text += "BEGIN_SHIPS\n" + blocks + "END_SHIPS\n";
    return text;
}

// Where two texts part, for the failure message.
std::string firstDifference(const std::string& a, const std::string& b) {
    std::istringstream ia(a), ib(b);
    std::string la, lb;
    for (int n = 1;; ++n) {
        const bool ha = static_cast<bool>(std::getline(ia, la));
        const bool hb = static_cast<bool>(std::getline(ib, lb));
        if (!ha && !hb) return "texts differ only in their last line break";
        if (!ha || !hb || la != lb)
            return "line " + std::to_string(n) + ":\n  first:  " + (ha ? la : "<end>") + "\n  second: " + (hb ? lb : "<end>");
    }
}

constexpr uint64_t kFirstSeed = 1;
constexpr uint64_t kSeeds = 300;
constexpr int kMaxFrames = 30;

TEST(RoundTrip, SeededWorldsSaveTheSameAfterAReload) {
    // Lines every run must have saved at least once, so that a generator that
    // stopped making some kind of world cannot pass unseen.
    struct Seen {
        const char* text;
        int count = 0;
    };
    Seen seen[] = {{"STATUS Landed"}, {"STATUS Orbiting"}, {"ATTACHED 0:1,K"}, {"ATTACHED 0:3,K"},
                   {"DOCKINFO 0:0,T"}, {"AIRLOCK"},        {"DR 3 "},         {"SS 2 "},
                   {"FTL 3 "},         {"WFX 1 "},         {"THLEVEL"},       {"BEGIN_MFD"},
                   {"BEGIN_DESC"},     {"MODE Extern"},
                   {"UMMUCREW"},       {",FuelDrum,"},     {"DOCKINFO 0:0,K"}, {"UMMUCREW -"},
                   {"-180-"},          {"-300\n"}};
    for (uint64_t seed = kFirstSeed; seed < kFirstSeed + kSeeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Draw d(seed ^ 0x9E3779B97F4A7C15ull);
        const std::string world = makeWorld(seed);

        auto first = testsupport::makeKarvexSimulator();
        const sim::Status st = first->loadScenarioText(world);
        ASSERT_TRUE(st.ok) << st.error << "\n" << world;
        for (int f = d.below(kMaxFrames + 1); f > 0; --f) first->runFrame();
        const std::string saved = first->saveScenarioText();
        first.reset();

        auto second = testsupport::makeKarvexSimulator();
        const sim::Status again = second->loadScenarioText(saved);
        ASSERT_TRUE(again.ok) << again.error << "\n" << saved;
        const std::string resaved = second->saveScenarioText();
        for (Seen& s : seen) s.count += saved.find(s.text) != std::string::npos;
        if (resaved != saved) {
            ADD_FAILURE() << "save after reload differs at " << firstDifference(saved, resaved) << "\n--- first save\n"
                          << saved << "--- second save\n"
                          << resaved << "--- generated world\n"
                          << world;
            return;
        }
    }
    for (const Seen& s : seen) EXPECT_GT(s.count, 0) << "no saved world held \"" << s.text << "\"";
}

}  // namespace

namespace {

// Faults the seeded worlds found, each pinned by the smallest world showing it.
TEST(RoundTrip, DockedMatesOfHeldVesselsKeepTheirPlaceAcrossReloads) {
    struct Case {
        const char* what;
        std::string ships;
    };
    const std::string flying = "  STATUS Orbiting Earth\n  RPOS 7000000 0 0\n  RVEL 0 7546 0\n";
    const Case cases[] = {
        // The landed tender's DOCKINFO used to lift it onto its mate's port.
        {"a landed vessel docked to one in flight",
         testsupport::vesselBlock("T1", "KxTender", "  STATUS Landed Earth\n  POS 10 20\n  HEADING 30\n") +
             testsupport::vesselBlock("T2", "KxTender", flying + "  DOCKINFO 0:0,T1\n")},
        // The mate of a craft in a bay used to fly off on its own, and a
        // reload brought it back to the port.
        {"a vessel docked to a craft in a bay",
         testsupport::vesselBlock("K1", "Karvex", flying) + testsupport::vesselBlock("T1", "KxTender", flying) +
             testsupport::vesselBlock("T2", "KxTender", flying + "  ATTACHED 0:2,K1\n  DOCKINFO 0:0,T1\n")},
    };
    for (const Case& c : cases) {
        auto first = testsupport::makeKarvexSimulator();
        ASSERT_TRUE(first->loadScenarioText("BEGIN_ENVIRONMENT\n  System Sol\nEND_ENVIRONMENT\nBEGIN_SHIPS\n" +
                                            c.ships + "END_SHIPS\n")
                        .ok)
            << c.what;
        for (int f = 0; f < 10; ++f) first->runFrame();
        const std::optional<sim::VesselView> t1 = first->vessel("T1");
        const std::optional<sim::VesselView> t2 = first->vessel("T2");
        // Nose ports 6 m ahead of each centre meet: the centres are 12 m apart.
        EXPECT_NEAR(length(t1->rpos - t2->rpos), 12.0, 1e-6) << c.what;
        const std::string saved = first->saveScenarioText();
        auto second = testsupport::makeKarvexSimulator();
        ASSERT_TRUE(second->loadScenarioText(saved).ok) << c.what;
        EXPECT_EQ(second->saveScenarioText(), saved) << c.what;
    }
}

TEST(RoundTrip, CraftInTheBayOfAShipDockedToAHeldCraftKeepsItsPlace) {
    // K1 hangs on nothing but is docked to T1, which is held in K3's bay; T2
    // is held in K1's bay. T2 used to be placed before K1 followed T1, so it
    // trailed its bay by a frame's flight, and a reload put it back.
    const std::string flying = "  STATUS Orbiting Earth\n  RPOS 7000000 0 0\n  RVEL 0 7546 0\n";
    const std::string ships = testsupport::vesselBlock("T2", "KxTender", flying + "  ATTACHED 0:1,K1\n") +
                              testsupport::vesselBlock("K1", "Karvex", flying) +
                              testsupport::vesselBlock("T1", "KxTender", flying + "  ATTACHED 0:3,K3\n  DOCKINFO 0:0,K1\n") +
                              testsupport::vesselBlock("K3", "Karvex", flying);
    auto first = testsupport::makeKarvexSimulator();
    ASSERT_TRUE(
        first->loadScenarioText("BEGIN_ENVIRONMENT\n  System Sol\nEND_ENVIRONMENT\nBEGIN_SHIPS\n" + ships + "END_SHIPS\n").ok);
    auto bayOffset = [&first] {
        const std::optional<sim::VesselView> k1 = first->vessel("K1"), t2 = first->vessel("T2");
        return tmul(k1->rot, t2->rpos - k1->rpos);  // in K1's own frame
    };
    const VECTOR3 atLoad = bayOffset();
    for (int f = 0; f < 10; ++f) first->runFrame();
    EXPECT_NEAR(length(bayOffset() - atLoad), 0.0, 1e-6);
    const std::string saved = first->saveScenarioText();
    auto second = testsupport::makeKarvexSimulator();
    ASSERT_TRUE(second->loadScenarioText(saved).ok);
    EXPECT_EQ(second->saveScenarioText(), saved);
}

}  // namespace
