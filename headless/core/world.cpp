// The world's handle look-ups and contract violations.
#include <cstdio>
#include <cstdlib>

#include "core/current_world.h"
#include "core/world.h"

namespace sim {

World* g_currentWorld = nullptr;

// With no world at hand there is no handler to ask, so unlike World::violation this always ends
// the process.
void noCurrentSimulator(const char* where) {
    std::fprintf(stderr, "host contract violation: %s called with no current simulator\n", where);
    std::abort();
}

// The event goes out before the focus changes, since the old vessel is still read from
// vessels.focus. Setting the same focus again tells nothing. destroyVessel clears the focus first,
// so its event names "none" as the old one.
void World::setFocus(OBJHANDLE h) {
    if (events && h != vessels.focus) {
        const VesselRec* from = findVessel(vessels.focus);
        const VesselRec* to = findVessel(h);
        if (to) events->focus(to->name, from ? std::string_view(from->name) : std::string_view("none"));
    }
    vessels.focus = h;
}

// When a handler is set and returns, the caller carries on and needs a fallback result, such as
// badVessel's null.
void World::violation(const std::string& rule) const {
    if (events) events->violation(rule);
    if (handler) {
        handler(rule);
        return;
    }
    std::fprintf(stderr, "host contract violation: %s\n", rule.c_str());
    std::abort();
}

// Reached from vesselOf once findVessel has failed, so a handle of the vessel kind that gets past
// both checks can only be stale.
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
    const auto it = vessels.byName.find(name);
    return it == vessels.byName.end() ? nullptr : it->second;
}

// Vessels come first, but createVessel refuses a body's name in any letter case.
OBJHANDLE World::objectByName(const std::string& name) const {
    if (const VesselRec* v = findByName(name)) return v->handle;
    for (size_t i = 0; i < bodies.size(); ++i)
        if (equalsNoCase(bodies[i].name, name)) return bodyHandle(i);
    return nullptr;
}

}  // namespace sim
