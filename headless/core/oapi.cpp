// The global oapi functions (world, bodies, meshes and textures, clock and
// chance, user interface) and the HUD device context recorder.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "core/physics.h"
#include "core/scenario.h"
#include "core/current_world.h"
#include "core/world.h"
#include "host/files.h"

using namespace sim;

namespace {

// A vessel or a body: its global position, velocity, size and mass.
struct ObjectInfo {
    // The defaults are what a caller gets for a handle that names nothing: zero vectors, zero size
    // and mass, and an identity rotation, so results can be used without testing ok.
    bool ok = false;
    VECTOR3 pos{0, 0, 0}, vel{0, 0, 0};
    double size = 0, mass = 0;
    MATRIX3 rot = identity3();
};

// Bodies are tried first because vesselOf reports a violation for a handle it cannot resolve; a
// body handle must not reach it. A body's velocity is not filled in and stays zero.
ObjectInfo objectInfo(OBJHANDLE h, const char* where) {
    World& w = hostImpl(where);
    ObjectInfo o;
    if (const Body* b = w.bodyOf(h)) {
        o.ok = true;
        o.pos = b->pos;
        o.size = b->radius;
        // A body stores gm, the product of gravitational constant and mass, so the mass comes from
        // a division. In SI units an Earth-like 3.986e14 gives about 5.97e24 kg.
        o.mass = b->gm / kGravitationalConstant;
        o.rot = b->rot;
        return o;
    }
    VesselRec* v = w.vesselOf(h, where);
    if (v == nullptr) return o;
    o.ok = true;
    o.pos = w.globalPos(*v);
    o.vel = w.globalVel(*v);
    o.size = v->size;
    o.mass = vesselMass(*v);
    o.rot = v->rot;
    return o;
}

// Resolves a propellant handle in two stages: a quick path for a live tank, then a slower
// diagnosis that only picks the violation text. The result points into the vessel's propellants
// vector, so use it at once and do not keep it across calls that may change that vector.
const Tank* propellant(PROPELLANT_HANDLE ph, const char* where) {
    World& w = hostImpl(where);
    if (VesselRec* v = w.slotOf(ph)) {
        if (const int i = elementIndex(*v, ph, Kind::Propellant, v->propellants.size()); i >= 0) [[likely]] {
            return &v->propellants[static_cast<size_t>(i)];
        }
    }
    // Not a live propellant of a vessel: say which way.
    const HandleParts p = decodeHandle(ph);
    // The kind must be settled before the slot and generation are used below, since those parts of
    // another kind of handle would not lead to a propellant's vessel.
    if (ph == nullptr || p.kind != Kind::Propellant) {
        w.violation(std::string(where) + ": not a propellant handle");
        return nullptr;
    }
    // Rebuilds the owner's handle from the generation and slot carried in the propellant handle.
    // If no vessel answers to it, the vessel is gone; if one does, only the tank index can be
    // wrong.
    VesselRec* v = w.findVessel(makeHandle<OBJHANDLE>(Kind::Vessel, p.generation, p.slot, 0));
    if (v == nullptr) {
        w.violation(std::string(where) + ": stale propellant handle (the vessel was deleted)");
        return nullptr;
    }
    w.violation(std::string(where) + ": propellant index out of range");
    return nullptr;
}

// Copies at most n - 1 characters and always terminates the result: "Shuttle" into a buffer of 5
// becomes "Shut". With a null buffer or n of 0 or less nothing is written, which also keeps n - 1
// from turning into a huge size_t.
void copyName(const std::string& s, char* name, int n) {
    if (name == nullptr || n <= 0) return;
    const size_t len = std::min(s.size(), static_cast<size_t>(n - 1));
    std::memcpy(name, s.data(), len);
    name[len] = '\0';
}

// Converts the older status layout to the version 2 layout that createVessel takes. Fuel and
// engine levels are not carried over, so oapiCreateVessel applies them after the vessel exists.
VESSELSTATUS2 fromStatus1(const VESSELSTATUS& s) {
    // The empty braces zero every field that is not assigned below, so no stray stack contents
    // reach createVessel.
    VESSELSTATUS2 v{};
    v.version = 2;
    v.rbody = s.rbody;
    v.status = s.status;
    v.rpos = s.rpos;
    v.rvel = s.rvel;
    v.vrot = s.vrot;
    v.arot = s.arot;
    // The older layout packs the surface position in the first vdata vector: x is longitude, y
    // latitude and z heading.
    v.surf_lng = s.vdata[0].x;
    v.surf_lat = s.vdata[0].y;
    v.surf_hdg = s.vdata[0].z;
    return v;
}

// Reads a mesh file: "MSHX1", then "GROUPS <n>". -1 when it is not one.
int readMeshGroups(World& w, const std::string& name) {
    const std::string path = "Meshes\\" + name + ".msh";
    FILE* f = w.openFile(path, "r");
    if (f == nullptr) return -1;
    char line[128];
    int groups = -1;
    // The character after the five-letter tag must end the line, so "MSHX12" is refused while
    // "MSHX1" with either line ending is accepted.
    if (std::fgets(line, sizeof line, f) && std::strncmp(line, "MSHX1", 5) == 0 &&
        (line[5] == '\0' || line[5] == '\n' || line[5] == '\r')) {
        // A count that does not fit an int is a broken file, not a large mesh.
        constexpr char kGroups[] = "GROUPS ";
        // The length is sizeof minus 1 to leave out the terminating zero, so seven characters are
        // compared, the trailing space included.
        if (std::fgets(line, sizeof line, f) && std::strncmp(line, kGroups, sizeof kGroups - 1) == 0) {
            const char* digits = line + sizeof kGroups - 1;
            char* end = nullptr;
            // strtol sets errno on overflow but does not clear it on success, so a leftover ERANGE
            // from an earlier call would otherwise reject a good count.
            errno = 0;
            const long n = std::strtol(digits, &end, 10);
            // The test on end rejects a line without digits, for which strtol also returns 0.
            // "GROUPS 12" gives 12, "GROUPS 0" is a valid empty mesh, and "GROUPS -3" leaves -1.
            // Text after the digits is ignored.
            if (end != digits && errno == 0 && n >= 0 && n <= INT_MAX) groups = static_cast<int>(n);
        }
    }
    std::fclose(f);
    return groups;
}

MESHHANDLE loadMesh(const char* fname, bool global, const char* where) {
    World& w = hostImpl(where);
    if (fname == nullptr) {
        w.violation(std::string(where) + ": null mesh name");
        return nullptr;
    }
    return w.loadMesh(fname, global);
}

// The HUD context is valid only while the HUD callback runs.
World* hudContext(HDC hdc, const char* where) {
    // Both checks come before any drawing call touches w.hud, and the callers turn the null result
    // into a return value of 0 without recording anything.
    World& w = hostImpl(where);
    if (!w.hud.open) {
        w.violation(std::string(where) + ": drawing on the HUD outside clbkDrawHUD");
        return nullptr;
    }
    if (decodeHandle(hdc).kind != Kind::Dc) {
        w.violation(std::string(where) + ": not the HUD device context");
        return nullptr;
    }
    return &w;
}

}  // namespace

