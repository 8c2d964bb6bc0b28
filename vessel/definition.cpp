// Class set-up: the ship's physical definition as handed to the simulator.
//
// The simulator numbers attachments, thrusters, exhausts and meshes in the
// order they are created, and scenario files refer to those numbers, so every
// table below is in creation order. Vessel frame: x right, y up, z forward;
// metres, kilograms, newtons, metres per second.
#include <iterator>

#include "ftl/drive.h"
#include "vessel/Karvex.h"
#include "vessel/animations.h"
#include "vessel/definition.h"
#include "vessel/setup.h"
#include "vessel/views.h"

namespace {

// ---- Physical parameters ---------------------------------------------------

constexpr double kSize = 199.0;             // radius, m
constexpr double kEmptyMass = 100000.0;     // kg
constexpr double kCwZPos = 0.2, kCwZNeg = 0.2, kCwX = 1.5, kCwY = 1.5;
constexpr VECTOR3 kRotDrag = {0.05, 0.75, 0.2};
constexpr double kTrimScale = 0.1;
constexpr VECTOR3 kCrossSections = {6597.81, 30551, 5551.59};  // m²
constexpr VECTOR3 kPmi = {17430.56, 18894.49, 1786.58};        // m²
constexpr double kFrictionLng = 1.01, kFrictionLat = 1.01;
constexpr VECTOR3 kTouchdown[3] = {
    {0, -36.084, 154.25},
    {-52.4613, -36.084, -154.25},
    {52.4613, -36.084, -154.25},
};
constexpr DWORD kNavRadios = 4;

// ---- Attachment points -----------------------------------------------------

// Points at which the ship carries child craft: the three bays, then the two
// gun points.
struct AttachmentRow {
    const char* id;
    VECTOR3 pos;
    VECTOR3 dir;
    VECTOR3 rot;
};
constexpr AttachmentRow kAttachments[] = {
    // id    position                      direction   rotation
    {"APS1", {0, -0.137, 22.898},         {0, 0, 1},  {0, 1, 0}},
    {"APS2", {-16.52, 3.7355, -50.29},    {0, 0, 1},  {0, 1, 0}},
    {"APS3", {-16.52, 3.7355, -88.849},   {0, 0, -1}, {0, 1, 0}},
    {"GUN1", {-14.559, -13.341, 86.02},   {0, 0, 1},  {0, 1, 0}},
    {"GUN2", {-14.559, -14.251, 86.02},   {0, 0, 1},  {0, 1, 0}},
};
static_assert(std::size(kAttachments) == kBayCount + kGunCount);

// ---- Propellant ------------------------------------------------------------

constexpr double kTankMaxMass = ftl::kTankCapacity;  // kg
constexpr double kTankFull = -1.0;          // the simulator fills the tank
constexpr double kTankEfficiency = 1.0;
constexpr double kIspRef = 0.0;             // no pressure dependence of Isp
constexpr double kPressureRef = 101400.0;   // Pa

// ---- Thrusters -------------------------------------------------------------

// The three drive-effect thrusters push nothing that matters (1e-11 N); their
// levels only show the drive's glow and flash.
constexpr double kEffectThrust = 1e-11;     // N
constexpr double kEffectIsp = 5e10;         // m/s
constexpr double kIsp = 500000.0;           // m/s
constexpr double kMainThrust = 9.99e7;      // N
constexpr double kHoverThrust = 1.5e7;      // N
constexpr double kRcsThrust = 750000.0;     // N
constexpr double kLongThrust = 3000000.0;   // N, linear forward/back

constexpr double kRcsArm = 142.68;          // m, lever of the attitude thrusters

constexpr ThrusterRow kThrusters[] = {
    // position              direction    max thrust (N) Isp (m/s)   what            no.
    {{0, 0, 0},              {0, 0, 1},   kEffectThrust, kEffectIsp, "warp glow"},   //  0
    {{0, -2.3522, 0},        {0, 0, 1},   kEffectThrust, kEffectIsp, "warp aux"},    //  1
    {{0, 0, 0},              {0, 0, 1},   kEffectThrust, kEffectIsp, "warp flash"},  //  2
    {{0, 0, 0},              {0, 0, 1},   kMainThrust,   kIsp,       "main"},        //  3
    {{0, 0, 0},              {0, 0, -1},  kMainThrust,   kIsp,       "retro"},       //  4
    {{0, 0, 6},              {0, 1, 0},   kHoverThrust,  kIsp,       "hover"},       //  5
    {{0, 0, -6},             {0, 1, 0},   kHoverThrust,  kIsp,       "hover"},       //  6
    {{0, 0, -kRcsArm},       {0, 1, 0},   kRcsThrust,    kIsp,       "pitch down"},  //  7
    {{0, 0, kRcsArm},        {0, -1, 0},  kRcsThrust,    kIsp,       "pitch down"},  //  8
    {{0, 0, -kRcsArm},       {0, -1, 0},  kRcsThrust,    kIsp,       "pitch up"},    //  9
    {{0, 0, kRcsArm},        {0, 1, 0},   kRcsThrust,    kIsp,       "pitch up"},    // 10
    {{kRcsArm, 0, 0},        {0, -1, 0},  kRcsThrust,    kIsp,       "bank right"},  // 11
    {{-kRcsArm, 0, 0},       {0, 1, 0},   kRcsThrust,    kIsp,       "bank right"},  // 12
    {{kRcsArm, 0, 0},        {0, 1, 0},   kRcsThrust,    kIsp,       "bank left"},   // 13
    {{-kRcsArm, 0, 0},       {0, -1, 0},  kRcsThrust,    kIsp,       "bank left"},   // 14
    {{0, 0, -kRcsArm},       {-1, 0, 0},  kRcsThrust,    kIsp,       "yaw right"},   // 15
    {{0, 0, kRcsArm},        {1, 0, 0},   kRcsThrust,    kIsp,       "yaw right"},   // 16
    {{0, 0, -kRcsArm},       {1, 0, 0},   kRcsThrust,    kIsp,       "yaw left"},    // 17
    {{0, 0, kRcsArm},        {-1, 0, 0},  kRcsThrust,    kIsp,       "yaw left"},    // 18
    {{0, 0, 0},              {0, 1, 0},   kRcsThrust,    kIsp,       "up"},          // 19
    {{0, 0, 0},              {0, -1, 0},  kRcsThrust,    kIsp,       "down"},        // 20
    {{0, 0, 0},              {0, 0, 1},   kLongThrust,   kIsp,       "forward"},     // 21
    {{0, 0, 0},              {0, 0, -1},  kLongThrust,   kIsp,       "back"},        // 22
    {{0, 0, 0},              {1, 0, 0},   kRcsThrust,    kIsp,       "right"},       // 23
    {{0, 0, 0},              {-1, 0, 0},  kRcsThrust,    kIsp,       "left"},        // 24
};
constexpr int kThrusterCount = 25;
static_assert(std::size(kThrusters) == kThrusterCount);

// Thruster groups, each a run of consecutive thrusters. Only the main, retro
// and hover group handles are kept; the drive thrusters belong to no group, so
// the pilot's controls never fire them.
constexpr GroupRow kGroups[] = {
    {THGROUP_MAIN, 3, 1},
    {THGROUP_RETRO, 4, 1},
    {THGROUP_HOVER, 5, 2},
    {THGROUP_ATT_PITCHDOWN, 7, 2},
    {THGROUP_ATT_PITCHUP, 9, 2},
    {THGROUP_ATT_BANKRIGHT, 11, 2},
    {THGROUP_ATT_BANKLEFT, 13, 2},
    {THGROUP_ATT_YAWRIGHT, 15, 2},
    {THGROUP_ATT_YAWLEFT, 17, 2},
    {THGROUP_ATT_UP, 19, 1},
    {THGROUP_ATT_DOWN, 20, 1},
    {THGROUP_ATT_FORWARD, 21, 1},
    {THGROUP_ATT_BACK, 22, 1},
    {THGROUP_ATT_RIGHT, 23, 1},
    {THGROUP_ATT_LEFT, 24, 1},
};

// ---- Exhaust flames --------------------------------------------------------

constexpr VECTOR3 kPosX = {1, 0, 0}, kNegX = {-1, 0, 0};
constexpr VECTOR3 kPosY = {0, 1, 0}, kNegY = {0, -1, 0};
constexpr VECTOR3 kPosZ = {0, 0, 1}, kNegZ = {0, 0, -1};

// Flame points shared by the attitude and linear thrusters; + and - are the
// starboard and port twins.
constexpr VECTOR3 kP1p = {142.68, -10.102, -149.62}, kP1m = {-142.68, -10.102, -149.62};  // up
constexpr VECTOR3 kP2p = {142.68, -17.603, -149.62}, kP2m = {-142.68, -17.603, -149.62};  // down
constexpr VECTOR3 kP3p = {3.3146, -21.936, 155.17}, kP3m = {-3.3146, -21.936, 155.17};    // down
constexpr VECTOR3 kP4p = {4.2081, -5.7169, 120.39}, kP4m = {-4.2081, -5.7169, 120.39};    // up
constexpr VECTOR3 kP5p = {11.464, -17.213, 162.65}, kP5m = {-11.464, -17.213, 162.65};    // sideways
constexpr VECTOR3 kP6p = {19.24, 12.842, -176.38}, kP6m = {-19.24, 12.842, -176.38};      // aft, slanted
constexpr VECTOR3 kP6pDir = {0.845295352940689, 0.534299322755396, 0};
constexpr VECTOR3 kP6mDir = {-0.845295352940689, 0.534299322755396, 0};
// Main engine bells (M) and retro ports (R).
constexpr VECTOR3 kM[4] = {
    {19.604, -3.8977, -190.09}, {12.475, -3.8977, -190.09},
    {-19.604, -3.8977, -190.09}, {-12.475, -3.8977, -190.09},
};
constexpr VECTOR3 kR[6] = {
    {86.907, -13.866, -122.28}, {100.29, -13.866, -128.37}, {112.75, -13.866, -133.1},
    {-86.907, -13.866, -122.28}, {-100.29, -13.866, -128.37}, {-112.75, -13.866, -133.1},
};

constexpr double kGlowLength = 18.0, kGlowWidth = 3.0;   // drive glow ring, m
constexpr double kGlowY = -13.793;                       // m
constexpr double kFlashLength = 1592.0;                  // drive flash, m
constexpr double kFlashWidth = kFlashLength / 12.0;
constexpr double kAuxSize = 0.5;
constexpr double kMainLength = 58.0, kMainWidth = 4.0;
constexpr double kRetroLength = 35.5, kRetroWidth = 3.2;
constexpr double kRcsLength = 8.0, kRcsWidth = 0.5;

struct FlameRow {
    int thruster;
    double length, width;
    VECTOR3 pos;
    VECTOR3 dir;
    bool textured;  // with the drive's exhaust texture
};
constexpr FlameRow kFlames[] = {
    // Drive glow: a ring of flames round the stern, port half then the
    // mirrored starboard half, alternately pointing out and in.
    {0, kGlowLength, kGlowWidth, {-108.6, kGlowY, -175.45}, kPosX, false},
    {0, kGlowLength, kGlowWidth, {-98.748, kGlowY, -179.56}, kNegX, false},
    {0, kGlowLength, kGlowWidth, {-90.869, kGlowY, -182.18}, kPosX, false},
    {0, kGlowLength, kGlowWidth, {-81.183, kGlowY, -185.47}, kNegX, false},
    {0, kGlowLength, kGlowWidth, {-73.139, kGlowY, -187.6}, kPosX, false},
    {0, kGlowLength, kGlowWidth, {-62.141, kGlowY, -190.39}, kNegX, false},
    {0, kGlowLength, kGlowWidth, {-53.933, kGlowY, -191.87}, kPosX, false},
    {0, kGlowLength, kGlowWidth, {-45.232, kGlowY, -194.0}, kNegX, false},
    {0, kGlowLength, kGlowWidth, {-36.367, kGlowY, -194.99}, kPosX, false},
    {0, kGlowLength, kGlowWidth, {-22.742, kGlowY, -196.14}, kNegX, false},
    {0, kGlowLength, kGlowWidth, {-15.527, kGlowY, -195.55}, kPosX, false},
    {0, kGlowLength, kGlowWidth, {-2.8277, kGlowY, -196.21}, kNegX, false},
    {0, kGlowLength, kGlowWidth, {108.6, kGlowY, -175.45}, kNegX, false},
    {0, kGlowLength, kGlowWidth, {98.748, kGlowY, -179.56}, kPosX, false},
    {0, kGlowLength, kGlowWidth, {90.869, kGlowY, -182.18}, kNegX, false},
    {0, kGlowLength, kGlowWidth, {81.183, kGlowY, -185.47}, kPosX, false},
    {0, kGlowLength, kGlowWidth, {73.139, kGlowY, -187.6}, kNegX, false},
    {0, kGlowLength, kGlowWidth, {62.141, kGlowY, -190.39}, kPosX, false},
    {0, kGlowLength, kGlowWidth, {53.933, kGlowY, -191.87}, kNegX, false},
    {0, kGlowLength, kGlowWidth, {45.232, kGlowY, -194.0}, kPosX, false},
    {0, kGlowLength, kGlowWidth, {36.367, kGlowY, -194.99}, kNegX, false},
    {0, kGlowLength, kGlowWidth, {22.742, kGlowY, -196.14}, kPosX, false},
    {0, kGlowLength, kGlowWidth, {15.527, kGlowY, -195.55}, kNegX, false},
    {0, kGlowLength, kGlowWidth, {2.8277, kGlowY, -196.21}, kPosX, false},
    {1, kAuxSize, kAuxSize, {0, -2.3522, 0}, kNegZ, false},
    // Drive flash: one long textured flame from the bow back over the hull.
    {2, kFlashLength, kFlashWidth, {0, 0, 199}, kNegZ, true},
    {3, kMainLength, kMainWidth, kM[0], kNegZ, false},
    {3, kMainLength, kMainWidth, kM[1], kNegZ, false},
    {3, kMainLength, kMainWidth, kM[2], kNegZ, false},
    {3, kMainLength, kMainWidth, kM[3], kNegZ, false},
    {4, kRetroLength, kRetroWidth, kR[0], kPosZ, false},
    {4, kRetroLength, kRetroWidth, kR[1], kPosZ, false},
    {4, kRetroLength, kRetroWidth, kR[2], kPosZ, false},
    {4, kRetroLength, kRetroWidth, kR[3], kPosZ, false},
    {4, kRetroLength, kRetroWidth, kR[4], kPosZ, false},
    {4, kRetroLength, kRetroWidth, kR[5], kPosZ, false},
    // Pitch.
    {9, kRcsLength, kRcsWidth, kP1p, kPosY, false},
    {9, kRcsLength, kRcsWidth, kP1m, kPosY, false},
    {7, kRcsLength, kRcsWidth, kP2p, kNegY, false},
    {7, kRcsLength, kRcsWidth, kP2m, kNegY, false},
    {10, kRcsLength, kRcsWidth, kP3p, kNegY, false},
    {10, kRcsLength, kRcsWidth, kP3m, kNegY, false},
    {8, kRcsLength, kRcsWidth, kP4p, kPosY, false},
    {8, kRcsLength, kRcsWidth, kP4m, kPosY, false},
    // Bank.
    {11, kRcsLength, kRcsWidth, kP1p, kPosY, false},
    {11, kRcsLength, kRcsWidth, kP2m, kNegY, false},
    {13, kRcsLength, kRcsWidth, kP1m, kPosY, false},
    {13, kRcsLength, kRcsWidth, kP2p, kNegY, false},
    // Yaw.
    {17, kRcsLength, kRcsWidth, kP5p, kPosX, false},
    {15, kRcsLength, kRcsWidth, kP5m, kNegX, false},
    {15, kRcsLength, kRcsWidth, kP6p, kP6pDir, false},
    {17, kRcsLength, kRcsWidth, kP6m, kP6mDir, false},
    // Up and down.
    {20, kRcsLength, kRcsWidth, kP1p, kPosY, false},
    {20, kRcsLength, kRcsWidth, kP1m, kPosY, false},
    {19, kRcsLength, kRcsWidth, kP2p, kNegY, false},
    {19, kRcsLength, kRcsWidth, kP2m, kNegY, false},
    {19, kRcsLength, kRcsWidth, kP3p, kNegY, false},
    {19, kRcsLength, kRcsWidth, kP3m, kNegY, false},
    {20, kRcsLength, kRcsWidth, kP4p, kPosY, false},
    {20, kRcsLength, kRcsWidth, kP4m, kPosY, false},
    // Forward and back: the retro ports push forward, the main bells back.
    {22, kRcsLength, kRcsWidth, kR[0], kPosZ, false},
    {22, kRcsLength, kRcsWidth, kR[1], kPosZ, false},
    {22, kRcsLength, kRcsWidth, kR[2], kPosZ, false},
    {22, kRcsLength, kRcsWidth, kR[3], kPosZ, false},
    {22, kRcsLength, kRcsWidth, kR[4], kPosZ, false},
    {22, kRcsLength, kRcsWidth, kR[5], kPosZ, false},
    {21, kRcsLength, kRcsWidth, kM[0], kNegZ, false},
    {21, kRcsLength, kRcsWidth, kM[1], kNegZ, false},
    {21, kRcsLength, kRcsWidth, kM[2], kNegZ, false},
    {21, kRcsLength, kRcsWidth, kM[3], kNegZ, false},
    // Right and left.
    {24, kRcsLength, kRcsWidth, kP5p, kPosX, false},
    {23, kRcsLength, kRcsWidth, kP5m, kNegX, false},
    {24, kRcsLength, kRcsWidth, kP6p, kP6pDir, false},
    {23, kRcsLength, kRcsWidth, kP6m, kP6mDir, false},
};
static_assert(std::size(kFlames) == 74);

// Blocks of thrusters, created one block at a time: the block's thrusters,
// then its groups, then its flames. The role says which vessel fields keep the
// block's handles; the attitude and linear fields are overwritten by each
// later block of their kind.
enum class Role { Drive, Main, Retro, Hover, Rotation, Linear };
struct BlockRow {
    Role role;
    int count;  // consecutive thrusters
};
constexpr BlockRow kBlocks[] = {
    {Role::Drive, 3},     // glow, aux, flash
    {Role::Main, 1},
    {Role::Retro, 1},
    {Role::Hover, 2},
    {Role::Rotation, 4},  // pitch
    {Role::Rotation, 4},  // bank
    {Role::Rotation, 4},  // yaw
    {Role::Linear, 2},    // up/down
    {Role::Linear, 2},    // forward/back
    {Role::Linear, 2},    // right/left
};

// Number of handles the vessel keeps for a block of the role.
constexpr int RoleSize(Role role) {
    switch (role) {
    case Role::Drive: return 3;
    case Role::Main: return 1;
    case Role::Retro: return 1;
    case Role::Hover: return 2;
    case Role::Rotation: return 4;
    case Role::Linear: return 2;
    }
    return 0;
}

constexpr bool BlocksCoverThrusters() {
    int n = 0;
    for (const BlockRow& b : kBlocks) {
        if (b.count != RoleSize(b.role)) return false;
        n += b.count;
    }
    return n == kThrusterCount;
}
static_assert(BlocksCoverThrusters());

// Groups and flames must be listed block by block, since they are walked in
// step with the blocks.
constexpr bool RowsFollowBlocks() {
    int first = 0, g = 0, f = 0;
    for (const BlockRow& b : kBlocks) {
        const int end = first + b.count;
        for (; g < int(std::size(kGroups)) && kGroups[g].first < end; ++g)
            if (kGroups[g].first < first || kGroups[g].first + kGroups[g].count > end) return false;
        for (; f < int(std::size(kFlames)) && kFlames[f].thruster < end; ++f)
            if (kFlames[f].thruster < first) return false;
        first = end;
    }
    return g == int(std::size(kGroups)) && f == int(std::size(kFlames));
}
static_assert(RowsFollowBlocks());

// ---- Meshes ----------------------------------------------------------------

constexpr const char* kHullMesh = "Karvex";     // mesh 0, the ship
constexpr const char* kEffectMesh = "KarvexS";  // mesh 1, the drive effect
constexpr const char* kExhaustTexture = "Exhaust2";

}  // namespace

