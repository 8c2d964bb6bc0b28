// The files a run writes (saved scenario, state, HUD picture and text): each
// replaced whole or left as it was, and no two of one run on the same file.
#pragma once

#include <string>
#include <vector>

#include "core/simulator.h"

namespace sim {

struct OutputFile {
    std::string hostPath;
    std::string text;
};

// Replaces every file with its text, or none of them: each text is written
// to a temporary file beside its target and, once every text is out and on
// disk, renamed into place. A failure (a folder that cannot be written, a
// full disk, a file-size limit) leaves the old files whole, removes the
// temporaries and names the path: "cannot write 'PATH'". A target that is a
// symbolic link keeps the link: the file it leads to is replaced. A replaced
// file keeps its permissions. Renaming is atomic per file only: should the
// second of two renames fail, the first file is already new.
Status replaceFiles(const std::vector<OutputFile>& files);
// Removes the temporary files of a replaceFiles still under way. Safe to
// call from a signal handler: it allocates nothing and only unlinks.
void removeStagedOutputs() noexcept;
Status replaceFile(const std::string& hostPath, const std::string& text);

// The absolute path a write to hostPath replaces: links in its folders and a
// link (or chain of links, also one leading nowhere yet) at its end resolved.
// Empty when a folder on the way does not exist as the system walks the path
// ("gone/../x" when gone is missing), or the path names no file.
std::string resolveOutputTarget(const std::string& hostPath);

// One output of a run, for the check below: who names it ("--save", "key
// script line 3 (save)") and the host path it writes.
struct NamedOutput {
    std::string source;
    std::string hostPath;
};

// Fails, naming both, when two outputs are one file: the same existing file
// (also through a symbolic or hard link), or, for files still to be made, the
// same path once every link on the way (dangling ones too) is followed to its
// final target. Fails too for an output whose folder does not exist.
Status checkDistinctOutputs(const std::vector<NamedOutput>& outputs);

}  // namespace sim
