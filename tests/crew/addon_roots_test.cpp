// The crew add-on's installation as karvex-sim shows it: roots of their own
// (tests/data/crew-*) without the add-on's module file, with an outdated
// version file, and with a function folder of their own. The notices are on
// the debug line of --state, the roster in --save, the meshes the function
// table gives on the crew vessels of --state.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/json_reader.h"
#include "support/karvex_fixture.h"
#include "support/program_run.h"
#include "support/test_folder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::JsonValue;

class CrewAddonRootRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::freshTestFolder("crew_roots");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs "Crew Check" over tests/data/<root> for the frames, with the
    // arguments after; returns the state.
    JsonValue run(const std::string& root, int frames, std::vector<std::string> more = {}) {
        const fs::path state = dir_ / "state.json";
        std::vector<std::string> args = {"run",      "Crew Check",   "--root",      testRoot(root),
                                         "--frames", std::to_string(frames), "--state", state.string(),
                                         "--write-dir", (dir_ / "written").string()};
        args.insert(args.end(), more.begin(), more.end());
        const testsupport::ProgramRun r = testsupport::runSimulator(args, dir_);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        JsonValue v;
        std::string error;
        EXPECT_TRUE(testsupport::ParseJson(testsupport::readFile(state), v, &error)) << error;
        return v;
    }
    static std::string testRoot(const std::string& name) { return std::string(KARVEX_TEST_DATA) + "/" + name; }
    static const JsonValue* vessel(const JsonValue& state, const std::string& name) {
        for (const JsonValue& v : state["vessels"].items())
            if (v["name"].string() == name) return &v;
        return nullptr;
    }

    fs::path dir_;
};

TEST_F(CrewAddonRootRun, MissingModuleFileLeavesShipWithoutCrew) {
    const fs::path save = dir_ / "save.scn";
    const JsonValue state = run("crew-noaddon", 3, {"--save", save.string()});
    EXPECT_EQ(state["debug"].string(), "KDR Manifest ERROR UMMU 2.0 not properly initialised in your code.");
    const JsonValue* k = vessel(state, "Karvex");
    ASSERT_NE(k, nullptr);
    for (const JsonValue& a : (*k)["attachments"].items()) EXPECT_NE(a["id"].string(), "UMmu");
    // Flying without crew, the ship keeps its block's crew lines and writes
    // them back unchanged, in their place.
    const std::vector<std::string> lines = testsupport::blockLines(testsupport::readFile(save), "Karvex");
    std::vector<std::string> crewLines;
    for (const std::string& l : lines)
        if (l.rfind("UMMUCREW ", 0) == 0) crewLines.push_back(l);
    EXPECT_EQ(crewLines, (std::vector<std::string>{"UMMUCREW Pil-Ana-30-60-60", "UMMUCREW Doc-Ben-40-60-70",
                                                   "UMMUCREW Pax-Cy-50-60-80", "UMMUCREW Eng-Dee-60-60-90"}));
    EXPECT_EQ((*k)["empty_mass"].number(), 100000) << "nobody aboard";
}

// Version 1.5, step 0.05 s: the notice runs 20 s of system time from set-up.
TEST_F(CrewAddonRootRun, OutdatedVersionNoticeCountsDownAndEnds) {
    struct Case {
        int frames;
        const char* debug;  // the whole line, or its start when it ends in "..."
    };
    const Case cases[] = {
        {1, "KDR Manifest require \"Universal MMU\" ver 2.0 or higher. Download at ..."},
        {240, "Your version of UMMU is outdated (8)"},  // 12 s: past 10 s of the 15 s cycle
        {326, "Your version of UMMU is outdated (4)"},  // last 5 s, blink on
        {336, ""},                                      // blink off
        {440, ""},                                      // over
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        const std::string debug = run("crew-outdated", c.frames)["debug"].string();
        const std::string want = c.debug;
        if (want.size() > 3 && want.compare(want.size() - 3, 3, "...") == 0) {
            EXPECT_EQ(debug.rfind(want.substr(0, want.size() - 3), 0), 0u) << debug;
            EXPECT_EQ(debug.substr(debug.size() - 5), " (20)") << debug;
        } else {
            EXPECT_EQ(debug, want);
        }
    }
}

// Every member steps out; the folder's entries come before the built-in list,
// names that do not fit are skipped.
TEST_F(CrewAddonRootRun, FunctionFolderGivesCrewVesselMeshes) {
    const JsonValue state = run("crew-functions", 5, {"--keys", testRoot("crew-functions") + "/Scripts/eva-all.keys"});
    EXPECT_EQ(state["debug"].string(), "");
    struct Case {
        const char* vessel;
        const char* mesh;
    };
    const Case cases[] = {
        {"UMmu_Pil-Ana", "ummu/ummuPIL"},   // folder only
        {"UMmu_Doc-Ben", "ummu/ummuDOC2"},  // folder over the built-in "Doc"
        {"UMmu_Eng-Dee", "ummu/ummuTECH"},  // built-in
        {"UMmu_Pax-Cy", "ummu/ummu"},       // in neither
    };
    for (const Case& c : cases) {
        const JsonValue* v = vessel(state, c.vessel);
        ASSERT_NE(v, nullptr) << c.vessel;
        ASSERT_EQ((*v)["meshes"].size(), 1u) << c.vessel;
        EXPECT_EQ((*v)["meshes"][0]["name"].string(), c.mesh) << c.vessel;
    }
    EXPECT_TRUE(fs::exists(dir_ / "written" / "Config" / "UMmutmp.cfg"));
}

}  // namespace
