// Root-relative paths as the module writes them ("config\\UMmutmp.cfg"),
// resolved onto the simulator's root folder without regard to letter case.
#pragma once

#include <optional>
#include <string>

namespace sim {

// True when the path must be refused: empty, absolute (leading '\\' or '/',
// or a drive letter such as "C:"), or holding a ".." component.
bool isRefusedPath(const std::string& relative);

// The canonical form used to compare paths: separators as '/', lower case,
// empty and "." components dropped. Empty for a refused path.
std::string canonicalPath(const std::string& relative);

// Maps a root-relative path onto an existing host path, matching each
// component case-insensitively (an exact match wins). With mayCreateLast the
// last component need not exist: an existing case-insensitive match is used,
// otherwise the name as written. Folders are never created. Nothing for a
// refused path or a missing component.
std::optional<std::string> resolveRootPath(const std::string& root, const std::string& relative,
                                           bool mayCreateLast = false);

}  // namespace sim
