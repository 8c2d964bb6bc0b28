// The Simulator object: construction and teardown, vessel classes and module
// loading, vessel creation and deferred deletion, the frame loop, input,
// chance, fault injection and the read-only views.
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "addons/addons.h"
#include "core/paths.h"
#include "core/physics.h"
#include "core/world.h"
#include "host/files.h"

namespace sim {

namespace {

Simulator* g_current = nullptr;

// The one system the simulator knows: a star and one planet, fixed in space.
constexpr double kSunRadius = 6.957e8;             // m
constexpr double kSunGM = 1.32712440018e20;        // m^3/s^2
constexpr double kEarthRadius = 6.371e6;           // m
constexpr double kEarthGM = 3.986004418e14;        // m^3/s^2
constexpr double kEarthDistance = 1.495978707e11;  // m, mean distance from the Sun, on +x
constexpr double kEarthTilt = 23.44 * kDeg;        // obliquity, a fixed rotation about x
constexpr double kDefaultMjd = 51544.5;

constexpr size_t kMaxSlots = kSlotMask;           // slot numbers fit the handle
constexpr uint32_t kMaxGeneration = kGenerationMask;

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

// splitmix64: small, fast and the same on every platform.
uint64_t splitmix64(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

CurrentScope::CurrentScope(const Simulator* s) : previous_(g_current) { g_current = const_cast<Simulator*>(s); }
CurrentScope::~CurrentScope() { g_current = previous_; }

World& hostImpl(const char* where) {
    Simulator* s = Simulator::current();
    if (s == nullptr) {
        std::fprintf(stderr, "host contract violation: %s called with no current simulator\n", where);
        std::abort();
    }
    return HostAccess::world(*s);
}

void World::violation(const std::string& rule) const {
    if (handler) {
        handler(rule);
        return;
    }
    std::fprintf(stderr, "host contract violation: %s\n", rule.c_str());
    std::abort();
}

VesselRec* World::findVessel(OBJHANDLE h) const {
    const HandleParts p = decodeHandle(h);
    if (p.kind != Kind::Vessel || p.slot >= slots.size()) return nullptr;
    VesselRec* v = slots[p.slot].get();
    if (v == nullptr || v->generation != p.generation) return nullptr;
    return v;
}

VesselRec* World::vesselOf(OBJHANDLE h, const char* where) const {
    if (h == nullptr) {
        violation(std::string(where) + ": null vessel handle");
        return nullptr;
    }
    const HandleParts p = decodeHandle(h);
    if (p.kind != Kind::Vessel) {
        violation(std::string(where) + ": not a vessel handle");
        return nullptr;
    }
    VesselRec* v = findVessel(h);
    if (v == nullptr) violation(std::string(where) + ": stale vessel handle (the vessel was deleted)");
    return v;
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

OBJHANDLE World::bodyHandle(size_t index) const {
    return makeHandle<OBJHANDLE>(Kind::Body, 1, static_cast<uint32_t>(index), 0);
}

int World::bodyIndex(OBJHANDLE h) const {
    const HandleParts p = decodeHandle(h);
    if (p.kind != Kind::Body || p.generation != 1 || p.index != 0 || p.slot >= bodies.size()) return -1;
    return static_cast<int>(p.slot);
}

const Body* World::bodyOf(OBJHANDLE h) const {
    const int i = bodyIndex(h);
    return i < 0 ? nullptr : &bodies[static_cast<size_t>(i)];
}

OBJHANDLE World::handleOf(const VesselRec& v) const {
    return makeHandle<OBJHANDLE>(Kind::Vessel, v.generation, v.slot, 0);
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

// ---- Classes -------------------------------------------------------------------

bool World::resolveClass(const std::string& className, OVC_INIT& init, OVC_EXIT& exit, std::string& cfgPath,
                         std::string* error) {
    for (const ClassEntry& c : classes) {
        if (equalsNoCase(c.name, className)) {
            init = c.init;
            exit = c.exit;
            return true;
        }
    }
    for (const ClassEntry& c : builtins) {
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
        f = hostOpenFile(cfgPath.c_str(), "r");
        if (f) break;
    }
    if (f == nullptr) return fail("unknown vessel class \"" + className + "\"");
    const std::string module = moduleNameOf(f);
    std::fclose(f);
    if (!isModuleNameSafe(module)) return fail("class \"" + className + "\": missing or unusable Module line");

    const std::string key = lowerCase(module);
    for (const ModuleEntry& m : modules) {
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
    modules.push_back(m);
    init = m.init;
    exit = m.exit;
    return true;
}

// ---- Vessels ---------------------------------------------------------------------

namespace {

void initialView(VesselView& v) {
    v.iface = nullptr;
    v.landed = false;
    v.refBody = nullptr;
    v.rpos = v.rvel = v.vrot = VECTOR3{0, 0, 0};
    v.rot = identity3();
    v.surfLng = v.surfLat = v.surfHdg = 0;
    v.size = 1;
    v.emptyMass = 1;
    v.mass = 1;
    v.cs = VECTOR3{1, 1, 1};
    v.pmi = VECTOR3{1, 1, 1};
    v.rotDrag = VECTOR3{0, 0, 0};
    for (double& c : v.cw) c = 1;
    v.trimScale = 0;
    v.frictionLng = 0.1;
    v.frictionLat = 0.5;
    // The default gear: a triangle one metre below the origin.
    v.touchdown[0] = VECTOR3{0, -1, 1};
    v.touchdown[1] = VECTOR3{-1, -1, -1};
    v.touchdown[2] = VECTOR3{1, -1, -1};
    v.transponder = false;
    v.navRadios = 0;
    v.cameraOffset = VECTOR3{0, 0, 0};
    v.cameraDir = VECTOR3{0, 0, 1};
    v.adCtrlMode = 0;
    v.hasVisual = false;
    v.deletionPending = false;
}

}  // namespace

OBJHANDLE World::createVessel(const std::string& name, const std::string& className, const VESSELSTATUS2* status,
                              std::string* error) {
    auto fail = [&](const std::string& why) -> OBJHANDLE {
        if (error) *error = why;
        return nullptr;
    };
    if (failCreate) {
        failCreate = false;
        return fail("vessel creation refused");
    }
    if (name.empty()) return fail("empty vessel name");
    // A scenario block opens with "name:class" on one line, read with the
    // blanks around it trimmed and a line starting with ';' taken as a comment:
    // a name that breaks any of this could not be saved and loaded back.
    for (char c : name)
        if (c == ':' || static_cast<unsigned char>(c) < 0x20) return fail("vessel name \"" + name + "\" cannot be saved");
    if (name.front() == ';' || name.front() == ' ' || name.back() == ' ')
        return fail("vessel name \"" + name + "\" cannot be saved");
    if (findByName(name)) return fail("vessel name \"" + name + "\" is taken");
    // Bodies are found by name without regard to letter case.
    for (const Body& b : bodies)
        if (equalsNoCase(b.name, name)) return fail("vessel name \"" + name + "\" is taken");
    OVC_INIT init = nullptr;
    OVC_EXIT exit = nullptr;
    std::string cfgPath;
    if (!resolveClass(className, init, exit, cfgPath, error)) return nullptr;

    uint32_t slot;
    if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
    } else {
        if (slots.size() >= kMaxSlots) return fail("too many vessels");
        slot = static_cast<uint32_t>(slots.size());
        slots.emplace_back();
        generations.push_back(1);
    }
    auto rec = std::make_unique<VesselRec>();
    rec->slot = slot;
    rec->generation = generations[slot];
    rec->exit = exit;
    initialView(rec->view);
    rec->view.name = name;
    rec->view.className = className;
    rec->view.handle = handleOf(*rec);
    rec->view.refBody = bodies.size() > 1 ? bodyHandle(1) : bodyHandle(0);
    VesselRec* v = rec.get();
    slots[slot] = std::move(rec);
    list.push_back(v);
    byName.emplace(name, v);
    const OBJHANDLE h = v->view.handle;

    VESSEL* iface = init ? init(h, 1) : nullptr;
    // The constructor may have created or deleted vessels; find ours again.
    v = findVessel(h);
    if (iface == nullptr || v == nullptr) {
        if (v) {
            byName.erase(v->view.name);
            list.erase(std::find(list.begin(), list.end(), v));
            slots[slot].reset();
            generations[slot] = generations[slot] % kMaxGeneration + 1;
            freeSlots.push_back(slot);
        }
        return fail("class \"" + className + "\" could not create vessel \"" + name + "\"");
    }
    v->view.iface = iface;
    v->callbacks = dynamic_cast<VESSEL2*>(iface);
    if (focus == nullptr) focus = h;

    if (v->callbacks) {
        // The class file's handle says where the class came from; no vessel reads it.
        FILEHANDLE cfg = cfgPath.empty() ? nullptr : makeHandle<FILEHANDLE>(Kind::File, 1, 0, 2);
        v->callbacks->clbkSetClassCaps(cfg);
    }
    v = findVessel(h);
    if (v && status) applyStatus(*v, *status);
    return h;
}

void World::destroyVessel(VesselRec* v) {
    const OBJHANDLE h = v->view.handle;
    // Release every link first, so no other record points at this one.
    for (size_t i = 0; i < v->view.attachments.size(); ++i) {
        if (v->attachLinks[i].peer == nullptr) continue;
        if (v->view.attachments[i].toParent) {
            if (VesselRec* parent = findVessel(v->attachLinks[i].peer)) detach(*parent, v->attachLinks[i].peerIndex, 0);
        } else {
            detach(*v, static_cast<int>(i), 0);
        }
    }
    for (size_t i = 0; i < v->view.docks.size(); ++i) undock(*v, static_cast<int>(i));

    if (focus == h) {
        focus = nullptr;
        for (VesselRec* o : list) {
            if (o != v && !o->view.deletionPending) {
                focus = o->view.handle;
                break;
            }
        }
    }
    if (v->visual && v->callbacks) v->callbacks->clbkVisualDestroyed(v->visual, 0);
    VESSEL* iface = v->view.iface;
    OVC_EXIT exit = v->exit;
    v->view.iface = nullptr;
    v->callbacks = nullptr;
    if (iface && exit) exit(iface);

    v = findVessel(h);
    if (v == nullptr) return;
    byName.erase(v->view.name);
    list.erase(std::find(list.begin(), list.end(), v));
    const uint32_t slot = v->slot;
    slots[slot].reset();
    generations[slot] = generations[slot] % kMaxGeneration + 1;
    freeSlots.push_back(slot);
}

void World::requestDelete(OBJHANDLE h, OBJHANDLE alt) {
    VesselRec* v = findVessel(h);
    if (v == nullptr || v->view.deletionPending) return;
    v->view.deletionPending = true;
    pendingDelete.push_back(h);
    pendingDeleteAlt.push_back(alt);
    if (!inFrame && !loading) flushDeletions();
}

void World::flushDeletions() {
    // A deletion may request more deletions (ovcExit of a carrier, say); walk
    // until the queue stays empty.
    for (size_t i = 0; i < pendingDelete.size(); ++i) {
        VesselRec* v = findVessel(pendingDelete[i]);
        if (v == nullptr) continue;
        const OBJHANDLE alt = pendingDeleteAlt[i];
        VesselRec* altRec = findVessel(alt);
        if (focus == v->view.handle && altRec && altRec != v && !altRec->view.deletionPending) focus = alt;
        destroyVessel(v);
    }
    pendingDelete.clear();
    pendingDeleteAlt.clear();
}

void World::clearWorld() {
    flushDeletions();
    while (!list.empty()) {
        VesselRec* v = list.back();
        v->view.deletionPending = true;
        destroyVessel(v);
    }
    focus = nullptr;
    keyQueue.clear();
    boxOpen = false;
    boxClbk = nullptr;
}

void World::createVisuals() {
    const size_t n = list.size();
    for (size_t i = 0; i < n && i < list.size(); ++i) {
        VesselRec* v = list[i];
        if (v->visual) continue;
        // A fresh number for every visual: index and slot fields together count them.
        constexpr uint64_t kPerSlot = uint64_t(kMaxIndex) + 1;
        v->visual = makeHandle<VISHANDLE>(Kind::Visual, 1, static_cast<uint32_t>((nextVisual / kPerSlot) & kSlotMask),
                                          static_cast<uint32_t>(nextVisual % kPerSlot));
        ++nextVisual;
        v->view.hasVisual = true;
        if (v->callbacks) v->callbacks->clbkVisualCreated(v->visual, 1);
    }
}

// ---- Simulator -------------------------------------------------------------------

Simulator::Simulator(Options options) : impl_(std::make_unique<Impl>()) {
    World& w = *impl_;
    w.options = std::move(options);
    w.step = w.options.step;
    w.rngState = w.options.seed;
    w.mjd = kDefaultMjd;
    const MATRIX3 tilt = _M(1, 0, 0, 0, std::cos(kEarthTilt), -std::sin(kEarthTilt), 0, std::sin(kEarthTilt),
                            std::cos(kEarthTilt));
    w.bodies.push_back(Body{"Sun", kSunRadius, kSunGM, VECTOR3{0, 0, 0}, identity3()});
    w.bodies.push_back(Body{"Earth", kEarthRadius, kEarthGM, VECTOR3{kEarthDistance, 0, 0}, tilt});
    g_current = this;
    registerAddonClasses(*this);
}

Simulator::~Simulator() {
    Simulator* previous = g_current;
    g_current = this;  // the vessels' destructors may still call the host
    impl_->clearWorld();
    for (ModuleEntry& m : impl_->modules)
        if (m.handle) dlclose(m.handle);
    impl_->modules.clear();
    g_current = previous == this ? nullptr : previous;
}

Simulator* Simulator::current() { return g_current; }

const Options& Simulator::options() const { return impl_->options; }

void Simulator::registerClass(const std::string& className, OVC_INIT init, OVC_EXIT exit) {
    for (ClassEntry& c : impl_->classes) {
        if (equalsNoCase(c.name, className)) {
            c.init = init;
            c.exit = exit;
            return;
        }
    }
    impl_->classes.push_back(ClassEntry{className, false, init, exit});
}

void Simulator::registerBuiltin(const std::string& nameOrPrefix, bool isPrefix, OVC_INIT init, OVC_EXIT exit) {
    impl_->builtins.push_back(ClassEntry{nameOrPrefix, isPrefix, init, exit});
}

void Simulator::runFrame() {
    CurrentScope scope(this);
    World& w = *impl_;
    if (!w.pendingDelete.empty()) w.flushDeletions();
    w.inFrame = true;
    for (VesselRec* v : w.list) v->postStepReady = true;

    // Keyboard: buffered events, then the whole state once.
    for (size_t i = 0; i < w.keyQueue.size(); ++i) {
        VesselRec* f = w.findVessel(w.focus);
        if (f == nullptr || f->callbacks == nullptr) continue;
        const KeyEvent& e = w.keyQueue[i];
        if (e.isCode) {
            w.codeValue = e.value;
            f->callbacks->clbkConsumeBufferedKey(e.key, e.down, reinterpret_cast<char*>(&w.codeValue));
            continue;
        }
        w.keyScratch = w.held;
        for (DWORD k : e.heldWith)
            if (k < OAPI_KEYSTATE_SIZE) w.keyScratch[k] = static_cast<char>(0x80);
        if (e.key < OAPI_KEYSTATE_SIZE) w.keyScratch[e.key] = static_cast<char>(e.down ? 0x80 : 0);
        f->callbacks->clbkConsumeBufferedKey(e.key, e.down, w.keyScratch.data());
    }
    w.keyQueue.clear();
    if (VesselRec* f = w.findVessel(w.focus); f && f->callbacks) {
        w.keyScratch = w.held;
        f->callbacks->clbkConsumeDirectKey(w.keyScratch.data());
    }
    for (size_t k = 0; k < w.holdFrames.size(); ++k) {
        if (w.holdFrames[k] > 0 && --w.holdFrames[k] == 0) w.held[k] = 0;
    }

    // Time and motion.
    const double dt = w.step;
    w.lastStep = dt;
    w.simTime += dt;
    w.sysTime += w.options.step;
    w.mjd += dt / 86400.0;
    ++w.frame;
    w.moveVessels(dt);

    // Post-steps in list order; vessels created during the frame wait.
    for (size_t i = 0; i < w.list.size(); ++i) {
        VesselRec* v = w.list[i];
        if (!v->postStepReady || v->callbacks == nullptr) continue;
        v->callbacks->clbkPostStep(w.simTime, dt, w.mjd);
    }
    w.flushDeletions();
    w.createVisuals();

    // HUD of the focus vessel.
    w.hud.frame = w.frame;
    w.hud.W = w.options.screenW;
    w.hud.H = w.options.screenH;
    w.hud.pixels.clear();
    w.hudTextsUsed = 0;
    if (VesselRec* f = w.findVessel(w.focus); f && f->callbacks) {
        HUDPAINTSPEC hps{w.options.screenW, w.options.screenH, w.options.screenW / 2, w.options.screenH / 2, 1.0,
                         std::max(4, w.options.screenH / 50)};
        w.hudOpen = true;
        w.hudColour = kHostHudColour;
        f->callbacks->clbkDrawHUD(1, &hps, makeHandle<HDC>(Kind::Dc, 1, 0, static_cast<uint32_t>(w.frame & 0xFFF)));
        w.hudOpen = false;
    }
    w.hud.texts.resize(w.hudTextsUsed, HudText{});
    w.flushDeletions();
    w.inFrame = false;
}

uint64_t Simulator::frame() const { return impl_->frame; }
double Simulator::simTime() const { return impl_->simTime; }
double Simulator::sysTime() const { return impl_->sysTime; }
double Simulator::step() const { return impl_->step; }
void Simulator::setStep(double seconds) {
    if (std::isfinite(seconds) && seconds >= 0) impl_->step = seconds;
}

void Simulator::queueKey(DWORD key, bool down, const std::vector<DWORD>& heldWith) {
    impl_->keyQueue.push_back(KeyEvent{key, down, heldWith, false, 0});
}
void Simulator::queueCode(DWORD code, int value) { impl_->keyQueue.push_back(KeyEvent{code, true, {}, true, value}); }
void Simulator::setKeyHeld(DWORD key, bool held) {
    if (key >= OAPI_KEYSTATE_SIZE) return;
    impl_->held[key] = static_cast<char>(held ? 0x80 : 0);
    impl_->holdFrames[key] = 0;
}
void Simulator::holdKey(DWORD key, int frames) {
    if (key >= OAPI_KEYSTATE_SIZE || frames <= 0) return;
    impl_->held[key] = static_cast<char>(0x80);
    impl_->holdFrames[key] = frames;
}

bool Simulator::inputBoxOpen() const { return impl_->boxOpen; }
std::string Simulator::inputBoxTitle() const { return impl_->boxOpen ? impl_->boxTitle : std::string(); }
bool Simulator::answerInputBox(const std::string& text) {
    CurrentScope scope(this);  // the callback is module code acting on this world
    World& w = *impl_;
    if (!w.boxOpen) return false;
    // The callback gets a writable copy and may open the next box itself.
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    InputBoxClbk clbk = w.boxClbk;
    void* user = w.boxUser;
    w.boxOpen = false;
    const bool accepted = clbk ? clbk(nullptr, buf.data(), user) : true;
    if (!accepted && !w.boxOpen) {
        w.boxOpen = true;
        w.boxClbk = clbk;
        w.boxUser = user;
    }
    return true;
}
bool Simulator::escapeInputBox() {
    if (!impl_->boxOpen) return false;
    impl_->boxOpen = false;
    impl_->boxClbk = nullptr;
    return true;
}

std::vector<const VesselView*> Simulator::vessels() const {
    std::vector<const VesselView*> out;
    out.reserve(impl_->list.size());
    for (const VesselRec* v : impl_->list) out.push_back(&v->view);
    return out;
}
const VesselView* Simulator::vessel(const std::string& name) const {
    const VesselRec* v = impl_->findByName(name);
    return v ? &v->view : nullptr;
}
const VesselView* Simulator::vessel(OBJHANDLE h) const {
    const VesselRec* v = impl_->findVessel(h);
    return v ? &v->view : nullptr;
}
bool Simulator::setFocus(const std::string& name) {
    VesselRec* v = impl_->findByName(name);
    if (v == nullptr) return false;
    impl_->focus = v->view.handle;
    return true;
}
std::string Simulator::focusName() const {
    const VesselRec* v = impl_->findVessel(impl_->focus);
    return v ? v->view.name : std::string();
}
bool Simulator::setGroupLevel(const std::string& vessel, THGROUP_TYPE type, double level) {
    VesselRec* v = impl_->findByName(vessel);
    if (v == nullptr || !std::isfinite(level)) return false;
    bool found = false;
    for (const GroupView& g : v->view.groups) {
        if (g.type != type) continue;
        found = true;
        for (int t : g.thrusters) v->view.thrusters[static_cast<size_t>(t)].level = std::clamp(level, 0.0, 1.0);
    }
    return found;
}
bool Simulator::placeVessel(const std::string& vessel, const std::string& rel, const VECTOR3& local) {
    World& w = *impl_;
    VesselRec* v = w.findByName(vessel);
    VesselRec* r = w.findByName(rel);
    if (v == nullptr || r == nullptr || v == r || v->parent) return false;
    v->view.landed = false;
    v->view.refBody = r->view.refBody;
    v->view.rpos = r->view.rpos + mul(r->view.rot, local);
    v->view.rvel = r->view.rvel;
    w.followParents();
    return true;
}
bool Simulator::dock(const std::string& a, int portA, const std::string& b, int portB) {
    VesselRec* va = impl_->findByName(a);
    VesselRec* vb = impl_->findByName(b);
    if (va == nullptr || vb == nullptr) return false;
    return impl_->dock(*va, portA, *vb, portB) == DOCK_DONE;
}
void Simulator::setCameraInternal(bool internal) { impl_->cameraInternal = internal; }
double Simulator::cameraAperture() const { return impl_->aperture; }
bool Simulator::cameraInternal() const { return impl_->cameraInternal; }

std::vector<Simulator::BodyView> Simulator::bodies() const {
    std::vector<BodyView> out;
    for (size_t i = 0; i < impl_->bodies.size(); ++i) {
        const Body& b = impl_->bodies[i];
        out.push_back(BodyView{impl_->bodyHandle(i), b.name, b.radius, b.gm / kGravitationalConstant, b.pos, b.rot});
    }
    return out;
}

void Simulator::scriptRandom(const std::vector<double>& draws) {
    for (double d : draws) impl_->scripted.push_back(d);
}

void Simulator::failNextCreate() { impl_->failCreate = true; }
void Simulator::failOpen(const std::string& path) {
    const std::string c = canonicalPath(path);
    if (!c.empty()) impl_->failedOpens.push_back(c);
}
void Simulator::failMesh(const std::string& name) { impl_->failedMeshes.push_back(lowerCase(name)); }
bool Simulator::openWillFail(const std::string& path) const {
    const std::string c = canonicalPath(path);
    if (c.empty()) return false;
    return std::find(impl_->failedOpens.begin(), impl_->failedOpens.end(), c) != impl_->failedOpens.end();
}

std::string Simulator::debugString() const {
    const char* d = impl_->debug;
    return std::string(d, strnlen(d, OAPI_DEBUGSTRING_SIZE));
}
const HudRecord& Simulator::lastHud() const { return impl_->hud; }
void Simulator::setViolationHandler(ViolationHandler handler) { impl_->handler = std::move(handler); }

}  // namespace sim
