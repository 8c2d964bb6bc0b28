// The module's file calls: open and remove below the simulator's root, and the
// directory listing. Every path goes through resolveRootPath, so nothing here
// reaches outside the root.
#include "host/files.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/paths.h"
#include "core/simulator.h"
#include "core/text.h"
#include "core/current_world.h"
#include "core/world.h"

namespace fs = std::filesystem;

namespace {

constexpr DWORD kAttributeNormal = 0x80;  // a plain file with no other attribute set

// The C mode with the text/binary letters dropped (they mean the same on this
// host), or empty when it is not a mode fopen accepts.
std::string hostMode(const char* mode) {
    if (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a') return {};
    bool update = false;
    for (const char* c = mode + 1; *c; ++c) {
        if (*c == '+') {
            if (update) return {};
            update = true;
        } else if (*c != 'b' && *c != 't') {
            return {};
        }
    }
    std::string out(1, mode[0]);
    if (update) out += '+';
    return out;
}

// True when the entry is a plain file, or a link to one; links were already
// checked to stay inside the root by resolveRootPath.
bool isPlainFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::status(path, ec));
}

bool isUnder(const fs::path& canonical, const fs::path& root) {
    return std::mismatch(root.begin(), root.end(), canonical.begin(), canonical.end()).first == root.end();
}

// Windows-style wildcard match without regard to letter case: '*' takes any
// run of characters, '?' exactly one.
bool wildcardMatch(const std::string& pattern, const std::string& name) {
    size_t p = 0, n = 0;
    size_t starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || sim::lowerAscii(pattern[p]) == sim::lowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

struct ListedFile {
    std::string name;
    uint64_t size;
};

// A listing handle's snapshot, taken when the listing was opened.
struct Listing {
    std::vector<ListedFile> files;
    size_t next = 0;
};

// Handles are ids into this table, never pointers, so a stale or made-up
// handle is just an id that is not there. Ids are never reused.
std::map<uintptr_t, std::unique_ptr<Listing>>& listings() {
    static std::map<uintptr_t, std::unique_ptr<Listing>> table;
    return table;
}
uintptr_t nextListingId = 1;

Listing* findListing(HANDLE h) {
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return nullptr;
    auto it = listings().find(reinterpret_cast<uintptr_t>(h));
    return it == listings().end() ? nullptr : it->second.get();
}

void fill(const ListedFile& file, WIN32_FIND_DATAA* data) {
    data->dwFileAttributes = kAttributeNormal;
    data->nFileSizeHigh = static_cast<DWORD>(file.size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(file.size & 0xffffffffu);
    std::memset(data->cFileName, 0, sizeof data->cFileName);
    std::memcpy(data->cFileName, file.name.data(), file.name.size());
}

// The plain files of the folder whose names match pattern, in ascending byte
// order. folderPart is empty or ends with a separator.
std::vector<ListedFile> listFolder(const std::string& root, const std::string& folderPart,
                                   const std::string& pattern) {
    std::vector<ListedFile> files;
    std::optional<std::string> folder = folderPart.empty() ? sim::resolveRootPath(root, ".")
                                                           : sim::resolveRootPath(root, folderPart);
    if (!folder) return files;
    std::error_code ec;
    if (!fs::is_directory(*folder, ec)) return files;

    const bool wildcards = pattern.find_first_of("*?") != std::string::npos;
    if (!wildcards) {
        // One name, picked the way a path component is.
        std::optional<std::string> path = sim::resolveRootPath(root, folderPart + pattern);
        if (!path || !isPlainFile(*path)) return files;
        uint64_t size = fs::file_size(*path, ec);
        if (ec) return files;
        files.push_back({fs::path(*path).filename().string(), size});
    } else {
        const fs::path rootCanonical = fs::canonical(root, ec);
        if (ec) return files;
        fs::directory_iterator it(*folder, ec);
        if (ec) return files;
        for (const fs::directory_iterator end; it != end; it.increment(ec)) {
            if (ec) break;
            std::string name = it->path().filename().string();
            if (!wildcardMatch(pattern, name)) continue;
            // Only names the module can hand back to hostOpenFile.
            if (name.find('\\') != std::string::npos || sim::isRefusedPath(folderPart + name)) continue;
            std::error_code entryEc;
            if (it->is_symlink(entryEc)) {
                const fs::path target = fs::canonical(it->path(), entryEc);
                if (entryEc || !isUnder(target, rootCanonical)) continue;
            }
            if (!it->is_regular_file(entryEc)) continue;
            const uint64_t size = it->file_size(entryEc);
            if (entryEc) continue;
            files.push_back({std::move(name), size});
        }
        std::sort(files.begin(), files.end(),
                  [](const ListedFile& a, const ListedFile& b) { return a.name < b.name; });
    }
    // A name cut to fit would name another file; such a name is left out.
    std::erase_if(files, [](const ListedFile& f) { return f.name.size() >= static_cast<size_t>(MAX_PATH); });
    return files;
}

}  // namespace

namespace {

// The folder of a root-relative path in the writable layer, made there when
// the same folder exists in the layer or in the root. Nothing when it does
// not exist in either.
bool makeLayerFolder(const std::string& layer, const std::string& root, const std::string& relative) {
    size_t cut = relative.size();
    while (cut > 0 && !sim::isPathSeparator(relative[cut - 1])) --cut;
    if (cut == 0) return true;
    const std::string folder = relative.substr(0, cut);
    if (sim::resolveRootPath(layer, folder)) return true;
    if (!sim::resolveRootPath(root, folder)) return false;
    // Each missing component is made with the spelling of the root's entry.
    std::string made;
    size_t start = 0;
    while (start < folder.size()) {
        size_t end = start;
        while (end < folder.size() && !sim::isPathSeparator(folder[end])) ++end;
        if (end > start && !(end - start == 1 && folder[start] == '.')) {
            const std::string next = made + folder.substr(start, end - start);
            if (!sim::resolveRootPath(layer, next)) {
                std::optional<std::string> inRoot = sim::resolveRootPath(root, next);
                std::optional<std::string> parent = sim::resolveRootPath(layer, made.empty() ? "." : made);
                if (!inRoot || !parent) return false;
                std::error_code ec;
                fs::create_directory(fs::path(*parent) / fs::path(*inRoot).filename(), ec);
                if (ec) return false;
            }
            made = next + "/";
        }
        start = end + 1;
    }
    return true;
}

FILE* openPlain(const std::optional<std::string>& resolved, const std::string& fopenMode) {
    if (!resolved) return nullptr;
    std::error_code ec;
    const fs::file_status st = fs::status(*resolved, ec);
    // Only plain files: a folder is never opened, and a pipe or device could block.
    if (fs::exists(st) && !fs::is_regular_file(st)) return nullptr;
    return std::fopen(resolved->c_str(), fopenMode.c_str());
}

}  // namespace

namespace sim {

FILE* World::openFile(const std::string& relative, const char* mode) {
    if (mode == nullptr || sim::isRefusedPath(relative)) return nullptr;
    const std::string fopenMode = hostMode(mode);
    if (fopenMode.empty()) return nullptr;
    if (faults.openWillFail(relative)) return nullptr;

    const Options& o = options;
    const bool writes = fopenMode[0] != 'r' || fopenMode.size() > 1;
    if (o.writeDir.empty()) {
        return openPlain(sim::resolveRootPath(o.root, relative, fopenMode[0] != 'r'), fopenMode);
    }
    if (!writes) {
        if (std::optional<std::string> inLayer = sim::resolveRootPath(o.writeDir, relative))
            return openPlain(inLayer, fopenMode);
        return openPlain(sim::resolveRootPath(o.root, relative), fopenMode);
    }
    if (!makeLayerFolder(o.writeDir, o.root, relative)) return nullptr;
    std::optional<std::string> target = sim::resolveRootPath(o.writeDir, relative, true);
    if (!target) return nullptr;
    // A file the root has keeps the root's spelling in the layer, and appending
    // to or updating it starts from a copy of it.
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(*target, ec))) {
        std::optional<std::string> inRoot = sim::resolveRootPath(o.root, relative);
        if (inRoot && isPlainFile(*inRoot)) {
            target = (fs::path(*target).parent_path() / fs::path(*inRoot).filename()).string();
            if (fopenMode[0] != 'w' && !fs::copy_file(*inRoot, *target, ec)) return nullptr;
        }
    }
    return openPlain(target, fopenMode);
}

