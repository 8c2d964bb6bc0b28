// The headless simulator: the world behind host/, driven frame by frame.
//
// One Simulator is current at a time; the host/ functions act on it. The
// command-line program, the tests and the benchmarks use this interface; a
// vessel module never includes it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "core/events.h"
#include "host/api.h"

namespace sim {

struct VesselSample;  // core/track.h
struct MeshVertex;    // core/mesh_geometry.h

struct Options {
    std::string root;                      // simulator root folder (host path)
    // Writable layer (host path; empty: none, files are written into root).
    // Files the module opens for writing or removes live here; reading looks
    // here first, then in root. Folders of a written path are made here as
    // they exist in either.
    std::string writeDir;
    std::vector<std::string> modulePaths;  // folders searched for <Module>.so after <root>/Modules
    double step = 0.05;                    // initial simulation step, seconds; also the real frame length
    uint64_t seed = 1;                     // seed of oapiRand
    int screenW = 1280;
    int screenH = 800;
};

// The result of an operation that can fail with a reason for the user.
struct Status {
    bool ok = true;
    std::string error;  // one line, no trailing newline
    static Status Ok() { return {}; }
    static Status Fail(std::string why) { return {false, std::move(why)}; }
    explicit operator bool() const { return ok; }
};

// ---- Copies of what the simulator holds of a vessel, for tests and reports ----
// Made when asked for (Simulator::vessel, vessels): a copy tells the vessel
// as it stood then, and a frame run later leaves it as it is.

struct ExhaustView {
    double lscale, wscale;
    VECTOR3 pos, dir;
    SURFHANDLE tex;
    std::string texture;  // the texture's name, empty when there is none
};

struct ThrusterView {
    THRUSTER_HANDLE handle;
    VECTOR3 pos, dir;
    double maxThrust, isp;
    PROPELLANT_HANDLE tank;
    double ispRef, pRef;
    std::vector<ExhaustView> exhausts;
};

struct GroupView {
    THGROUP_TYPE type;
    std::vector<int> thrusters;  // thruster indexes, in the order handed over
};

struct PropellantView {
    PROPELLANT_HANDLE handle;
    double maxMass, mass, efficiency;
    // The mass last asked for (creation, SetPropellantMass), before the tank
    // holds it to 0..maxMass: what the module did, where mass shows the host.
    double requestedMass;
};

struct BeaconView {
    const BEACONLIGHTSPEC* record;  // the module's own record: what it points at is read live
};

struct MeshView {
    std::string name;  // the name it was loaded by
    WORD visibility;
    VECTOR3 offset;
    int groups;  // group count of the mesh file
};

struct AnimComponentView {
    double state0, state1;
    const MGROUP_TRANSFORM* transform;
    ANIMATIONCOMPONENT_HANDLE parent;
};

struct AnimationView {
    double initialState;
    std::vector<AnimComponentView> components;
};

struct AttachmentView {
    ATTACHMENTHANDLE handle;
    bool toParent;
    std::string id;
    VECTOR3 pos, dir, rot;
    bool loose;
    std::string attached;  // name of the vessel attached there, empty when none
};

struct DockView {
    DOCKHANDLE handle;
    VECTOR3 pos, dir, rot;
    std::string mate;  // name of the docked vessel, empty when none
};

struct MeshTransformRecord {
    VISHANDLE visual;
    MESHGROUP_TRANSFORM transform;
};

// What the simulator holds of one vessel: its identity, state, definition
// and the element lists its module built.
struct VesselView {
    // Identity.
    OBJHANDLE handle;
    std::string name;
    std::string className;
    VESSEL* iface;
    bool hasVisual;
    bool deletionPending;

    // State: relative to refBody, in the global frame.
    OBJHANDLE refBody;
    bool landed;
    VECTOR3 rpos, rvel;
    MATRIX3 rot;
    VECTOR3 vrot;
    double surfLng, surfLat, surfHdg;  // radians, when landed
    double emptyMass;
    double mass;  // empty mass and whatever the tanks hold

