// Scenario files: loading and saving the world, the scenario line reader and
// writer handed to the vessels, the simulator's own vessel lines (written by
// the default VESSEL2::clbkSaveState, read by VESSEL::ParseScenarioLineEx).
//
// Layout of a scenario:
//   BEGIN_DESC ... END_DESC             free text, kept and written back
//   BEGIN_ENVIRONMENT
//     System Sol                        the only system
//     Date MJD <days>
//   END_ENVIRONMENT
//   BEGIN_FOCUS / Ship <name> / END_FOCUS
//   BEGIN_CAMERA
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
//   AROT <a> <b> <c>        degrees, Euler angles (see state.cpp)   (in flight)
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
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/output.h"
#include "core/physics.h"
#include "core/world.h"
#include "host/files.h"

using namespace sim;

namespace {

constexpr double kDefaultFovDeg = 40.0;
constexpr size_t kMaxScenarioBytes = 64u << 20;  // a larger file is refused, not read

// A value for "%.6f" that does not print as "-0.000000".
double six(double v) { return std::fabs(v) < 5e-7 ? 0.0 : v; }

FILEHANDLE readerHandle() { return makeHandle<FILEHANDLE>(Kind::File, 1, 0, 0); }
FILEHANDLE writerHandle() { return makeHandle<FILEHANDLE>(Kind::File, 1, 0, 1); }

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (end == text.size()) break;
        start = end + 1;
    }
    return lines;
}

// Key and the rest of a line, split at the first blank.
void splitKey(const std::string& line, std::string& key, std::string& rest) {
    const std::string t = trim(line, kLineBlanks);
    const size_t sp = t.find_first_of(" \t");
    key = t.substr(0, sp);
    rest = sp == std::string::npos ? std::string() : trim(t.substr(sp), kLineBlanks);
}

// Exactly n finite numbers and nothing else.
bool parseNumbers(const char* text, double* out, int n) {
    const char* p = text;
    for (int i = 0; i < n; ++i) {
        char* end = nullptr;
        errno = 0;
        const double d = std::strtod(p, &end);
        if (end == p || errno == ERANGE || !std::isfinite(d)) return false;
        out[i] = d;
        p = end;
    }
    while (*p == ' ' || *p == '\t') ++p;
    return *p == '\0';
}

// "<index>:<level>" pairs, merged into out: a later entry for an index
// replaces the earlier one. Nothing changes when the text is malformed.
template <typename Entry>
bool parseLevels(const char* text, std::vector<Entry>& merged) {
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
        auto same = std::find_if(merged.begin(), merged.end(), [&](const Entry& m) { return m.idx == e.idx; });
        if (same != merged.end()) *same = e;
        else merged.push_back(e);
    }
    return true;
}

// "<a>:<b>,<name>" with the name running to the end of the line.
bool parseLink(const char* text, int& a, int& b, std::string& name) {
    char* end = nullptr;
    const long x = std::strtol(text, &end, 10);
    if (end == text || *end != ':' || x < 0 || x > static_cast<long>(kMaxIndex)) return false;
    const char* p = end + 1;
    const long y = std::strtol(p, &end, 10);
    if (end == p || *end != ',' || y < 0 || y > static_cast<long>(kMaxIndex)) return false;
    name = trim(end + 1, kLineBlanks);
    if (name.empty()) return false;
    a = static_cast<int>(x);
    b = static_cast<int>(y);
    return true;
}

// The index of the n-th attachment point of one side, in the whole list.
int pointOfSide(const VesselRec& v, bool toParent, int n) {
    int k = 0;
    for (size_t i = 0; i < v.view.attachments.size(); ++i) {
        if (v.view.attachments[i].toParent != toParent) continue;
        if (k++ == n) return static_cast<int>(i);
    }
    return -1;
}
int sideIndexOf(const VesselRec& v, int point) {
    int k = 0;
    for (int i = 0; i < point; ++i)
        k += v.view.attachments[static_cast<size_t>(i)].toParent == v.view.attachments[static_cast<size_t>(point)].toParent;
    return k;
}

struct Block {
    std::string name, className;
    size_t line = 0;  // 1-based line of "name:class"
    std::vector<std::string> lines;
};

struct Parsed {
    std::string desc;
    std::string focus;
    double mjd = 51544.5;
    bool internal = true;
    double fovDeg = kDefaultFovDeg;
    std::vector<Block> blocks;
};

// The message quotes the file's own text: control bytes in it (a terminal
// escape, a carriage return) are shown as '?', so the error stays one plain line.
std::string lineError(size_t n, std::string what) {
    for (char& c : what)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return "line " + std::to_string(n) + ": " + what;
}

