// The simulator interface: the VESSEL operations, the VESSEL2 callbacks, the
// module entry points and the global oapi functions.
//
// Threads: none. The simulator calls every entry point and callback from its
// one thread, one call at a time, and every function here must be called from
// within such a call (or before the first frame, while a scenario loads).
//
// Handles belong to the simulator. A handle stays valid until its object is
// deleted; object handles carry a generation, and a stale one is reported as
// a contract violation rather than silently resolved to another object.
#pragma once

#include "host/files.h"
#include "host/gdi.h"
#include "host/keys.h"
#include "host/types.h"

// ---------------------------------------------------------------------------
// Named results.
// ---------------------------------------------------------------------------

// Returned instead of an index by the calls that create a numbered element
// (AddMesh, InsertMesh, CreateAnimation, AddExhaust) when nothing was created:
// a null or foreign handle, a deleted vessel, a full list. 0 is a valid index.
constexpr UINT NO_INDEX = static_cast<UINT>(-1);

// Results of VESSEL::Dock. On any result but DOCK_DONE neither vessel changed.
constexpr int DOCK_DONE = 0;              // the ports are joined; this vessel moved onto the target's port
constexpr int DOCK_PORT_BUSY = 1;         // this vessel's port already holds a mate
constexpr int DOCK_TARGET_PORT_BUSY = 2;  // the target's port already holds a mate
constexpr int DOCK_REFUSED = 3;           // no such port on either vessel, the target is this vessel, or a bad handle

// ---------------------------------------------------------------------------
// VESSEL: operations on one vessel of the simulation.
// ---------------------------------------------------------------------------
class VESSEL {
public:
    // hVessel: the handle the simulator passed to ovcInit; fmodel: flight model.
    VESSEL(OBJHANDLE hVessel, int fmodel = 1);
    virtual ~VESSEL();

    OBJHANDLE GetHandle() const;
    const char* GetName() const;
    const char* GetClassNameA() const;
    int GetFlightModel() const;

    // Physical parameters (class set-up).
    void SetSize(double radius);  // metres
    double GetSize() const;
    void SetEmptyMass(double kg);
    double GetEmptyMass() const;
    double GetMass() const;  // empty mass plus propellant
    void SetCW(double cw_z_pos, double cw_z_neg, double cw_x, double cw_y);
    void SetRotDrag(const VECTOR3& rd);
    void SetTrimScale(double scale);
    void SetCrossSections(const VECTOR3& cs);
    void SetPMI(const VECTOR3& pmi);
    void SetSurfaceFrictionCoeff(double mu_lng, double mu_lat);
    void SetTouchdownPoints(const VECTOR3& pt1, const VECTOR3& pt2, const VECTOR3& pt3);
    void EnableTransponder(bool enable);
    void InitNavRadios(DWORD n);
    void SetCameraOffset(const VECTOR3& ofs);
    void SetCameraDefaultDirection(const VECTOR3& dir);

    // Propellant. A mass set outside 0..maximum is kept at the nearer limit.
    // mass -1 fills the tank.
    PROPELLANT_HANDLE CreatePropellantResource(double maxmass, double mass = -1.0, double efficiency = 1.0);
    double GetPropellantMass(PROPELLANT_HANDLE ph) const;
    double GetPropellantMaxMass(PROPELLANT_HANDLE ph) const;
    void SetPropellantMass(PROPELLANT_HANDLE ph, double mass);

    // Thrusters, numbered in creation order. Levels are kept within 0..1.
    THRUSTER_HANDLE CreateThruster(const VECTOR3& pos, const VECTOR3& dir, double maxth0, PROPELLANT_HANDLE ph = nullptr,
                                   double isp0 = 0.0, double isp_ref = 0.0, double p_ref = 101.4e3);
    void SetThrusterLevel(THRUSTER_HANDLE th, double level);
    double GetThrusterLevel(THRUSTER_HANDLE th) const;
    DWORD GetThrusterCount() const;
    THGROUP_HANDLE CreateThrusterGroup(THRUSTER_HANDLE* th, int nth, THGROUP_TYPE type);
    void SetThrusterGroupLevel(THGROUP_TYPE type, double level);
    double GetThrusterGroupLevel(THGROUP_TYPE type) const;
    // Exhaust flame of a thruster; returns the exhaust's index on the vessel
    // (numbered in creation order over all thrusters), or NO_INDEX when the
    // thruster or texture handle is not valid (a contract violation).
    UINT AddExhaust(THRUSTER_HANDLE th, double lscale, double wscale, const VECTOR3& pos, const VECTOR3& dir,
                    SURFHANDLE tex = nullptr);