// A mesh handle is the template's index in registry.meshes, so entries must not be removed or
// reordered while handles are in use. A non-global load adds a new template each time, even for a
// name already present; a global load reuses the first match, whichever way that one was loaded.
MESHHANDLE World::loadMesh(const std::string& name, bool global) {
    const std::string key = lowerCase(name);
    // Checked before the search, so an injected failure also applies to a global mesh that is
    // already registered.
    if (faults.meshFails(key)) return nullptr;
    std::vector<MeshTemplate>& meshes = registry.meshes;
    if (global) {
        for (size_t i = 0; i < meshes.size(); ++i)
            if (lowerCase(meshes[i].name) == key) return makeHandle<MESHHANDLE>(Kind::Mesh, 1, 0, static_cast<uint32_t>(i));
    }
    const int groups = readMeshGroups(*this, name);
    // A negative count means the file was missing or malformed. The size limit keeps the new index
    // below kMaxIndex; nothing is added in either case.
    if (groups < 0 || meshes.size() >= kMaxIndex) return nullptr;
    meshes.push_back(MeshTemplate{name, groups});
    return makeHandle<MESHHANDLE>(Kind::Mesh, 1, 0, static_cast<uint32_t>(meshes.size() - 1));
}

// ---- World: vessels ----------------------------------------------------------------

DWORD oapiGetVesselCount() { return static_cast<DWORD>(hostImpl("oapiGetVesselCount").vessels.list.size()); }