Status parseScenario(const std::string& text, Parsed& out) {
    const std::vector<std::string> lines = splitLines(text);
    enum class Section { None, Desc, Env, Focus, Camera, Ships, Other } section = Section::None;
    std::string otherEnd;
    Block* open = nullptr;
    size_t shipsLine = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t n = i + 1;
        const std::string t = trim(lines[i], kLineBlanks);
        if (section == Section::Desc) {
            if (t == "END_DESC") section = Section::None;
            else out.desc += lines[i] + "\n";
            continue;
        }
        if (section == Section::Ships && open) {
            if (t == "END") open = nullptr;
            else if (t == "END_SHIPS") return Status::Fail(lineError(open->line, "vessel block \"" + open->name + "\" has no END"));
            else open->lines.push_back(lines[i]);
            continue;
        }
        if (t.empty() || t[0] == ';') continue;
        std::string key, rest;
        splitKey(t, key, rest);
        switch (section) {
            case Section::None:
                if (t == "BEGIN_DESC") section = Section::Desc;
                else if (t == "BEGIN_ENVIRONMENT") section = Section::Env;
                else if (t == "BEGIN_FOCUS") section = Section::Focus;
                else if (t == "BEGIN_CAMERA") section = Section::Camera;
                else if (t == "BEGIN_SHIPS") { section = Section::Ships; shipsLine = n; }
                else if (key.rfind("BEGIN_", 0) == 0) { section = Section::Other; otherEnd = "END_" + key.substr(6); }
                else return Status::Fail(lineError(n, "unexpected \"" + t + "\""));
                break;
            case Section::Env:
                if (t == "END_ENVIRONMENT") section = Section::None;
                else if (key == "System") {
                    if (rest != "Sol") return Status::Fail(lineError(n, "unknown system \"" + rest + "\""));
                } else if (key == "Date") {
                    std::string unit, value;
                    splitKey(rest, unit, value);
                    double d;
                    if (unit != "MJD" || !parseNumbers(value.c_str(), &d, 1))
                        return Status::Fail(lineError(n, "malformed date \"" + rest + "\""));
                    out.mjd = d;
                }
                break;
            case Section::Focus:
                if (t == "END_FOCUS") section = Section::None;
                else if (key == "Ship") out.focus = rest;
                break;
            case Section::Camera:
                if (t == "END_CAMERA") section = Section::None;
                else if (key == "MODE") {
                    if (rest == "Cockpit") out.internal = true;
                    else if (rest == "Extern") out.internal = false;
                } else if (key == "FOV") {
                    double d;
                    if (parseNumbers(rest.c_str(), &d, 1) && d > 0 && d < 180) out.fovDeg = d;
                }
                break;
            case Section::Ships: {
                if (t == "END_SHIPS") { section = Section::None; break; }
                const std::string& raw = lines[i];
                const size_t colon = raw.find(':');
                const std::string name = colon == std::string::npos ? std::string() : trim(raw.substr(0, colon), kLineBlanks);
                const std::string cls = colon == std::string::npos ? std::string() : trim(raw.substr(colon + 1), kLineBlanks);
                if (name.empty() || cls.empty()) return Status::Fail(lineError(n, "expected \"name:class\", got \"" + t + "\""));
                out.blocks.push_back(Block{name, cls, n, {}});
                open = &out.blocks.back();
                break;
            }
            case Section::Other:
                if (t == otherEnd) section = Section::None;
                break;
            case Section::Desc:
                break;
        }
    }
    if (open) return Status::Fail(lineError(open->line, "vessel block \"" + open->name + "\" has no END"));
    if (section == Section::Ships) return Status::Fail(lineError(shipsLine, "BEGIN_SHIPS has no END_SHIPS"));
    if (section == Section::Desc) return Status::Fail("BEGIN_DESC has no END_DESC");
    return Status::Ok();
}

}  // namespace

