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
#include <new>
#include <unordered_map>

#include "core/output.h"
#include "core/physics.h"
#include "core/world.h"
#include "host/files.h"

using namespace sim;

namespace {

constexpr double kDefaultFovDeg = 40.0;

bool sameRotation(const MATRIX3& a, const MATRIX3& b) {
    return a.m11 == b.m11 && a.m12 == b.m12 && a.m13 == b.m13 && a.m21 == b.m21 && a.m22 == b.m22 &&
           a.m23 == b.m23 && a.m31 == b.m31 && a.m32 == b.m32 && a.m33 == b.m33;
}

// Writes d so that reading the text back gives the same double: six decimals
// where they are enough (the common case, and the shortest), else the fewest
// significant digits that are. Returns the characters written (at most 24).
int writeExact(char* out, size_t size, double d) {
    if (!std::isfinite(d)) d = 0;  // never reached: everything the host keeps is bounded
    if (d == 0) d = 0;             // no "-0.000000"
    int n = std::snprintf(out, size, "%.6f", d);
    if (n > 0 && n < 24 && std::strtod(out, nullptr) == d) return n;
    for (int digits = 15; digits <= 17; ++digits) {
        n = std::snprintf(out, size, "%.*g", digits, d);
        if (std::strtod(out, nullptr) == d) break;
    }
    return n;
}

// A value x kept by the host that the file holds as x / scale (degrees for
// radians, a level for a mass): the text whose number, times scale, gives x
// back. Not every x has one; then the nearest is written.
int writeScaled(char* out, size_t size, double x, double scale) {
    const double d0 = x / scale;
    char text[32];
    if (writeExact(text, sizeof text, d0) > 0 && std::strtod(text, nullptr) * scale == x)
        return std::snprintf(out, size, "%s", text);
    double best = d0;
    for (double d = d0, up = d0, k = 0; k < 4; ++k) {
        up = std::nextafter(up, HUGE_VAL);
        d = std::nextafter(d, -HUGE_VAL);
        if (up * scale == x) { best = up; break; }
        if (d * scale == x) { best = d; break; }
    }
    return writeExact(out, size, best);
}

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
    std::vector<size_t> numbers;  // 1-based line of each of lines
};

struct Parsed {
    std::string desc;
    std::string focus;
    double mjd = 51544.5;
    bool internal = true;
    double fovDeg = kDefaultFovDeg;
    std::vector<Block> blocks;
    std::string others;  // sections of other tools, BEGIN_ to END_ as they stand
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
    std::string sectionEnd;  // the line that closes the open section
    size_t sectionLine = 0;  // 1-based line of its BEGIN_
    Block* open = nullptr;
    auto unclosed = [&] {
        return Status::Fail(lineError(sectionLine, "BEGIN_" + sectionEnd.substr(4) + " has no " + sectionEnd));
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t n = i + 1;
        const std::string t = trim(lines[i], kLineBlanks);
        if (section == Section::Desc) {
            if (t == "END_DESC") section = Section::None;
            else out.desc += lines[i] + "\n";
            continue;
        }
        if (section == Section::Other) {
            out.others += lines[i] + "\n";
            if (t == sectionEnd) {
                section = Section::None;
                out.others += "\n";
            }
            continue;
        }
        if (section == Section::Ships && open) {
            if (t == "END") open = nullptr;
            else if (t == "END_SHIPS") return Status::Fail(lineError(open->line, "vessel block \"" + open->name + "\" has no END"));
            else {
                open->lines.push_back(lines[i]);
                open->numbers.push_back(n);
            }
            continue;
        }
        if (t.empty() || t[0] == ';') continue;
        std::string key, rest;
        splitKey(t, key, rest);
        // Sections do not nest: a BEGIN_ inside one means its END_ is missing.
        if (section != Section::None && key.rfind("BEGIN_", 0) == 0) return unclosed();
        switch (section) {
            case Section::None:
                if (key.rfind("BEGIN_", 0) != 0) return Status::Fail(lineError(n, "unexpected \"" + t + "\""));
                sectionEnd = "END_" + key.substr(6);
                sectionLine = n;
                if (t == "BEGIN_DESC") section = Section::Desc;
                else if (t == "BEGIN_ENVIRONMENT") section = Section::Env;
                else if (t == "BEGIN_FOCUS") section = Section::Focus;
                else if (t == "BEGIN_CAMERA") section = Section::Camera;
                else if (t == "BEGIN_SHIPS") section = Section::Ships;
                else {
                    section = Section::Other;
                    out.others += lines[i] + "\n";
                }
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
                out.blocks.push_back(Block{name, cls, n, {}, {}});
                open = &out.blocks.back();
                break;
            }
            case Section::Other:
            case Section::Desc:
                break;
        }
    }
    if (open) return Status::Fail(lineError(open->line, "vessel block \"" + open->name + "\" has no END"));
    if (section != Section::None) return unclosed();
    return Status::Ok();
}

