// Whole runs of karvex-sim, through its own argument parser, scenario and
// key-script reading and output writer, in a folder of their own. The input
// is one item a line: "@ln TARGET NAME" (a symbolic link), "@dir NAME",
// "@file NAME" (an empty file), "@keys" (the lines after it are the key
// script s.keys), or else one argument. Checks: the exit code is one the
// program documents; after exit 0 every output it was asked for is a file of
// its own (no two outputs ended in one file); nothing besides the outputs,
// the write folder and the input's own files appears in the run's folder,
// and nothing in the root changes.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/output.h"
#include "core/script.h"
#include "fuzz/fuzz_support.h"

// The program's main, built into this target under another name.
int karvexSimMain(int argc, char** argv);

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxInput = 4096;
constexpr uint64_t kMaxFrames = 120;
constexpr int kExitOk = 0, kExitRunFailed = 1, kExitUsage = 2, kExitExpectFailed = 4;
constexpr char kWriteDir[] = "written";

// A relative path whose components are plain names: no '.', no "..", no
// empty one. The input's own links and folders use nothing else, so none of
// them leads out of the run's folder.
bool plainRelative(const std::string& p) {
    if (p.empty() || p[0] == '/') return false;
    for (const char c : p)
        if (static_cast<unsigned char>(c) < 0x20) return false;  // the system would cut a name at a zero byte
    for (const fs::path& part : fs::path(p))
        if (part.empty() || part == "." || part == "..") return false;
    return true;
}

// A path the program may be given: relative, and inside the run's folder
// once "." and ".." are folded.
bool staysInside(const std::string& p) {
    if (p.empty() || p[0] == '/' || p.find('\0') != std::string::npos) return false;
    const fs::path n = fs::path(p).lexically_normal();
    return n.empty() || *n.begin() != "..";
}

// Every entry below folder (links not followed), relative to it.
std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        out.insert(it->path().lexically_relative(folder).string());  // links left unresolved: a loop has no target
    return out;
}

// Names, sizes and times of the root's files: what a run must leave alone.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> snapshot(const fs::path& root) {
    std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e;
        out[it->path().string()] = {it->is_regular_file(e) ? it->file_size(e) : 0, it->last_write_time(e)};
    }
    return out;
}

struct Run {
    std::vector<std::string> args;
    std::string keys;
    bool hasKeys = false;
    std::vector<std::string> own;  // entries the input made itself
};

