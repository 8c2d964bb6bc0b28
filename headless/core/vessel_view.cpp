// The copies of a vessel that the simulator hands out (VesselView), made
// from the world's record of it.
#include <algorithm>
#include <iterator>

#include "core/world.h"

namespace sim {

namespace {

// The name of the vessel at the other end of a link, empty when none.
std::string peerName(const World& w, OBJHANDLE peer) {
    // Both a null peer and a handle whose vessel is gone give an empty name, because findVessel
    // matches the whole handle against the one the record holds.
    const VesselRec* p = peer ? w.findVessel(peer) : nullptr;
    return p ? p->name : std::string();
}

}  // namespace

// Builds the view field by field, then list by list in the record's order, so an index into a list
// of the record means the same element in the view. Peers are looked up through this world, and
// the record itself is left untouched.
VesselView World::viewOf(const VesselRec& v) const {
    VesselView out{};
    out.handle = v.handle;
    out.name = v.name;
    out.className = v.className;
    out.iface = v.iface;
    out.hasVisual = v.hasVisual;
    // A vessel whose deletion was asked for during a frame or a load stays in the world until
    // flushDeletions runs, so a view can show this flag set.
    out.deletionPending = v.deletionPending;

    out.refBody = v.refBody;
    out.landed = v.landed;
    out.rpos = v.rpos;
    out.rvel = v.rvel;
    out.rot = v.rot;
    out.vrot = v.vrot;
    out.surfLng = v.surfLng;
    out.surfLat = v.surfLat;
    out.surfHdg = v.surfHdg;
    out.emptyMass = v.emptyMass;
    out.mass = v.mass;

    out.size = v.size;
    out.pmi = v.pmi;
    out.cs = v.cs;
    out.rotDrag = v.rotDrag;
    // std::copy checks no bounds: the view's array must hold at least as many elements as the
    // record's. The same goes for the touchdown points below.
    std::copy(std::begin(v.cw), std::end(v.cw), std::begin(out.cw));
    out.trimScale = v.trimScale;
    out.frictionLng = v.frictionLng;
    out.frictionLat = v.frictionLat;
    std::copy(std::begin(v.touchdown), std::end(v.touchdown), std::begin(out.touchdown));
    out.transponder = v.transponder;
    out.navRadios = v.navRadios;
    out.cameraOffset = v.cameraOffset;
    out.cameraDir = v.cameraDir;
    out.adCtrlMode = v.adCtrlMode;

    out.propellants.reserve(v.propellants.size());
    for (const Tank& p : v.propellants)
        out.propellants.push_back(PropellantView{p.handle, p.maxMass, p.mass, p.efficiency, p.requestedMass});
    out.thrusters.reserve(v.thrusters.size());
    for (const Thruster& t : v.thrusters) {
        // The thruster goes in with no exhausts and is then filled through tv. The reference stays
        // good because nothing is added to out.thrusters until the next turn of the loop.
        ThrusterView& tv = out.thrusters.emplace_back(
            ThrusterView{t.handle, t.pos, t.dir, t.maxThrust, t.isp, t.tank, t.ispRef, t.pRef, {}});
        tv.exhausts.reserve(t.exhausts.size());
        // An exhaust keeps its texture as an index plus one, with 0 for none. A stored 3 gives the
        // handle of index 2 and the entry registry.textures[2]; a stored 0 must be caught first,
        // or the subtraction would index outside the list.
        for (const Exhaust& e : t.exhausts)
            tv.exhausts.push_back(e.texture == 0 ? ExhaustView{e.lscale, e.wscale, e.pos, e.dir, nullptr, {}}
                                                 : ExhaustView{e.lscale, e.wscale, e.pos, e.dir, textureHandle(e.texture - 1),
                                                               registry.textures[e.texture - 1]});
    }
    // Copied by iterators, so the view's list keeps its own memory source and not the record's pmr
    // resource.
    out.thrusterLevels.assign(v.thrusterLevels.begin(), v.thrusterLevels.end());
    out.groups.reserve(v.groups.size());
    for (const ThrusterGroup& g : v.groups) out.groups.push_back(GroupView{g.type, g.thrusters});
    out.meshes.reserve(v.meshes.size());
    for (const MeshEntry& m : v.meshes) out.meshes.push_back(MeshView{m.name, m.visibility, m.offset, m.groups});
    out.animations.reserve(v.animations.size());
    for (const Animation& a : v.animations) {
        AnimationView& av = out.animations.emplace_back(AnimationView{a.initialState, {}});
        av.components.reserve(a.components.size());
        for (const AnimComponent& c : a.components)
            av.components.push_back(AnimComponentView{c.state0, c.state1, c.transform, c.parent});
    }
    out.animationStates.assign(v.animationStates.begin(), v.animationStates.end());
    out.beacons.reserve(v.beacons.size());
    for (const BEACONLIGHTSPEC* b : v.beacons) out.beacons.push_back(BeaconView{b});
    out.attachments.reserve(v.attachments.size());
    // attachments and attachLinks run in parallel: entry i of one belongs to entry i of the other,
    // so they must stay equally long. The peer is stored as a name, empty when the point is free.
    for (size_t i = 0; i < v.attachments.size(); ++i) {
        const AttachPoint& a = v.attachments[i];
        out.attachments.push_back(
            AttachmentView{a.handle, a.toParent, a.id, a.pos, a.dir, a.rot, a.loose, peerName(*this, v.attachLinks[i].peer)});
    }
    out.docks.reserve(v.docks.size());
    // Docks pair with dockLinks by index in the same way, the mate's handle becoming a name.
    for (size_t i = 0; i < v.docks.size(); ++i) {
        const DockPort& d = v.docks[i];
        out.docks.push_back(DockView{d.handle, d.pos, d.dir, d.rot, peerName(*this, v.dockLinks[i].mate)});
    }
    out.meshTransforms.reserve(v.meshTransforms.size());
    for (const MeshTransformCall& m : v.meshTransforms) out.meshTransforms.push_back(MeshTransformRecord{m.visual, m.transform});
    return out;
}

}  // namespace sim