namespace sim {

Status Simulator::loadScenarioText(const std::string& text) {
    CurrentScope scope(this);
    World& w = *impl_;
    if (w.inFrame) {
        w.violation("loadScenarioText: called during a frame");
        return Status::Fail("cannot load a scenario during a frame");
    }
    Parsed parsed;
    if (Status st = parseScenario(text, parsed); !st) return st;
    // Every class must be known before the world is replaced.
    for (const Block& b : parsed.blocks) {
        OVC_INIT init;
        OVC_EXIT exit;
        std::string cfg, why;
        if (!w.resolveClass(b.className, init, exit, cfg, &why)) return Status::Fail(lineError(b.line, why));
    }

    w.clearWorld();
    w.frame = 0;
    w.simTime = w.sysTime = w.lastStep = 0;
    w.mjd = parsed.mjd;
    w.desc = parsed.desc;
    w.cameraInternal = parsed.internal;
    w.aperture = parsed.fovDeg / 2 * kDeg;
    w.loading = true;

    auto failLoad = [&](const std::string& why) {
        w.readerOpen = false;
        w.loading = false;
        w.clearWorld();
        return Status::Fail(why);
    };
    for (const Block& b : parsed.blocks) {
        std::string why;
        const OBJHANDLE h = w.createVessel(b.name, b.className, nullptr, &why);
        VesselRec* v = w.findVessel(h);
        if (v == nullptr) return failLoad(lineError(b.line, why));

        VESSELSTATUS2 vs{};
        vs.version = 2;
        vs.rbody = v->view.refBody;
        vs.arot = eulerFromRotation(v->view.rot);
        w.reader.lines = &b.lines;
        w.reader.next = 0;
        w.readerOpen = true;
        if (v->callbacks) {
            v->callbacks->clbkLoadStateEx(readerHandle(), &vs);
        } else if (v->view.iface) {
            char* line = nullptr;
            while (oapiReadScenario_nextline(readerHandle(), line)) v->view.iface->ParseScenarioLineEx(line, &vs);
        }
        w.readerOpen = false;
        if ((v = w.findVessel(h)) != nullptr) w.applyStatus(*v, vs);
    }

    // Links, now that every vessel exists.
    for (VesselRec* v : w.list) {
        for (const PendingAttach& a : v->pendingAttach) {
            VesselRec* parent = w.findByName(a.parent);
            if (parent == nullptr) continue;
            const int childPoint = pointOfSide(*v, true, a.childPoint);
            const int parentPoint = pointOfSide(*parent, false, a.parentPoint);
            if (childPoint >= 0 && parentPoint >= 0) w.attach(*parent, parentPoint, *v, childPoint);
        }
        for (const PendingDock& d : v->pendingDocks) {
            VesselRec* mate = w.findByName(d.mate);
            if (mate == nullptr || d.port >= static_cast<int>(v->dockLinks.size())) continue;
            if (v->dockLinks[static_cast<size_t>(d.port)].mate == mate->view.handle) continue;  // the mate's line came first
            w.dock(*v, d.port, *mate, d.matePort);
        }
        v->pendingAttach.clear();
        v->pendingDocks.clear();
        v->parsedFuel.clear();
        v->parsedThrust.clear();
    }
    w.focus = nullptr;
    if (VesselRec* f = w.findByName(parsed.focus)) w.focus = f->view.handle;
    else if (!w.list.empty()) w.focus = w.list.front()->view.handle;
    w.loading = false;
    w.flushDeletions();
    return Status::Ok();
}

Status Simulator::loadScenario(const std::string& path) {
    CurrentScope scope(this);
    FILE* f = hostOpenFile(path.c_str(), "r");
    if (f == nullptr) return Status::Fail("cannot open scenario \"" + path + "\"");
    std::string text;
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        text.append(buf, n);
        if (text.size() > kMaxScenarioBytes) {
            std::fclose(f);
            return Status::Fail("scenario \"" + path + "\" is too large");
        }
    }
    const bool bad = std::ferror(f) != 0;
    std::fclose(f);
    if (bad) return Status::Fail("cannot read scenario \"" + path + "\"");
    return loadScenarioText(text);
}

std::string Simulator::saveScenarioText() const {
    CurrentScope scope(this);
    World& w = *impl_;
    std::string out;
    if (!w.desc.empty()) out += "BEGIN_DESC\n" + w.desc + "END_DESC\n\n";
    char line[128];
    std::snprintf(line, sizeof line, "  Date MJD %.17g\n", w.mjd);
    out += "BEGIN_ENVIRONMENT\n  System Sol\n";
    out += line;
    out += "END_ENVIRONMENT\n\n";
    if (const VesselRec* f = w.findVessel(w.focus)) out += "BEGIN_FOCUS\n  Ship " + f->view.name + "\nEND_FOCUS\n\n";
    std::snprintf(line, sizeof line, "  FOV %.6f\n", w.aperture * 2 / kDeg);
    out += std::string("BEGIN_CAMERA\n  MODE ") + (w.cameraInternal ? "Cockpit" : "Extern") + "\n" + line +
           "END_CAMERA\n\n";
    out += "BEGIN_SHIPS\n";
    for (size_t i = 0; i < w.list.size(); ++i) {
        VesselRec* v = w.list[i];
        out += v->view.name + ":" + v->view.className + "\n";
        w.writer.out = &out;
        w.writerOpen = true;
        if (v->callbacks) v->callbacks->clbkSaveState(writerHandle());
        w.writerOpen = false;
        w.writer.out = nullptr;
        out += "END\n";
    }
    out += "END_SHIPS\n";
    return out;
}

