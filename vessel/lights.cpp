// Light set-up, the strobe switch and the bay indicator selection.
#include "vessel/lights.h"

#include <array>
#include <cstddef>

#include "vessel/Karvex.h"

namespace {

// ---- Colours (red, green, blue 0..1) -----------------------------------

constexpr VECTOR3 kWhite = {1, 1, 1};
constexpr VECTOR3 kBlue = {0, 0, 1};
constexpr VECTOR3 kApproachColour[kBayCount] = {
    {0.471, 0.247, 0.89},   // APS1
    {0.812, 0.89, 0.247},   // APS2
    {0.89, 0.086, 0.729},   // APS3
};

template <size_t N>
constexpr std::array<VECTOR3, N> Filled(const VECTOR3& v) {
    std::array<VECTOR3, N> a{};
    for (VECTOR3& e : a) e = v;
    return a;
}

// ---- Light groups --------------------------------------------------------

struct LightGroup {
    DWORD shape;
    double size;      // m
    double falloff;
    double period;    // s, 0 for a steady light
    double duration;  // s lit within a period
    bool lit;         // at set-up
};
//                                     shape               size falloff period duration lit
constexpr LightGroup kHullLights     = {BEACONSHAPE_DIFFUSE, 0.5, 0.3,    0.0,   0.0,     true};
constexpr LightGroup kBayLights      = {BEACONSHAPE_DIFFUSE, 0.5, 0.5,    0.0,   0.0,     false};
constexpr LightGroup kNavStrobes     = {BEACONSHAPE_STAR,    0.6, 0.5,    0.8,   0.4,     true};
constexpr LightGroup kApproachLights = {BEACONSHAPE_DIFFUSE, 0.7, 0.5,    0.0,   0.0,     false};
constexpr LightGroup kJumpFlashes    = {BEACONSHAPE_STAR,    3.0, 0.3,    0.0,   0.3,     false};

// Set after the group has been handed over.
constexpr double kAirlockLightSize = 0.05;  // m
constexpr double kSignalFlashSize = 10.0;   // m

// ---- Hull lights ---------------------------------------------------------

// 27 mirrored pairs, the first record of a pair at x and the second at -x,
// then one single light.
struct MirroredPair {
    double x, y, z;
};
constexpr MirroredPair kHullPairs[] = {
    {-5.6814, -0.741, 64.411},   {-7.1161, -0.741, 47.194},   {-9.0238, -0.741, 26.686},
    {-10.137, -0.741, 15.24},    {30.701, -0.741, -89.786},   {-64.83, -0.741, -134.08},
    {-69.322, -19.63, -119.8},   {-34.617, -19.63, -67.493},  {-29.8, -19.63, -46.06},
    {-22.328, -19.63, -12.043},  {-10.255, -6.7694, 55.543},  {-10.785, -6.7694, 49.709},
    {-14.41, -6.7694, 15.851},   {-15.205, -6.7694, 10.193},  {-45.213, 2.2011, -124.95},
    {-48.776, 2.2011, -129.51},  {-8.7824, 9.8166, -117.4},   {-11.585, -22.607, 32.376},
    {-11.585, -22.607, 26.675},  {-18.012, -22.607, -35.626}, {-18.012, -22.607, -41.333},
    {-41.248, -22.607, -94.85},  {-41.248, -22.607, -100.54}, {-77.495, -22.607, -143.25},
    {-77.495, -22.607, -148.93}, {-43.004, -22.607, -174.7},  {-43.004, -22.607, -180.46},
};
constexpr VECTOR3 kHullSingle = {-38.975, -0.741, -103.92};
static_assert(2 * std::size(kHullPairs) + 1 == kHullLightCount);

constexpr std::array<VECTOR3, kHullLightCount> HullPositions() {
    std::array<VECTOR3, kHullLightCount> a{};
    size_t i = 0;
    for (const MirroredPair& p : kHullPairs) {
        a[i++] = {p.x, p.y, p.z};
        a[i++] = {-p.x, p.y, p.z};
    }
    a[i] = kHullSingle;
    return a;
}
constexpr std::array<VECTOR3, kHullLightCount> kHullPos = HullPositions();
constexpr std::array<VECTOR3, kHullLightCount> kHullCol = Filled<kHullLightCount>(kWhite);

// ---- Airlock light and bay indicators ------------------------------------

constexpr VECTOR3 kBayLightPos[kBayLightCount] = {
    {0, 11.212, -189.5},      // airlock
    {0, 0.05, 32.542},        // APS1
    {-16.52, 3.907, -40.752}, // APS2
    {-16.52, 3.907, -98.449}, // APS3
};
constexpr std::array<VECTOR3, kBayLightCount> kBayLightCol = Filled<kBayLightCount>(kWhite);
constexpr double kBayLightTofs[kBayLightCount] = {1.2, 1.0, 0.8, 0.6};  // s

// ---- Navigation strobes --------------------------------------------------

constexpr VECTOR3 kNavStrobePos[kNavStrobeCount] = {
    {5.6387, -23.817, 115.15},  {-5.6387, -23.817, 115.15},
    {35.566, -36.135, -154.2},  {-35.566, -36.135, -154.2},
    {4.9928, -6.5048, 140.05},  {-4.9928, -6.5048, 140.05},
    {13.5, 9.1116, -188.87},    {-13.5, 9.1116, -188.87},
    {-15.755, 8.864, -69.557},  {0, 9.9365, 0.884},
    {157.18, -16.976, -146.94}, {-157.18, -16.976, -146.94},
    {-157.18, -10.617, -146.94}, {157.18, -10.617, -146.94},
    {3.0209, 35.379, -177.75},  {-3.0209, 35.379, -177.75},
};
constexpr VECTOR3 kNavStrobeCol[kNavStrobeCount] = {
    kBlue,  kBlue,  kBlue,  kBlue,  kWhite, kWhite, kWhite, kWhite,
    kWhite, kWhite, kBlue,  kBlue,  kWhite, kWhite, kWhite, kWhite,
};
// Neighbouring strobes flash one after another: 1.2 s down to -1.8 s.
constexpr double kStrobeTofsStep = 0.2;  // s
constexpr double StrobeTofs(int i) { return (6 - i) * kStrobeTofsStep; }

// ---- Approach-path rows --------------------------------------------------

// Each row is two lines of nine lights leading away from its bay, climbing
// 2.5 m per light: light j of a line stands at start + j × step.
struct ApproachRow {
    VECTOR3 lineA;  // records 0 to 8
    VECTOR3 lineB;  // records 9 to 17
    VECTOR3 step;
};
constexpr int kApproachLine = kApproachLightsPerBay / 2;
constexpr ApproachRow kApproachRows[kBayCount] = {
    {{6.8, 2.5, 18.6},   {-6.8, 2.5, 18.6},  {0, 2.5, 20}},   // ahead of APS1
    {{-10, 5, -50},      {-23, 5, -50},      {-5, 2.5, 20}},  // ahead of and left of APS2
    {{-21.5, 5, -82},    {-21.5, 5, -96},    {-20, 2.5, 0}},  // left of APS3
};

using ApproachTable = std::array<std::array<VECTOR3, kApproachLightsPerBay>, kBayCount>;
constexpr ApproachTable ApproachPositions() {
    ApproachTable a{};
    for (int r = 0; r < kBayCount; ++r) {
        const ApproachRow& row = kApproachRows[r];
        for (int k = 0; k < kApproachLightsPerBay; ++k) {
            const VECTOR3& start = k < kApproachLine ? row.lineA : row.lineB;
            const double j = k < kApproachLine ? k : k - kApproachLine;
            a[r][k] = {start.x + row.step.x * j, start.y + row.step.y * j, start.z + row.step.z * j};
        }
    }
    return a;
}
constexpr ApproachTable ApproachColours() {
    ApproachTable a{};
    for (int r = 0; r < kBayCount; ++r) a[r] = Filled<kApproachLightsPerBay>(kApproachColour[r]);
    return a;
}
constexpr ApproachTable kApproachPos = ApproachPositions();
constexpr ApproachTable kApproachCol = ApproachColours();

// ---- Jump-flash lights -----------------------------------------------------

constexpr VECTOR3 kSignalFlashPos = {0, 0, 0};  // never moves
constexpr std::array<VECTOR3, kJumpFlashCount> kJumpFlashCol = Filled<kJumpFlashCount>(kWhite);
constexpr double kJumpFlashTofs[kJumpFlashCount] = {1.2, 1.0, 0.8};  // s

// The record's position and colour pointers are not const, but the simulator
// only reads through them. The shared tables stay const (and in read-only
// memory, so a stray write faults instead of moving every ship's lights); this
// and the hull records below are the places that drop the const.
constexpr VECTOR3* HostVector(const VECTOR3& v) { return const_cast<VECTOR3*>(&v); }

constexpr void FillLight(BEACONLIGHTSPEC& b, const LightGroup& g, VECTOR3* pos, const VECTOR3& col, double tofs) {
    b.shape = g.shape;
    b.pos = pos;
    b.col = HostVector(col);
    b.size = g.size;
    b.falloff = g.falloff;
    b.period = g.period;
    b.duration = g.duration;
    b.tofs = tofs;
    b.active = g.lit;
}

// The hull lights never change, so every ship hands the simulator these same
// records, read-only as the tables above.
constexpr std::array<BEACONLIGHTSPEC, kHullLightCount> HullRecords() {
    std::array<BEACONLIGHTSPEC, kHullLightCount> a{};
    for (int i = 0; i < kHullLightCount; ++i) FillLight(a[i], kHullLights, HostVector(kHullPos[i]), kHullCol[i], 0.0);
    return a;
}
constexpr std::array<BEACONLIGHTSPEC, kHullLightCount> kHullRecords = HullRecords();
BEACONLIGHTSPEC* HullRecordsForHost(Karvex&) { return const_cast<BEACONLIGHTSPEC*>(kHullRecords.data()); }

// The simulator numbers the lights in the order they are handed to it: the
// groups below, in this order, each record of a group in turn. This table is
// also the lights' reference in the README.
constexpr LightGroupRow kLightGroupRows[] = {
    // name                    records                                              what
    {"hull lights",            kHullLightCount,      HullRecordsForHost,
     "steady white lights along the hull, lit from set-up"},
    {"airlock light",          1,                    [](Karvex& k) { return &k.bay_light[kAirlockLight]; },
     "the light over the airlock, lit for the ship's life"},
    {"bay indicators",         kBayCount,            [](Karvex& k) { return &k.bay_light[kFirstBayIndicator]; },
     "one for each of APS1 to APS3; the selected bay's is lit"},
    {"navigation strobes",     kNavStrobeCount,      [](Karvex& k) { return k.nav_strobe; },
     "blue and white strobes, flashing one after another (Shift+G switches them)"},
    {"approach lights APS1",   kApproachLightsPerBay, [](Karvex& k) { return k.approach_light[0]; },
     "two lines of nine leading to bay APS1, lit in capture mode (G) while APS1 is selected"},
    {"approach lights APS2",   kApproachLightsPerBay, [](Karvex& k) { return k.approach_light[1]; },
     "the same for bay APS2"},
    {"approach lights APS3",   kApproachLightsPerBay, [](Karvex& k) { return k.approach_light[2]; },
     "the same for bay APS3"},
    {"signal flash",           1,                    [](Karvex& k) { return &k.jump_flash[ftl::kSignalFlash]; },
     "the drive's large flash, lit for four frames when the warp is engaged"},
    {"jump flashes",           kJumpFlashCount - 1,  [](Karvex& k) { return &k.jump_flash[ftl::kSignalFlash + 1]; },
     "the flashes ahead of and behind the ship during a single jump"},
};

constexpr int LightsInRows() {
    int n = 0;
    for (const LightGroupRow& row : kLightGroupRows) n += row.count;
    return n;
}
static_assert(LightsInRows() == kHullLightCount + kBayLightCount + kNavStrobeCount +
                                    kBayCount * kApproachLightsPerBay + kJumpFlashCount,
              "every light record is handed over once");

}  // namespace

