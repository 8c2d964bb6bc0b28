// The JSON reader that the program-output tests read the state files with.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/json_reader.h"

namespace {

using testsupport::JsonValue;
using testsupport::ParseJson;

TEST(JsonReader, StructureNumbersAndMemberOrder) {
    JsonValue v;
    std::string error;
    ASSERT_TRUE(ParseJson(" {\"z\":[1,-2.5e3,0,-0,1E-2,12345678901234567890],\r\n\t\"a\":{\"b\":null},"
                          "\"t\":true,\"f\":false,\"z\":\"again\",\"e\":[],\"o\":{}} ",
                          v, &error))
        << error;
    ASSERT_EQ(v.kind(), JsonValue::Kind::Object);
    const char* const order[] = {"z", "a", "t", "f", "z", "e", "o"};
    ASSERT_EQ(v.size(), std::size(order));
    for (size_t i = 0; i < std::size(order); ++i) EXPECT_EQ(v.members()[i].first, order[i]);

    const JsonValue& z = v["z"];  // the first of the two
    ASSERT_EQ(z.kind(), JsonValue::Kind::Array);
    const double numbers[] = {1, -2500, 0, -0.0, 0.01, 12345678901234567890.0};
    ASSERT_EQ(z.size(), std::size(numbers));
    for (size_t i = 0; i < std::size(numbers); ++i) {
        EXPECT_TRUE(z[i].isNumber()) << i;
        EXPECT_EQ(z[i].number(), numbers[i]) << i;
    }
    EXPECT_TRUE(std::signbit(z[3].number())) << "-0 keeps its sign";
    EXPECT_EQ(v["a"]["b"].kind(), JsonValue::Kind::Null);
    EXPECT_NE(v["a"].find("b"), nullptr);
    EXPECT_EQ(v["t"].kind(), JsonValue::Kind::Bool);
    EXPECT_TRUE(v["t"].boolean());
    EXPECT_FALSE(v["f"].boolean());
    EXPECT_EQ(v["e"].kind(), JsonValue::Kind::Array);
    EXPECT_EQ(v["o"].kind(), JsonValue::Kind::Object);
    EXPECT_EQ(v["missing"].kind(), JsonValue::Kind::Null);
    EXPECT_EQ(v.find("missing"), nullptr);
    EXPECT_EQ(z[99].kind(), JsonValue::Kind::Null);
}

// The program writes doubles with 17 significant digits; they read back to
// the same bits.
TEST(JsonReader, RoundTripDigitsReadBackExactly) {
    const double values[] = {1e-11, 0.1, 132.66666666666666, -13.793, 5e10, 1.7976931348623157e308, 5e-324};
    for (double d : values) {
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", d);
        JsonValue v;
        ASSERT_TRUE(ParseJson(text, v)) << text;
        EXPECT_EQ(v.number(), d) << text;
    }
}

TEST(JsonReader, StringEscapes) {
    struct Case {
        const char* json;
        std::string text;
    };
    const Case cases[] = {
        {R"("")", ""},
        {R"("plain")", "plain"},
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},       // a surrogate pair, one code point
        {R"("\u0000x")", std::string("\0x", 2)},          // an escaped zero stays in the text
        {"\"\xC3\xA9\"", "\xC3\xA9"},                    // raw UTF-8 as it stands
        {R"("Config\\Vessels\\Karvex.cfg")", "Config\\Vessels\\Karvex.cfg"},
    };
    for (const Case& c : cases) {
        JsonValue v;
        std::string error;
        ASSERT_TRUE(ParseJson(c.json, v, &error)) << c.json << ": " << error;
        EXPECT_EQ(v.kind(), JsonValue::Kind::String) << c.json;
        EXPECT_EQ(v.string(), c.text) << c.json;
    }
}

TEST(JsonReader, RefusesWhatIsNotJson) {
    const std::string deep(300, '[');
    const std::string cases[] = {
        "", "   ", "[1,]", "{\"a\":1,}", "[1 2]", "{\"a\" 1}", "{1:2}", "{\"a\":}", "[", "{", "]", "[1]]",
        "01", "1.", ".5", "+1", "1e", "1e+", "-", "--1", "0x10", "1e400", "NaN", "tru", "nul", "True",
        "\"abc", "\"a\nb\"", "\"\\x\"", "\"\\u12\"", "\"\\u12G4\"", "\"\\ud800\"", "\"\\udc00\"",
        "\"\\ud800\\u0041\"", "\"\\", "1 2", "{} x", deep + std::string(300, ']'),
    };
    for (const std::string& c : cases) {
        JsonValue v;
        std::string error;
        EXPECT_FALSE(ParseJson(c, v, &error)) << "accepted: " << c.substr(0, 40);
        EXPECT_TRUE(v.isNull()) << c.substr(0, 40);
        EXPECT_EQ(error.rfind("offset ", 0), 0u) << "error for " << c.substr(0, 40) << ": " << error;
    }
}

// A document cut anywhere is refused, never read past its end.
TEST(JsonReader, EveryCutOfADocumentIsRefused) {
    const std::string doc = R"({"a":[1,-2.5e-3,true,false,null],"b":{"c":"x\u00e9\ud83d\ude00\n"},"d":{}})";
    JsonValue whole;
    ASSERT_TRUE(ParseJson(doc, whole));
    for (size_t n = 0; n < doc.size(); ++n) {
        // A copy of exactly n bytes with no terminator after them, so that
        // reading past the end is caught by the sanitizer build.
        const std::vector<char> cut(doc.begin(), doc.begin() + std::ptrdiff_t(n));
        JsonValue v;
        EXPECT_FALSE(ParseJson(std::string_view(cut.data(), cut.size()), v)) << doc.substr(0, n);
    }
}

}  // namespace