// Whole or not at all, as every output of a run.
Status Simulator::saveScenario(const std::string& hostPath) const { return replaceFile(hostPath, saveScenarioText()); }

}  // namespace sim

// ---- Scenario line reader and writer ----------------------------------------------------

bool oapiReadScenario_nextline(FILEHANDLE scn, char*& line) {
    World& w = hostImpl("oapiReadScenario_nextline");
    if (!w.readerOpen || scn != readerHandle()) {
        w.violation("oapiReadScenario_nextline: not the scenario block being read");
        return false;
    }
    ScenarioReader& r = w.reader;
    if (r.lines == nullptr || r.next >= r.lines->size()) return false;
    const std::string& text = (*r.lines)[r.next++];
    size_t b = 0;
    while (b < text.size() && (text[b] == ' ' || text[b] == '\t')) ++b;
    const size_t len = std::min(text.size() - b, r.buffer.size() - 1);
    std::memcpy(r.buffer.data(), text.data() + b, len);
    r.buffer[len] = '\0';
    line = r.buffer.data();
    return true;
}

void oapiWriteScenario_string(FILEHANDLE scn, const char* item, const char* string) {
    World& w = hostImpl("oapiWriteScenario_string");
    if (!w.writerOpen || scn != writerHandle() || w.writer.out == nullptr) {
        w.violation("oapiWriteScenario_string: not the scenario block being written");
        return;
    }
    if (item == nullptr) {
        w.violation("oapiWriteScenario_string: null item");
        return;
    }
    // A line break inside would end the line early and corrupt the block.
    auto append = [&](const char* s) {
        for (; *s; ++s) w.writer.out->push_back(*s == '\n' || *s == '\r' ? ' ' : *s);
    };
    *w.writer.out += "  ";
    append(item);
    if (string && *string) {
        w.writer.out->push_back(' ');
        append(string);
    }
    w.writer.out->push_back('\n');
}

// ---- The simulator's own vessel lines -----------------------------------------------------

void VESSEL2::clbkSaveState(FILEHANDLE scn) {
    World& w = hostImpl("VESSEL2::clbkSaveState");
    VesselRec* v = w.vesselOf(GetHandle(), "VESSEL2::clbkSaveState");
    if (v == nullptr) return;
    char buf[512];
    const Body* body = w.bodyOf(v->view.refBody);
    std::snprintf(buf, sizeof buf, "%s %s", v->view.landed ? "Landed" : "Orbiting", body ? body->name.c_str() : "Earth");
    oapiWriteScenario_string(scn, "STATUS", buf);
    if (v->view.landed) {
        std::snprintf(buf, sizeof buf, "%.6f %.6f", six(v->view.surfLng / kDeg), six(v->view.surfLat / kDeg));
        oapiWriteScenario_string(scn, "POS", buf);
        std::snprintf(buf, sizeof buf, "%.6f", six(v->view.surfHdg / kDeg));
        oapiWriteScenario_string(scn, "HEADING", buf);
    } else {
        const VECTOR3& p = v->view.rpos;
        const VECTOR3& u = v->view.rvel;
        std::snprintf(buf, sizeof buf, "%.17g %.17g %.17g", p.x, p.y, p.z);
        oapiWriteScenario_string(scn, "RPOS", buf);
        std::snprintf(buf, sizeof buf, "%.17g %.17g %.17g", u.x, u.y, u.z);
        oapiWriteScenario_string(scn, "RVEL", buf);
        const VECTOR3 a = eulerFromRotation(v->view.rot);
        std::snprintf(buf, sizeof buf, "%.6f %.6f %.6f", six(a.x / kDeg), six(a.y / kDeg), six(a.z / kDeg));
        oapiWriteScenario_string(scn, "AROT", buf);
        const VECTOR3& r = v->view.vrot;
        std::snprintf(buf, sizeof buf, "%.6f %.6f %.6f", six(r.x / kDeg), six(r.y / kDeg), six(r.z / kDeg));
        oapiWriteScenario_string(scn, "VROT", buf);
    }
    if (const VesselRec* parent = w.findVessel(v->parent); parent && v->parentPoint >= 0) {
        std::snprintf(buf, sizeof buf, "%d:%d,%s", sideIndexOf(*v, v->parentPoint),
                      sideIndexOf(*parent, v->parentChildPoint), parent->view.name.c_str());
        oapiWriteScenario_string(scn, "ATTACHED", buf);
    }
    for (size_t i = 0; i < v->dockLinks.size(); ++i) {
        const VesselRec* mate = w.findVessel(v->dockLinks[i].mate);
        if (mate == nullptr) continue;
        std::snprintf(buf, sizeof buf, "%zu:%d,%s", i, v->dockLinks[i].matePort, mate->view.name.c_str());
        oapiWriteScenario_string(scn, "DOCKINFO", buf);
    }
    auto writeLevels = [&](const char* key, auto levelOf, size_t count, bool skipZero) {
        std::string text;
        for (size_t i = 0; i < count; ++i) {
            const double l = six(levelOf(i));
            if (skipZero && l == 0) continue;
            char item[64];
            std::snprintf(item, sizeof item, "%s%zu:%.6f", text.empty() ? "" : " ", i, l);
            text += item;
        }
        if (!text.empty()) oapiWriteScenario_string(scn, key, text.c_str());
    };
    writeLevels(
        "PRPLEVEL",
        [&](size_t i) {
            const PropellantView& p = v->view.propellants[i];
            return p.maxMass > 0 ? p.mass / p.maxMass : 0.0;
        },
        v->view.propellants.size(), false);
    writeLevels(
        "THLEVEL", [&](size_t i) { return v->view.thrusters[i].level; }, v->view.thrusters.size(), true);
}

