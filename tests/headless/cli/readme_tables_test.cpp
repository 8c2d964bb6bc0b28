// The README's tables of event kinds and of expectations are the code's own
// tables: each is checked against the rows karvex-sim uses, so the two
// cannot drift. On a mismatch the test prints the table as it should stand.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/events.h"
#include "core/expect.h"

namespace {

std::string readme() {
    std::ifstream in(KARVEX_SOURCE_ROOT "/../README.md", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text between "<!-- NAME -->\n" and "<!-- end NAME -->".
std::string between(const std::string& text, const std::string& name) {
    const std::string open = "<!-- " + name + " -->\n", close = "<!-- end " + name + " -->";
    const size_t a = text.find(open), b = text.find(close);
    if (a == std::string::npos || b == std::string::npos || b < a) return "(no " + open + " ... " + close + " in README.md)";
    return text.substr(a + open.size(), b - a - open.size());
}

// A table cell: one line, its bars escaped.
std::string cell(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '|') out += '\\';
        out += c == '\n' ? ' ' : c;
    }
    return out;
}

TEST(ReadmeTables, EventKindsAreTheLogsTable) {
    std::string table = "| kind | fields besides frame, t and vessel | what it tells |\n|---|---|---|\n";
    for (const sim::EventKindRow& k : sim::eventKinds())
        table += std::string("| `") + k.name + "` | " + cell(k.fields) + " | " + cell(k.what) + " |\n";
    EXPECT_EQ(between(readme(), "event kinds"), table) << "README.md should hold:\n" << table;
}

TEST(ReadmeTables, ExpectationsAreTheScriptsForms) {
    std::string table = "| expectation | holds when |\n|---|---|\n";
    for (const sim::ExpectFormRow& f : sim::expectForms())
        table += "| `expect " + cell(f.word) + " " + cell(f.args) + "` | " + cell(f.help) + " |\n";
    EXPECT_EQ(between(readme(), "expectations"), table) << "README.md should hold:\n" << table;
}

}  // namespace
