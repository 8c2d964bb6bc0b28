// Placeholder definitions of the simulator interface so that every target
// links while the real simulator is written; removed when it lands.
#include <cstdio>
#include <cstdlib>

#include "addons/addons.h"
#include "core/simulator.h"

namespace sim {
struct Simulator::Impl {
    Options options;
    HudRecord hud;
    ViolationHandler handler;
};
namespace {
Simulator* g_current = nullptr;
}
Simulator::Simulator(Options options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    g_current = this;
    registerAddonClasses(*this);
}
Simulator::~Simulator() { if (g_current == this) g_current = nullptr; }
Simulator* Simulator::current() { return g_current; }
const Options& Simulator::options() const { return impl_->options; }
void Simulator::registerClass(const std::string&, OVC_INIT, OVC_EXIT) {}
void Simulator::registerBuiltin(const std::string&, bool, OVC_INIT, OVC_EXIT) {}
Status Simulator::loadScenario(const std::string&) { return Status::Fail("not implemented"); }
Status Simulator::loadScenarioText(const std::string&) { return Status::Fail("not implemented"); }
std::string Simulator::saveScenarioText() const { return {}; }
Status Simulator::saveScenario(const std::string&) const { return Status::Fail("not implemented"); }
void Simulator::runFrame() {}
uint64_t Simulator::frame() const { return 0; }
double Simulator::simTime() const { return 0; }
double Simulator::sysTime() const { return 0; }
double Simulator::step() const { return impl_->options.step; }
void Simulator::setStep(double) {}
void Simulator::queueKey(DWORD, bool, const std::vector<DWORD>&) {}
void Simulator::queueCode(DWORD, int) {}
void Simulator::setKeyHeld(DWORD, bool) {}
void Simulator::holdKey(DWORD, int) {}
bool Simulator::inputBoxOpen() const { return false; }
std::string Simulator::inputBoxTitle() const { return {}; }
bool Simulator::answerInputBox(const std::string&) { return false; }
bool Simulator::escapeInputBox() { return false; }
std::vector<const VesselView*> Simulator::vessels() const { return {}; }
const VesselView* Simulator::vessel(const std::string&) const { return nullptr; }
const VesselView* Simulator::vessel(OBJHANDLE) const { return nullptr; }
bool Simulator::setFocus(const std::string&) { return false; }
std::string Simulator::focusName() const { return {}; }
bool Simulator::setGroupLevel(const std::string&, THGROUP_TYPE, double) { return false; }
bool Simulator::placeVessel(const std::string&, const std::string&, const VECTOR3&) { return false; }
bool Simulator::dock(const std::string&, int, const std::string&, int) { return false; }
void Simulator::setCameraInternal(bool) {}
double Simulator::cameraAperture() const { return 0; }
bool Simulator::cameraInternal() const { return false; }
std::vector<Simulator::BodyView> Simulator::bodies() const { return {}; }
void Simulator::scriptRandom(const std::vector<double>&) {}
void Simulator::failNextCreate() {}
void Simulator::failOpen(const std::string&) {}
void Simulator::failMesh(const std::string&) {}
bool Simulator::openWillFail(const std::string&) const { return false; }
std::string Simulator::debugString() const { return {}; }
const HudRecord& Simulator::lastHud() const { return impl_->hud; }
void Simulator::setViolationHandler(ViolationHandler handler) { impl_->handler = std::move(handler); }
}  // namespace sim