// Loads text into w; replaced turns true once the old world is gone.
Status loadInto(World& w, const std::string& text, bool& replaced) {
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

    replaced = true;
    w.clearWorld();
    w.frame = 0;
    w.simTime = w.sysTime = w.lastStep = 0;
    w.mjd = parsed.mjd;
    w.desc = parsed.desc;
    w.otherSections = parsed.others;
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
        w.reader.numbers = &b.numbers;
        w.reader.next = 0;
        w.loadFault.clear();
        w.readerOpen = true;
        if (v->callbacks) {
            v->callbacks->clbkLoadStateEx(readerHandle(), &vs);
        } else if (v->view.iface) {
            char* line = nullptr;
            while (oapiReadScenario_nextline(readerHandle(), line)) v->view.iface->ParseScenarioLineEx(line, &vs);
        }
        w.readerOpen = false;
        if (!w.loadFault.empty()) return failLoad(w.loadFault);
        if ((v = w.findVessel(h)) != nullptr) {
            w.applyStatus(*v, vs);
            v->hasLoadedArot = v->hasLoadedArot && sameRotation(v->view.rot, rotationFromEuler(v->loadedArotDeg * kDeg));
            if (v->hasLoadedArot) v->loadedRot = v->view.rot;
        }
    }

    // Links, now that every vessel exists. Attachments make a forest; one that
    // joins two vessels of the same tree would close a ring and is dropped.
    // The trees are tracked as disjoint sets, so the check costs no walk.
    std::unordered_map<const VesselRec*, size_t> setOf;
    std::vector<size_t> up(w.list.size());
    for (size_t i = 0; i < w.list.size(); ++i) {
        setOf.emplace(w.list[i], i);
        up[i] = i;
    }
    auto root = [&](size_t i) {
        while (up[i] != i) i = up[i] = up[up[i]];
        return i;
    };
    for (VesselRec* v : w.list) {
        for (const PendingAttach& a : v->pendingAttach) {
            VesselRec* parent = w.findByName(a.parent);
            if (parent == nullptr) continue;
            const size_t pr = root(setOf[parent]), cr = root(setOf[v]);
            if (pr == cr) continue;
            const int childPoint = pointOfSide(*v, true, a.childPoint);
            const int parentPoint = pointOfSide(*parent, false, a.parentPoint);
            if (childPoint >= 0 && parentPoint >= 0 && w.attach(*parent, parentPoint, *v, childPoint, false)) up[cr] = pr;
        }
        v->pendingAttach.clear();
    }
    // Docks once every tree stands, so that a dock knows which of its two
    // vessels hangs on which.
    for (VesselRec* v : w.list) {
        for (const PendingDock& d : v->pendingDocks) {
            VesselRec* mate = w.findByName(d.mate);
            if (mate == nullptr || d.port >= static_cast<int>(v->dockLinks.size())) continue;
            if (v->dockLinks[static_cast<size_t>(d.port)].mate == mate->view.handle) continue;  // the mate's line came first
            w.dock(*v, d.port, *mate, d.matePort);
        }
        v->pendingDocks.clear();
        v->parsedFuel = {};
        v->parsedThrust = {};
        v->parsedFuelAt = {};
        v->parsedThrustAt = {};
    }
    w.followParents();  // children were left where they are until every link was made
    w.focus = nullptr;
    if (VesselRec* f = w.findByName(parsed.focus)) w.focus = f->view.handle;
    else if (!w.list.empty()) w.focus = w.list.front()->view.handle;
    w.loading = false;
    w.flushDeletions();
    return Status::Ok();
}

}  // namespace