    // Lights: the simulator keeps the pointer and reads the record every frame.
    void AddBeacon(BEACONLIGHTSPEC* bs);

    // Meshes. An index names one entry of the vessel's mesh list and keeps
    // naming it: DelMesh empties the entry (later meshes keep their indexes;
    // empty entries at the end of the list are dropped), InsertMesh fills an
    // empty entry in place, pads with empty entries when the index lies beyond
    // the end, and only an occupied index moves the later meshes up. So a mesh
    // inserted at an index exists there exactly until it is deleted. Returns
    // the index, or NO_INDEX when mesh is null or not a mesh. DelMesh is false
    // when the entry is already empty or beyond the end.
    UINT AddMesh(MESHHANDLE mesh, const VECTOR3* ofs = nullptr);
    UINT AddMesh(const char* meshname, const VECTOR3* ofs = nullptr);
    UINT InsertMesh(MESHHANDLE mesh, UINT idx, const VECTOR3* ofs = nullptr);
    bool DelMesh(UINT idx, bool retain_anim = false);
    void SetMeshVisibilityMode(UINT idx, WORD mode);
    UINT GetMeshCount() const;
    // One-off transform of a mesh group in a visual of this vessel.
    void MeshgroupTransform(VISHANDLE vis, const MESHGROUP_TRANSFORM& mt);

    // Animations, numbered in creation order. The transform's storage must
    // outlive the vessel (the simulator keeps the pointer). CreateAnimation
    // returns the new animation's index, or NO_INDEX when none was made.
    // SetAnimation and GetAnimation with an index that names no animation are
    // a contract violation (SetAnimation then returns false, GetAnimation 0);
    // SetAnimation with a state that is not finite changes nothing and returns
    // false.
    UINT CreateAnimation(double initial_state);
    ANIMATIONCOMPONENT_HANDLE AddAnimationComponent(UINT anim, double state0, double state1, MGROUP_TRANSFORM* trans,
                                                    ANIMATIONCOMPONENT_HANDLE parent = nullptr);
    bool SetAnimation(UINT anim, double state);
    double GetAnimation(UINT anim) const;

    // Attachment points. toparent true: points by which this vessel hangs on a
    // parent; false: points at which this vessel carries children.
    ATTACHMENTHANDLE CreateAttachment(bool toparent, const VECTOR3& pos, const VECTOR3& dir, const VECTOR3& rot,
                                      const char* id, bool loose = false);
    void SetAttachmentParams(ATTACHMENTHANDLE attachment, const VECTOR3& pos, const VECTOR3& dir, const VECTOR3& rot);
    void GetAttachmentParams(ATTACHMENTHANDLE attachment, VECTOR3& pos, VECTOR3& dir, VECTOR3& rot) const;
    const char* GetAttachmentId(ATTACHMENTHANDLE attachment) const;
    // The vessel attached at the point (child or parent), or null.
    OBJHANDLE GetAttachmentStatus(ATTACHMENTHANDLE attachment) const;
    DWORD AttachmentCount(bool toparent) const;
    ATTACHMENTHANDLE GetAttachmentHandle(bool toparent, DWORD i) const;
    DWORD GetAttachmentIndex(ATTACHMENTHANDLE attachment) const;
    // Attaches child by its parent-side point child_attachment to this vessel's
    // child-side point. Fails when either point is in use or child already has a
    // parent.
    bool AttachChild(OBJHANDLE child, ATTACHMENTHANDLE attachment, ATTACHMENTHANDLE child_attachment);
    // Releases the child at the point with a separation speed (m/s) along the
    // point's direction. False when nothing is attached there.
    bool DetachChild(ATTACHMENTHANDLE attachment, double vel = 0.0);

    // Docking ports.
    DOCKHANDLE CreateDock(const VECTOR3& pos, const VECTOR3& dir, const VECTOR3& rot);
    UINT DockCount() const;
    DOCKHANDLE GetDockHandle(UINT n) const;
    OBJHANDLE GetDockStatus(DOCKHANDLE dock) const;
    // Docks port n of this vessel to port tgtn of target: DOCK_DONE, or one of
    // the DOCK_ refusals above.
    int Dock(OBJHANDLE target, UINT n, UINT tgtn, UINT mode = 1);
    bool Undock(UINT n);

