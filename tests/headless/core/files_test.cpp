// Root-relative path rules, case-insensitive resolution, the file calls and
// the directory listing, over a small root folder made for each test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/paths.h"
#include "core/simulator.h"
#include "host/files.h"

namespace fs = std::filesystem;

namespace {

// A row's path is a std::string, not a char pointer, so that one of them can hold a NUL byte in
// its middle. The canonical form is empty both for a refused path and for the root itself, so only
// the refused flag tells "" from ".".
struct PathRuleCase {
    std::string path;
    bool refused;
    std::string canonical;
};

// Works on text alone and needs no files. The canonical form is lower case with forward slashes
// and drops empty and "." components, so "Config/Vessels//UCGO\.\Cargos\" becomes
// "config/vessels/ucgo/cargos". A ".." component is refused even where the path would end up
// inside the root, as in "a\..\b", while dots within a longer name such as "..a" are ordinary
// characters.
TEST(FilesPathRules, RefusalAndCanonicalForm) {
    const PathRuleCase cases[] = {
        {"config\\UMmutmp.cfg", false, "config/ummutmp.cfg"},
        {"Config/Vessels//UCGO\\.\\Cargos\\", false, "config/vessels/ucgo/cargos"},
        {"Meshes\\UniversalCars\\bin\\ConfigDarkScreen.msh", false, "meshes/universalcars/bin/configdarkscreen.msh"},
        {".", false, ""},  // the root itself
        {".\\a", false, "a"},
        {"...", false, "..."},
        {"..a\\b..", false, "..a/b.."},
        {"1:x", false, "1:x"},  // not a drive letter
        {"", true, ""},
        {"..", true, ""},
        {"..\\x", true, ""},
        {"a\\..\\b", true, ""},
        {"a/..", true, ""},
        {"a\\b\\..", true, ""},
        {"\\x", true, ""},
        {"/x", true, ""},
        {"\\", true, ""},
        {"C:\\x", true, ""},
        {"c:x", true, ""},
        {"Z:", true, ""},
        {std::string("a\0b", 3), true, ""},
    };
    for (const PathRuleCase& c : cases) {
        SCOPED_TRACE("path \"" + c.path + "\"");
        EXPECT_EQ(sim::isRefusedPath(c.path), c.refused);
        EXPECT_EQ(sim::canonicalPath(c.path), c.canonical);
    }
}

// Replaces what the file held and writes the bytes unchanged. It makes no folders, so the parent
// has to exist before the call.
void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Reads the host's file directly instead of through the host calls under test, so it checks what
// really reached the disk. A file that can't be opened gives an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads from the current position to the end and leaves the stream open for the caller to close.
std::string readAll(FILE* f) {
    std::string text;
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    return text;
}

// A temporary folder holding the simulator root and, beside it, an "outside"
// folder that the root's links point into:
//   root/readme.txt
//   root/Config/Vessels/UCGO/Cargos/{Crate.cfg, Zeta.cfg, alpha.cfg, barrel.CFG, Notes.txt,
//                                    back\slash.cfg, sub.cfg/}
//   root/Config/Empty/
//   root/{DATA,Data,data}/x         three folders differing only in case
//   root/links/{in_file -> ../readme.txt, in_dir -> ../Config,
//               out_file -> outside/secret.txt, out_dir -> outside, dangling -> outside/nothing}
class FilesTree : public ::testing::Test {
protected:
    void SetUp() override {
        // A string that can be changed, because mkdtemp writes the name it chose over the X
        // characters in place.
        std::string tmpl = (fs::temp_directory_path() / "karvex-files-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        // The system's temporary folder may itself lie behind a link. The tests compare resolved
        // paths as text, so the base has to be in its link-free form first.
        base_ = fs::canonical(tmpl);
        root_ = base_ / "root";
        outside_ = base_ / "outside";
        const fs::path cargos = root_ / "Config" / "Vessels" / "UCGO" / "Cargos";
        // A folder whose name matches *.cfg: listing and removal have to look at what an entry is,
        // not only at its name. Creating it also makes the parents that the files below need.
        fs::create_directories(cargos / "sub.cfg");
        fs::create_directories(root_ / "Config" / "Empty");
        fs::create_directories(outside_);
        writeFile(root_ / "readme.txt", "readme");
        writeFile(cargos / "Crate.cfg", "crate");
        writeFile(cargos / "Zeta.cfg", "zeta");
        writeFile(cargos / "alpha.cfg", "alpha");
        writeFile(cargos / "barrel.CFG", "barrel");
        writeFile(cargos / "Notes.txt", "notes");
        // On this host a backslash is an ordinary character in a file name, while a root-relative
        // path takes it as a separator. Listings of *.cfg are expected to leave this file out.
        writeFile(cargos / "back\\slash.cfg", "a name no root-relative path can reach");
        // Needs a file system that tells case apart. Each x holds the name of its own folder, so
        // the text read back shows which of the three was chosen.
        for (const char* name : {"DATA", "Data", "data"}) {
            fs::create_directories(root_ / name);
            writeFile(root_ / name / "x", name);
        }
        writeFile(outside_ / "secret.txt", "secret");
        const fs::path links = root_ / "links";
        fs::create_directories(links);
        // A relative target counts from the folder holding the link, so this one leads to
        // root/readme.txt.
        fs::create_symlink("../readme.txt", links / "in_file");
        fs::create_directory_symlink("../Config", links / "in_dir");
        fs::create_symlink(outside_ / "secret.txt", links / "out_file");
        fs::create_directory_symlink(outside_, links / "out_dir");
        // The target is not created here. A write that followed this link would make it, and the
        // write test checks that it did not appear.
        fs::create_symlink(outside_ / "nothing", links / "dangling");
    }

    void TearDown() override {
        std::error_code ec;
        // The base is empty when mkdtemp failed, and then there is nothing to delete. The error
        // code form keeps a failed clean-up from throwing, and remove_all deletes links without
        // following them.
        if (!base_.empty()) fs::remove_all(base_, ec);
    }

    fs::path base_, root_, outside_;
};

struct ResolveCase {
    std::string relative;
    // Lets the last component be absent, as for a file about to be written. The folders before it
    // must exist either way.
    bool mayCreateLast;
    const char* expected;  // root-relative host path, or null when nothing resolves
};

// Folder links come back resolved, so "links\in_dir\Vessels" gives Config/Vessels, but a link to a
// file keeps its own name, links/in_file. For "dAtA\x" no folder has that exact spelling, and DATA
// sorts before Data and data because capitals have the lower byte values.
TEST_F(FilesTree, ResolveMatchesComponentsWithoutCaseAndStaysInRoot) {
    const ResolveCase cases[] = {
        {"config\\vessels\\ucgo\\cargos\\crate.cfg", false, "Config/Vessels/UCGO/Cargos/Crate.cfg"},
        {"CONFIG/Vessels\\ucgo/CARGOS/CRATE.CFG", false, "Config/Vessels/UCGO/Cargos/Crate.cfg"},
        {"Config\\\\Vessels\\.\\UCGO\\Cargos\\Crate.cfg", false, "Config/Vessels/UCGO/Cargos/Crate.cfg"},
        {"config\\vessels\\ucgo\\cargos\\crate.cfg", true, "Config/Vessels/UCGO/Cargos/Crate.cfg"},
        {"Config\\Empty\\", false, "Config/Empty"},
        {".", false, ""},
        // An exact match wins; otherwise the first match in byte order.
        {"data\\x", false, "data/x"},
        {"Data\\X", false, "Data/x"},
        {"dAtA\\x", false, "DATA/x"},
        {"Config\\new.cfg", false, nullptr},
        {"Config\\new.cfg", true, "Config/new.cfg"},
        {"Config\\NoFolder\\new.cfg", true, nullptr},
        {"nofolder\\x", false, nullptr},
        {"readme.txt\\x", true, nullptr},  // a file is not a folder
        {"..\\outside\\secret.txt", false, nullptr},
        {"Config\\..\\readme.txt", false, nullptr},
        {"\\readme.txt", false, nullptr},
        {"C:\\readme.txt", false, nullptr},
        {"", true, nullptr},
        // Links inside the root are followed, links out of it never.
        {"links\\in_dir\\Vessels", false, "Config/Vessels"},
        {"links\\IN_FILE", false, "links/in_file"},
        {"links\\out_file", false, nullptr},
        {"links\\out_dir\\secret.txt", false, nullptr},
        {"links\\out_dir\\new.txt", true, nullptr},
        {"links\\dangling", true, nullptr},
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE("path \"" + c.relative + "\"" + (c.mayCreateLast ? " (may create)" : ""));
        std::optional<std::string> got = sim::resolveRootPath(root_.string(), c.relative, c.mayCreateLast);
        if (c.expected == nullptr) {
            // The streamed value is evaluated only when the check fails, which is when there is a
            // path to print.
            EXPECT_FALSE(got.has_value()) << *got;
            continue;
        }
        ASSERT_TRUE(got.has_value());
        // An empty expectation means the root itself. Joining an empty path to root_ would add a
        // trailing slash and the texts would differ.
        const std::string expected = *c.expected ? (root_ / c.expected).string() : root_.string();
        EXPECT_EQ(*got, expected);
    }
    // Resolving with permission to create only works out a path; it must not make folders on the
    // way.
    EXPECT_FALSE(fs::exists(root_ / "Config" / "NoFolder"));
}

// Checks the file's text and not the path, so the result may be spelled through the link or
// through its target. A root that doesn't exist, or that is a file, resolves nothing, not even
// ".".
TEST_F(FilesTree, ResolveThroughLinkedRoot) {
    const fs::path linkedRoot = base_ / "linked-root";
    fs::create_directory_symlink(root_, linkedRoot);
    std::optional<std::string> got = sim::resolveRootPath(linkedRoot.string(), "README.TXT");
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(readFile(*got), "readme");
    EXPECT_FALSE(sim::resolveRootPath((base_ / "no-root").string(), "readme.txt").has_value());
    EXPECT_FALSE(sim::resolveRootPath((root_ / "readme.txt").string(), ".").has_value());
}

// The host calls act on the current simulator, built here over the tree.
class FilesHost : public FilesTree {
protected:
    void SetUp() override {
        FilesTree::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // tested here before a simulator is built over an incomplete tree.
        if (HasFatalFailure()) return;
        sim::Options options;
        options.root = root_.string();
        sim_ = std::make_unique<sim::Simulator>(options);
        // The host calls take no simulator argument. They depend on construction having made this
        // one current.
        ASSERT_EQ(sim::Simulator::current(), sim_.get());
    }
    void TearDown() override {
        // The simulator goes before the folder it was built over. The test that expects no current
        // simulator also relies on none being left behind.
        sim_.reset();
        FilesTree::TearDown();
    }

