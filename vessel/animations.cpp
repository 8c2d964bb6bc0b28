// The animations: their transforms, their creation and the per-step driver
// of the spin.
#include "vessel/animations.h"

#include <iterator>
#include <numbers>

#include "vessel/Karvex.h"
#include "common/mechanism.h"

namespace {

constexpr double kRadPerDeg = std::numbers::pi / 180.0;
constexpr double kSpinRate = 0.1;  // turns per second: one turn in 10 s
constexpr double kAnimStart = 0.0;  // initial state of every animation
constexpr double kRangeFrom = 0.0, kRangeTo = 1.0;  // every component spans the whole range

// The simulator takes angles in radians at single precision.
template <size_t N>
MGROUP_ROTATE Rotation(UINT mesh, const UINT (&groups)[N], const VECTOR3& ref, const VECTOR3& axis, double degrees) {
    return MGROUP_ROTATE(mesh, groups, N, ref, axis, float(degrees * kRadPerDeg));
}
template <size_t N>
MGROUP_TRANSLATE Translation(UINT mesh, const UINT (&groups)[N], const VECTOR3& shift) {
    return MGROUP_TRANSLATE(mesh, groups, N, shift);
}

// The simulator keeps pointers to the transforms and their group lists, so
// they live as long as the module; every vessel of the class shares them and
// nothing changes them after they are built.

// Drive-effect spin, mesh 1: three rings about the long axis (the third one
// the other way round) and two wheels about the transverse axis.
constexpr VECTOR3 kSpinHub = {0, -16.831, 0};
constexpr UINT kSpinRing4[] = {4}, kSpinRing3[] = {3}, kSpinRing2[] = {2};
constexpr UINT kSpinWheel1[] = {1}, kSpinWheel0[] = {0};
MGROUP_ROTATE g_spin[] = {
    //       mesh             groups       reference point          axis        angle (deg)
    Rotation(kEffectMeshIndex, kSpinRing4,  kSpinHub,                {0, 0, -1}, -360),
    Rotation(kEffectMeshIndex, kSpinRing3,  kSpinHub,                {0, 0, -1}, -360),
    Rotation(kEffectMeshIndex, kSpinRing2,  kSpinHub,                {0, 0, -1}, 360),
    Rotation(kEffectMeshIndex, kSpinWheel1, {0, -16.751, -133.78},   {1, 0, 0},  -360),
    Rotation(kEffectMeshIndex, kSpinWheel0, {0, -16.751, -156.49},   {1, 0, 0},  -360),
};

// SS panels, mesh 0: two keel panels hinged about x, four side panels about y.
constexpr UINT kPanelKeelFore[] = {2729, 1677, 1679, 4325, 2728, 1674, 1681, 4324};
constexpr UINT kPanelKeelAft[] = {2727, 1676, 1678, 4323, 2726, 1675, 1680, 4322};
constexpr UINT kPanelForeRight[] = {2732, 1688, 1684, 4328};
constexpr UINT kPanelForeLeft[] = {2731, 1687, 1683, 4327};
constexpr UINT kPanelAftRight[] = {2733, 1689, 1685, 4329};
constexpr UINT kPanelAftLeft[] = {2730, 1686, 1682, 4326};
MGROUP_ROTATE g_panels[] = {
    //       mesh           groups           reference point          axis       angle (deg)
    Rotation(kHullMeshIndex, kPanelKeelFore,  {0, -23.373, -73.264},   {1, 0, 0}, -25),
    Rotation(kHullMeshIndex, kPanelKeelAft,   {0, -26.813, -132.23},   {1, 0, 0}, -25),
    Rotation(kHullMeshIndex, kPanelForeRight, {19.975, 0, -16.195},    {0, 1, 0}, -25),
    Rotation(kHullMeshIndex, kPanelForeLeft,  {-19.975, 0, -16.195},   {0, 1, 0}, 25),
    Rotation(kHullMeshIndex, kPanelAftRight,  {32.955, 0, -76.902},    {0, 1, 0}, -25),
    Rotation(kHullMeshIndex, kPanelAftLeft,   {-32.955, 0, -76.902},   {0, 1, 0}, 25),
};

// Bay leaves, mesh 0: two leaves per bay hinged about axes along z.
constexpr VECTOR3 kBayHingeAxis = {0, 0, 1};
constexpr double kLeafAngle = 66.5;  // deg
constexpr UINT kAps1Right[] = {2240}, kAps1Left[] = {2241};
constexpr UINT kAps2Right[] = {2244}, kAps2Left[] = {2245};
constexpr UINT kAps3Right[] = {2243}, kAps3Left[] = {2242};
constexpr int kLeavesPerBay = 2;
MGROUP_ROTATE g_bay_leaves[kBayCount][kLeavesPerBay] = {
    //        mesh           group       hinge point              axis            angle (deg)
    {Rotation(kHullMeshIndex, kAps1Right, {2.7611, -0.1, 0},     kBayHingeAxis,  -kLeafAngle),
     Rotation(kHullMeshIndex, kAps1Left,  {-2.7611, -0.1, 0},    kBayHingeAxis,  kLeafAngle)},
    {Rotation(kHullMeshIndex, kAps2Right, {-13.655, 3.7484, 0},  kBayHingeAxis,  -kLeafAngle),
     Rotation(kHullMeshIndex, kAps2Left,  {-19.172, 3.7484, 0},  kBayHingeAxis,  kLeafAngle)},
    {Rotation(kHullMeshIndex, kAps3Right, {-13.655, 3.7484, 0},  kBayHingeAxis,  -kLeafAngle),
     Rotation(kHullMeshIndex, kAps3Left,  {-19.172, 3.7484, 0},  kBayHingeAxis,  kLeafAngle)},
};

// Cargo door, mesh 0: two translations of the same two groups, each with its
// own group list, so the door sinks 6 m over the whole range.
constexpr VECTOR3 kDoorShift = {0, -3, 0};  // m, per translation
constexpr UINT kDoorGroupsA[] = {2801, 2802};
constexpr UINT kDoorGroupsB[] = {2801, 2802};
MGROUP_TRANSLATE g_door[] = {
    Translation(kHullMeshIndex, kDoorGroupsA, kDoorShift),
    Translation(kHullMeshIndex, kDoorGroupsB, kDoorShift),
};

template <typename T, size_t N>
UINT CreateWith(VESSEL& v, T (&components)[N]) {
    const UINT anim = v.CreateAnimation(kAnimStart);
    for (T& c : components) v.AddAnimationComponent(anim, kRangeFrom, kRangeTo, &c);
    return anim;
}

// The simulator numbers the animations in the order they are created: the
// rows below, in this order. This table is also the animations' reference in
// the README.
constexpr AnimationRow kAnimationRows[] = {
    {"spin", [](Karvex& k) -> UINT& { return k.anim_spin; }, [](VESSEL& v) { return CreateWith(v, g_spin); },
     "the drive effect's three rings and two wheels (mesh 1), always turning, a turn (0 to 1) in 10 s"},
    {"SS panels", [](Karvex& k) -> UINT& { return k.anim_panels; }, [](VESSEL& v) { return CreateWith(v, g_panels); },
     "the six SS panels, 25 degrees about their hinges; 0 closed (the fuel scoop works only there), 1 open"},
    {"bay APS1", [](Karvex& k) -> UINT& { return k.anim_bay[0]; }, [](VESSEL& v) { return CreateWith(v, g_bay_leaves[0]); },
     "the bay's two leaves, 66.5 degrees; 0 closed (a craft inside), 1 open"},
    {"bay APS2", [](Karvex& k) -> UINT& { return k.anim_bay[1]; }, [](VESSEL& v) { return CreateWith(v, g_bay_leaves[1]); },
     "the same for APS2"},
    {"bay APS3", [](Karvex& k) -> UINT& { return k.anim_bay[2]; }, [](VESSEL& v) { return CreateWith(v, g_bay_leaves[2]); },
     "the same for APS3"},
    {"cargo door", [](Karvex& k) -> UINT& { return k.anim_door; }, [](VESSEL& v) { return CreateWith(v, g_door); },
     "the cargo door, sunk 6 m when open; 0 closed, 1 open"},
};
static_assert(std::size(kAnimationRows) == 3 + kBayCount, "spin, panels, door and one for each bay");

}  // namespace

std::span<const AnimationRow> AnimationRows() { return kAnimationRows; }

void Karvex::CreateAnimations() {
    for (const AnimationRow& row : kAnimationRows) row.id(*this) = row.create(*this);
}

void Karvex::StepSpin() {
    spin_proc = StepSpinPhase(spin_proc, oapiGetSimStep());
    SetAnimation(anim_spin, spin_proc);
}

double StepSpinPhase(double phase, double dt) {
    if (phase > 1.0) phase = 0.0;
    return phase + dt * kSpinRate;
}