namespace sim {

Status Simulator::loadScenarioText(const std::string& text) {
    if (text.size() > kMaxScenarioBytes) return Status::Fail("scenario is larger than the limit of 64 MiB");
    CurrentScope scope(this);
    World& w = *impl_;
    bool replaced = false;
    try {
        return loadInto(w, text, replaced);
    } catch (const std::bad_alloc&) {
        // A vessel's constructor or the host itself ran out: the world is
        // left as a failed load leaves it, never half made.
        w.readerOpen = false;
        w.loading = false;
        if (replaced) w.clearWorld();
        return Status::Fail("out of memory while loading the scenario");
    }
}

Status Simulator::loadScenario(const std::string& path) {
    CurrentScope scope(this);
    FILE* f = impl_->openFile(path, "r");
    if (f == nullptr) return Status::Fail("cannot open scenario \"" + path + "\"");
    std::string text;
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        if (n > kMaxScenarioBytes - text.size()) {
            std::fclose(f);
            return Status::Fail("scenario \"" + path + "\" is larger than the limit of 64 MiB");
        }
        try {
            text.append(buf, n);
        } catch (const std::bad_alloc&) {
            std::fclose(f);
            return Status::Fail("out of memory while reading scenario \"" + path + "\"");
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
    if (!w.desc.empty()) {
        // The reader takes one carriage return off each line: give a line that
        // ends in one another, so that it comes back whole.
        out += "BEGIN_DESC\n";
        for (char c : w.desc) {
            if (c == '\n' && !out.empty() && out.back() == '\r') out += '\r';
            out += c;
        }
        out += "END_DESC\n\n";
    }
    char line[128];
    std::snprintf(line, sizeof line, "  Date MJD %.17g\n", w.mjd);
    out += "BEGIN_ENVIRONMENT\n  System Sol\n";
    out += line;
    out += "END_ENVIRONMENT\n\n";
    if (const VesselRec* f = w.findVessel(w.focus)) out += "BEGIN_FOCUS\n  Ship " + f->view.name + "\nEND_FOCUS\n\n";
    std::snprintf(line, sizeof line, "  FOV %.6f\n", w.aperture * 2 / kDeg);
    out += std::string("BEGIN_CAMERA\n  MODE ") + (w.cameraInternal ? "Cockpit" : "Extern") + "\n" + line +
           "END_CAMERA\n\n";
    out += w.otherSections;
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
    auto scaled3 = [&](const VECTOR3& x, double scale) {
        int n = writeScaled(buf, sizeof buf, x.x, scale);
        buf[n++] = ' ';
        n += writeScaled(buf + n, sizeof buf - static_cast<size_t>(n), x.y, scale);
        buf[n++] = ' ';
        writeScaled(buf + n, sizeof buf - static_cast<size_t>(n), x.z, scale);
    };
    if (v->view.landed) {
        int n = writeScaled(buf, sizeof buf, v->view.surfLng, kDeg);
        buf[n++] = ' ';
        writeScaled(buf + n, sizeof buf - static_cast<size_t>(n), v->view.surfLat, kDeg);
        oapiWriteScenario_string(scn, "POS", buf);
        writeScaled(buf, sizeof buf, v->view.surfHdg, kDeg);
        oapiWriteScenario_string(scn, "HEADING", buf);
    } else {
        const VECTOR3& p = v->view.rpos;
        const VECTOR3& u = v->view.rvel;
        std::snprintf(buf, sizeof buf, "%.17g %.17g %.17g", p.x, p.y, p.z);
        oapiWriteScenario_string(scn, "RPOS", buf);
        std::snprintf(buf, sizeof buf, "%.17g %.17g %.17g", u.x, u.y, u.z);
        oapiWriteScenario_string(scn, "RVEL", buf);
        // Angles to a rotation and back are not exact: while the vessel has
        // the rotation its scenario gave, the angles it was given are written.
        if (v->hasLoadedArot && sameRotation(v->view.rot, v->loadedRot)) scaled3(v->loadedArotDeg, 1.0);
        else scaled3(eulerFromRotation(v->view.rot), kDeg);
        oapiWriteScenario_string(scn, "AROT", buf);
        scaled3(v->view.vrot, kDeg);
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
    // Entries go on as many lines as they need, each short enough for the
    // line reader; a load merges them again.
    auto writeLevels = [&](const char* key, auto write, size_t count, bool skipZero) {
        size_t n = 0;
        for (size_t i = 0; i < count; ++i) {
            char item[64];
            const int len = std::snprintf(item, sizeof item, "%s%zu:", n ? " " : "", i);
            const int lvl = write(i, item + len, sizeof item - static_cast<size_t>(len));
            if (skipZero && std::strtod(item + len, nullptr) == 0) continue;
            if (n + static_cast<size_t>(len + lvl) + 32 > kScenarioLineBuffer) {
                buf[n] = '\0';
                oapiWriteScenario_string(scn, key, buf);
                n = 0;
                --i;  // again, without the leading blank
                continue;
            }
            std::memcpy(buf + n, item, static_cast<size_t>(len + lvl));
            n += static_cast<size_t>(len + lvl);
        }
        buf[n] = '\0';
        if (n) oapiWriteScenario_string(scn, key, buf);
    };
    writeLevels(
        "PRPLEVEL",
        [&](size_t i, char* out, size_t size) {
            const PropellantView& p = v->view.propellants[i];
            if (p.maxMass <= 0) return writeExact(out, size, 0.0);
            return writeScaled(out, size, p.mass, p.maxMass);
        },
        v->view.propellants.size(), false);
    writeLevels(
        "THLEVEL", [&](size_t i, char* out, size_t size) { return writeExact(out, size, v->view.thrusterLevels[i]); },
        v->view.thrusters.size(), true);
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
    // Numbers past what the host can carry fail the load at their line.
    auto refuse = [&](const char* what) {
        if (!w.loading || !w.readerOpen || !w.loadFault.empty()) return;
        const ScenarioReader& r = w.reader;
        const size_t n = r.numbers && r.next > 0 && r.next <= r.numbers->size() ? (*r.numbers)[r.next - 1] : 0;
        w.loadFault = lineError(n, key + " " + what);
    };
    if (key == "STATUS") {
        std::string mode, bodyName;
        splitKey(rest, mode, bodyName);
        if (mode != "Orbiting" && mode != "Landed") return;
        const OBJHANDLE b = w.objectByName(bodyName);
        if (w.bodyOf(b) == nullptr) return;
        s->rbody = b;
        s->status = mode == "Landed" ? 1 : 0;
    } else if (key == "RPOS") {
        if (!parseNumbers(rest.c_str(), d, 3)) return;
        const VECTOR3 p{d[0], d[1], d[2]};
        if (withinBound(p, kMaxPosition)) s->rpos = p;
        else refuse("is farther than 1e20 m from the body");
    } else if (key == "RVEL") {
        if (!parseNumbers(rest.c_str(), d, 3)) return;
        const VECTOR3 u{d[0], d[1], d[2]};
        if (withinBound(u, kMaxSpeed)) s->rvel = u;
        else refuse("is faster than 1e15 m/s");
    } else if (key == "AROT") {
        if (parseNumbers(rest.c_str(), d, 3)) {
            s->arot = VECTOR3{d[0] * kDeg, d[1] * kDeg, d[2] * kDeg};
            v->loadedArotDeg = VECTOR3{d[0], d[1], d[2]};
            v->hasLoadedArot = true;
        }
    } else if (key == "VROT") {
        if (!parseNumbers(rest.c_str(), d, 3)) return;
        const VECTOR3 r{d[0] * kDeg, d[1] * kDeg, d[2] * kDeg};
        if (withinBound(r, kMaxRotationRate)) s->vrot = r;
        else refuse("turns faster than 1e4 rad/s");
    } else if (key == "POS") {
        if (parseNumbers(rest.c_str(), d, 2)) {
            s->surf_lng = d[0] * kDeg;
            s->surf_lat = d[1] * kDeg;
        }
    } else if (key == "HEADING") {
        if (parseNumbers(rest.c_str(), d, 1)) s->surf_hdg = d[0] * kDeg;
    } else if (key == "PRPLEVEL") {
        if (parseLevels(rest.c_str(), v->parsedFuel, v->parsedFuelAt)) {
            s->fuel = v->parsedFuel.data();
            s->nfuel = static_cast<DWORD>(v->parsedFuel.size());
            s->flag |= VS_FUELLIST;
        }
    } else if (key == "THLEVEL") {
        if (parseLevels(rest.c_str(), v->parsedThrust, v->parsedThrustAt)) {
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
