// Key scripts: parsed, and when they parse, run over the bundled demo. The run
// starts in a folder of its own, so the script's relative output paths land
// there.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "core/script.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr size_t kMaxInput = 16 * 1024;
constexpr uint64_t kMaxFrames = 240;

// A script's output path that would leave the run's folder: not ours to run.
bool leavesRunFolder(const std::string& path) {
    return path.empty() || path[0] == '/' || path.find("..") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    sim::KeyScript script;
    if (!script.parse(std::string(reinterpret_cast<const char*>(data), size)).ok) return 0;
    if (script.lastFrame() > kMaxFrames) return 0;
    for (const sim::ScriptCommand& c : script.commands())
        if (c.isOutput() && leavesRunFolder(c.text)) return 0;

    const std::string layer = fuzz::freshFolder("key_script/layer");
    const std::string cwd = fuzz::freshFolder("key_script/run");
    if (chdir(cwd.c_str()) != 0) fuzz::fail("set-up", "cannot enter " + cwd);
    auto s = fuzz::makeSimulator(fuzz::bundledRoot(), layer);
    if (!s->loadScenario("Scenarios\\Karvex Demo.scn").ok) fuzz::fail("set-up", "the demo does not load");
    (void)sim::runFrames(*s, &script, script.lastFrame() + 1);
    fuzz::checkFiniteText("saved scenario", s->saveScenarioText());
    return 0;
}