std::span<const ThrusterRow> ThrusterRows() { return kThrusters; }
std::span<const GroupRow> ThrusterGroupRows() { return kGroups; }

void Karvex::clbkSetClassCaps(FILEHANDLE) {
    // Every value is built in; the class configuration file is not read.
    SetupCrewAndCargo();
    DefinePhysics();
    DefineAttachments();
    DefineDock();
    InitNavRadios(kNavRadios);
    DefineLights();
    DefinePropulsion();
    drive.Fit(ph_main, DefineMeshes());
}

void Karvex::DefinePhysics() {
    SetSize(kSize);
    SetEmptyMass(kEmptyMass);
    SetCW(kCwZPos, kCwZNeg, kCwX, kCwY);
    SetRotDrag(kRotDrag);
    SetTrimScale(kTrimScale);
    SetCrossSections(kCrossSections);
    SetPMI(kPmi);
    SetSurfaceFrictionCoeff(kFrictionLng, kFrictionLat);
    SetCameraOffset(kBowCameraOffset);
    SetTouchdownPoints(kTouchdown[0], kTouchdown[1], kTouchdown[2]);
    EnableTransponder(true);
}

void Karvex::DefineAttachments() {
    ATTACHMENTHANDLE handles[std::size(kAttachments)];
    for (size_t i = 0; i < std::size(kAttachments); ++i) {
        const AttachmentRow& a = kAttachments[i];
        handles[i] = CreateAttachment(false, a.pos, a.dir, a.rot, a.id, false);
    }
    for (int b = 0; b < kBayCount; ++b) att_aps[b] = handles[b];
    for (int g = 0; g < kGunCount; ++g) att_gun[g] = handles[kBayCount + g];
}

