// Basic types of the simulator interface: vectors, matrices, opaque handles,
// status records, light and animation records.
//
// Everything a vessel module exchanges with the simulator is declared under
// host/. The module includes these headers and nothing of the headless
// simulator that implements them.
#pragma once

#include <cmath>
#include <cstdint>

typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef uint32_t UINT;
typedef int BOOL;

// Opaque handles. The simulator owns every object behind them. Object handles
// (vessels and celestial bodies) carry a generation: using the handle of a
// deleted vessel is caught by the simulator as a contract violation.
typedef struct HostObject_* OBJHANDLE;
typedef struct HostThruster_* THRUSTER_HANDLE;
typedef struct HostThGroup_* THGROUP_HANDLE;
typedef struct HostPropellant_* PROPELLANT_HANDLE;
typedef struct HostAttachment_* ATTACHMENTHANDLE;
typedef struct HostDock_* DOCKHANDLE;
typedef struct HostMesh_* MESHHANDLE;
typedef struct HostSurface_* SURFHANDLE;
typedef struct HostScenarioFile_* FILEHANDLE;
typedef struct HostAnimComponent_* ANIMATIONCOMPONENT_HANDLE;
typedef void* VISHANDLE;

struct VECTOR3 {
    double x, y, z;
};

// Row by row: m12 is row 1, column 2.
struct MATRIX3 {
    double m11, m12, m13;
    double m21, m22, m23;
    double m31, m32, m33;
};

inline VECTOR3 _V(double x, double y, double z) { return VECTOR3{x, y, z}; }
inline MATRIX3 _M(double m11, double m12, double m13, double m21, double m22, double m23,
                  double m31, double m32, double m33) {
    return MATRIX3{m11, m12, m13, m21, m22, m23, m31, m32, m33};
}