std::span<const LightGroupRow> LightGroupRows() { return kLightGroupRows; }
std::span<const BEACONLIGHTSPEC, kHullLightCount> HullLights() { return kHullRecords; }

void Karvex::DefineLights() {
    for (int i = 0; i < kBayLightCount; ++i)
        FillLight(bay_light[i], kBayLights, HostVector(kBayLightPos[i]), kBayLightCol[i], kBayLightTofs[i]);
    bay_light[kAirlockLight].size = kAirlockLightSize;
    bay_light[kAirlockLight].active = true;
    SelectBayIndicator();
    for (int i = 0; i < kNavStrobeCount; ++i)
        FillLight(nav_strobe[i], kNavStrobes, HostVector(kNavStrobePos[i]), kNavStrobeCol[i], StrobeTofs(i));
    for (int r = 0; r < kBayCount; ++r)
        for (int k = 0; k < kApproachLightsPerBay; ++k)
            FillLight(approach_light[r][k], kApproachLights, HostVector(kApproachPos[r][k]), kApproachCol[r][k], 0.0);
    VECTOR3* const flash_at[kJumpFlashCount] = {HostVector(kSignalFlashPos), &drive.flash_pos[0], &drive.flash_pos[1]};
    for (int i = 0; i < kJumpFlashCount; ++i)
        FillLight(jump_flash[i], kJumpFlashes, flash_at[i], kJumpFlashCol[i], kJumpFlashTofs[i]);
    jump_flash[ftl::kSignalFlash].size = kSignalFlashSize;

    for (const LightGroupRow& row : kLightGroupRows) {
        BEACONLIGHTSPEC* records = row.records(*this);
        for (int i = 0; i < row.count; ++i) AddBeacon(&records[i]);
    }
}

void Karvex::ApplyStrobes() {
    const bool lit = strobes_off != 1;
    for (BEACONLIGHTSPEC& b : nav_strobe) b.active = lit;
}

void Karvex::ToggleStrobes() {
    strobes_off = strobes_off == 0 ? 1 : 0;
    ApplyStrobes();
}

void Karvex::SelectBayIndicator() {
    for (int bay = 1; bay <= kBayCount; ++bay) bay_light[kFirstBayIndicator + bay - 1].active = false;
    if (bay_sel >= 1 && bay_sel <= kBayCount) bay_light[kFirstBayIndicator + bay_sel - 1].active = true;
}