    // State.
    void GetStatus(VESSELSTATUS& status) const;
    // status must point to a VESSELSTATUS2 whose version is 2.
    void GetStatusEx(void* status) const;
    void DefSetStateEx(const void* status);
    void GetGlobalPos(VECTOR3& pos) const;
    void GetGlobalVel(VECTOR3& vel) const;
    void GetRelativePos(OBJHANDLE hRef, VECTOR3& pos) const;
    void GetRelativeVel(OBJHANDLE hRef, VECTOR3& vel) const;
    OBJHANDLE GetSurfaceRef() const;  // reference body
    // Vessel frame point to global position: R·local + global position.
    void Local2Global(const VECTOR3& local, VECTOR3& global) const;
    void Global2Local(const VECTOR3& global, VECTOR3& local) const;
    // Vessel frame point to a position relative to the reference body.
    void Local2Rel(const VECTOR3& local, VECTOR3& rel) const;
    // Vessel frame direction to global frame direction: R·rloc.
    void GlobalRot(const VECTOR3& rloc, VECTOR3& rglob) const;
    void GetRotationMatrix(MATRIX3& R) const;
    void SetRotationMatrix(const MATRIX3& R);
    void GetAngularVel(VECTOR3& avel) const;  // rad/s about the vessel axes
    void SetAngularVel(const VECTOR3& avel);
    double GetAltitude() const;  // metres above the reference body's mean radius
    double GetCOG_elev() const;  // height of the centre of gravity above the touchdown plane
    bool GroundContact() const;
    // Force in the vessel frame at point r, applied during the next step only.
    void AddForce(const VECTOR3& F, const VECTOR3& r);
    DWORD GetADCtrlMode() const;
    void SetADCtrlMode(DWORD mode);

    // Scenario: hands one line of the vessel's block to the simulator's own
    // parser, which fills status (a VESSELSTATUS2). Unknown lines are ignored.
    void ParseScenarioLineEx(char* line, void* status) const;

private:
    OBJHANDLE hObj_;
    int fmodel_;
};

// ---------------------------------------------------------------------------
// VESSEL2: the callbacks the simulator calls. Each default does what the
// simulator does for a vessel that does not override it.
// ---------------------------------------------------------------------------
class VESSEL2 : public VESSEL {
public:
    VESSEL2(OBJHANDLE hVessel, int fmodel = 1);
    ~VESSEL2() override;

    // Once, after construction and before the scenario lines are read.
    virtual void clbkSetClassCaps(FILEHANDLE cfg);
    // Writes the simulator's own lines of the vessel block.
    virtual void clbkSaveState(FILEHANDLE scn);
    // Reads the vessel block: the default hands every line to
    // ParseScenarioLineEx until oapiReadScenario_nextline reports the end.
    virtual void clbkLoadStateEx(FILEHANDLE scn, void* status);
    // Every frame, after the simulator moved the vessels.
    virtual void clbkPostStep(double simt, double simdt, double mjd);
    virtual void clbkVisualCreated(VISHANDLE vis, int refcount);
    virtual void clbkVisualDestroyed(VISHANDLE vis, int refcount);
    // HUD of the focus vessel; the default draws the simulator's own HUD.
    virtual void clbkDrawHUD(int mode, const HUDPAINTSPEC* hps, HDC hDC);
    // Every frame for the focus vessel with the whole keyboard state; clearing
    // an entry keeps the simulator from acting on that key.
    virtual int clbkConsumeDirectKey(char* kstate);
    // Per key event for the focus vessel; return 1 to consume it. Codes above
    // 255 are sent by other modules and kstate then points to their data.
    virtual int clbkConsumeBufferedKey(DWORD key, bool down, char* kstate);
};

// ---------------------------------------------------------------------------
// Module entry points, exported by a vessel module under these plain names.
// ---------------------------------------------------------------------------
#define DLLCLBK extern "C" __attribute__((visibility("default")))

// ovcInit: create the vessel object for a new vessel of the module's class;
// return its interface, or null when it cannot be made.
typedef VESSEL* (*OVC_INIT)(OBJHANDLE hvessel, int flightmodel);
// ovcExit: destroy the object that ovcInit returned (null is ignored).
typedef void (*OVC_EXIT)(VESSEL* vessel);

// ---------------------------------------------------------------------------
// Global functions.
// ---------------------------------------------------------------------------