inline VECTOR3 operator+(const VECTOR3& a, const VECTOR3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline VECTOR3 operator-(const VECTOR3& a, const VECTOR3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline VECTOR3 operator-(const VECTOR3& a) { return {-a.x, -a.y, -a.z}; }
inline VECTOR3 operator*(const VECTOR3& a, double f) { return {a.x * f, a.y * f, a.z * f}; }
inline VECTOR3 operator*(double f, const VECTOR3& a) { return {a.x * f, a.y * f, a.z * f}; }
inline VECTOR3 operator/(const VECTOR3& a, double f) { return {a.x / f, a.y / f, a.z / f}; }
inline VECTOR3& operator+=(VECTOR3& a, const VECTOR3& b) { a = a + b; return a; }
inline VECTOR3& operator-=(VECTOR3& a, const VECTOR3& b) { a = a - b; return a; }
inline double dotp(const VECTOR3& a, const VECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline VECTOR3 crossp(const VECTOR3& a, const VECTOR3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(const VECTOR3& a) { return std::sqrt(dotp(a, a)); }
inline VECTOR3 unit(const VECTOR3& a) { double l = length(a); return l > 0 ? a / l : a; }

// M·v
inline VECTOR3 mul(const MATRIX3& m, const VECTOR3& v) {
    return {m.m11 * v.x + m.m12 * v.y + m.m13 * v.z,
            m.m21 * v.x + m.m22 * v.y + m.m23 * v.z,
            m.m31 * v.x + m.m32 * v.y + m.m33 * v.z};
}
// Mᵀ·v
inline VECTOR3 tmul(const MATRIX3& m, const VECTOR3& v) {
    return {m.m11 * v.x + m.m21 * v.y + m.m31 * v.z,
            m.m12 * v.x + m.m22 * v.y + m.m32 * v.z,
            m.m13 * v.x + m.m23 * v.y + m.m33 * v.z};
}
// A·B
inline MATRIX3 mul(const MATRIX3& a, const MATRIX3& b) {
    return {a.m11 * b.m11 + a.m12 * b.m21 + a.m13 * b.m31,
            a.m11 * b.m12 + a.m12 * b.m22 + a.m13 * b.m32,
            a.m11 * b.m13 + a.m12 * b.m23 + a.m13 * b.m33,
            a.m21 * b.m11 + a.m22 * b.m21 + a.m23 * b.m31,
            a.m21 * b.m12 + a.m22 * b.m22 + a.m23 * b.m32,
            a.m21 * b.m13 + a.m22 * b.m23 + a.m23 * b.m33,
            a.m31 * b.m11 + a.m32 * b.m21 + a.m33 * b.m31,
            a.m31 * b.m12 + a.m32 * b.m22 + a.m33 * b.m32,
            a.m31 * b.m13 + a.m32 * b.m23 + a.m33 * b.m33};
}
inline MATRIX3 identity3() { return {1, 0, 0, 0, 1, 0, 0, 0, 1}; }

// Vessel status, version 1. Positions and velocities are relative to rbody in
// the global (ecliptic) frame, metres and m/s. arot holds the Euler angles of
// the vessel's rotation matrix (see the simulator's documentation of
// GetRotationMatrix); vrot the angular velocity in rad/s about the vessel axes.
// status: 0 free flight, 1 landed. When landed, vdata[0] holds longitude,
// latitude (radians) and heading (radians).
struct VESSELSTATUS {
    VECTOR3 rpos;
    VECTOR3 rvel;
    VECTOR3 vrot;
    VECTOR3 arot;
    double fuel;      // level of the first propellant resource, 0..1
    double eng_main;  // main/retro level, -1..1 (negative: retro)
    double eng_hovr;  // hover level, 0..1
    OBJHANDLE rbody;
    OBJHANDLE base;
    int port;
    int status;
    VECTOR3 vdata[10];
    double fdata[10];
    DWORD flag[10];
};

// Vessel status, version 2. Set version to 2 before handing it to GetStatusEx.
// The fuel, thruster and dock lists are not filled by GetStatusEx (flag 0) and
// are ignored by DefSetStateEx unless the matching VS_ flag is set.
struct VESSELSTATUS2 {
    struct FUELSPEC { DWORD idx; double level; };
    struct THRUSTSPEC { DWORD idx; double level; };
    struct DOCKINFOSPEC { DWORD idx; DWORD ridx; OBJHANDLE rvessel; };

    DWORD version;
    DWORD flag;
    OBJHANDLE rbody;
    OBJHANDLE base;
    int port;
    int status;  // 0 free flight, 1 landed
    VECTOR3 rpos;
    VECTOR3 rvel;
    VECTOR3 vrot;
    VECTOR3 arot;
    double surf_lng;  // radians, when landed
    double surf_lat;  // radians, when landed
    double surf_hdg;  // radians, when landed
    DWORD nfuel;
    FUELSPEC* fuel;
    DWORD nthruster;
    THRUSTSPEC* thruster;
    DWORD ndockinfo;
    DOCKINFOSPEC* dockinfo;
    DWORD xpdr;
};

constexpr DWORD VS_FUELLIST = 0x04;
constexpr DWORD VS_THRUSTLIST = 0x08;
constexpr DWORD VS_DOCKINFOLIST = 0x10;

// Point light. The vessel owns the record and the vectors it points to; the
// simulator keeps the pointer from AddBeacon on and reads the record every
// frame, so a light is switched or moved by changing the record.
constexpr DWORD BEACONSHAPE_COMPACT = 0;
constexpr DWORD BEACONSHAPE_DIFFUSE = 1;
constexpr DWORD BEACONSHAPE_STAR = 2;

struct BEACONLIGHTSPEC {
    DWORD shape;
    VECTOR3* pos;     // vessel frame, metres
    VECTOR3* col;     // red, green, blue 0..1
    double size;      // metres
    double falloff;
    double period;    // seconds; 0 = steady
    double duration;  // seconds lit within a period
    double tofs;      // seconds
    bool active;
};

// Animation transforms. The simulator keeps the pointer handed to
// AddAnimationComponent, so the record and its group list must outlive every
// vessel that uses it.
struct MGROUP_TRANSFORM {
    enum TYPE { NULLTRANSFORM, ROTATE, TRANSLATE, SCALE };
    MGROUP_TRANSFORM(UINT mesh_, const UINT* grp_, UINT ngrp_) : mesh(mesh_), grp(grp_), ngrp(ngrp_) {}
    virtual ~MGROUP_TRANSFORM() = default;
    virtual TYPE Type() const = 0;
    UINT mesh;
    const UINT* grp;
    UINT ngrp;
};

struct MGROUP_ROTATE : MGROUP_TRANSFORM {
    MGROUP_ROTATE(UINT mesh_, const UINT* grp_, UINT ngrp_, const VECTOR3& ref_, const VECTOR3& axis_, float angle_)
        : MGROUP_TRANSFORM(mesh_, grp_, ngrp_), ref(ref_), axis(axis_), angle(angle_) {}
    TYPE Type() const override { return ROTATE; }
    VECTOR3 ref;
    VECTOR3 axis;
    float angle;  // radians
};

struct MGROUP_TRANSLATE : MGROUP_TRANSFORM {
    MGROUP_TRANSLATE(UINT mesh_, const UINT* grp_, UINT ngrp_, const VECTOR3& shift_)
        : MGROUP_TRANSFORM(mesh_, grp_, ngrp_), shift(shift_) {}
    TYPE Type() const override { return TRANSLATE; }
    VECTOR3 shift;
};

// A one-off transform of a mesh group in one visual (not an animation).
// ngrp -1 transforms the whole mesh.
struct MESHGROUP_TRANSFORM {
    enum TYPE { TRANSLATE, ROTATE, SCALE };
    struct RotParam { VECTOR3 ref; VECTOR3 axis; float angle; };
    struct TransParam { VECTOR3 shift; };
    struct ScaleParam { VECTOR3 scale; };
    union {
        RotParam rotparam;
        TransParam transparam;
        ScaleParam scaleparam;
    } P;
    int nmesh;
    int ngrp;
    TYPE transform;
};

// Thruster group types; the numbers are stable and appear in saved state.
enum THGROUP_TYPE {
    THGROUP_MAIN = 0,
    THGROUP_RETRO = 1,
    THGROUP_HOVER = 2,
    THGROUP_ATT_PITCHUP = 3,
    THGROUP_ATT_PITCHDOWN = 4,
    THGROUP_ATT_YAWLEFT = 5,
    THGROUP_ATT_YAWRIGHT = 6,
    THGROUP_ATT_BANKLEFT = 7,
    THGROUP_ATT_BANKRIGHT = 8,
    THGROUP_ATT_RIGHT = 9,
    THGROUP_ATT_LEFT = 10,
    THGROUP_ATT_UP = 11,
    THGROUP_ATT_DOWN = 12,
    THGROUP_ATT_FORWARD = 13,
    THGROUP_ATT_BACK = 14,
    THGROUP_USER = 0x40,
};

// Mesh visibility modes.
constexpr WORD MESHVIS_NEVER = 0;
constexpr WORD MESHVIS_EXTERNAL = 1;
constexpr WORD MESHVIS_COCKPIT = 2;
constexpr WORD MESHVIS_ALWAYS = 3;

// Paint record handed to the HUD callback; screen size in pixels.
struct HUDPAINTSPEC {
    int W, H;
    int CX, CY;
    double Scale;
    int Markersize;
};