    // The names a listing gives, walked to its end and closed; empty for an
    // invalid handle.
    static std::vector<std::string> list(const char* pattern) {
        std::vector<std::string> names;
        WIN32_FIND_DATAA data{};
        HANDLE h = FindFirstFileA(pattern, &data);
        if (h == INVALID_HANDLE_VALUE) return names;
        // The first call has already filled in the first match, so the name is taken before asking
        // for the next one.
        do {
            names.push_back(data.cFileName);
        } while (FindNextFileA(h, &data));
        EXPECT_EQ(FindClose(h), 1);
        return names;
    }

    std::unique_ptr<sim::Simulator> sim_;
};

struct OpenCase {
    std::string path;
    const char* mode;
    const char* content;  // what reading gives; null when the open must fail
};

// Covers reading through links and without regard to case, then the refusals. The last four rows
// name a file that exists, so it is the mode string alone that makes them fail; "r+" on an absent
// file must not create it.
TEST_F(FilesHost, OpenForReading) {
    const OpenCase cases[] = {
        {"config\\vessels\\ucgo\\cargos\\crate.cfg", "r", "crate"},
        {"CONFIG/VESSELS/UCGO/CARGOS/BARREL.cfg", "rb", "barrel"},
        {"Readme.txt", "rt", "readme"},
        {"dAtA\\x", "r", "DATA"},
        {"links\\in_file", "r", "readme"},
        {"Config\\missing.cfg", "r", nullptr},
        {"Config\\missing.cfg", "r+", nullptr},
        {"Config", "r", nullptr},
        {"links\\in_dir", "r", nullptr},
        {"links\\out_file", "r", nullptr},
        {"links\\out_dir\\secret.txt", "r", nullptr},
        {"..\\outside\\secret.txt", "r", nullptr},
        {"\\readme.txt", "r", nullptr},
        {"readme.txt", "", nullptr},
        {"readme.txt", "x", nullptr},
        {"readme.txt", "rq", nullptr},
        {"readme.txt", "r++", nullptr},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE("path \"" + c.path + "\" mode \"" + c.mode + "\"");
        FILE* f = hostOpenFile(c.path.c_str(), c.mode);
        if (c.content == nullptr) {
            EXPECT_EQ(f, nullptr);
            if (f) std::fclose(f);
            continue;
        }
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(readAll(f), c.content);
        std::fclose(f);
    }
}

// A new file keeps the spelling the caller gave, inside the folder as the disk spells it:
// "config\UMmutmp.cfg" lands in Config/UMmutmp.cfg. Append and overwrite find an existing file
// whatever its case.
TEST_F(FilesHost, WriteCreatesOnlyTheLastComponent) {
    const fs::path cargos = root_ / "Config" / "Vessels" / "UCGO" / "Cargos";
    FILE* f = hostOpenFile("config\\UMmutmp.cfg", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("record", f);
    std::fclose(f);
    EXPECT_EQ(readFile(root_ / "Config" / "UMmutmp.cfg"), "record");

    // An existing name in another case is written, not a second file beside it.
    f = hostOpenFile("config\\vessels\\ucgo\\cargos\\CRATE.CFG", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("new crate", f);
    std::fclose(f);
    EXPECT_EQ(readFile(cargos / "Crate.cfg"), "new crate");
    EXPECT_FALSE(fs::exists(cargos / "CRATE.CFG"));

    f = hostOpenFile("README.TXT", "a");
    ASSERT_NE(f, nullptr);
    std::fputs("+", f);
    std::fclose(f);
    EXPECT_EQ(readFile(root_ / "readme.txt"), "readme+");

    // These fail for different reasons: an absent folder, a folder in place of a file, a link
    // leading out, a path leaving the root, and an empty path.
    const char* refused[] = {"Config\\NoFolder\\new.cfg", "Config", "Config\\Empty\\", "links\\dangling",
                             "links\\out_dir\\new.txt", "links\\out_file", "..\\outside\\new.txt",
                             "\\new.txt", "C:\\new.txt", ""};
    for (const char* path : refused) {
        SCOPED_TRACE(std::string("path \"") + path + "\"");
        for (const char* mode : {"w", "a", "w+"}) {
            FILE* g = hostOpenFile(path, mode);
            EXPECT_EQ(g, nullptr) << mode;
            if (g) std::fclose(g);
        }
    }
    EXPECT_FALSE(fs::exists(root_ / "Config" / "NoFolder"));
    EXPECT_FALSE(fs::exists(outside_ / "nothing"));
    EXPECT_FALSE(fs::exists(outside_ / "new.txt"));
    // Opening with "w" empties a file at once, so intact text shows that the link to it was not
    // opened for writing.
    EXPECT_EQ(readFile(outside_ / "secret.txt"), "secret");
}

// The failure is set with one spelling and met with another that differs in case and separators,
// so both have to be brought to the same form before they are compared.
TEST_F(FilesHost, InjectedOpenFailureCoversEverySpellingAndMode) {
    sim_->failOpen("Config\\Vessels\\UCGO\\Cargos\\Crate.cfg");
    for (const char* mode : {"r", "rb", "w", "a"}) {
        SCOPED_TRACE(mode);
        FILE* f = hostOpenFile("config/vessels/ucgo/cargos/CRATE.cfg", mode);
        EXPECT_EQ(f, nullptr);
        if (f) std::fclose(f);
    }
    // The injected failure has to come before the file is opened, or mode "w" would already have
    // emptied it.
    EXPECT_EQ(readFile(root_ / "Config" / "Vessels" / "UCGO" / "Cargos" / "Crate.cfg"), "crate");
    FILE* other = hostOpenFile("config\\vessels\\ucgo\\cargos\\barrel.cfg", "r");
    EXPECT_NE(other, nullptr);
    if (other) std::fclose(other);
}

TEST_F(FilesHost, RemoveDeletesOnlyPlainFilesInRoot) {
    struct RemoveCase {
        const char* path;
        int result;
    };
    // The order of the rows matters: the first deletes Notes.txt and the second needs it to be
    // gone.
    const RemoveCase cases[] = {
        {"config\\vessels\\ucgo\\cargos\\NOTES.TXT", 1},
        {"config\\vessels\\ucgo\\cargos\\notes.txt", 0},  // gone already
        {"Config\\Empty", 0},
        {"Config\\Vessels\\UCGO\\Cargos\\sub.cfg", 0},
        {"links\\out_file", 0},
        {"links\\dangling", 0},
        {"links\\out_dir\\secret.txt", 0},
        {"..\\outside\\secret.txt", 0},
        {"links\\in_file", 1},  // the link goes, the file it named stays
        {"", 0},
    };
    for (const RemoveCase& c : cases) {
        SCOPED_TRACE(std::string("path \"") + c.path + "\"");
        EXPECT_EQ(hostRemoveFile(c.path), c.result);
    }
    EXPECT_FALSE(fs::exists(root_ / "Config" / "Vessels" / "UCGO" / "Cargos" / "Notes.txt"));
    EXPECT_TRUE(fs::is_directory(root_ / "Config" / "Empty"));
    // Asks about the link itself. Following it would also report false if the link had stayed and
    // its target had been deleted.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "links" / "in_file")));
    EXPECT_EQ(readFile(root_ / "readme.txt"), "readme");
    EXPECT_EQ(readFile(outside_ / "secret.txt"), "secret");
    // Kept out of the table because the trace line builds a std::string from the path, which a
    // null pointer doesn't allow.
    EXPECT_EQ(hostRemoveFile(nullptr), 0);
}

struct ListCase {
    const char* pattern;
    std::vector<std::string> names;  // empty: INVALID_HANDLE_VALUE
};

TEST_F(FilesHost, ListingMatchesWithoutCaseInByteOrder) {
    const ListCase cases[] = {
        {"config\\vessels\\UCGO\\Cargos\\*.cfg", {"Crate.cfg", "Zeta.cfg", "alpha.cfg", "barrel.CFG"}},
        {"Config/Vessels/UCGO/Cargos/*", {"Crate.cfg", "Notes.txt", "Zeta.cfg", "alpha.cfg", "barrel.CFG"}},
        {"CONFIG\\VESSELS\\UCGO\\CARGOS\\?????.CFG", {"Crate.cfg", "alpha.cfg"}},
        {"config\\vessels\\ucgo\\cargos\\*A*.c?g", {"Crate.cfg", "Zeta.cfg", "alpha.cfg", "barrel.CFG"}},
        {"config\\vessels\\ucgo\\cargos\\*e", {}},
        {"config\\vessels\\ucgo\\cargos\\crate.CFG", {"Crate.cfg"}},
        {"config\\vessels\\ucgo\\cargos\\*.txt", {"Notes.txt"}},
        {"config\\vessels\\ucgo\\cargos\\*.dll", {}},
        {"config\\vessels\\ucgo\\cargos\\sub.cfg", {}},  // a folder
        {"*.txt", {"readme.txt"}},
        {".\\*.TXT", {"readme.txt"}},
        {"data\\*", {"x"}},
        {"links\\*", {"in_file"}},
        {"links\\in_dir\\vessels\\ucgo\\cargos\\z*", {"Zeta.cfg"}},
        {"links\\out_dir\\*", {}},
        {"Config\\Empty\\*", {}},
        {"Config\\Missing\\*.cfg", {}},
        {"Config\\", {}},
        {"..\\outside\\*", {}},
        {"\\Config\\*", {}},
        {"C:\\*", {}},
        {"", {}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(std::string("pattern \"") + c.pattern + "\"");
        EXPECT_EQ(list(c.pattern), c.names);
    }
}

TEST_F(FilesHost, ListingHandleOwnsSnapshot) {
    const fs::path cargos = root_ / "Config" / "Vessels" / "UCGO" / "Cargos";
    WIN32_FIND_DATAA data{};
    HANDLE h = FindFirstFileA("config\\vessels\\ucgo\\cargos\\*.cfg", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "Crate.cfg");
    // The size is split into a low and a high half; "crate" is 5 bytes, so the high half is zero.
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);

    // Changes after the listing was opened are not seen by it.
    writeFile(cargos / "Aaa.cfg", "a");
    fs::remove(cargos / "Zeta.cfg");
    std::vector<std::string> rest;
    while (FindNextFileA(h, &data)) rest.push_back(data.cFileName);
    // Crate.cfg was already delivered by the opening call. Zeta.cfg still appears though it has
    // been deleted, and the new Aaa.cfg doesn't.
    EXPECT_EQ(rest, (std::vector<std::string>{"Zeta.cfg", "alpha.cfg", "barrel.CFG"}));
    EXPECT_EQ(FindNextFileA(h, &data), 0);  // stays at the end

    EXPECT_EQ(FindClose(h), 1);
    // A closed handle is no longer known, so closing it again or stepping it reports failure. The
    // same holds for null, the invalid value and a number that no listing gave out.
    EXPECT_EQ(FindClose(h), 0);
    EXPECT_EQ(FindNextFileA(h, &data), 0);
    EXPECT_EQ(FindClose(nullptr), 0);
    EXPECT_EQ(FindClose(INVALID_HANDLE_VALUE), 0);
    EXPECT_EQ(FindClose(reinterpret_cast<HANDLE>(uintptr_t{0x1234})), 0);
    EXPECT_EQ(FindNextFileA(nullptr, &data), 0);

    // Two listings open at once walk independently.
    WIN32_FIND_DATAA a{}, b{};
    // These listings are opened after the changes above, so both start at Aaa.cfg. Stepping the
    // first to Crate.cfg must leave the second where it was, and closing the first must not end
    // the second.
    HANDLE ha = FindFirstFileA("config\\vessels\\ucgo\\cargos\\*.cfg", &a);
    HANDLE hb = FindFirstFileA("config\\vessels\\ucgo\\cargos\\*.cfg", &b);
    ASSERT_NE(ha, INVALID_HANDLE_VALUE);
    ASSERT_NE(hb, INVALID_HANDLE_VALUE);
    EXPECT_NE(ha, hb);
    ASSERT_EQ(FindNextFileA(ha, &a), 1);
    EXPECT_STREQ(a.cFileName, "Crate.cfg");
    EXPECT_STREQ(b.cFileName, "Aaa.cfg");
    EXPECT_EQ(FindClose(ha), 1);
    ASSERT_EQ(FindNextFileA(hb, &b), 1);
    EXPECT_STREQ(b.cFileName, "Crate.cfg");
    EXPECT_EQ(FindClose(hb), 1);
}

// A simulator is current and readme.txt exists and matches "*", so the null argument is the only
// reason left for each call to fail.
TEST_F(FilesHost, NullArgumentsFailSafely) {
    WIN32_FIND_DATAA data{};
    EXPECT_EQ(hostOpenFile(nullptr, "r"), nullptr);
    EXPECT_EQ(hostOpenFile("readme.txt", nullptr), nullptr);
    EXPECT_EQ(FindFirstFileA(nullptr, &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindFirstFileA("*", nullptr), INVALID_HANDLE_VALUE);
}

// Built on the plain tree fixture, which makes no simulator. The files are in place, so the
// failures come from there being no current simulator, and the disk must stay unchanged.
TEST_F(FilesTree, NoCurrentSimulatorFailsSafely) {
    ASSERT_EQ(sim::Simulator::current(), nullptr);
    WIN32_FIND_DATAA data{};
    EXPECT_EQ(hostOpenFile("readme.txt", "r"), nullptr);
    EXPECT_EQ(hostOpenFile("new.txt", "w"), nullptr);
    EXPECT_EQ(hostRemoveFile("readme.txt"), 0);
    EXPECT_EQ(FindFirstFileA("*", &data), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(fs::exists(root_ / "new.txt"));
    EXPECT_TRUE(fs::exists(root_ / "readme.txt"));
}

}  // namespace

namespace {

// A writable layer beside the root: what the module writes lands there, the
// root stays as it was, and reading finds the layer's file first.
class FilesLayer : public FilesTree {
protected:
    void SetUp() override {
        FilesTree::SetUp();
        if (HasFatalFailure()) return;
        // Lies under the base folder, so the base TearDown deletes it too. It starts empty:
        // folders such as Config exist only in the root until a write needs them.
        layer_ = base_ / "layer";
        fs::create_directories(layer_);
        sim::Options options;
        options.root = root_.string();
        options.writeDir = layer_.string();
        sim_ = std::make_unique<sim::Simulator>(options);
    }
    void TearDown() override {
        sim_.reset();
        FilesTree::TearDown();
    }
    // Reads through the host call, so the layer's copy hides the root's. The marker text tells a
    // failed open from an empty file.
    static std::string readVia(const char* path) {
        FILE* f = hostOpenFile(path, "rb");
        if (!f) return "<none>";
        std::string text = readAll(f);
        std::fclose(f);
        return text;
    }
    fs::path layer_;
    std::unique_ptr<sim::Simulator> sim_;
};

// A folder known only from the root is enough for a write, and the layer takes over the root's
// spelling: "crate.cfg" lands as Crate.cfg. Appending "+" to readme.txt gives "readme+" in the
// layer because the root's "readme" is carried over first.
TEST_F(FilesLayer, WritesGoToLayerAndReadsLookThereFirst) {
    struct WriteCase {
        const char* path;
        const char* mode;
        const char* text;
        const char* layerFile;  // where it lands under the layer; null when refused
        const char* readBack;
    };
    const WriteCase cases[] = {
        {"config\\UMmutmpT.cfg", "wb", "rec", "Config/UMmutmpT.cfg", "rec"},
        {"Config\\Vessels\\UCGO\\Cargos\\crate.cfg", "w", "new", "Config/Vessels/UCGO/Cargos/Crate.cfg", "new"},
        {"readme.txt", "a", "+", "readme.txt", "readme+"},  // appending starts from the root's copy
        {"NoFolder\\x.cfg", "w", "x", nullptr, "<none>"},   // no such folder in either
        {"..\\x.cfg", "w", "x", nullptr, "<none>"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.mode);
        FILE* f = hostOpenFile(c.path, c.mode);
        if (!c.layerFile) {
            EXPECT_EQ(f, nullptr);
            if (f) std::fclose(f);
            continue;
        }
        ASSERT_NE(f, nullptr);
        std::fputs(c.text, f);
        std::fclose(f);
        // Checked twice: on the disk, to see where the text landed, and through the host call, to
        // see that reading prefers the layer.
        EXPECT_EQ(readFile(layer_ / c.layerFile), c.readBack);
        EXPECT_EQ(readVia(c.path), c.readBack);
    }
    EXPECT_EQ(readFile(root_ / "readme.txt"), "readme");
    EXPECT_EQ(readFile(root_ / "Config" / "Vessels" / "UCGO" / "Cargos" / "Crate.cfg"), "crate");
    EXPECT_FALSE(fs::exists(root_ / "Config" / "UMmutmpT.cfg"));
    // Files only in the root are still read from there.
    EXPECT_EQ(readVia("config\\vessels\\ucgo\\cargos\\zeta.cfg"), "zeta");
}

// A file written to the layer can be removed under another case. The readme.txt row returns 0
// because that file exists only in the root, which removal must leave alone.
TEST_F(FilesLayer, RemoveActsOnlyInLayer) {
    FILE* f = hostOpenFile("config\\UMmutmpT.cfg", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(hostRemoveFile("CONFIG\\ummutmpt.cfg"), 1);
    EXPECT_FALSE(fs::exists(layer_ / "Config" / "UMmutmpT.cfg"));
    EXPECT_EQ(hostRemoveFile("readme.txt"), 0);
    EXPECT_EQ(readFile(root_ / "readme.txt"), "readme");
}

}  // namespace
