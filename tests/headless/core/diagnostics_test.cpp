// Near names, the byte-order mark and the warning report.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/diagnostics.h"

namespace {

TEST(Diagnostics, SkipsAByteOrderMarkOnlyAtTheStart) {
    // The literal is split because a hex escape takes in every hex digit that follows it: written
    // as one piece, \xBF would swallow the B and E of BEGIN.
    EXPECT_EQ(sim::skipByteOrderMark("\xEF\xBB\xBF" "BEGIN_SHIPS"), "BEGIN_SHIPS");
    EXPECT_EQ(sim::skipByteOrderMark("BEGIN_SHIPS"), "BEGIN_SHIPS");
    EXPECT_EQ(sim::skipByteOrderMark("\xEF\xBB"), "\xEF\xBB");  // a mark cut short is text
    EXPECT_EQ(sim::skipByteOrderMark("a\xEF\xBB\xBF"), "a\xEF\xBB\xBF");
    EXPECT_EQ(sim::skipByteOrderMark(""), "");
}

// A swap of two neighbouring letters counts as one edit, so Ctlr to Ctrl is 1. "abc" to "ca" is 3
// and not 2, since a swapped pair cannot also have a letter edited in between.
TEST(Diagnostics, EditDistanceCountsEditsIgnoringCase) {
    struct Case {
        const char *a, *b;
        size_t d;
    } cases[] = {
        {"", "", 0}, {"", "abc", 3}, {"Orbitter", "Orbiter", 1}, {"Landd", "Landed", 1},
        {"kitten", "sitting", 3}, {"SHIFT", "shift", 0}, {"Ctlr", "Ctrl", 1}, {"abc", "ca", 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sim::editDistance(c.a, c.b), c.d) << c.a << " / " << c.b;
        // The distance must not depend on which word comes first.
        EXPECT_EQ(sim::editDistance(c.b, c.a), c.d) << c.b << " / " << c.a;
    }
}

TEST(Diagnostics, SuggestsOnlyNamesCloseEnoughToBeASlip) {
    const std::vector<std::string> vessels = {"Karvex", "Orbiter", "Doc", "KB"};
    struct Case {
        const char* word;
        const char* near;  // "" for none
    } cases[] = {
        {"Orbitter", "Orbiter"},
        {"karvex", "Karvex"},  // letter case alone
        {"Karvx", "Karvex"},
        {"Dc", "Doc"},
        {"KX", "KB"},
        {"Q", ""},             // a single letter wrong leaves nothing right
        {"Tender", ""},
        {"Karvex", ""},        // the name itself needs no suggestion
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(sim::nearestName(c.word, vessels), c.near) << c.word;
    // The hint brings its own leading blank and is empty when no name is near, so it can be
    // appended to a message as it is.
    EXPECT_EQ(sim::didYouMean("Orbitter", vessels), " (did you mean 'Orbiter'?)");
    EXPECT_EQ(sim::didYouMean("Tender", vessels), "");
    constexpr std::string_view kinds[] = {"landed", "orbiting", "flight"};
    EXPECT_EQ(sim::nearestName("landd", kinds), "landed");
}

TEST(Diagnostics, ReportsWarningsWithFileAndLineUpToTwenty) {
    sim::WarningList list;
    list.add(12, "KB", "unknown line \"RPOZ 1 2 3\"");
    list.add(0, "", "whole-file note");
    list.add(3, "X", "bad\x1b[2Jtext");
    EXPECT_EQ(list.report("a.scn"),
              "a.scn:12: warning: vessel \"KB\": unknown line \"RPOZ 1 2 3\"\n"
              "a.scn: warning: whole-file note\n"
              "a.scn:3: warning: vessel \"X\": bad?[2Jtext\n");

    sim::WarningList many;
    for (size_t i = 1; i <= 23; ++i) many.add(i, "", "w" + std::to_string(i));
    const std::string report = many.report("b.scn");
    EXPECT_NE(report.find("b.scn:20: warning: w20\n"), std::string::npos);
    EXPECT_EQ(report.find("w21"), std::string::npos);
    // This 23 is the length of the closing line with its newline, not the number of warnings; a
    // longer file name would change it.
    EXPECT_EQ(report.substr(report.size() - 23), "b.scn: 3 more warnings\n");
    EXPECT_EQ(many.size(), 23u);
}

}  // namespace
