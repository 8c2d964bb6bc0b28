// Vessel classes: classes registered in-process, built-in classes, and classes
// named by a class configuration file whose module is loaded with dlopen.
#include <cerrno>
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>

#include "core/paths.h"
#include "core/world.h"
#include "host/files.h"

namespace sim {

namespace {

bool isModuleNameSafe(const std::string& name) {
    if (name.empty() || name.find("..") != std::string::npos) return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

// Reads "Module = NAME" from a class configuration file.
std::string moduleNameOf(FILE* f) {
    char line[512];
    std::string module;
    while (std::fgets(line, sizeof line, f)) {
        std::string text = line;
        const size_t eq = text.find('=');
        if (eq == std::string::npos) continue;
        if (!equalsNoCase(trim(text.substr(0, eq), kWhiteSpace), "Module")) continue;
        module = trim(text.substr(eq + 1), kWhiteSpace);
        break;
    }
    return module;
}

// A module file NAME.so in a folder, matched without regard to letter case.
std::string findModuleFile(const std::string& folder, const std::string& name) {
    namespace fs = std::filesystem;
    const std::string wanted = name + ".so";
    std::error_code ec;
    const fs::path exact = fs::path(folder) / wanted;
    if (fs::is_regular_file(exact, ec)) return exact.string();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && equalsNoCase(it->path().filename().string(), wanted)) return it->path().string();
    }
    return {};
}

}  // namespace

void World::registerClass(const std::string& className, OVC_INIT init, OVC_EXIT exit) {
    for (ClassEntry& c : registry.classes) {
        if (equalsNoCase(c.name, className)) {
            c.init = init;
            c.exit = exit;
            return;
        }
    }
    registry.classes.push_back(ClassEntry{className, false, init, exit});
}

void World::registerBuiltin(const std::string& nameOrPrefix, bool isPrefix, OVC_INIT init, OVC_EXIT exit) {
    registry.builtins.push_back(ClassEntry{nameOrPrefix, isPrefix, init, exit});
}

bool World::resolveClass(const std::string& className, OVC_INIT& init, OVC_EXIT& exit, std::string& cfgPath,
                         std::string* error) {
    for (const ClassEntry& c : registry.classes) {
        if (equalsNoCase(c.name, className)) {
            init = c.init;
            exit = c.exit;
            return true;
        }
    }
    for (const ClassEntry& c : registry.builtins) {
        if (c.isPrefix ? startsWithNoCase(className, c.name) : equalsNoCase(c.name, className)) {
            init = c.init;
            exit = c.exit;
            return true;
        }
    }
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (className.empty() || isRefusedPath(className)) return fail("unknown vessel class \"" + className + "\"");

    FILE* f = nullptr;
    for (const char* folder : {"Config\\Vessels\\", "Config\\"}) {
        cfgPath = std::string(folder) + className + ".cfg";
        errno = 0;
        f = openFile(cfgPath, "r");
        if (f) break;
        if (errno == ENOMEM) return fail("out of memory opening the file of class \"" + className + "\"");
    }
    if (f == nullptr) return fail("unknown vessel class \"" + className + "\"");
    const std::string module = moduleNameOf(f);
    std::fclose(f);
    if (!isModuleNameSafe(module)) return fail("class \"" + className + "\": missing or unusable Module line");

    const std::string key = lowerCase(module);
    for (const ModuleEntry& m : registry.modules) {
        if (m.name == key) {
            init = m.init;
            exit = m.exit;
            return true;
        }
    }
    // The root's own Modules folder resolves like every root path (no link out of
    // the root is followed); the extra folders are the program's own.
    std::string file = resolveRootPath(options.root, "Modules\\" + module + ".so").value_or("");
    for (const std::string& folder : options.modulePaths) {
        if (!file.empty()) break;
        file = findModuleFile(folder, module);
    }
    if (file.empty()) return fail("class \"" + className + "\": module " + module + ".so not found");
    void* lib = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        const char* why = dlerror();
        return fail("class \"" + className + "\": cannot load " + file + ": " + (why ? why : "unknown error"));
    }
    ModuleEntry m;
    m.name = key;
    m.handle = lib;
    m.init = reinterpret_cast<OVC_INIT>(dlsym(lib, "ovcInit"));
    m.exit = reinterpret_cast<OVC_EXIT>(dlsym(lib, "ovcExit"));
    if (m.init == nullptr || m.exit == nullptr) {
        dlclose(lib);
        return fail("class \"" + className + "\": " + file + " does not export ovcInit and ovcExit");
    }
    registry.modules.push_back(m);
    init = m.init;
    exit = m.exit;
    return true;
}

void World::unloadModules() {
    for (ModuleEntry& m : registry.modules)
        if (m.handle) dlclose(m.handle);
    registry.modules.clear();
}

}  // namespace sim
