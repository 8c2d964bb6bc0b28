// Root-relative paths: the refusal rule, the canonical form and the resolver
// over a small tree with links into and out of the root, a link loop and
// folders that differ only in letter case; then the same path through the
// host's file calls.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/paths.h"
#include "fuzz/fuzz_support.h"
#include "host/files.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxInput = 1024;

struct Tree {
    std::string root, layer;
    Tree() {
        const fs::path base = fuzz::freshFolder("paths");
        const fs::path r = base / "root";
        fs::create_directories(r / "Config" / "Vessels");
        fs::create_directories(r / "Twin" / "a");
        fs::create_directories(r / "twin" / "b");
        fs::create_directories(base / "outside");
        fs::create_directories(base / "layer" / "Config");
        std::ofstream(r / "Config" / "Vessels" / "Ship.cfg") << "Module = Ship\n";
        std::ofstream(r / "Twin" / "a" / "x.cfg") << "x\n";
        std::ofstream(r / "twin" / "b" / "x.cfg") << "x\n";
        std::ofstream(r / "Config" / "file.CFG") << "upper\n";
        std::ofstream(r / "Config" / "file.cfg") << "lower\n";
        std::ofstream(base / "outside" / "secret.txt") << "outside\n";
        std::ofstream(base / "layer" / "Config" / "written.cfg") << "layer\n";
        fs::create_directory_symlink("../outside", r / "out");
        fs::create_directory_symlink("Config", r / "in");
        fs::create_symlink("loop", r / "loop");
        fs::create_symlink("../outside/secret.txt", r / "Config" / "secret.cfg");
        root = r.string();
        layer = (base / "layer").string();
    }
};

bool hasDotDot(const std::string& p) {
    for (size_t i = 0; (i = p.find("..", i)) != std::string::npos; i += 2) {
        const bool startsPart = i == 0 || p[i - 1] == '/';
        const bool endsPart = i + 2 == p.size() || p[i + 2] == '/';
        if (startsPart && endsPart) return true;
    }
    return false;
}

void checkResolved(const Tree& t, const std::string& path, bool mayCreateLast) {
    const std::optional<std::string> r = sim::resolveRootPath(t.root, path, mayCreateLast);
    if (!r) return;
    if (sim::isRefusedPath(path)) fuzz::fail("paths", "a refused path resolves: '" + path + "' -> " + *r);
    if (r->rfind(t.root, 0) != 0 || (r->size() > t.root.size() && (*r)[t.root.size()] != '/'))
        fuzz::fail("paths", "'" + path + "' resolves outside the root: " + *r);
    if (hasDotDot(r->substr(t.root.size())))
        fuzz::fail("paths", "'" + path + "' resolves through '..': " + *r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    static const Tree tree;
    const std::string path(reinterpret_cast<const char*>(data), size);
    if (path.find('\0') != std::string::npos) return 0;  // no C caller can pass one

    const bool refused = sim::isRefusedPath(path);
    const std::string canonical = sim::canonicalPath(path);
    if (refused && !canonical.empty()) fuzz::fail("paths", "refused path with a canonical form: '" + path + "'");
    // Dropping a leading "." can leave a drive-letter look-alike ("./c:x"),
    // which the second pass refuses: an empty form is not a different path.
    const std::string twice = canonical.empty() ? canonical : sim::canonicalPath(canonical);
    if (!twice.empty() && twice != canonical)
        fuzz::fail("paths", "canonical form is not stable: '" + path + "' -> '" + canonical + "'");
    checkResolved(tree, path, false);
    checkResolved(tree, path, true);

    // The same path through the host's calls, which look in the layer first.
    static auto s = fuzz::makeSimulator(tree.root, tree.layer);
    if (std::FILE* f = hostOpenFile(path.c_str(), "rb")) std::fclose(f);
    WIN32_FIND_DATAA found{};
    HANDLE h = FindFirstFileA(path.c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        int n = 0;
        do {
            if (std::strlen(found.cFileName) >= sizeof found.cFileName || std::strchr(found.cFileName, '/'))
                fuzz::fail("paths", "a listed name is not a plain name: '" + path + "'");
        } while (++n < 64 && FindNextFileA(h, &found));
        FindClose(h);
    }
    return 0;
}