VESSEL::VESSEL(OBJHANDLE hVessel, int fmodel) : hObj_(hVessel), fmodel_(fmodel) {}
VESSEL::~VESSEL() {}
OBJHANDLE VESSEL::GetHandle() const { return hObj_; }
const char* VESSEL::GetName() const { return ""; }
const char* VESSEL::GetClassNameA() const { return ""; }
int VESSEL::GetFlightModel() const { return fmodel_; }
void VESSEL::SetSize(double) {}
double VESSEL::GetSize() const { return 0; }
void VESSEL::SetEmptyMass(double) {}
double VESSEL::GetEmptyMass() const { return 0; }
double VESSEL::GetMass() const { return 0; }
void VESSEL::SetCW(double, double, double, double) {}
void VESSEL::SetRotDrag(const VECTOR3&) {}
void VESSEL::SetTrimScale(double) {}
void VESSEL::SetCrossSections(const VECTOR3&) {}
void VESSEL::SetPMI(const VECTOR3&) {}
void VESSEL::SetSurfaceFrictionCoeff(double, double) {}
void VESSEL::SetTouchdownPoints(const VECTOR3&, const VECTOR3&, const VECTOR3&) {}
void VESSEL::EnableTransponder(bool) {}
void VESSEL::InitNavRadios(DWORD) {}
void VESSEL::SetCameraOffset(const VECTOR3&) {}
void VESSEL::SetCameraDefaultDirection(const VECTOR3&) {}
PROPELLANT_HANDLE VESSEL::CreatePropellantResource(double, double, double) { return nullptr; }
double VESSEL::GetPropellantMass(PROPELLANT_HANDLE) const { return 0; }
double VESSEL::GetPropellantMaxMass(PROPELLANT_HANDLE) const { return 0; }
void VESSEL::SetPropellantMass(PROPELLANT_HANDLE, double) {}
THRUSTER_HANDLE VESSEL::CreateThruster(const VECTOR3&, const VECTOR3&, double, PROPELLANT_HANDLE, double, double,
                                       double) { return nullptr; }
void VESSEL::SetThrusterLevel(THRUSTER_HANDLE, double) {}
double VESSEL::GetThrusterLevel(THRUSTER_HANDLE) const { return 0; }
DWORD VESSEL::GetThrusterCount() const { return 0; }
THGROUP_HANDLE VESSEL::CreateThrusterGroup(THRUSTER_HANDLE*, int, THGROUP_TYPE) { return nullptr; }
void VESSEL::SetThrusterGroupLevel(THGROUP_TYPE, double) {}
double VESSEL::GetThrusterGroupLevel(THGROUP_TYPE) const { return 0; }
UINT VESSEL::AddExhaust(THRUSTER_HANDLE, double, double, const VECTOR3&, const VECTOR3&, SURFHANDLE) { return 0; }
void VESSEL::AddBeacon(BEACONLIGHTSPEC*) {}
UINT VESSEL::AddMesh(MESHHANDLE, const VECTOR3*) { return (UINT)-1; }
UINT VESSEL::AddMesh(const char*, const VECTOR3*) { return (UINT)-1; }
UINT VESSEL::InsertMesh(MESHHANDLE, UINT, const VECTOR3*) { return (UINT)-1; }
bool VESSEL::DelMesh(UINT, bool) { return false; }
void VESSEL::SetMeshVisibilityMode(UINT, WORD) {}
UINT VESSEL::GetMeshCount() const { return 0; }
void VESSEL::MeshgroupTransform(VISHANDLE, const MESHGROUP_TRANSFORM&) {}
UINT VESSEL::CreateAnimation(double) { return 0; }
ANIMATIONCOMPONENT_HANDLE VESSEL::AddAnimationComponent(UINT, double, double, MGROUP_TRANSFORM*,
                                                        ANIMATIONCOMPONENT_HANDLE) { return nullptr; }
