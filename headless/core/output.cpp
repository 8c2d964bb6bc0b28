#include "core/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unordered_map>

namespace sim {
namespace fs = std::filesystem;
namespace {

Status cannotWrite(const std::string& hostPath) { return Status::Fail("cannot write '" + hostPath + "'"); }

// The temporary files being written, in fixed buffers, so that a signal that
// stops the program half-way can remove them without allocating.
constexpr int kMaxStaged = 16;
constexpr size_t kStagedPathMax = 4096;
char stagedPath[kMaxStaged][kStagedPathMax];
volatile std::sig_atomic_t stagedInUse[kMaxStaged];

// The slot that now holds temp, or -1 when none is free or it is too long
// (such a file is still removed on every path but a signal's).
int noteStaged(const std::string& temp) {
    if (temp.size() >= kStagedPathMax) return -1;
    for (int i = 0; i < kMaxStaged; ++i) {
        if (stagedInUse[i]) continue;
        std::memcpy(stagedPath[i], temp.c_str(), temp.size() + 1);
        stagedInUse[i] = 1;
        return i;
    }
    return -1;
}

void forgetStaged(int slot) {
    if (slot >= 0) stagedInUse[slot] = 0;
}

bool writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

struct Staged {
    std::string target;
    std::string temp;
    int slot = -1;  // in the list a stopping signal clears
};

// Writes text to a new temporary file in target's folder; false (with
// nothing left behind) when any step fails.
bool stage(const std::string& target, const std::string& text, std::string& temp, int& slot) {
    static unsigned serial = 0;
    const fs::path t(target);
    const fs::path folder = t.has_parent_path() ? t.parent_path() : fs::path(".");
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%u", static_cast<long>(::getpid()), ++serial);
        temp = (folder / ("." + t.filename().string() + suffix)).string();
        forgetStaged(slot);
        slot = noteStaged(temp);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        forgetStaged(slot);
        slot = -1;
        return false;
    }
    struct stat old {};
    bool ok = true;
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    ok = ok && writeAll(fd, text) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(temp.c_str());
        forgetStaged(slot);
        slot = -1;
    }
    return ok;
}

// What two outputs share when they are one file: the file's identity when
// it exists (hard links included), else the path the writer will create.
std::string fileIdentity(const std::string& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0)
        return "file " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    return "path " + target;
}

}  // namespace

std::string resolveOutputTarget(const std::string& hostPath) {
    std::error_code ec;
    fs::path p = fs::absolute(hostPath, ec);
    if (ec || p.filename().empty()) return {};
    // Bounded as the system bounds a chain of links; a longer chain or a
    // loop ends at a link, which the rename then replaces.
    constexpr int kMaxLinkHops = 40;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        // The folder as the system walks it: "x/.." through a missing x is
        // no folder, though it would fold away as text.
        if (!fs::is_directory(p.parent_path(), ec)) return {};
        const fs::path folder = fs::canonical(p.parent_path(), ec);
        if (ec) return {};
        p = folder / p.filename();
        if (!fs::is_symlink(p, ec)) break;
        const fs::path next = fs::read_symlink(p, ec);
        if (ec) break;
        p = next.is_absolute() ? next : folder / next;
        if (p.filename().empty()) return {};
    }
    return p.string();
}

Status replaceFiles(const std::vector<OutputFile>& files) {
    std::vector<Staged> staged;
    staged.reserve(files.size());
    auto discard = [&staged](size_t from) {
        for (size_t i = from; i < staged.size(); ++i) {
            ::unlink(staged[i].temp.c_str());
            forgetStaged(staged[i].slot);
        }
    };
    for (const OutputFile& f : files) {
        Staged s{resolveOutputTarget(f.hostPath), {}};
        if (s.target.empty() || !stage(s.target, f.text, s.temp, s.slot)) {
            discard(0);
            return cannotWrite(f.hostPath);
        }
        staged.push_back(std::move(s));
    }
    for (size_t i = 0; i < staged.size(); ++i) {
        if (std::rename(staged[i].temp.c_str(), staged[i].target.c_str()) != 0) {
            discard(i);
            return cannotWrite(files[i].hostPath);
        }
        forgetStaged(staged[i].slot);
    }
    return Status::Ok();
}

void removeStagedOutputs() noexcept {
    for (int i = 0; i < kMaxStaged; ++i) {
        if (!stagedInUse[i]) continue;
        ::unlink(stagedPath[i]);
        stagedInUse[i] = 0;
    }
}

Status replaceFile(const std::string& hostPath, const std::string& text) {
    return replaceFiles({OutputFile{hostPath, text}});
}

Status checkDistinctOutputs(const std::vector<NamedOutput>& outputs) {
    // Each output by the file the writer will replace, once: linear in the
    // number of outputs, however many a script names.
    std::unordered_map<std::string, size_t> seen;
    seen.reserve(outputs.size());
    for (size_t i = 0; i < outputs.size(); ++i) {
        const NamedOutput& o = outputs[i];
        const std::string target = resolveOutputTarget(o.hostPath);
        if (target.empty()) {
            const fs::path folder = fs::path(o.hostPath).parent_path();
            return Status::Fail("cannot write '" + o.hostPath + "' (" + o.source + "): no folder '" +
                                (folder.empty() ? std::string(".") : folder.string()) + "'");
        }
        const auto [it, fresh] = seen.emplace(fileIdentity(target), i);
        if (fresh) continue;
        const NamedOutput& first = outputs[it->second];
        return Status::Fail(first.source + " '" + first.hostPath + "' and " + o.source + " '" + o.hostPath +
                            "' are the same file");
    }
    return Status::Ok();
}

}  // namespace sim
