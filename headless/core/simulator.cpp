// The Simulator facade: each call makes the simulator current where vessel
// code may run and hands over to the world (world.h), which does the work.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/paths.h"
#include "core/physics.h"
#include "core/current_world.h"
#include "core/world.h"

namespace sim {

namespace {

// Forwards the public calls to the Impl world and tracks which simulator is current. The
// constructor installs its simulator and leaves it there, while runFrame and answerInputBox
// install theirs through CurrentScope and put the former one back on return. Key events and held
// keys are only stored here, for a later frame to take up. Event reports are skipped while the
// world has no EventSource, which exists only between the first sink added and the last one
// removed.
Simulator* g_current = nullptr;

}  // namespace

namespace {
// Both pointers change here together, so they cannot name different simulators; null clears both.
void makeCurrent(Simulator* s) {
    g_current = s;
    g_currentWorld = s ? &HostAccess::world(*s) : nullptr;
}
}  // namespace

// previous_ is initialised before the body replaces g_current, so scopes nest: with A current, a
// scope for B puts A back when it ends, even if an exception ends it.
CurrentScope::CurrentScope(const Simulator* s) : previous_(g_current) { makeCurrent(const_cast<Simulator*>(s)); }
CurrentScope::~CurrentScope() { makeCurrent(previous_); }

Simulator::Simulator(Options options) : impl_(std::make_unique<Impl>()) {
    World& w = *impl_;
    // The parameter is moved from here, so the lines below must read w.options.
    w.options = std::move(options);
    w.clock.step = w.options.step;
    w.clock.rngState = w.options.seed;
    w.createSolarSystem();
    makeCurrent(this);
}

Simulator::~Simulator() {
    Simulator* previous = g_current;
    makeCurrent(this);  // the vessels' destructors may still call the host
    impl_->events.reset();  // its sinks may be gone already: nothing of the teardown is told
    // Vessels go before their modules, because deleting a vessel runs code that lives in its
    // module.
    impl_->clearWorld();
    impl_->unloadModules();
    // If this simulator was the current one, putting it back would leave g_current pointing at a
    // destroyed object, so null is set instead.
    makeCurrent(previous == this ? nullptr : previous);
}

Simulator* Simulator::current() { return g_current; }

const Options& Simulator::options() const { return impl_->options; }

void Simulator::registerClass(const std::string& className, OVC_INIT init, OVC_EXIT exit) {
    impl_->registerClass(className, init, exit);
}

void Simulator::registerBuiltin(const std::string& nameOrPrefix, bool isPrefix, OVC_INIT init, OVC_EXIT exit) {
    impl_->registerBuiltin(nameOrPrefix, isPrefix, init, exit);
}

void Simulator::runFrame() {
    CurrentScope scope(this);
    impl_->runFrame();
}

bool Simulator::answerInputBox(const std::string& text) {
    CurrentScope scope(this);  // the callback is module code acting on this world
    return impl_->answerInputBox(text);
}

std::vector<Simulator::BodyView> Simulator::bodies() const { return impl_->bodyViews(); }

uint64_t Simulator::frame() const { return impl_->clock.frame; }
double Simulator::simTime() const { return impl_->clock.simTime; }
double Simulator::sysTime() const { return impl_->clock.sysTime; }
double Simulator::step() const { return impl_->clock.step; }
Status Simulator::setStep(double seconds) {
    // The range test is negated so that NaN, which fails both comparisons, is refused too. Both 0
    // and kMaxStep pass.
    if (!(seconds >= 0 && seconds <= kMaxStep)) return Status::Fail("step is not between 0 and 1e5 seconds");
    impl_->clock.step = seconds;
    return Status::Ok();
}

void Simulator::queueKey(DWORD key, bool down, const std::vector<DWORD>& heldWith) {
    impl_->input.keyQueue.push_back(KeyEvent{key, down, heldWith, false, 0});
}
void Simulator::queueCode(DWORD code, int value) { impl_->input.keyQueue.push_back(KeyEvent{code, true, {}, true, value}); }
void Simulator::setKeyHeld(DWORD key, bool held) {
    if (key >= OAPI_KEYSTATE_SIZE) return;
    impl_->input.held[key] = static_cast<char>(held ? 0x80 : 0);
    // Clears a count left by holdKey, so that the state set here lasts until it is changed.
    impl_->input.holdFrames[key] = 0;
}
void Simulator::holdKey(DWORD key, int frames) {
    // A count of 0 or less changes nothing; it does not release a key already held.
    if (key >= OAPI_KEYSTATE_SIZE || frames <= 0) return;
    impl_->input.held[key] = static_cast<char>(0x80);
    // A new count replaces the old one: 10 and then 3 leaves 3, not 13.
    impl_->input.holdFrames[key] = frames;
}

bool Simulator::inputBoxOpen() const { return impl_->input.boxOpen; }
std::string Simulator::inputBoxTitle() const { return impl_->input.boxOpen ? impl_->input.boxTitle : std::string(); }
bool Simulator::escapeInputBox() {
    if (!impl_->input.boxOpen) return false;
    // Reported before closeBox, while the box still holds its title.
    if (impl_->events) impl_->events->input(impl_->input.boxTitle, "", true);
    impl_->input.closeBox();
    return true;
}

std::vector<VesselView> Simulator::vessels() const {
    std::vector<VesselView> out;
    out.reserve(impl_->vessels.list.size());
    for (const VesselRec* v : impl_->vessels.list) out.push_back(impl_->viewOf(*v));
    return out;
}
std::optional<VesselView> Simulator::vessel(const std::string& name) const {
    const VesselRec* v = impl_->findByName(name);
    if (v == nullptr) return std::nullopt;
    return impl_->viewOf(*v);
}
std::optional<VesselView> Simulator::vessel(OBJHANDLE h) const {
    const VesselRec* v = impl_->findVessel(h);
    if (v == nullptr) return std::nullopt;
    return impl_->viewOf(*v);
}
bool Simulator::setFocus(const std::string& name) {
    VesselRec* v = impl_->findByName(name);
    if (v == nullptr) return false;
    impl_->setFocus(v->handle);
    return true;
}
std::string Simulator::focusName() const {
    const VesselRec* v = impl_->findVessel(impl_->vessels.focus);
    return v ? v->name : std::string();
}
bool Simulator::setGroupLevel(const std::string& vessel, THGROUP_TYPE type, double level) {
    VesselRec* v = impl_->findByName(vessel);
    // NaN would pass through std::clamp unchanged, so it is refused here; infinity is refused too,
    // not taken as 1.
    if (v == nullptr || !std::isfinite(level)) return false;
    // The event carries the level from before the change, so it must be read before setGroupLevels
    // runs. A request of 1.5 is reported and set as 1.
    if (impl_->events) impl_->events->groupLevel(*v, type, v->iface->GetThrusterGroupLevel(type), std::clamp(level, 0.0, 1.0));
    return setGroupLevels(*v, type, std::clamp(level, 0.0, 1.0));
}
Status Simulator::placeVessel(const std::string& vessel, const std::string& rel, const VECTOR3& local) {
    World& w = *impl_;
    VesselRec* v = w.findByName(vessel);
    VesselRec* r = w.findByName(rel);
    // An attached vessel is refused because followParents would put it back at its parent's
    // attachment point.
    if (v == nullptr || r == nullptr || v == r || v->parent) return Status::Fail("cannot place that vessel there");
    // local is turned into the global frame first: with an identity rotation, rpos (7e6, 0, 0) and
    // local (0, 0, 50) give (7e6, 0, 50).
    const VECTOR3 rpos = r->rpos + mul(r->rot, local);
    // Tested before the first write, so a refusal leaves the vessel as it was.
    if (!withinBound(rpos, kMaxPosition)) return Status::Fail("place is farther than 1e20 m from the body");
    v->landed = false;
    // rpos is relative to refBody, so the two must change together. The vessel's own rotation and
    // spin are kept.
    v->refBody = r->refBody;
    v->rpos = rpos;
    v->rvel = r->rvel;
    // Docked and attached vessels take their pose from this one, so they follow only after its new
    // position and velocity are set.
    w.followMoved(*v);
    return Status::Ok();
}
bool Simulator::dock(const std::string& a, int portA, const std::string& b, int portB) {
    VesselRec* va = impl_->findByName(a);
    VesselRec* vb = impl_->findByName(b);
    if (va == nullptr || vb == nullptr) return false;
    // A busy port and a bad port index both come back as false. Outside a scenario load, a moves
    // onto b's port unless both hang in one attachment tree, so the order of the arguments
    // matters.
    return impl_->dock(*va, portA, *vb, portB) == DOCK_DONE;
}
void Simulator::setCameraInternal(bool internal) {
    // Compared before the new value is stored, so setting the same view again sends no event.
    if (impl_->events && internal != impl_->input.cameraInternal) impl_->events->camera(internal);
    impl_->input.cameraInternal = internal;
}
double Simulator::cameraAperture() const { return impl_->input.aperture; }
bool Simulator::cameraInternal() const { return impl_->input.cameraInternal; }
void Simulator::setHudOn(bool on) { impl_->hud.on = on; }
bool Simulator::hudOn() const { return impl_->hud.on; }

void Simulator::scriptRandom(const std::vector<double>& draws) {
    for (double d : draws) impl_->clock.scripted.push_back(d);
}

void Simulator::failNextCreate() { impl_->faults.failCreate = true; }
void Simulator::hideNextInterface() { impl_->faults.hideNextInterface = true; }
void Simulator::failOpen(const std::string& path) {
    const std::string c = canonicalPath(path);
    if (!c.empty()) impl_->faults.failedOpens.push_back(c);
}
void Simulator::failMesh(const std::string& name) { impl_->faults.failedMeshes.push_back(lowerCase(name)); }
bool Simulator::openWillFail(const std::string& path) const { return impl_->faults.openWillFail(path); }

std::string Simulator::debugString() const {
    const char* d = impl_->hud.debug;
    // The length is bounded because the text may fill the buffer without a terminating zero.
    return std::string(d, strnlen(d, OAPI_DEBUGSTRING_SIZE));
}
const HudRecord& Simulator::lastHud() const { return impl_->hud.record; }
void Simulator::setViolationHandler(ViolationHandler handler) { impl_->handler = std::move(handler); }

const WarningList& Simulator::loadWarnings() const { return impl_->scenario.warnings; }

void Simulator::addEventSink(EventSink* sink) {
    World& w = *impl_;
    if (!w.events) {
        w.events = std::make_unique<EventSource>();
        // A new source is given the present frame and time at once, so that events before the next
        // frame are stamped correctly.
        w.events->setClock(w.clock.frame, w.clock.simTime);
    }
    w.events->subscribe(sink);
}

void Simulator::removeEventSink(EventSink* sink) {
    World& w = *impl_;
    if (!w.events) return;
    w.events->unsubscribe(sink);
    // Back to null once nobody listens, so the checks on events skip the reporting again.
    if (!w.events->listening()) w.events.reset();
}

void Simulator::noteOutput(EventKind kind, const std::string& path, const std::string& by, bool drawn) {
    if (impl_->events) impl_->events->output(kind, path, by, drawn);
}

}  // namespace sim
