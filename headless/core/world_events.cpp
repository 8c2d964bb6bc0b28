// What the world keeps for its events beyond what the event source sees:
// which animations are moving, and which vessels' lights a frame compares.
#include <algorithm>
#include <cstring>

#include "core/world.h"

namespace sim {

void World::startAnimation(VesselRec& v, UINT anim, double old, double now) {
    if (v.animFrom.size() <= anim) v.animFrom.resize(size_t{anim} + 1);
    v.animFrom[anim] = old;
    if (v.animMoving == 0) animating.push_back(&v);
    v.animMoving |= uint64_t{1} << anim;
    events->mechanism(v, static_cast<int>(anim), true, old, now);
}

void World::endFrameEvents(bool hudDrawn) {
    events->hudAndDebug(hudDrawn ? &hud.record : nullptr, std::string_view(hud.debug, strnlen(hud.debug, sizeof hud.debug)));

    // An animation that was moving and was not set anew in this frame stopped.
    for (size_t i = 0; i < animating.size();) {
        VesselRec* v = animating[i];
        for (uint64_t stopped = v->animMoving & ~v->animChanged; stopped != 0; stopped &= stopped - 1) {
            const int k = __builtin_ctzll(stopped);
            events->mechanism(*v, k, false, v->animFrom[static_cast<size_t>(k)],
                              v->animationStates[static_cast<size_t>(k)]);
        }
        v->animMoving &= v->animChanged;
        v->animChanged = 0;
        if (v->animMoving == 0) {
            animating[i] = animating.back();
            animating.pop_back();
        } else {
            ++i;
        }
    }

    // Lights: every vessel's in a small world; in a large one, those of the
    // vessels an event concerned, of those never seen, and a few more in turn.
    const std::vector<VesselRec*>& list = vessels.list;
    size_t total = 0;
    for (size_t i = 0; i < list.size() && total <= EventSource::kLightsEveryFrame; ++i) total += list[i]->beacons.size();
    if (total <= EventSource::kLightsEveryFrame) {
        for (VesselRec* v : list) events->compareLights(*v, v->slot, v->generation);
    } else {
        for (OBJHANDLE h : events->touched())
            if (VesselRec* v = findVessel(h)) events->compareLights(*v, v->slot, v->generation);
        for (size_t seen = 0, budget = 0; seen < list.size() && budget < EventSource::kLightsPerSweep; ++seen) {
            if (lightSweep >= list.size()) lightSweep = 0;
            VesselRec* v = list[lightSweep++];
            events->compareLights(*v, v->slot, v->generation);
            budget += v->beacons.size() + 1;
        }
    }
    events->finishFrame();
}

}  // namespace sim