int World::removeFile(const std::string& relative) {
    // With a writable layer the root is never changed.
    std::optional<std::string> resolved =
        sim::resolveRootPath(options.writeDir.empty() ? options.root : options.writeDir, relative);
    if (!resolved || !isPlainFile(*resolved)) return 0;
    std::error_code ec;
    return fs::remove(*resolved, ec) && !ec ? 1 : 0;
}

}  // namespace sim

FILE* hostOpenFile(const char* path, const char* mode) {
    sim::Simulator* simulator = sim::Simulator::current();
    if (simulator == nullptr || path == nullptr) return nullptr;
    sim::World& w = sim::HostAccess::world(*simulator);
    FILE* f = w.openFile(path, mode);
    if (f && w.events) w.events->file(mode && (mode[0] != 'r' || std::strchr(mode, '+')) ? "write" : "read", path);
    return f;
}

int hostRemoveFile(const char* path) {
    sim::Simulator* simulator = sim::Simulator::current();
    if (simulator == nullptr || path == nullptr) return 0;
    sim::World& w = sim::HostAccess::world(*simulator);
    const int removed = w.removeFile(path);
    if (removed && w.events) w.events->file("remove", path);
    return removed;
}

HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data) {
    sim::Simulator* simulator = sim::Simulator::current();
    if (simulator == nullptr || pattern == nullptr || data == nullptr) return INVALID_HANDLE_VALUE;
    const std::string full(pattern);
    if (sim::isRefusedPath(full)) return INVALID_HANDLE_VALUE;

    size_t cut = full.size();
    while (cut > 0 && !sim::isPathSeparator(full[cut - 1])) --cut;
    const std::string namePattern = full.substr(cut);
    if (namePattern.empty()) return INVALID_HANDLE_VALUE;
    const std::string folderPart = full.substr(0, cut);

    auto listing = std::make_unique<Listing>();
    listing->files = listFolder(simulator->options().root, folderPart, namePattern);
    if (listing->files.empty()) return INVALID_HANDLE_VALUE;
    fill(listing->files[0], data);
    listing->next = 1;
    const uintptr_t id = nextListingId++;
    listings().emplace(id, std::move(listing));
    return reinterpret_cast<HANDLE>(id);
}

BOOL FindNextFileA(HANDLE h, WIN32_FIND_DATAA* data) {
    Listing* listing = findListing(h);
    if (listing == nullptr || data == nullptr || listing->next >= listing->files.size()) return 0;
    fill(listing->files[listing->next++], data);
    return 1;
}

BOOL FindClose(HANDLE h) {
    if (findListing(h) == nullptr) return 0;
    listings().erase(reinterpret_cast<uintptr_t>(h));
    return 1;
}
