// The scenario text: its format, the numbers in it, and the simulator's own
// lines of a vessel block.
//
// Layout of a scenario:
//   BEGIN_DESC ... END_DESC             free text, kept and written back
//   BEGIN_ENVIRONMENT
//     System Sol                        the only system
//     Date MJD <days>
//   END_ENVIRONMENT
//   BEGIN_FOCUS / Ship <name> / END_FOCUS
//   BEGIN_CAMERA
//     TARGET <vessel or body>           kept and written back
//     MODE Cockpit|Extern               default Cockpit
//     FOV <degrees>                     vertical field of view, default 40
//   END_CAMERA
//   BEGIN_SHIPS
//   <name>:<class>                      one block per vessel ...
//     <key> <value>
//   END                                 ... closed by END
//   END_SHIPS
//
// The simulator's own vessel keys:
//   STATUS Orbiting <body> | Landed <body>
//   RPOS <x> <y> <z>        m, relative to the body, global frame   (in flight)
//   RVEL <x> <y> <z>        m/s, relative to the body                (in flight)
//   AROT <a> <b> <c>        degrees, Euler angles (see attitude.h)  (in flight)
//   VROT <x> <y> <z>        deg/s about the vessel axes              (in flight)
//   POS <longitude> <latitude>   degrees                             (landed)
//   HEADING <degrees>                                                (landed)
//   ATTACHED <child point>:<parent point>,<parent name>   point indexes per side
//   DOCKINFO <port>:<mate port>,<mate name>               one line per docked port
//   PRPLEVEL <tank>:<level> ...   level 0..1
//   THLEVEL <thruster>:<level> ...   thrusters not at 0 only
// Positions and velocities are written with 17 significant digits, so they
// come back as the same doubles; angles and levels with six decimals, which a
// load and a second save reproduce exactly.
#pragma once

#include "core/diagnostics.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/handles.h"
#include "core/simulator.h"
#include "core/world_parts.h"

namespace sim {

struct World;
struct VesselRec;

constexpr double kDefaultFovDeg = 40.0;  // the camera's vertical field of view

struct ScenarioBlock {
    std::string name, className;
    size_t line = 0;  // 1-based line of "name:class"
    std::vector<std::string> lines;
    std::vector<size_t> numbers;  // 1-based line of each of lines
};

struct ParsedScenario {
    std::string desc;
    std::string focus;
    double mjd = kDefaultMjd;
    bool internal = true;
    double fovDeg = kDefaultFovDeg;
    std::vector<ScenarioBlock> blocks;
    std::string others;  // sections of other tools, BEGIN_ to END_ as they stand
    size_t focusLine = 0;  // the line of the focus's Ship, 0 when none
    std::string cameraTarget;    // the camera's TARGET, a vessel or a body; empty when none
    size_t cameraTargetLine = 0;
    WarningList warnings;  // lines of the simulator's sections that it did not take
};

// Splits a scenario text into its sections and vessel blocks; a failure
// names the line.
Status parseScenario(const std::string& text, ParsedScenario& out);
// "line N: what", with control bytes of the quoted text shown as '?'.
std::string lineError(size_t n, std::string what);

bool sameRotation(const MATRIX3& a, const MATRIX3& b);
// Writes d so that reading the text back gives the same double: six decimals
// where they are enough (the common case, and the shortest), else the fewest
// significant digits that are. Returns the characters written (at most 24).
int writeExact(char* out, size_t size, double d);
// A value x kept by the host that the file holds as x / scale (degrees for
// radians, a level for a mass): the text whose number, times scale, gives x
// back. Not every x has one; then the nearest is written.
int writeScaled(char* out, size_t size, double x, double scale);
// Key and the rest of a line, split at the first blank.
void splitKey(const std::string& line, std::string& key, std::string& rest);
// Exactly n finite numbers and nothing else.
bool parseNumbers(const char* text, double* out, int n);
// "<a>:<b>,<name>" with the name running to the end of the line.
bool parseLink(const char* text, int& a, int& b, std::string& name);

// "<index>:<level>" pairs, merged into out: a later entry for an index
// replaces the earlier one. at[idx] is 1 + the entry's place in merged (0 for
// none), so merging costs no search. Nothing changes when the text is malformed.
template <typename Entry>
bool parseLevels(const char* text, std::vector<Entry>& merged, std::vector<uint32_t>& at) {
    std::vector<Entry> out;
    const char* p = text;
    while (*p) {
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '\0') break;
        char* end = nullptr;
        const long idx = std::strtol(p, &end, 10);
        if (end == p || *end != ':' || idx < 0 || idx > static_cast<long>(kMaxIndex)) return false;
        p = end + 1;
        errno = 0;
        const double level = std::strtod(p, &end);
        if (end == p || errno == ERANGE || !std::isfinite(level)) return false;
        p = end;
        out.push_back(Entry{static_cast<DWORD>(idx), level});
    }
    if (out.empty()) return false;
    for (const Entry& e : out) {
        if (e.idx >= at.size()) at.resize(size_t{e.idx} + 1, 0);
        if (at[e.idx] != 0) {
            merged[at[e.idx] - 1] = e;
        } else {
            merged.push_back(e);
            at[e.idx] = static_cast<uint32_t>(merged.size());
        }
    }
    return true;
}

// The handles of the block being read and of the block being written.
inline FILEHANDLE readerHandle() { return makeHandle<FILEHANDLE>(Kind::File, 1, 0, 0); }
inline FILEHANDLE writerHandle() { return makeHandle<FILEHANDLE>(Kind::File, 1, 0, 1); }

// The simulator's own lines of a vessel block (vessel_lines.cpp): written
// by the default clbkSaveState, read by ParseScenarioLineEx.
void writeVesselLines(World& w, const VesselRec& v);
void parseVesselLine(World& w, VesselRec& v, const char* line, VESSELSTATUS2& s);
// The index of the n-th attachment point of one side, in the whole list;
// -1 when there is none.
int pointOfSide(const VesselRec& v, bool toParent, int n);
// The place of a point among the points of its side.
int sideIndexOf(const VesselRec& v, int point);

}  // namespace sim