// Port 0 sits on the airlock's aft face: a crew transfer goes to the ship
// docked there.
void Karvex::DefineDock() { CreateDock(kCrewDockPos, kCrewDockDir, kCrewDockRot); }

void Karvex::DefinePropulsion() {
    SURFHANDLE exhaust_tex = oapiRegisterExhaustTexture(kExhaustTexture);
    ph_main = CreatePropellantResource(kTankMaxMass, kTankFull, kTankEfficiency);

    THRUSTER_HANDLE th[kThrusterCount] = {};
    size_t g = 0, f = 0;
    int first = 0;
    for (const BlockRow& block : kBlocks) {
        const int end = first + block.count;
        for (int i = first; i < end; ++i) {
            const ThrusterRow& t = kThrusters[i];
            th[i] = CreateThruster(t.pos, t.dir, t.maxThrust, ph_main, t.isp, kIspRef, kPressureRef);
        }
        for (; g < std::size(kGroups) && kGroups[g].first < end; ++g) {
            const GroupRow& row = kGroups[g];
            THGROUP_HANDLE h = CreateThrusterGroup(&th[row.first], row.count, row.type);
            if (row.type == THGROUP_MAIN) thg_main = h;
            if (row.type == THGROUP_RETRO) thg_retro = h;
            if (row.type == THGROUP_HOVER) thg_hover = h;
        }
        for (; f < std::size(kFlames) && kFlames[f].thruster < end; ++f) {
            const FlameRow& x = kFlames[f];
            AddExhaust(th[x.thruster], x.length, x.width, x.pos, x.dir, x.textured ? exhaust_tex : nullptr);
        }
        switch (block.role) {
        case Role::Drive:
            drive.th_warp_glow = th[first];
            drive.th_warp_aux = th[first + 1];
            drive.th_warp_flash = th[first + 2];
            break;
        case Role::Main: th_main = th[first]; break;
        case Role::Retro: th_retro = th[first]; break;
        case Role::Hover:
            for (int i = 0; i < 2; ++i) th_hover[i] = th[first + i];
            break;
        case Role::Rotation:
            for (int i = 0; i < 4; ++i) th_rcs[i] = th[first + i];
            break;
        case Role::Linear:
            for (int i = 0; i < 2; ++i) th_lin[i] = th[first + i];
            break;
        }
        first = end;
    }
}

UINT Karvex::DefineMeshes() {
    // The drive and the views address the meshes by index, so mesh 1 is
    // inserted at its index: when mesh 0 cannot be loaded, its entry stays
    // empty and mesh 1 keeps its place. With both files present this is the
    // same as adding one after the other.
    const UINT hull = AddMesh(oapiLoadMeshGlobal(kHullMesh));
    if (hull != NO_INDEX) SetMeshVisibilityMode(hull, MESHVIS_ALWAYS);
    const UINT effect = InsertMesh(oapiLoadMeshGlobal(kEffectMesh), kEffectMeshIndex);
    if (effect != NO_INDEX) SetMeshVisibilityMode(effect, MESHVIS_NEVER);
    return effect;
}