bool VESSEL::SetAnimation(UINT, double) { return false; }
double VESSEL::GetAnimation(UINT) const { return 0; }
ATTACHMENTHANDLE VESSEL::CreateAttachment(bool, const VECTOR3&, const VECTOR3&, const VECTOR3&, const char*, bool) {
    return nullptr;
}
void VESSEL::SetAttachmentParams(ATTACHMENTHANDLE, const VECTOR3&, const VECTOR3&, const VECTOR3&) {}
void VESSEL::GetAttachmentParams(ATTACHMENTHANDLE, VECTOR3& pos, VECTOR3& dir, VECTOR3& rot) const {
    pos = dir = rot = VECTOR3{0, 0, 0};
}
const char* VESSEL::GetAttachmentId(ATTACHMENTHANDLE) const { return ""; }
OBJHANDLE VESSEL::GetAttachmentStatus(ATTACHMENTHANDLE) const { return nullptr; }
DWORD VESSEL::AttachmentCount(bool) const { return 0; }
ATTACHMENTHANDLE VESSEL::GetAttachmentHandle(bool, DWORD) const { return nullptr; }
DWORD VESSEL::GetAttachmentIndex(ATTACHMENTHANDLE) const { return 0; }
bool VESSEL::AttachChild(OBJHANDLE, ATTACHMENTHANDLE, ATTACHMENTHANDLE) { return false; }
bool VESSEL::DetachChild(ATTACHMENTHANDLE, double) { return false; }
DOCKHANDLE VESSEL::CreateDock(const VECTOR3&, const VECTOR3&, const VECTOR3&) { return nullptr; }
UINT VESSEL::DockCount() const { return 0; }
DOCKHANDLE VESSEL::GetDockHandle(UINT) const { return nullptr; }
OBJHANDLE VESSEL::GetDockStatus(DOCKHANDLE) const { return nullptr; }
int VESSEL::Dock(OBJHANDLE, UINT, UINT, UINT) { return 1; }
bool VESSEL::Undock(UINT) { return false; }
void VESSEL::GetStatus(VESSELSTATUS& status) const { status = VESSELSTATUS{}; }
void VESSEL::GetStatusEx(void*) const {}
void VESSEL::DefSetStateEx(const void*) {}
void VESSEL::GetGlobalPos(VECTOR3& pos) const { pos = {0, 0, 0}; }
void VESSEL::GetGlobalVel(VECTOR3& vel) const { vel = {0, 0, 0}; }
void VESSEL::GetRelativePos(OBJHANDLE, VECTOR3& pos) const { pos = {0, 0, 0}; }
void VESSEL::GetRelativeVel(OBJHANDLE, VECTOR3& vel) const { vel = {0, 0, 0}; }
OBJHANDLE VESSEL::GetSurfaceRef() const { return nullptr; }
void VESSEL::Local2Global(const VECTOR3& local, VECTOR3& global) const { global = local; }
void VESSEL::Global2Local(const VECTOR3& global, VECTOR3& local) const { local = global; }
void VESSEL::Local2Rel(const VECTOR3& local, VECTOR3& rel) const { rel = local; }
void VESSEL::GlobalRot(const VECTOR3& rloc, VECTOR3& rglob) const { rglob = rloc; }
void VESSEL::GetRotationMatrix(MATRIX3& R) const { R = identity3(); }
void VESSEL::SetRotationMatrix(const MATRIX3&) {}
void VESSEL::GetAngularVel(VECTOR3& avel) const { avel = {0, 0, 0}; }
void VESSEL::SetAngularVel(const VECTOR3&) {}
double VESSEL::GetAltitude() const { return 0; }
double VESSEL::GetCOG_elev() const { return 1; }
bool VESSEL::GroundContact() const { return false; }
void VESSEL::AddForce(const VECTOR3&, const VECTOR3&) {}
DWORD VESSEL::GetADCtrlMode() const { return 0; }
void VESSEL::SetADCtrlMode(DWORD) {}
void VESSEL::ParseScenarioLineEx(char*, void*) const {}

VESSEL2::VESSEL2(OBJHANDLE hVessel, int fmodel) : VESSEL(hVessel, fmodel) {}
VESSEL2::~VESSEL2() {}
void VESSEL2::clbkSetClassCaps(FILEHANDLE) {}
void VESSEL2::clbkSaveState(FILEHANDLE) {}
void VESSEL2::clbkLoadStateEx(FILEHANDLE scn, void* status) {
    char* line;
    while (oapiReadScenario_nextline(scn, line)) ParseScenarioLineEx(line, status);
}
void VESSEL2::clbkPostStep(double, double, double) {}
void VESSEL2::clbkVisualCreated(VISHANDLE, int) {}
void VESSEL2::clbkVisualDestroyed(VISHANDLE, int) {}
void VESSEL2::clbkDrawHUD(int, const HUDPAINTSPEC*, HDC) {}
int VESSEL2::clbkConsumeDirectKey(char*) { return 0; }
int VESSEL2::clbkConsumeBufferedKey(DWORD, bool, char*) { return 0; }

