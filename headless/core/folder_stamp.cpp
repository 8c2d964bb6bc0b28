// hostFolderStamp: the folder's identity and modification time, folded into
// one number.
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "core/paths.h"
#include "core/simulator.h"
#include "host/files.h"

namespace {

// File times advance in ticks of the kernel's coarse clock (a few
// milliseconds), and on some file systems in whole seconds; a folder
// modified less than this long ago may still change without a new time.
constexpr int64_t kSettleNanoseconds = 2'000'000'000;

int64_t nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

uint64_t mix(uint64_t h, uint64_t v) {
    // FNV-1a over the eight bytes of v.
    for (int i = 0; i < 8; ++i) {
        h ^= (v >> (8 * i)) & 0xffu;
        h *= 0x100000001b3ull;
    }
    return h;
}

}  // namespace

uint64_t hostFolderStamp(const char* path) {
    sim::Simulator* simulator = sim::Simulator::current();
    if (simulator == nullptr || path == nullptr) return 0;
    const std::optional<std::string> folder = sim::resolveRootPath(simulator->options().root, path);
    struct stat st {};
    if (!folder || ::stat(folder->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const int64_t modified = nanoseconds(st.st_mtim);
    if (nanoseconds(now) - modified < kSettleNanoseconds) return 0;
    uint64_t h = 0xcbf29ce484222325ull;
    h = mix(h, static_cast<uint64_t>(st.st_dev));
    h = mix(h, static_cast<uint64_t>(st.st_ino));
    h = mix(h, static_cast<uint64_t>(modified));
    return h == 0 ? 1 : h;
}