OBJHANDLE oapiGetVesselByIndex(int index) {
    World& w = hostImpl("oapiGetVesselByIndex");
    // The negative test must come first: cast to size_t, -1 would become a very large number, and
    // the order keeps the intent plain. An index past the end gives null without a violation.
    if (index < 0 || static_cast<size_t>(index) >= w.vessels.list.size()) return nullptr;
    return w.vessels.list[static_cast<size_t>(index)]->handle;
}

OBJHANDLE oapiGetVesselByName(const char* name) {
    World& w = hostImpl("oapiGetVesselByName");
    if (name == nullptr) {
        w.violation("oapiGetVesselByName: null name");
        return nullptr;
    }
    VesselRec* v = w.findByName(name);
    return v ? v->handle : nullptr;
}

OBJHANDLE oapiGetObjectByName(const char* name) {
    World& w = hostImpl("oapiGetObjectByName");
    if (name == nullptr) {
        w.violation("oapiGetObjectByName: null name");
        return nullptr;
    }
    return w.objectByName(name);
}

VESSEL* oapiGetVesselInterface(OBJHANDLE hVessel) {
    World& w = hostImpl("oapiGetVesselInterface");
    VesselRec* v = w.vesselOf(hVessel, "oapiGetVesselInterface");
    // The vessel named by faults.hiddenInterface is valid but yields null here, so callers must be
    // ready for a live vessel without an interface.
    return v && hVessel != w.faults.hiddenInterface ? v->iface : nullptr;
}

void oapiGetObjectName(OBJHANDLE hObj, char* name, int n) {
    World& w = hostImpl("oapiGetObjectName");
    if (name == nullptr || n <= 0) {
        w.violation("oapiGetObjectName: null or empty name buffer");
        return;
    }
    // Emptied before the lookup, so a handle that names nothing leaves an empty string rather than
    // the caller's old buffer contents.
    name[0] = '\0';
    if (const Body* b = w.bodyOf(hObj)) {
        copyName(b->name, name, n);
        return;
    }
    if (VesselRec* v = w.vesselOf(hObj, "oapiGetObjectName")) copyName(v->name, name, n);
}

// Creates the vessel from the converted status, then applies what the conversion leaves out: fuel,
// engine levels and finally the total mass. That order matters, because the tanks and the
// interface exist only after createVessel.
OBJHANDLE oapiCreateVessel(const char* name, const char* classname, const VESSELSTATUS& status) {
    World& w = hostImpl("oapiCreateVessel");
    if (name == nullptr || classname == nullptr) {
        w.violation("oapiCreateVessel: null name or class name");
        return nullptr;
    }
    const VESSELSTATUS2 s2 = fromStatus1(status);
    // A null rbody is let through to createVessel; only a handle that is set but names no body is
    // refused.
    if (s2.rbody != nullptr && w.bodyOf(s2.rbody) == nullptr) {
        w.violation("oapiCreateVessel: rbody is not a celestial body handle");
        return nullptr;
    }
    const OBJHANDLE h = w.createVessel(name, classname, &s2, nullptr);
    // Looks the new vessel up by its handle, which also covers a failed creation: no record is
    // found and null is returned.
    VesselRec* v = w.findVessel(h);
    if (v == nullptr) return nullptr;
    if (!v->propellants.empty() && std::isfinite(status.fuel)) {
        Tank& p = v->propellants[0];
        // Fuel is a fraction of the first tank alone: 0.25 with a maxMass of 4000 gives 1000, and
        // 1.7 fills it to 4000. Other tanks keep what creation gave them, and a non-finite fuel
        // changes nothing.
        p.mass = std::clamp(status.fuel, 0.0, 1.0) * p.maxMass;
    }
    if (v->iface && std::isfinite(status.eng_main) && std::isfinite(status.eng_hovr)) {
        // One signed value drives two groups: -0.4 sets main to 0 and retro to 0.4, while 0.4 does
        // the reverse. Zero skips both calls, so levels set during creation stay.
        if (status.eng_main != 0) {
            v->iface->SetThrusterGroupLevel(THGROUP_MAIN, std::max(status.eng_main, 0.0));
            v->iface->SetThrusterGroupLevel(THGROUP_RETRO, std::max(-status.eng_main, 0.0));
        }
        if (status.eng_hovr != 0) v->iface->SetThrusterGroupLevel(THGROUP_HOVER, status.eng_hovr);
    }
    // The stored mass must be recomputed because the first tank may have been changed after
    // creation.
    v->mass = vesselMass(*v);
    return h;
}

