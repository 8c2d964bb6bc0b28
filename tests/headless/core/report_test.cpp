// Reports: the state JSON is well-formed and shows the world as the views
// hold it; the HUD picture and text escape what the module drew.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "core/simulator.h"
#include "headless/host_test_support.h"

namespace {

// A strict JSON checker (RFC 8259 grammar, no extensions), enough to tell a
// well-formed document from one with a stray comma, a raw control character
// or a bare NaN.
class JsonChecker {
public:
    // The text is held by reference, so it must outlive the checker. A temporary string works when
    // wellFormed() is called in the same expression, as the loops in ReportJsonChecker do.
    explicit JsonChecker(const std::string& s) : s_(s) {}
    // One value must fill the whole text: for "[1] 2" the array ends at index 3, blanks move on to
    // 4, and the size is 5, so it fails. The position is not rewound, so each checker serves a
    // single call.
    bool wellFormed() {
        ws();
        if (!value()) return false;
        ws();
        return i_ == s_.size();
    }
    // After a failure this is where parsing stopped, at or a little past the offending character,
    // which lets a test print the text around it.
    size_t where() const { return i_; }

private:
    // The first character picks the rule, and objects and arrays come back here for their members.
    // A bare nan matches no rule and fails.
    bool value() {
        ws();
        if (i_ >= s_.size()) return false;
        char c = s_[i_];
        if (c == '{') return object();
        if (c == '[') return array();
        if (c == '"') return string();
        if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) return number();
        return literal("true") || literal("false") || literal("null");
    }
    bool object() {
        ++i_;
        ws();
        if (peek('}')) return ++i_, true;
        // A comma leads back to the key, which must be a string, so "{\"a\":1,}" fails on its
        // closing brace. array() turns down "[1,]" the same way, as "]" starts no value.
        while (true) {
            ws();
            if (!string()) return false;
            ws();
            if (!peek(':')) return false;
            ++i_;
            if (!value()) return false;
            ws();
            if (peek(',')) {
                ++i_;
                continue;
            }
            if (peek('}')) return ++i_, true;
            return false;
        }
    }
    bool array() {
        ++i_;
        ws();
        if (peek(']')) return ++i_, true;
        while (true) {
            if (!value()) return false;
            ws();
            if (peek(',')) {
                ++i_;
                continue;
            }
            if (peek(']')) return ++i_, true;
            return false;
        }
    }
    bool string() {
        if (!peek('"')) return false;
        for (++i_; i_ < s_.size(); ++i_) {
            // Unsigned, so that a byte such as 0xE9 does not turn negative where char is signed
            // and fall under the control character limit below.
            unsigned char c = s_[i_];
            if (c == '"') return ++i_, true;
            if (c < 0x20) return false;
            if (c == '\\') {
                if (++i_ >= s_.size()) return false;
                char e = s_[i_];
                if (e == 'u') {
                    // The loop ends on the fourth hex digit, and the outer loop's increment then
                    // steps past it.
                    for (int k = 0; k < 4; ++k)
                        if (++i_ >= s_.size() || !std::isxdigit(static_cast<unsigned char>(s_[i_]))) return false;
                } else if (!std::strchr("\"\\/bfnrt", e)) {
                    return false;
                }
            }
        }
        return false;
    }
    bool number() {
        size_t start = i_;
        if (peek('-')) ++i_;
        // A leading zero takes no further digits. In "[01]" the number ends after 0, and array()
        // then finds 1 where it needs a comma or a bracket.
        if (peek('0')) {
            ++i_;
        } else if (!digits()) {
            return false;
        }
        if (peek('.')) {
            ++i_;
            if (!digits()) return false;
        }
        if (peek('e') || peek('E')) {
            ++i_;
            if (peek('+') || peek('-')) ++i_;
            if (!digits()) return false;
        }
        return i_ > start;
    }
    // False when there is no digit at all, which is what rejects "1." and "1e".
    bool digits() {
        size_t start = i_;
        while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
        return i_ > start;
    }
    // A mismatch leaves the position alone, so value() can try the three words one after another.
    bool literal(const char* w) {
        size_t n = std::strlen(w);
        if (s_.compare(i_, n, w) != 0) return false;
        i_ += n;
        return true;
    }
    // False at the end of the text, so callers need no length check of their own.
    bool peek(char c) const { return i_ < s_.size() && s_[i_] == c; }
    // strchr also finds the terminating zero of its list, so the last condition keeps a NUL byte
    // from passing as a blank.
    void ws() {
        while (i_ < s_.size() && std::strchr(" \t\r\n", s_[i_]) && s_[i_]) ++i_;
    }
    const std::string& s_;
    size_t i_ = 0;
};

