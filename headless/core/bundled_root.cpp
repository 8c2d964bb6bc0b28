// Where the bundled simulator root lives: at a path relative to the folder
// of the running program, recorded by the build. Nothing absolute is kept, so
// the source and build trees may be moved or copied together.
#include <filesystem>
#include <system_error>

#include "core/simulator.h"

namespace sim {

std::string bundledRoot() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    return (exe.parent_path() / KARVEX_ROOT_FROM_PROGRAM).lexically_normal().string();
}

}  // namespace sim