    // Definition.
    double size;
    VECTOR3 pmi;
    VECTOR3 cs, rotDrag;
    double cw[4];
    double trimScale;
    double frictionLng, frictionLat;
    VECTOR3 touchdown[3];
    bool transponder;
    int navRadios;
    VECTOR3 cameraOffset, cameraDir;
    DWORD adCtrlMode;

    // Elements.
    std::vector<PropellantView> propellants;
    std::vector<ThrusterView> thrusters;
    std::vector<double> thrusterLevels;  // 0..1, parallel to thrusters
    std::vector<GroupView> groups;
    std::vector<MeshView> meshes;
    std::vector<AnimationView> animations;
    std::vector<double> animationStates;  // parallel to animations
    std::vector<BeaconView> beacons;
    std::vector<AttachmentView> attachments;  // creation order, both sides
    std::vector<DockView> docks;
    std::vector<MeshTransformRecord> meshTransforms;  // every MeshgroupTransform call
};

// Everything the last HUD draw put on the screen, in call order.
struct HudText {
    int x, y;
    COLORREF colour;
    std::string text;
};
struct HudPixel {
    int x, y;
    COLORREF colour;
};
struct HudRecord {
    uint64_t frame = 0;  // the frame it was drawn in; 0 while none was drawn
    int W = 0, H = 0;
    std::vector<HudText> texts;
    std::vector<HudPixel> pixels;
    bool drawn() const { return frame != 0; }
};

// What the HUD outputs say when no HUD was drawn.
// The largest scenario text the simulator reads: 64 MiB. A larger one is
// refused, not read.
constexpr size_t kMaxScenarioBytes = size_t{64} << 20;

constexpr char kNoHudDrawn[] = "no HUD was drawn (it is drawn only while the camera is internal and the HUD is on)";

// A module that breaks the contract (stale handle, HUD drawing outside the
// HUD callback, a null pointer where one is required ...) is reported through
// this handler with a text naming the rule. The default prints the text to
// stderr and aborts; tests install their own.
using ViolationHandler = std::function<void(const std::string& rule)>;

// The simulator root folder bundled with the project (root/ of the source tree).
std::string bundledRoot();

class Simulator {
public:
    explicit Simulator(Options options);
    ~Simulator();  // deletes every vessel (ovcExit for module vessels), unloads modules
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    static Simulator* current();  // the one the host/ functions act on

    const Options& options() const;

    // Classes. A class name is looked up in this order: a class registered
    // here in-process; a built-in class (registerBuiltin: the add-on
    // stand-ins, say); the class configuration file Config/Vessels/<class>.cfg or
    // Config/<class>.cfg (case-insensitive, backslashes in the class name are
    // folders), whose "Module = NAME" line names <NAME>.so, opened with dlopen
    // from <root>/Modules or a folder of Options::modulePaths.
    void registerClass(const std::string& className, OVC_INIT init, OVC_EXIT exit);
    // Built-in classes: an exact name, or a prefix such as "UCGO\\Cargos\\"
    // (matched without regard to letter case).
    void registerBuiltin(const std::string& nameOrPrefix, bool isPrefix, OVC_INIT init, OVC_EXIT exit);

    // Scenarios. path is root-relative ("Scenarios\\Karvex Demo.scn") for
    // loadScenario; loadScenarioText takes the text itself. Loading replaces
    // the world.
    Status loadScenario(const std::string& path);
    Status loadScenarioText(const std::string& text);
    std::string saveScenarioText() const;  // the running world as scenario text
    // The lines of the scenario loaded last that nobody took (a line no
    // reader knew, a STATUS word or body that is not there, numbers that do
    // not read whole ...), each with its line and vessel.
    const WarningList& loadWarnings() const;
    Status saveScenario(const std::string& hostPath) const;

    // Frames. One frame: buffered key events, then the direct-key callback (focus
    // vessel); advance time and move the vessels; clbkPostStep of every vessel
    // in list order; deferred deletions; the focus vessel's HUD, drawn (and
    // clbkDrawHUD called) only while the camera is internal and the HUD is on.
    void runFrame();
    uint64_t frame() const;  // frames run so far
    double simTime() const;
    double sysTime() const;
    double step() const;
    // Simulation step from the next frame on, 0 to 1e5 s; anything else is
    // refused and the step stays as it was.
    Status setStep(double seconds);