OBJHANDLE oapiCreateVesselEx(const char* name, const char* classname, const void* status) {
    World& w = hostImpl("oapiCreateVesselEx");
    if (name == nullptr || classname == nullptr) {
        w.violation("oapiCreateVesselEx: null name or class name");
        return nullptr;
    }
    // The status arrives as an untyped pointer, so it must pass this check before the cast below;
    // reading rbody from another layout would give garbage.
    if (!w.isStatus2(status, "oapiCreateVesselEx")) return nullptr;
    const auto* s = static_cast<const VESSELSTATUS2*>(status);
    if (s->rbody != nullptr && w.bodyOf(s->rbody) == nullptr) {
        w.violation("oapiCreateVesselEx: rbody is not a celestial body handle");
        return nullptr;
    }
    return w.createVessel(name, classname, s, nullptr);
}

bool oapiDeleteVessel(OBJHANDLE hVessel, OBJHANDLE hAlternativeCameraTarget) {
    World& w = hostImpl("oapiDeleteVessel");
    VesselRec* v = w.vesselOf(hVessel, "oapiDeleteVessel");
    if (v == nullptr) return false;
    // A bad camera target is reported but does not stop the deletion, and the handle is passed on
    // unchanged. Only a bad hVessel makes the function return false.
    if (hAlternativeCameraTarget != nullptr && w.findVessel(hAlternativeCameraTarget) == nullptr)
        w.violation("oapiDeleteVessel: stale or foreign alternative camera target");
    w.requestDelete(hVessel, hAlternativeCameraTarget);
    return true;
}

OBJHANDLE oapiSetFocusObject(OBJHANDLE hVessel) {
    World& w = hostImpl("oapiSetFocusObject");
    VesselRec* v = w.vesselOf(hVessel, "oapiSetFocusObject");
    if (v == nullptr) return nullptr;
    // Read before setFocus overwrites it. A previous focus whose vessel no longer exists is
    // returned as null instead of a stale handle.
    const OBJHANDLE previous = w.findVessel(w.vessels.focus) ? w.vessels.focus : nullptr;
    w.setFocus(hVessel);
    return previous;
}

OBJHANDLE oapiGetFocusObject() {
    World& w = hostImpl("oapiGetFocusObject");
    return w.findVessel(w.vessels.focus) ? w.vessels.focus : nullptr;
}

VESSEL* oapiGetFocusInterface() {
    World& w = hostImpl("oapiGetFocusInterface");
    VesselRec* v = w.findVessel(w.vessels.focus);
    return v ? v->iface : nullptr;
}

// ---- World: objects and bodies ------------------------------------------------------

DWORD oapiGetGbodyCount() { return static_cast<DWORD>(hostImpl("oapiGetGbodyCount").bodies.size()); }

OBJHANDLE oapiGetGbodyByIndex(int index) {
    World& w = hostImpl("oapiGetGbodyByIndex");
    if (index < 0 || static_cast<size_t>(index) >= w.bodies.size()) return nullptr;
    return w.bodyHandle(static_cast<size_t>(index));
}

void oapiGetGlobalPos(OBJHANDLE hObj, VECTOR3* pos) {
    if (pos == nullptr) {
        hostImpl("oapiGetGlobalPos").violation("oapiGetGlobalPos: null result pointer");
        return;
    }
    // Asked for every vessel in searches over the whole list: read only what it needs.
    World& w = hostImpl("oapiGetGlobalPos");
    if (const Body* b = w.bodyOf(hObj)) {
        *pos = b->pos;
        return;
    }
    const VesselRec* v = w.vesselOf(hObj, "oapiGetGlobalPos");
    *pos = v ? w.globalPos(*v) : VECTOR3{0, 0, 0};
}

void oapiGetGlobalVel(OBJHANDLE hObj, VECTOR3* vel) {
    if (vel == nullptr) {
        hostImpl("oapiGetGlobalVel").violation("oapiGetGlobalVel: null result pointer");
        return;
    }
    *vel = objectInfo(hObj, "oapiGetGlobalVel").vel;
}

double oapiGetSize(OBJHANDLE hObj) {
    // Searches over every vessel ask this first: one handle decode for a live vessel.
    World& w = hostImpl("oapiGetSize");
    if (const VesselRec* v = w.findVessel(hObj)) return v->size;
    if (const Body* b = w.bodyOf(hObj)) return b->radius;
    // Reached only when the handle is neither a vessel nor a body, so the result is ignored and
    // the call serves for its report.
    w.vesselOf(hObj, "oapiGetSize");  // reports what is wrong with the handle
    return 0.0;
}
double oapiGetMass(OBJHANDLE hObj) { return objectInfo(hObj, "oapiGetMass").mass; }