void VESSEL::ParseScenarioLineEx(char* line, void* status) const {
    World& w = hostImpl("VESSEL::ParseScenarioLineEx");
    VesselRec* v = w.vesselOf(GetHandle(), "VESSEL::ParseScenarioLineEx");
    if (v == nullptr) return;
    if (line == nullptr) {
        w.violation("VESSEL::ParseScenarioLineEx: null line");
        return;
    }
    if (!w.isStatus2(status, "VESSEL::ParseScenarioLineEx")) return;
    auto* s = static_cast<VESSELSTATUS2*>(status);
    std::string key, rest;
    splitKey(line, key, rest);
    double d[3];
    if (key == "STATUS") {
        std::string mode, bodyName;
        splitKey(rest, mode, bodyName);
        if (mode != "Orbiting" && mode != "Landed") return;
        const OBJHANDLE b = w.objectByName(bodyName);
        if (w.bodyOf(b) == nullptr) return;
        s->rbody = b;
        s->status = mode == "Landed" ? 1 : 0;
    } else if (key == "RPOS") {
        if (parseNumbers(rest.c_str(), d, 3)) s->rpos = VECTOR3{d[0], d[1], d[2]};
    } else if (key == "RVEL") {
        if (parseNumbers(rest.c_str(), d, 3)) s->rvel = VECTOR3{d[0], d[1], d[2]};
    } else if (key == "AROT") {
        if (parseNumbers(rest.c_str(), d, 3)) s->arot = VECTOR3{d[0] * kDeg, d[1] * kDeg, d[2] * kDeg};
    } else if (key == "VROT") {
        if (parseNumbers(rest.c_str(), d, 3)) s->vrot = VECTOR3{d[0] * kDeg, d[1] * kDeg, d[2] * kDeg};
    } else if (key == "POS") {
        if (parseNumbers(rest.c_str(), d, 2)) {
            s->surf_lng = d[0] * kDeg;
            s->surf_lat = d[1] * kDeg;
        }
    } else if (key == "HEADING") {
        if (parseNumbers(rest.c_str(), d, 1)) s->surf_hdg = d[0] * kDeg;
    } else if (key == "PRPLEVEL") {
        if (parseLevels(rest.c_str(), v->parsedFuel)) {
            s->fuel = v->parsedFuel.data();
            s->nfuel = static_cast<DWORD>(v->parsedFuel.size());
            s->flag |= VS_FUELLIST;
        }
    } else if (key == "THLEVEL") {
        if (parseLevels(rest.c_str(), v->parsedThrust)) {
            s->thruster = v->parsedThrust.data();
            s->nthruster = static_cast<DWORD>(v->parsedThrust.size());
            s->flag |= VS_THRUSTLIST;
        }
    } else if (key == "ATTACHED") {
        PendingAttach a;
        if (parseLink(rest.c_str(), a.childPoint, a.parentPoint, a.parent)) {
            v->pendingAttach.clear();
            v->pendingAttach.push_back(a);
        }
    } else if (key == "DOCKINFO") {
        PendingDock dk;
        if (parseLink(rest.c_str(), dk.port, dk.matePort, dk.mate)) v->pendingDocks.push_back(dk);
    }
}
