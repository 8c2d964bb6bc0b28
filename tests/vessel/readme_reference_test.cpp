// The README's reference of the ship is built from the module's own tables;
// the README must hold it as the tables stand, and what it says of indexes
// must be what the simulator sees.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "reference/karvex_reference.h"
#include "support/readme_sections.h"
#include "support/vessel_views.h"
#include "vessel/animations.h"
#include "vessel/lights.h"

namespace {

std::string readme() { return testsupport::fileText(KARVEX_SOURCE_ROOT "/../README.md"); }

// The first line in which a and b differ, both ways, for a failure message.
std::string firstDifference(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string p, q;
    for (int line = 1;; ++line) {
        const bool more = static_cast<bool>(std::getline(x, p)), moreToo = static_cast<bool>(std::getline(y, q));
        if (!more && !moreToo) return "none";
        if (!more || !moreToo || p != q)
            return "line " + std::to_string(line) + " of the section reads\n  " + (more ? p : "(nothing)") +
                   "\nand the tables give\n  " + (moreToo ? q : "(nothing)");
    }
}

TEST(ReadmeReference, HoldsTheModulesTables) {
    const auto section = testsupport::markedSection(readme(), reference::kSection);
    ASSERT_TRUE(section) << "README.md has no <!-- " << reference::kSection << " --> ... <!-- end "
                         << reference::kSection << " -->";
    const std::string tables = reference::karvexReference();
    EXPECT_TRUE(*section == tables) << "README.md's reference is out of date (cmake --build build --target "
                                       "readme-reference rewrites it): "
                                    << firstDifference(*section, tables);
}

TEST(ReadmeReference, SectionIsReplacedBetweenTheMarksOnly) {
    const std::string text = "before\n<!-- ref -->\nold\n<!-- end ref -->\nafter\n";
    EXPECT_EQ(testsupport::withMarkedSection(text, "ref", "new\n"), "before\n<!-- ref -->\nnew\n<!-- end ref -->\nafter\n");
    EXPECT_EQ(testsupport::markedSection(text, "ref"), "old\n");
    EXPECT_FALSE(testsupport::withMarkedSection("no marks\n", "ref", "new\n"));
    EXPECT_FALSE(testsupport::markedSection("<!-- end ref -->\n<!-- ref -->\n", "ref"));
}

using ReferenceIndexesTest = testsupport::LoadedKarvexTest;

// The reference numbers animations and lights by their rows' order; the
// simulator must number them so.
TEST_F(ReferenceIndexesTest, RowsAreNumberedAsTheSimulatorNumbersThem) {
    UINT index = 0;
    for (const AnimationRow& a : AnimationRows()) EXPECT_EQ(a.id(*k_), index++) << a.name;
    EXPECT_EQ(view_->animations.size(), index);

    size_t first = 0;
    for (const LightGroupRow& g : LightGroupRows()) {
        const BEACONLIGHTSPEC* records = g.records(*k_);
        for (int i = 0; i < g.count; ++i) {
            ASSERT_LT(first + i, view_->beacons.size()) << g.name;
            EXPECT_EQ(view_->beacons[first + i].record, &records[i]) << g.name << " " << i;
        }
        first += g.count;
    }
    EXPECT_EQ(view_->beacons.size(), first);
}

}  // namespace