TEST(ReportJsonChecker, TellsGoodFromBad) {
    for (const char* good : {"{}", "[]", "{\"a\":[1,-2.5e3,null,true,\"x\\u00e9\"]}", " [ 0 , {\"b\" : {} } ] "})
        EXPECT_TRUE(JsonChecker(good).wellFormed()) << good;
    for (const char* bad : {"", "{", "[1,]", "{\"a\":1,}", "{\"a\" 1}", "[nan]", "[01]", "[\"a\tb\"]", "[\"\\x\"]",
                            "[1] 2", "{a:1}"})
        EXPECT_FALSE(JsonChecker(bad).wellFormed()) << bad;
}

// A small vessel whose definition holds the awkward cases: a light with a
// size that is not a number, texts needing escapes, points on both sides.
class Sample : public VESSEL2 {
public:
    Sample(OBJHANDLE h, int fmodel) : VESSEL2(h, fmodel) {}
    // StateJsonShowsTheDefinition compares these numbers as text, so a change here needs the same
    // change there.
    void clbkSetClassCaps(FILEHANDLE) override {
        SetSize(3.5);
        SetEmptyMass(1200);
        PROPELLANT_HANDLE tank = CreatePropellantResource(300);
        THRUSTER_HANDLE th[2] = {CreateThruster(_V(0, 0, -1), _V(0, 0, 1), 5000, tank, 2500),
                                 CreateThruster(_V(0, 0, 1), _V(0, 0, -1), 5000, tank, 2500)};
        CreateThrusterGroup(&th[0], 1, THGROUP_MAIN);
        CreateThrusterGroup(&th[1], 1, THGROUP_RETRO);
        AddExhaust(th[0], 4, 0.5, _V(0, 0, -1.5), _V(0, 0, -1));
        beacon.shape = BEACONSHAPE_STAR;
        // The record points at members of this vessel, so a later write to beaconPos shows without
        // another AddBeacon call.
        beacon.pos = &beaconPos;
        beacon.col = &beaconCol;
        beacon.size = std::numeric_limits<double>::quiet_NaN();
        beacon.falloff = 0.5;
        beacon.period = 1;
        beacon.duration = 0.1;
        beacon.tofs = 0.2;
        beacon.active = false;
        AddBeacon(&beacon);
        // The two sides are created interleaved on purpose: C1 is the third point made but has
        // index 1 among those for children, and P0, made second, has index 0 on its own side.
        CreateAttachment(false, _V(0, 1, 0), _V(0, 1, 0), _V(0, 0, 1), "C0");
        CreateAttachment(true, _V(0, -1, 0), _V(0, -1, 0), _V(0, 0, 1), "P0");
        CreateAttachment(false, _V(0, 2, 0), _V(0, 1, 0), _V(0, 0, 1), "C1");
        AddMesh(oapiLoadMeshGlobal("KxProbe"));
    }
    void clbkPostStep(double, double, double) override {
        // The text is itself the format string, so a percent sign added here would have to be
        // doubled. It mixes a tab, quotes, a backslash, a control byte and a Latin-1 byte, each of
        // which needs its own JSON escape.
        std::snprintf(oapiDebugString(), OAPI_DEBUGSTRING_SIZE, "tab\there \"q\" \\ \x01 caf\xe9");
    }
    void clbkDrawHUD(int, const HUDPAINTSPEC*, HDC hdc) override {
        SetTextColor(hdc, RGB(255, 0, 0));
        const char text[] = "<A & \"B\"> it's";
        TextOutA(hdc, 10, 20, text, static_cast<int>(std::strlen(text)));
        SetTextColor(hdc, RGB(0, 255, 0));
        // The length counts bytes: x, 0xE9 and y make 3.
        TextOutA(hdc, 10, 40, "x\xe9y", 3);
        SetPixel(hdc, 5, 6, RGB(1, 2, 3));
    }

    BEACONLIGHTSPEC beacon{};
    VECTOR3 beaconPos{1, 2, 3};
    VECTOR3 beaconCol{1, 0.5, 0};
};

// The ship's name is Q"uote\d once the C++ escapes are resolved. The focus entry and the lookup in
// the beacon test must spell it the same way.
constexpr char kWorld[] =
    "BEGIN_ENVIRONMENT\n  System Sol\nEND_ENVIRONMENT\n"
    "BEGIN_FOCUS\n  Ship Q\"uote\\d\nEND_FOCUS\n"
    "BEGIN_SHIPS\n"
    "Q\"uote\\d:Sample\n  STATUS Orbiting Earth\n  RPOS 7000000 0 0\n  RVEL 0 0 7546.05\nEND\n"
    "END_SHIPS\n";

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim::Options o;
        o.root = KARVEX_TEST_DATA "/root";
        o.screenW = 640;
        o.screenH = 400;
        sim_ = std::make_unique<sim::Simulator>(o);
        hosttest::failOnViolation(*sim_);
        // Registered before loading, because the scenario creates a ship of class Sample.
        sim_->registerClass("Sample", &hosttest::initVessel<Sample>, &hosttest::exitVessel<Sample>);
        sim::Status st = sim_->loadScenarioText(kWorld);
        // A fatal failure in SetUp keeps the test body from running, so no test works on a world
        // that did not load.
        ASSERT_TRUE(st.ok) << st.error;
        // One frame lets the vessel write its debug text and draw its HUD, and gives the "frame":1
        // that the JSON test expects.
        sim_->runFrame();
    }
    std::unique_ptr<sim::Simulator> sim_;
};