void oapiGetRotationMatrix(OBJHANDLE hObj, MATRIX3* mat) {
    if (mat == nullptr) {
        hostImpl("oapiGetRotationMatrix").violation("oapiGetRotationMatrix: null result pointer");
        return;
    }
    *mat = objectInfo(hObj, "oapiGetRotationMatrix").rot;
}

double oapiGetEmptyMass(OBJHANDLE hVessel) {
    VesselRec* v = hostImpl("oapiGetEmptyMass").vesselOf(hVessel, "oapiGetEmptyMass");
    return v ? v->emptyMass : 0;
}

void oapiSetEmptyMass(OBJHANDLE hVessel, double mass) {
    World& w = hostImpl("oapiSetEmptyMass");
    VesselRec* v = w.vesselOf(hVessel, "oapiSetEmptyMass");
    if (v) w.setEmptyMass(*v, mass);
}

double oapiGetPropellantMass(PROPELLANT_HANDLE ph) {
    const Tank* p = propellant(ph, "oapiGetPropellantMass");
    return p ? p->mass : 0;
}

double oapiGetPropellantMaxMass(PROPELLANT_HANDLE ph) {
    const Tank* p = propellant(ph, "oapiGetPropellantMaxMass");
    return p ? p->maxMass : 0;
}

VISHANDLE* oapiObjectVisualPtr(OBJHANDLE hObject) {
    World& w = hostImpl("oapiObjectVisualPtr");
    if (w.bodyOf(hObject)) return nullptr;
    VesselRec* v = w.vesselOf(hObject, "oapiObjectVisualPtr");
    // Returns the address of the field inside the vessel's record, not a copy, so it must not
    // outlive that record. A vessel without a visual gives null.
    return v && v->visual ? &v->visual : nullptr;
}

// ---- Meshes and textures ------------------------------------------------------------

MESHHANDLE oapiLoadMesh(const char* fname) { return loadMesh(fname, false, "oapiLoadMesh"); }
MESHHANDLE oapiLoadMeshGlobal(const char* fname) { return loadMesh(fname, true, "oapiLoadMeshGlobal"); }

SURFHANDLE oapiRegisterExhaustTexture(const char* name) {
    World& w = hostImpl("oapiRegisterExhaustTexture");
    if (name == nullptr) {
        w.violation("oapiRegisterExhaustTexture: null name");
        return nullptr;
    }
    // Names are compared without regard to case, so a repeated registration returns the first
    // handle and does not open the file again.
    for (size_t i = 0; i < w.registry.textures.size(); ++i)
        if (equalsNoCase(w.registry.textures[i], name)) return World::textureHandle(i);
    const std::string path = std::string("Textures\\") + name + ".dds";
    FILE* f = w.openFile(path, "rb");
    if (f == nullptr) return nullptr;
    // The file is opened only to prove that it exists; its contents are not read. A missing
    // texture gives null without being registered.
    std::fclose(f);
    if (w.registry.textures.size() >= kMaxIndex) return nullptr;
    w.registry.textures.push_back(name);
    return World::textureHandle(w.registry.textures.size() - 1);
}

void oapiDestroySurface(SURFHANDLE surf) {
    World& w = hostImpl("oapiDestroySurface");
    const HandleParts p = decodeHandle(surf);
    if (p.kind != Kind::Surface || p.index >= w.registry.textures.size())
        w.violation("oapiDestroySurface: not a surface handle");
    // Textures stay registered for the simulator's life: exhausts keep using them.
}

// ---- Clock and chance -------------------------------------------------------------------

double oapiGetSimTime() { return hostImpl("oapiGetSimTime").clock.simTime; }
double oapiGetSimStep() { return hostImpl("oapiGetSimStep").clock.lastStep; }
double oapiGetSysTime() { return hostImpl("oapiGetSysTime").clock.sysTime; }
double oapiGetSimMJD() { return hostImpl("oapiGetSimMJD").clock.mjd; }
double oapiRand() { return hostImpl("oapiRand").clock.rand(); }

// ---- User interface ---------------------------------------------------------------------

char* oapiDebugString() { return hostImpl("oapiDebugString").hud.debug; }

