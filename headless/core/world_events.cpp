// What the world keeps for its events beyond what the event source sees:
// which animations are moving, and which vessels' lights a frame compares.
#include <algorithm>
#include <cstring>

#include "core/world.h"

namespace sim {

void World::startAnimation(VesselRec& v, UINT anim, double old, double now) {
    if (v.animFrom.size() <= anim) v.animFrom.resize(size_t{anim} + 1);
    v.animFrom[anim] = old;
    if (v.animEntry == VesselRec::kNotAnimating) {
        v.animEntry = static_cast<uint32_t>(animating.size());
        animating.push_back(MovingAnimations{&v});
    }
    MovingAnimations& m = animating[v.animEntry];
    m.moving |= uint64_t{1} << anim;
    m.changed |= uint64_t{1} << anim;
    events->mechanism(v, static_cast<int>(anim), true, old, now);
}

void World::stopAnimating(VesselRec& v) {
    const uint32_t i = v.animEntry;
    if (i == VesselRec::kNotAnimating) return;
    v.animEntry = VesselRec::kNotAnimating;
    if (i + 1 != animating.size()) {
        animating[i] = animating.back();
        animating[i].vessel->animEntry = i;
    }
    animating.pop_back();
}

void World::endFrameEvents(bool hudDrawn) {
    events->hudAndDebug(hudDrawn ? &hud.record : nullptr, std::string_view(hud.debug, strnlen(hud.debug, sizeof hud.debug)));

    // An animation that was moving and was not set anew in this frame stopped.
    for (size_t i = 0; i < animating.size();) {
        MovingAnimations& m = animating[i];
        for (uint64_t stopped = m.moving & ~m.changed; stopped != 0; stopped &= stopped - 1) {
            const int k = __builtin_ctzll(stopped);
            const VesselRec& v = *m.vessel;
            events->mechanism(v, k, false, v.animFrom[static_cast<size_t>(k)],
                              v.animationStates[static_cast<size_t>(k)]);
        }
        m.moving &= m.changed;
        m.changed = 0;
        if (m.moving == 0) {
            stopAnimating(*m.vessel);  // the last entry takes its place
        } else {
            ++i;
        }
    }

    // Lights: every vessel's in a small world; in a large one, those of the
    // vessels an event concerned, of those never seen, and a few more in turn.
    const std::vector<VesselRec*>& list = vessels.list;
    if (beaconTotal <= EventSource::kLightsEveryFrame) {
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
