// The world's handle look-ups, contract violations and chance.
#include <cstdio>
#include <cstdlib>

#include "core/world.h"

namespace sim {

namespace {

// splitmix64: small, fast and the same on every platform.
uint64_t splitmix64(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

World* g_currentWorld = nullptr;

void noCurrentSimulator(const char* where) {
    std::fprintf(stderr, "host contract violation: %s called with no current simulator\n", where);
    std::abort();
}

void World::violation(const std::string& rule) const {
    if (handler) {
        handler(rule);
        return;
    }
    std::fprintf(stderr, "host contract violation: %s\n", rule.c_str());
    std::abort();
}

VesselRec* World::badVessel(OBJHANDLE h, const char* where) const {
    if (h == nullptr) {
        violation(std::string(where) + ": null vessel handle");
        return nullptr;
    }
    const HandleParts p = decodeHandle(h);
    if (p.kind != Kind::Vessel) {
        violation(std::string(where) + ": not a vessel handle");
        return nullptr;
    }
    violation(std::string(where) + ": stale vessel handle (the vessel was deleted)");
    return nullptr;
}

VesselRec* World::findByName(const std::string& name) const {
    const auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
}

OBJHANDLE World::objectByName(const std::string& name) const {
    if (const VesselRec* v = findByName(name)) return v->view.handle;
    for (size_t i = 0; i < bodies.size(); ++i)
        if (equalsNoCase(bodies[i].name, name)) return bodyHandle(i);
    return nullptr;
}

double World::rand() {
    if (!scripted.empty()) {
        const double d = scripted.front();
        scripted.pop_front();
        return d;
    }
    // 53 random bits mapped onto [0, 1).
    return static_cast<double>(splitmix64(rngState) >> 11) * 0x1.0p-53;
}

}  // namespace sim