void oapiOpenInputBox(const char* title, InputBoxClbk Clbk, const char*, int, void* usrdata) {
    World& w = hostImpl("oapiOpenInputBox");
    if (Clbk == nullptr) {
        w.violation("oapiOpenInputBox: null callback");
        return;
    }
    w.input.openBox(title, Clbk, usrdata);
}

DWORD oapiGetColour(DWORD red, DWORD green, DWORD blue) {
    constexpr DWORD kMax = 255;
    // Caps each channel, so 300 becomes 255. The parameters are unsigned, so a negative argument
    // arrives as a huge value and also ends at 255.
    return RGB(std::min(red, kMax), std::min(green, kMax), std::min(blue, kMax));
}

double oapiCameraAperture() { return hostImpl("oapiCameraAperture").input.aperture; }
void oapiCameraSetAperture(double aperture) {
    World& w = hostImpl("oapiCameraSetAperture");
    // NaN, infinities, zero and negative values are dropped without a report, and the previous
    // aperture stays in force.
    if (std::isfinite(aperture) && aperture > 0) w.input.aperture = aperture;
}
bool oapiCameraInternal() {
    World& w = hostImpl("oapiCameraInternal");
    // An internal view needs a vessel to be inside of, so the flag alone is not enough: without a
    // live focus vessel the answer is false.
    return w.input.cameraInternal && w.findVessel(w.vessels.focus) != nullptr;
}

// ---- HUD device context -------------------------------------------------------------

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* tm) {
    World* w = hudContext(hdc, "GetTextMetricsA");
    if (w == nullptr || tm == nullptr) return 0;
    const int32_t h = hudFontHeight(w->hud.record.H);
    *tm = TEXTMETRICA{};
    tm->tmHeight = h;
    tm->tmAscent = h * 4 / 5;
    // Taken as the remainder, not as a fifth of h, so that ascent and descent add up to the height
    // despite integer rounding: h = 13 gives 10 and 3.
    tm->tmDescent = h - tm->tmAscent;
    // Half the height, but at least 4: h = 13 gives 6 and a maximum width of 12, while h = 6 gives
    // 4 and 8.
    tm->tmAveCharWidth = std::max(4, h / 2);
    tm->tmMaxCharWidth = tm->tmAveCharWidth * 2;
    return 1;
}

BOOL TextOutA(HDC hdc, int x, int y, const char* text, int len) {
    World* w = hudContext(hdc, "TextOutA");
    if (w == nullptr) return 0;
    if (text == nullptr || len < 0) {
        w->violation("TextOutA: null text or negative length");
        return 0;
    }
    // The length is passed along because TextOutA text is counted and need not end in a zero.
    w->hud.text(x, y, text, len);
    return 1;
}

COLORREF SetTextColor(HDC hdc, COLORREF colour) {
    World* w = hudContext(hdc, "SetTextColor");
    if (w == nullptr) return 0;
    const COLORREF previous = w->hud.colour;
    w->hud.colour = colour;
    return previous;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour) {
    World* w = hudContext(hdc, "SetPixel");
    if (w == nullptr) return 0;
    // Pixels are appended in drawing order without merging, so two calls for the same spot leave
    // two entries.
    w->hud.record.pixels.push_back(HudPixel{x, y, colour});
    return colour;
}

// ---- Scenario line reader and writer ----------------------------------------------------

bool oapiReadScenario_nextline(FILEHANDLE scn, char*& line) {
    World& w = hostImpl("oapiReadScenario_nextline");
    // The handle must match and the block must be open; a handle kept from an earlier block is
    // refused once the reader is closed.
    if (!w.scenario.readerOpen || scn != readerHandle()) {
        w.violation("oapiReadScenario_nextline: not the scenario block being read");
        return false;
    }
    return w.scenario.nextLine(line);
}

void oapiWriteScenario_string(FILEHANDLE scn, const char* item, const char* string) {
    World& w = hostImpl("oapiWriteScenario_string");
    // All three conditions are needed before writeItem runs: an open writer, the matching handle
    // and an output to write to.
    if (!w.scenario.writerOpen || scn != writerHandle() || w.scenario.out == nullptr) {
        w.violation("oapiWriteScenario_string: not the scenario block being written");
        return;
    }
    if (item == nullptr) {
        w.violation("oapiWriteScenario_string: null item");
        return;
    }
    w.scenario.writeItem(item, string);
}
