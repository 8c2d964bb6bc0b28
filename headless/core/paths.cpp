// Root-relative paths resolved onto the host file system without regard to
// letter case, never leaving the root folder.
#include "core/paths.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/text.h"

namespace fs = std::filesystem;

namespace sim {
namespace {

// The components that name something: empty ones (doubled separators) and "."
// are dropped. The caller has already refused absolute paths and "..".
std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !isPathSeparator(path[end])) ++end;
        std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

bool isUnder(const fs::path& canonical, const fs::path& root) {
    return std::mismatch(root.begin(), root.end(), canonical.begin(), canonical.end()).first == root.end();
}

// The entry of folder that stands for name: the exact name when it is there,
// otherwise the case-insensitive match that sorts first by bytes. Empty when
// there is none or the folder cannot be read.
std::string matchEntry(const fs::path& folder, std::string_view name) {
    std::error_code ec;
    // The exact name is asked for at once: a folder of many files is read
    // only for a name spelt in another letter case.
    if (name != "." && name != ".." && name.find('\0') == std::string_view::npos &&
        fs::exists(fs::symlink_status(folder / name, ec)))
        return std::string(name);
    fs::directory_iterator it(folder, ec);
    if (ec) return {};
    std::string best;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return {};
        std::string entry = it->path().filename().string();
        if (entry == name) return entry;
        if (equalsNoCase(entry, name) && (best.empty() || entry < best)) best = std::move(entry);
    }
    if (ec) return {};
    return best;
}

}  // namespace

bool isRefusedPath(const std::string& relative) {
    if (relative.empty()) return true;
    if (isPathSeparator(relative[0])) return true;
    if (relative.size() >= 2 && relative[1] == ':') {
        char drive = lowerAscii(relative[0]);
        if (drive >= 'a' && drive <= 'z') return true;
    }
    // A name cannot hold a zero byte; the host call would cut the path there.
    if (relative.find('\0') != std::string::npos) return true;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = start;
        while (end < relative.size() && !isPathSeparator(relative[end])) ++end;
        if (end - start == 2 && relative[start] == '.' && relative[start + 1] == '.') return true;
        start = end + 1;
    }
    return false;
}

std::string canonicalPath(const std::string& relative) {
    if (isRefusedPath(relative)) return {};
    std::string out;
    for (std::string_view part : components(relative)) {
        if (!out.empty()) out += '/';
        for (char c : part) out += lowerAscii(c);
    }
    return out;
}

std::optional<std::string> resolveRootPath(const std::string& root, const std::string& relative,
                                           bool mayCreateLast) {
    if (isRefusedPath(relative)) return std::nullopt;
    std::error_code ec;
    const fs::path rootCanonical = fs::canonical(root, ec);
    if (ec) return std::nullopt;
    if (!fs::is_directory(rootCanonical, ec)) return std::nullopt;

    const std::vector<std::string_view> parts = components(relative);
    fs::path folder = rootCanonical;
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        std::string entry = matchEntry(folder, parts[i]);
        if (entry.empty()) {
            if (!last || !mayCreateLast) return std::nullopt;
            return (folder / std::string(parts[i])).string();
        }
        const fs::path candidate = folder / entry;
        if (last) {
            // The entry itself is handed back so that removing a link removes
            // the link; whatever it points at has to lie inside the root.
            const fs::file_status link = fs::symlink_status(candidate, ec);
            if (ec) return std::nullopt;
            if (fs::is_symlink(link)) {
                const fs::path target = fs::canonical(candidate, ec);
                if (ec || !isUnder(target, rootCanonical)) return std::nullopt;
            }
            return candidate.string();
        }
        fs::path next = fs::canonical(candidate, ec);
        if (ec || !isUnder(next, rootCanonical) || !fs::is_directory(next, ec)) return std::nullopt;
        folder = std::move(next);
    }
    return folder.string();
}

}  // namespace sim
