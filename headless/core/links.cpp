// Attachments and docking: the links between vessels and the walks that
// keep linked vessels where their links put them.
#include <algorithm>
#include <cmath>

#include "core/attitude.h"
#include "core/physics.h"
#include "core/world.h"

namespace sim {

// The pose that puts point b of a follower onto point a of an anchor: the
// positions coincide, the directions point against each other and the
// rotation references line up. Used for attachments and docking ports.
// Positions are relative to the anchor's reference body.
static void alignTo(const MATRIX3& anchorRot, const VECTOR3& anchorPos, const VECTOR3& aPos, const VECTOR3& aDir,
                    const VECTOR3& aRot, const VECTOR3& bPos, const VECTOR3& bDir, const VECTOR3& bRot,
                    MATRIX3& rot, VECTOR3& pos) {
    const MATRIX3 target = mul(anchorRot, pointFrame(-aDir, aRot));
    rot = mul(target, transpose(pointFrame(bDir, bRot)));
    pos = anchorPos + mul(anchorRot, aPos) - mul(rot, bPos);
}

// Moves follower so that its point fp meets the anchor's point ap, moving and
// turning with the anchor. While a scenario loads, a follower already there
// keeps its loaded values to the bit, so that saving again writes the same
// text. Points are attachment points or docking ports.
template <typename AnchorPoint, typename FollowerPoint>
static void joinPoints(const World& w, VesselRec& follower, const VesselRec& anchor, const AnchorPoint& ap,
                       const FollowerPoint& fp) {
    MATRIX3 rot;
    VECTOR3 rpos;
    alignTo(anchor.rot, anchor.rpos, ap.pos, ap.dir, ap.rot, fp.pos, fp.dir, fp.rot, rot, rpos);
    // An anchor at the edge of the world puts its follower no farther out
    // than a scenario may place a vessel, so that what is saved loads again.
    rpos = clampComponents(rpos, kMaxPosition);
    if (w.loading && w.closePose(follower, anchor, rot, rpos)) return;
    follower.landed = false;
    follower.refBody = anchor.refBody;
    follower.rot = rot;
    follower.rpos = rpos;
    follower.rvel = anchor.rvel;
    follower.vrot = anchor.vrot;
}

bool World::closePose(const VesselRec& v, const VesselRec& anchor, const MATRIX3& rot, const VECTOR3& rpos) const {
    constexpr double kPosTolerance = 1e-3;  // m
    constexpr double kRotTolerance = 1e-6;  // per matrix element
    if (v.landed || v.refBody != anchor.refBody) return false;
    if (length(v.rpos - rpos) > kPosTolerance) return false;
    const double* a = &v.rot.m11;
    const double* b = &rot.m11;
    for (int i = 0; i < 9; ++i)
        if (std::fabs(a[i] - b[i]) > kRotTolerance) return false;
    return true;
}

void World::collectAssembly(VesselRec& first) {
    const uint64_t mark = ++links.walkStamp;
    links.assembly.clear();
    links.assembly.push_back(&first);
    first.visitStamp = mark;
    first.walkIndex = 0;
    for (size_t i = 0; i < links.assembly.size(); ++i) {
        for (const DockLink& l : links.assembly[i]->dockLinks) {
            VesselRec* m = findVessel(l.mate);
            if (m && m->visitStamp != mark) {
                m->visitStamp = mark;
                m->walkIndex = links.assembly.size();
                links.assembly.push_back(m);
            }
        }
    }
}

void World::followDocked(const VesselRec* hold) {
    // Each member follows the first of its mates that the walk reached before
    // it, port by port in port order; walkIndex says where a mate stands, so
    // a chain of any length costs its length.
    for (size_t i = 1; i < links.assembly.size(); ++i) {
        VesselRec* a = links.assembly[i];
        if (a->parent || a == hold) continue;
        for (size_t p = 0; p < a->dockLinks.size(); ++p) {
            VesselRec* m = findVessel(a->dockLinks[p].mate);
            if (m == nullptr || m->walkIndex >= i) continue;
            joinPoints(*this, *a, *m, m->docks[static_cast<size_t>(a->dockLinks[p].matePort)], a->docks[p]);
            break;
        }
    }
}

VesselRec* World::hangingMate(VesselRec& v) {
    if (v.dockLinks.empty()) return nullptr;
    collectAssembly(v);
    for (size_t i = 1; i < links.assembly.size(); ++i)
        if (links.assembly[i]->parent && &topOf(*links.assembly[i]) != &v) return links.assembly[i];
    return nullptr;
}

VesselRec& World::topOf(VesselRec& v) {
    if (v.parent == nullptr) return v;
    if (v.topStamp == links.attachEpoch)
        if (VesselRec* t = findVessel(v.top)) return *t;
    // Up to a vessel that hangs on none or knows its top; everything passed
    // on the way learns it too. attach() makes no rings, so the walk ends.
    links.topChain.clear();
    VesselRec* top = &v;
    for (VesselRec* c = &v;;) {
        if (c->parent == nullptr) {
            top = c;
            break;
        }
        if (c->topStamp == links.attachEpoch)
            if (VesselRec* t = findVessel(c->top)) {
                top = t;
                break;
            }
        links.topChain.push_back(c);
        VesselRec* p = findVessel(c->parent);
        if (p == nullptr) {
            top = c;
            break;
        }
        c = p;
    }
    for (VesselRec* c : links.topChain) {
        c->top = top->handle;
        c->topStamp = links.attachEpoch;
    }
    return *top;
}

void World::followParents() {
    if (links.attachedChildren == 0) return;
    // Parents first: walk up from each vessel to one already placed (or the
    // top of its chain), then place downwards. A parent that hangs on nothing
    // but is docked to a vessel hanging on another chain goes where that
    // vessel's docks take it, so the walk goes on from there: its children
    // are placed after it moved, not a frame behind it. Every vessel is walked once, so a chain of
    // any length costs its length.
    const uint64_t mark = ++links.placeStamp;
    for (VesselRec* v : vessels.list) {
        if (v->parent == nullptr || v->placeStamp == mark) continue;
        links.chain.clear();
        for (VesselRec* c = v; c && c->placeStamp != mark;) {
            c->placeStamp = mark;
            if (c->parent) {
                links.chain.push_back(c);
                c = findVessel(c->parent);
            } else {
                c = hangingMate(*c);
            }
        }
        for (auto it = links.chain.rbegin(); it != links.chain.rend(); ++it) {
            VesselRec* child = *it;
            VesselRec* parent = findVessel(child->parent);
            if (parent == nullptr || child->parentPoint < 0 || child->parentChildPoint < 0) continue;
            joinPoints(*this, *child, *parent, parent->attachments[static_cast<size_t>(child->parentChildPoint)],
                       child->attachments[static_cast<size_t>(child->parentPoint)]);
            // Whatever is docked to a hanging vessel comes with it, except
            // the top of its own chain, which the chain follows.
            if (!child->dockLinks.empty()) {
                collectAssembly(*child);
                if (links.assembly.size() > 1) followDocked(&topOf(*child));
            }
        }
    }
}

// ---- Attachments and docking ---------------------------------------------------------

bool World::attach(VesselRec& parent, int parentPoint, VesselRec& child, int childPoint, bool checkRing) {
    if (&parent == &child || child.parent) return false;
    if (parentPoint < 0 || static_cast<size_t>(parentPoint) >= parent.attachments.size()) return false;
    if (childPoint < 0 || static_cast<size_t>(childPoint) >= child.attachments.size()) return false;
    if (parent.attachments[static_cast<size_t>(parentPoint)].toParent) return false;
    if (!child.attachments[static_cast<size_t>(childPoint)].toParent) return false;
    if (parent.attachLinks[static_cast<size_t>(parentPoint)].peer) return false;
    if (child.attachLinks[static_cast<size_t>(childPoint)].peer) return false;
    // No rings: the child may not be the parent's ancestor. Every vessel has
    // one parent at most and no ring is ever made, so the walk ends.
    if (checkRing)
        for (VesselRec* a = findVessel(parent.parent); a; a = findVessel(a->parent))
            if (a == &child) return false;

    parent.attachLinks[static_cast<size_t>(parentPoint)] = AttachLink{child.handle, childPoint};
    child.attachLinks[static_cast<size_t>(childPoint)] = AttachLink{parent.handle, parentPoint};
    child.parent = parent.handle;
    ++parent.childCount;
    ++links.attachedChildren;
    ++links.attachEpoch;
    child.parentPoint = childPoint;
    child.parentChildPoint = parentPoint;
    if (!loading) followParents();
    if (events) events->attached(child, childPoint, parent.name, parentPoint, true);
    return true;
}

bool World::detach(VesselRec& parent, int parentPoint, double vel) {
    if (parentPoint < 0 || static_cast<size_t>(parentPoint) >= parent.attachLinks.size()) return false;
    AttachLink& link = parent.attachLinks[static_cast<size_t>(parentPoint)];
    if (link.peer && parent.childCount > 0) --parent.childCount;
    VesselRec* child = findVessel(link.peer);
    const int childPoint = link.peerIndex;
    link = AttachLink{};
    if (child == nullptr) return false;
    if (childPoint >= 0 && static_cast<size_t>(childPoint) < child->attachLinks.size()) {
        child->attachLinks[static_cast<size_t>(childPoint)] = AttachLink{};
    }
    if (child->parent) --links.attachedChildren;
    ++links.attachEpoch;
    child->parent = nullptr;
    child->parentPoint = child->parentChildPoint = -1;
    if (std::isfinite(vel) && vel != 0) {
        const VECTOR3 dir = unit(parent.attachments[static_cast<size_t>(parentPoint)].dir);
        child->rvel = clampComponents(child->rvel + mul(parent.rot, dir) * vel, kMaxSpeed);
    }
    if (events) events->attached(*child, childPoint, parent.name, parentPoint, false);
    return true;
}

int World::dock(VesselRec& a, int portA, VesselRec& b, int portB) {
    if (&a == &b) return DOCK_REFUSED;
    if (portA < 0 || static_cast<size_t>(portA) >= a.docks.size()) return DOCK_REFUSED;
    if (portB < 0 || static_cast<size_t>(portB) >= b.docks.size()) return DOCK_REFUSED;
    if (a.dockLinks[static_cast<size_t>(portA)].mate) return DOCK_PORT_BUSY;
    if (b.dockLinks[static_cast<size_t>(portB)].mate) return DOCK_TARGET_PORT_BUSY;
    a.dockLinks[static_cast<size_t>(portA)] = DockLink{b.handle, portB};
    b.dockLinks[static_cast<size_t>(portB)] = DockLink{a.handle, portA};
    ++a.dockedPorts;
    ++b.dockedPorts;
    // a moves onto b's port. While a scenario loads, a vessel standing on the
    // ground or hanging on a parent stays where the file put it (its parent
    // places it at the end of the load) and its mate comes to it; when both
    // are held so, neither moves. Two vessels of one tree of attachments
    // never move for a dock: the tree holds them where they are.
    const auto staysPut = [this](const VesselRec& v) {
        return loading && (v.landed || v.parent || !v.pendingAttach.empty());
    };
    const bool oneTree = (a.parent || b.parent) && &topOf(a) == &topOf(b);
    if (oneTree) {
    } else if (!staysPut(a))
        joinPoints(*this, a, b, b.docks[static_cast<size_t>(portB)], a.docks[static_cast<size_t>(portA)]);
    else if (!staysPut(b))
        joinPoints(*this, b, a, a.docks[static_cast<size_t>(portA)], b.docks[static_cast<size_t>(portB)]);
    if (!loading) followParents();
    if (events) events->docked(a, portA, b.name, portB, true);
    return DOCK_DONE;
}

bool World::undock(VesselRec& a, int port) {
    if (port < 0 || static_cast<size_t>(port) >= a.dockLinks.size()) return false;
    DockLink& link = a.dockLinks[static_cast<size_t>(port)];
    if (link.mate == nullptr) return false;
    if (VesselRec* m = findVessel(link.mate); m && events) events->docked(a, port, m->name, link.matePort, false);
    if (VesselRec* m = findVessel(link.mate)) {
        if (link.matePort >= 0 && static_cast<size_t>(link.matePort) < m->dockLinks.size() &&
            m->dockLinks[static_cast<size_t>(link.matePort)].mate != nullptr) {
            m->dockLinks[static_cast<size_t>(link.matePort)] = DockLink{};
            --m->dockedPorts;
        }
    }
    link = DockLink{};
    --a.dockedPorts;
    return true;
}

}  // namespace sim