// The input as a run; false when it is not one this target runs (a path
// that leaves the folder, a run too long to fuzz).
bool readRun(const std::string& text, Run& run, const fs::path& folder) {
    bool inKeys = false;
    for (const std::string& line : fuzz::splitLines(text)) {
        if (inKeys) {
            run.keys += line + "\n";
            continue;
        }
        std::error_code ec;
        if (line.rfind("@ln ", 0) == 0) {
            const size_t cut = line.find(' ', 4);
            if (cut == std::string::npos) return false;
            const std::string target = line.substr(4, cut - 4), name = line.substr(cut + 1);
            if (!plainRelative(target) || !plainRelative(name)) return false;
            fs::create_symlink(target, folder / name, ec);
            run.own.push_back(name);
        } else if (line.rfind("@dir ", 0) == 0) {
            if (!plainRelative(line.substr(5))) return false;
            fs::create_directories(folder / line.substr(5), ec);
            run.own.push_back(line.substr(5));
        } else if (line.rfind("@file ", 0) == 0) {
            if (!plainRelative(line.substr(6))) return false;
            std::FILE* f = std::fopen((folder / line.substr(6)).c_str(), "wb");
            if (f) std::fclose(f);
            run.own.push_back(line.substr(6));
        } else if (line == "@keys") {
            inKeys = run.hasKeys = true;
        } else {
            // The program sees an argument as the system hands it: up to its
            // first zero byte.
            run.args.push_back(line.substr(0, line.find('\0')));
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    static const auto rootBefore = snapshot(fuzz::bundledRoot());
    // The program's path as it would be started: its modules/ folder holds
    // the vessel module it loads.
    static const std::string program = KARVEX_FUZZ_PROGRAM;
    const fs::path folder = fuzz::freshFolder("run/cwd");
    Run run;
    if (!readRun(std::string(reinterpret_cast<const char*>(data), size), run, folder)) return 0;
    if (run.hasKeys) {
        std::error_code ec;
        // Written through a link of the input's own, it would make a file no
        // output names.
        if (fs::symlink_status(folder / "s.keys", ec).type() != fs::file_type::not_found) return 0;
        std::FILE* f = std::fopen((folder / "s.keys").c_str(), "wb");
        if (!f) fuzz::fail("set-up", "cannot write the key script");
        std::fwrite(run.keys.data(), 1, run.keys.size(), f);
        std::fclose(f);
        run.own.push_back("s.keys");
    }

    // What the program will be asked to write, as its parser reads the
    // options: the last of each, with its value after '=' or next.
    std::map<std::string, std::string> option;
    for (size_t i = 0; i < run.args.size(); ++i) {
        const std::string& a = run.args[i];
        if (a.rfind("--", 0) != 0) continue;
        const size_t eq = a.find('=');
        if (eq != std::string::npos) option[a.substr(0, eq)] = a.substr(eq + 1);
        else if (i + 1 < run.args.size()) option[a] = run.args[++i];
    }
    for (const char* name : {"--root", "--write-dir", "--screen"})
        if (option.count(name)) return 0;  // the target sets these itself
    for (const auto& [name, value] : option)
        if (!staysInside(value) && name != "--frames" && name != "--step" && name != "--seed" &&
            name != "--film-every" && name != "--track-frame")
            return 0;
    for (const std::string& a : run.args)
        if (a.rfind("--", 0) != 0 && !staysInside(a)) return 0;  // a scenario path from elsewhere
    if (option.count("--frames") && std::strtoull(option["--frames"].c_str(), nullptr, 10) > kMaxFrames) return 0;
    sim::KeyScript script;
    if (option.count("--keys")) {
        if (!script.parse(run.keys).ok || script.lastFrame() > kMaxFrames) return 0;
    }

    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), run.args.begin(), run.args.end());
    argv.insert(argv.end(), {"--root", fuzz::bundledRoot(), "--write-dir", kWriteDir});
    std::vector<char*> argp;
    for (std::string& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);

    const fs::path before = fs::current_path();
    fs::current_path(folder);
    // The program's messages would drown the fuzzer's: they go nowhere.
    std::fflush(stderr);
    std::fflush(stdout);
    const int err = dup(STDERR_FILENO), out = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    dup2(null, STDOUT_FILENO);
    const int rc = karvexSimMain(static_cast<int>(argp.size()) - 1, argp.data());
    std::fflush(stderr);
    std::fflush(stdout);
    dup2(err, STDERR_FILENO);
    dup2(out, STDOUT_FILENO);
    close(null);
    close(err);
    close(out);

    if (rc != kExitOk && rc != kExitRunFailed && rc != kExitUsage && rc != kExitExpectFailed)
        fuzz::fail("exit code", "exit " + std::to_string(rc) + " is not one the program documents");

    // Asked for its help, the program prints it and does nothing else.
    bool help = !run.args.empty() && (run.args[0] == "help" || run.args[0] == "--version");
    for (const std::string& a : run.args) help = help || a == "--help" || a == "-h";

    // The outputs: the options' and the script's, each with the file it ends in.
    std::vector<std::string> outputs;
    for (const char* name : {"--save", "--state", "--hud", "--log", "--film", "--track", "--ship"})
        if (option.count(name)) outputs.push_back(option[name]);
    for (const char* picture : {"--hud", "--film"})  // each with its text beside it
        if (option.count(picture)) outputs.push_back(sim::hudTextPathFor(option[picture]));
    if (option.count("--keys"))
        for (const sim::NamedOutput& o : script.outputFiles()) outputs.push_back(o.hostPath);
    std::set<std::string> allowed;
    for (const std::string& o : run.own) allowed.insert(fs::path(o).lexically_normal().string());
    std::map<std::string, std::string> ends;  // resolved target -> the output naming it
    for (const std::string& o : outputs) {
        const std::string target = sim::resolveOutputTarget(o);
        std::error_code ec;
        allowed.insert(fs::path(target).lexically_relative(fs::canonical(fs::current_path(), ec)).string());
        allowed.insert(fs::path(o).lexically_normal().string());
        if ((rc != kExitOk && rc != kExitExpectFailed) || help) continue;
        if (!fs::is_regular_file(target, ec)) fuzz::fail("outputs", "exit 0 but output '" + o + "' was not written");
        auto [it, fresh] = ends.emplace(target, o);
        if (!fresh && fuzz::checkEnabled("collisions"))
            fuzz::fail("collisions", "outputs '" + it->second + "' and '" + o + "' were both written to " + target);
    }
    for (const std::string& e : entries(folder)) {
        if (e == kWriteDir || e.rfind(std::string(kWriteDir) + "/", 0) == 0) continue;
        bool ok = allowed.count(e) != 0;
        // Folders on the way to an output or an own entry.
        for (const std::string& a : allowed) ok = ok || a.rfind(e + "/", 0) == 0;
        if (!ok) fuzz::fail("stray file", "the run left '" + e + "', which no output names");
    }
    fs::current_path(before);
    if (snapshot(fuzz::bundledRoot()) != rootBefore) fuzz::fail("root", "the run changed the root");
    return 0;
}