DWORD oapiGetVesselCount() { return 0; }
OBJHANDLE oapiGetVesselByIndex(int) { return nullptr; }
OBJHANDLE oapiGetVesselByName(const char*) { return nullptr; }
OBJHANDLE oapiGetObjectByName(const char*) { return nullptr; }
VESSEL* oapiGetVesselInterface(OBJHANDLE) { return nullptr; }
void oapiGetObjectName(OBJHANDLE, char* name, int n) { if (name && n > 0) name[0] = 0; }
OBJHANDLE oapiCreateVessel(const char*, const char*, const VESSELSTATUS&) { return nullptr; }
OBJHANDLE oapiCreateVesselEx(const char*, const char*, const void*) { return nullptr; }
bool oapiDeleteVessel(OBJHANDLE, OBJHANDLE) { return false; }
OBJHANDLE oapiSetFocusObject(OBJHANDLE) { return nullptr; }
OBJHANDLE oapiGetFocusObject() { return nullptr; }
VESSEL* oapiGetFocusInterface() { return nullptr; }
DWORD oapiGetGbodyCount() { return 0; }
OBJHANDLE oapiGetGbodyByIndex(int) { return nullptr; }
void oapiGetGlobalPos(OBJHANDLE, VECTOR3* pos) { if (pos) *pos = {0, 0, 0}; }
void oapiGetGlobalVel(OBJHANDLE, VECTOR3* vel) { if (vel) *vel = {0, 0, 0}; }
double oapiGetSize(OBJHANDLE) { return 0; }
double oapiGetMass(OBJHANDLE) { return 0; }
void oapiGetRotationMatrix(OBJHANDLE, MATRIX3* mat) { if (mat) *mat = identity3(); }
double oapiGetEmptyMass(OBJHANDLE) { return 0; }
void oapiSetEmptyMass(OBJHANDLE, double) {}
double oapiGetPropellantMass(PROPELLANT_HANDLE) { return 0; }
double oapiGetPropellantMaxMass(PROPELLANT_HANDLE) { return 0; }
VISHANDLE* oapiObjectVisualPtr(OBJHANDLE) { return nullptr; }
MESHHANDLE oapiLoadMesh(const char*) { return nullptr; }
MESHHANDLE oapiLoadMeshGlobal(const char*) { return nullptr; }
SURFHANDLE oapiRegisterExhaustTexture(const char*) { return nullptr; }
void oapiDestroySurface(SURFHANDLE) {}
bool oapiReadScenario_nextline(FILEHANDLE, char*&) { return false; }
void oapiWriteScenario_string(FILEHANDLE, const char*, const char*) {}
double oapiGetSimTime() { return 0; }
double oapiGetSimStep() { return 0; }
double oapiGetSysTime() { return 0; }
double oapiGetSimMJD() { return 51544.5; }
double oapiRand() { return 0.5; }
char* oapiDebugString() {
    static char buf[OAPI_DEBUGSTRING_SIZE];
    return buf;
}
void oapiOpenInputBox(const char*, InputBoxClbk, const char*, int, void*) {}
double oapiCameraAperture() { return 0.349; }
void oapiCameraSetAperture(double) {}
bool oapiCameraInternal() { return true; }

BOOL GetTextMetricsA(HDC, TEXTMETRICA*) { return 0; }
BOOL TextOutA(HDC, int, int, const char*, int) { return 0; }
COLORREF SetTextColor(HDC, COLORREF) { return 0; }
COLORREF SetPixel(HDC, int, int, COLORREF c) { return c; }