// World: vessels. Deleting a vessel during a frame (key callbacks, post-steps,
// HUD) or while a scenario loads is deferred to the end of the frame's
// post-steps (or of the load): until then the vessel stays in the list and its
// handle stays valid, so a walk over the vessel list in progress never meets a
// dangling handle. Called between frames, the deletion is immediate. A vessel
// created during a frame is appended to the list; its first post-step comes in
// the next frame.
DWORD oapiGetVesselCount();
OBJHANDLE oapiGetVesselByIndex(int index);
OBJHANDLE oapiGetVesselByName(const char* name);
OBJHANDLE oapiGetObjectByName(const char* name);  // vessels and bodies
VESSEL* oapiGetVesselInterface(OBJHANDLE hVessel);
// Copies the name into name (at most n-1 characters and a zero).
void oapiGetObjectName(OBJHANDLE hObj, char* name, int n);
// Creates a vessel of a class from a status record; null when the class is
// unknown, the name is taken or creation is refused.
OBJHANDLE oapiCreateVessel(const char* name, const char* classname, const VESSELSTATUS& status);
OBJHANDLE oapiCreateVesselEx(const char* name, const char* classname, const void* status);
bool oapiDeleteVessel(OBJHANDLE hVessel, OBJHANDLE hAlternativeCameraTarget = nullptr);
OBJHANDLE oapiSetFocusObject(OBJHANDLE hVessel);  // returns the previous focus
OBJHANDLE oapiGetFocusObject();
VESSEL* oapiGetFocusInterface();

// World: objects and celestial bodies. Body 0 is the system's star.
DWORD oapiGetGbodyCount();
OBJHANDLE oapiGetGbodyByIndex(int index);
void oapiGetGlobalPos(OBJHANDLE hObj, VECTOR3* pos);
void oapiGetGlobalVel(OBJHANDLE hObj, VECTOR3* vel);
double oapiGetSize(OBJHANDLE hObj);  // radius, metres
double oapiGetMass(OBJHANDLE hObj);
void oapiGetRotationMatrix(OBJHANDLE hObj, MATRIX3* mat);
double oapiGetEmptyMass(OBJHANDLE hVessel);
void oapiSetEmptyMass(OBJHANDLE hVessel, double mass);
double oapiGetPropellantMass(PROPELLANT_HANDLE ph);
double oapiGetPropellantMaxMass(PROPELLANT_HANDLE ph);
// The visual of an object, or null when it has none.
VISHANDLE* oapiObjectVisualPtr(OBJHANDLE hObject);

// Meshes, loaded by name from the Meshes folder ("Karvex", "UMmu\\crew").
// Null when the file is missing or the load was made to fail.
MESHHANDLE oapiLoadMesh(const char* fname);
MESHHANDLE oapiLoadMeshGlobal(const char* fname);
// Exhaust texture loaded by name from the Textures folder.
SURFHANDLE oapiRegisterExhaustTexture(const char* name);
void oapiDestroySurface(SURFHANDLE surf);

// Scenario files. nextline hands out the vessel block's next line in a
// writable buffer owned by the simulator (leading blanks removed), valid until
// the next call; false at the block's end.
bool oapiReadScenario_nextline(FILEHANDLE scn, char*& line);
// Writes one line "item string" into the vessel block.
void oapiWriteScenario_string(FILEHANDLE scn, const char* item, const char* string);

// Clock and chance.
double oapiGetSimTime();  // seconds of simulation time since start
double oapiGetSimStep();  // length of the last step, seconds of simulation time
double oapiGetSysTime();  // seconds of real (system) time since start
double oapiGetSimMJD();
double oapiRand();        // uniform in 0..1, from the simulation's seed

// User interface.
constexpr int OAPI_DEBUGSTRING_SIZE = 256;
// The debug line shown at the bottom of the screen: a buffer of
// OAPI_DEBUGSTRING_SIZE characters that the module writes into.
char* oapiDebugString();
// Opens the one input box; Clbk is called with the confirmed text and
// usrdata, and returns true to accept (the box closes) or false to refuse
// (the box stays open). Escape closes the box without a call.
typedef bool (*InputBoxClbk)(void* id, char* str, void* usrdata);
void oapiOpenInputBox(const char* title, InputBoxClbk Clbk, const char* buf = nullptr, int vislen = 20,
                      void* usrdata = nullptr);
// A colour for drawing on a surface of the simulator: the components are
// 0..255 (larger values are kept at 255), packed as the HUD's COLORREF.
DWORD oapiGetColour(DWORD red, DWORD green, DWORD blue);
double oapiCameraAperture();  // half the vertical field of view, radians
void oapiCameraSetAperture(double aperture);
bool oapiCameraInternal();    // the camera is in the cockpit of the focus vessel