    // Input, delivered at the next frame.
    // A buffered key event; heldWith are keys held in the keyboard state handed
    // with this event (modifiers of a chord), besides what is held anyway.
    void queueKey(DWORD key, bool down, const std::vector<DWORD>& heldWith = {});
    void queueCode(DWORD code, int value);  // code > 255 with a pointer to value
    void setKeyHeld(DWORD key, bool held);  // keyboard state, until changed
    void holdKey(DWORD key, int frames);    // held for the next N frames
    bool inputBoxOpen() const;
    std::string inputBoxTitle() const;
    bool answerInputBox(const std::string& text);  // false when no box is open
    bool escapeInputBox();

    // World control.
    // Copies of the vessels as they stand (VesselView), made for each call:
    // take a new one after running frames.
    std::vector<VesselView> vessels() const;  // list order
    std::optional<VesselView> vessel(const std::string& name) const;
    std::optional<VesselView> vessel(OBJHANDLE h) const;
    bool setFocus(const std::string& name);
    std::string focusName() const;
    bool setGroupLevel(const std::string& vessel, THGROUP_TYPE type, double level);
    // Puts vessel at point local of rel's frame, with rel's velocity. Refused,
    // with nothing moved, for an unknown or attached vessel or a point that
    // would put it more than 1e20 m from rel's body along any axis.
    Status placeVessel(const std::string& vessel, const std::string& rel, const VECTOR3& local);
    bool dock(const std::string& a, int portA, const std::string& b, int portB);
    void setCameraInternal(bool internal);
    double cameraAperture() const;
    bool cameraInternal() const;
    // The pilot's HUD switch: on at start, kept across scenario loads.
    void setHudOn(bool on);
    bool hudOn() const;

    // Celestial bodies: index 0 is the star.
    struct BodyView {
        OBJHANDLE handle;
        std::string name;
        double radius, mass;
        VECTOR3 pos;
        MATRIX3 rot;
    };
    std::vector<BodyView> bodies() const;

    // Chance: replay these values from oapiRand before the seeded sequence goes on.
    void scriptRandom(const std::vector<double>& draws);

    // Fault injection.
    void failNextCreate();                      // the next vessel creation returns null
    void hideNextInterface();                   // the next vessel made gets no interface from oapiGetVesselInterface
    void failOpen(const std::string& path);     // root-relative; opening it returns null
    void failMesh(const std::string& name);     // loading this mesh returns null
    // Whether opening this root-relative path was made to fail (asked by hostOpenFile).
    bool openWillFail(const std::string& path) const;

    // Outputs.
    std::string debugString() const;
    const HudRecord& lastHud() const;  // the last HUD drawn since the scenario loaded
    std::string stateJson() const;
    std::string hudSvg() const;
    std::string hudText() const;  // one line per text call: "x y r,g,b text"

    // For the pictures of a run: where every vessel is now, in list order
    // (out is reused, so that sampling each frame allocates nothing once
    // the fleet's size is reached), and the vertices of a mesh file of the
    // root ("Karvex"), none when it has none or cannot be read.
    void sampleVessels(std::vector<VesselSample>& out) const;
    std::vector<MeshVertex> meshVertices(const std::string& meshName, int groups) const;

    void setViolationHandler(ViolationHandler handler);

    // Events (core/events.h): a sink added hears everything that happens
    // from then on, in order, until it is removed. A simulator nobody
    // listens to keeps nothing for them.
    void addEventSink(EventSink* sink);
    void removeEventSink(EventSink* sink);
    // An output the program wrote (save, state or hud) as an event, stamped
    // with the frame that ran last.
    void noteOutput(EventKind kind, const std::string& path, const std::string& by, bool drawn = false);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    friend struct HostAccess;
};

}  // namespace sim