// Finds the fragment anywhere in the text. The comma ending some fragments pins the value:
// "size":3.5, does not match 3.55.
void expectHas(const std::string& text, const std::string& fragment) {
    EXPECT_NE(text.find(fragment), std::string::npos) << "missing " << fragment;
}

TEST_F(ReportTest, StateJsonIsWellFormedAndEscaped) {
    const std::string json = sim_->stateJson();
    JsonChecker checker(json);
    // Shows 80 characters from 40 before the stop; the condition keeps the unsigned subtraction
    // from wrapping near the start.
    ASSERT_TRUE(checker.wellFormed()) << "bad JSON near: " << json.substr(checker.where() > 40 ? checker.where() - 40 : 0, 80);
    expectHas(json, "\"frame\":1,");
    expectHas(json, "\"name\":\"Q\\\"uote\\\\d\"");
    expectHas(json, "\"focus\":\"Q\\\"uote\\\\d\"");
    expectHas(json, "\"debug\":\"tab\\there \\\"q\\\" \\\\ \\u0001 caf\\u00e9\"");
    expectHas(json, "\"class\":\"Sample\"");
    expectHas(json, "\"status\":\"flight\"");
    expectHas(json, "\"ref\":\"Earth\"");
}

TEST_F(ReportTest, StateJsonShowsTheDefinition) {
    const std::string json = sim_->stateJson();
    expectHas(json, "\"size\":3.5,");
    expectHas(json, "\"empty_mass\":1200,");
    expectHas(json, "\"propellant\":[{\"max\":300,");
    // Groups by their type's name; the vessel's lines as a save writes them.
    expectHas(json, "\"groups\":{\"main\":[0],\"retro\":[1]}");
    expectHas(json, "\"lines\":[\"STATUS Orbiting Earth\",\"RPOS ");
    expectHas(json, "\"exhausts\":[{\"lscale\":4,\"wscale\":0.5,\"pos\":[0,0,-1.5],\"dir\":[0,0,-1],\"texture\":null}]");
    // A size that is not a number has no JSON form.
    expectHas(json, "\"beacons\":[{\"shape\":2,\"pos\":[1,2,3],\"col\":[1,0.5,0],\"size\":null,");
    expectHas(json, "\"active\":false}");
    // Attachment indexes count within each side.
    expectHas(json, "{\"index\":0,\"toparent\":false,\"id\":\"C0\"");
    expectHas(json, "{\"index\":0,\"toparent\":true,\"id\":\"P0\"");
    expectHas(json, "{\"index\":1,\"toparent\":false,\"id\":\"C1\"");
    expectHas(json, "\"attached\":null");
    expectHas(json, "\"meshes\":[{\"index\":0,\"name\":\"KxProbe\"");
}

TEST_F(ReportTest, BeaconsAreReadLiveFromTheVesselsRecord) {
    // The cast holds because the fixture registers Sample as this ship's class. No frame runs
    // between the writes and stateJson(), so the new values can't come from a copy taken during a
    // frame.
    auto* v = static_cast<Sample*>(sim_->vessel("Q\"uote\\d")->iface);
    v->beacon.active = true;
    v->beaconPos = _V(-4, 0, 0.25);
    const std::string json = sim_->stateJson();
    expectHas(json, "\"pos\":[-4,0,0.25]");
    expectHas(json, "\"active\":true}");
}

TEST_F(ReportTest, HudSvgEscapesTextAndDrawsPixels) {
    const std::string svg = sim_->hudSvg();
    expectHas(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" height=\"400\"");
    expectHas(svg, "fill=\"#ff0000\">&lt;A &amp; &quot;B&quot;&gt; it&apos;s</text>");
    expectHas(svg, "fill=\"#00ff00\">x&#xE9;y</text>");
    expectHas(svg, "<rect x=\"5\" y=\"6\" width=\"1\" height=\"1\" fill=\"#010203\"/>");
    expectHas(svg, "font-family=\"monospace\"");
    EXPECT_EQ(svg.find("<A"), std::string::npos);
    EXPECT_EQ(svg.find("\xe9"), std::string::npos) << "raw Latin-1 byte in UTF-8 output";
}

TEST_F(ReportTest, HudTextHasOneLinePerTextCall) {
    const std::string text = sim_->hudText();
    expectHas(text, "10 20 255,0,0 <A & \"B\"> it's\n");
    // Unlike the SVG, the plain text keeps the byte 0xE9 as it was drawn.
    expectHas(text, "10 40 0,255,0 x\xe9y\n");
    EXPECT_EQ(text.find("5 6"), std::string::npos) << "pixels are not text";
}

}  // namespace
