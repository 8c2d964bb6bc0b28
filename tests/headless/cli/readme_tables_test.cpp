// The README's tables of event kinds and of expectations are the code's own
// tables: each is checked against the rows karvex-sim uses, so the two
// cannot drift. On a mismatch the test prints the table as it should stand.
#include <gtest/gtest.h>

#include <string>

#include "core/events.h"
#include "core/expect.h"
#include "support/readme_sections.h"

namespace {

using testsupport::tableCell;

std::string readme() { return testsupport::fileText(KARVEX_SOURCE_ROOT "/../README.md"); }

// The text between "<!-- NAME -->\n" and "<!-- end NAME -->".
std::string between(const std::string& text, const std::string& name) {
    return testsupport::markedSection(text, name)
        .value_or("(no <!-- " + name + " --> ... <!-- end " + name + " --> in README.md)");
}

TEST(ReadmeTables, EventKindsAreTheLogsTable) {
    std::string table = "| kind | fields besides frame, t and vessel | what it tells |\n|---|---|---|\n";
    for (const sim::EventKindRow& k : sim::eventKinds())
        table += std::string("| `") + k.name + "` | " + tableCell(k.fields) + " | " + tableCell(k.what) + " |\n";
    EXPECT_EQ(between(readme(), "event kinds"), table) << "README.md should hold:\n" << table;
}

TEST(ReadmeTables, ExpectationsAreTheScriptsForms) {
    std::string table = "| expectation | holds when |\n|---|---|\n";
    for (const sim::ExpectFormRow& f : sim::expectForms())
        table += "| `expect " + tableCell(f.word) + " " + tableCell(f.args) + "` | " + tableCell(f.help) + " |\n";
    EXPECT_EQ(between(readme(), "expectations"), table) << "README.md should hold:\n" << table;
}

}  // namespace
