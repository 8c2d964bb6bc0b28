// The simulator's own lines of a vessel block: what the default
// clbkSaveState writes and ParseScenarioLineEx reads (the keys are listed in
// scenario.h).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/attitude.h"
#include "core/diagnostics.h"
#include "core/physics.h"
#include "core/scenario.h"
#include "core/world.h"

namespace sim {

// The index of the n-th attachment point of one side, in the whole list.
int pointOfSide(const VesselRec& v, bool toParent, int n) {
    // k counts the points of the wanted side passed so far, while i runs over the whole list. With
    // sides parent, child, parent, asking for n = 1 on the parent side gives index 2. A negative
    // n, or one past the last point of that side, matches nothing and gives -1.
    int k = 0;
    for (size_t i = 0; i < v.attachments.size(); ++i) {
        if (v.attachments[i].toParent != toParent) continue;
        if (k++ == n) return static_cast<int>(i);
    }
    return -1;
}
// The reverse of pointOfSide: counts the points before this one that share its side. A point of 0
// or below gives 0 without touching the list; a larger one must be a valid index.
int sideIndexOf(const VesselRec& v, int point) {
    int k = 0;
    for (int i = 0; i < point; ++i)
        k += v.attachments[static_cast<size_t>(i)].toParent == v.attachments[static_cast<size_t>(point)].toParent;
    return k;
}

// Saves the vessel in the form parseVesselLine reads back: lengths and speeds as they are, angles
// in degrees, levels as fractions, and links by side index and vessel name. A landed vessel gets
// POS and HEADING, any other the RPOS to VROT group. One buffer serves every line, so each is
// handed to writeItem before the next is built.
void writeVesselLines(World& w, const VesselRec& rec) {
    const VesselRec* v = &rec;
    char buf[512];
    const Body* body = w.bodyOf(v->refBody);
    std::snprintf(buf, sizeof buf, "%s %s", v->landed ? "Landed" : "Orbiting", body ? body->name.c_str() : "Earth");
    w.scenario.writeItem("STATUS", buf);
    auto scaled3 = [&](const VECTOR3& x, double scale) {
        int n = writeScaled(buf, sizeof buf, x.x, scale);
        // The blank overwrites the terminator writeScaled left, so the next number continues the
        // same string.
        buf[n++] = ' ';
        n += writeScaled(buf + n, sizeof buf - static_cast<size_t>(n), x.y, scale);
        buf[n++] = ' ';
        writeScaled(buf + n, sizeof buf - static_cast<size_t>(n), x.z, scale);
    };
    if (v->landed) {
        int n = writeScaled(buf, sizeof buf, v->surfLng, kDeg);
        buf[n++] = ' ';
        writeScaled(buf + n, sizeof buf - static_cast<size_t>(n), v->surfLat, kDeg);
        w.scenario.writeItem("POS", buf);
        writeScaled(buf, sizeof buf, v->surfHdg, kDeg);
        w.scenario.writeItem("HEADING", buf);
    } else {
        const VECTOR3& p = v->rpos;
        const VECTOR3& u = v->rvel;
        // Seventeen significant digits are enough for a double to read back as the same value.
        std::snprintf(buf, sizeof buf, "%.17g %.17g %.17g", p.x, p.y, p.z);
        w.scenario.writeItem("RPOS", buf);
        std::snprintf(buf, sizeof buf, "%.17g %.17g %.17g", u.x, u.y, u.z);
        w.scenario.writeItem("RVEL", buf);
        // Angles to a rotation and back are not exact: while the vessel has
        // the rotation its scenario gave, the angles it was given are written.
        if (v->hasLoadedArot && sameRotation(v->rot, v->loadedRot)) scaled3(v->loadedArotDeg, 1.0);
        else scaled3(eulerFromRotation(v->rot), kDeg);
        w.scenario.writeItem("AROT", buf);
        scaled3(v->vrot, kDeg);
        w.scenario.writeItem("VROT", buf);
    }
    // A parent that can no longer be found leaves the line out, so the vessel is saved as
    // unattached.
    if (const VesselRec* parent = w.findVessel(v->parent); parent && v->parentPoint >= 0) {
        // Indexes here count within one side, not the whole list: our place among our parent-side
        // points, then the place among the parent's child-side points.
        std::snprintf(buf, sizeof buf, "%d:%d,%s", sideIndexOf(*v, v->parentPoint),
                      sideIndexOf(*parent, v->parentChildPoint), parent->name.c_str());
        w.scenario.writeItem("ATTACHED", buf);
    }
    // Each entry carries its own port number, so free ports are simply passed over.
    for (size_t i = 0; i < v->dockLinks.size(); ++i) {
        const VesselRec* mate = w.findVessel(v->dockLinks[i].mate);
        if (mate == nullptr) continue;
        std::snprintf(buf, sizeof buf, "%zu:%d,%s", i, v->dockLinks[i].matePort, mate->name.c_str());
        w.scenario.writeItem("DOCKINFO", buf);
    }
    // Entries go on as many lines as they need, each short enough for the
    // line reader; a load merges them again.
    auto writeLevels = [&](const char* key, auto write, size_t count, bool skipZero) {
        // n is the length already used in buf, and 0 means a fresh line. Since n stays at or below
        // kScenarioLineBuffer - 32 after each copy, that constant must not outgrow buf by 32 or
        // more.
        size_t n = 0;
        for (size_t i = 0; i < count; ++i) {
            char item[64];
            const int len = std::snprintf(item, sizeof item, "%s%zu:", n ? " " : "", i);
            const int lvl = write(i, item + len, sizeof item - static_cast<size_t>(len));
            // The test reads the written text rather than the level, so whatever would be saved as
            // zero is dropped. Entries name their index, so gaps do no harm.
            if (skipZero && std::strtod(item + len, nullptr) == 0) continue;
            if (n + static_cast<size_t>(len + lvl) + 32 > kScenarioLineBuffer) {
                buf[n] = '\0';
                w.scenario.writeItem(key, buf);
                n = 0;
                // Stepping back cannot wrap below 0, since text in buf means an earlier index was
                // written. The retry starts with n at 0, so it ends as long as one item and the 32
                // spare characters fit the line buffer.
                --i;  // again, without the leading blank
                continue;
            }
            std::memcpy(buf + n, item, static_cast<size_t>(len + lvl));
            n += static_cast<size_t>(len + lvl);
        }
        // The copies above leave out the terminator, so it is set here. With nothing collected, no
        // line is written at all.
        buf[n] = '\0';
        if (n) w.scenario.writeItem(key, buf);
    };
    // Tanks at zero are written too, unlike thrusters below.
    writeLevels(
        "PRPLEVEL",
        [&](size_t i, char* out, size_t size) {
            const Tank& p = v->propellants[i];
            // A tank without capacity has no fraction to give, and dividing by its maxMass must be
            // avoided; 250 in a tank of 1000 gives 0.25.
            if (p.maxMass <= 0) return writeExact(out, size, 0.0);
            return writeScaled(out, size, p.mass, p.maxMass);
        },
        v->propellants.size(), false);
    // Levels 0, 0.5, 0, 1 leave entries for thrusters 1 and 3 alone.
    writeLevels(
        "THLEVEL", [&](size_t i, char* out, size_t size) { return writeExact(out, size, v->thrusterLevels[i]); },
        v->thrusters.size(), true);
}

// Takes one line per call. Plain values go into status, while level lists and links are kept in
// the record. A line that does not parse leaves the values read before it in place.
void parseVesselLine(World& w, VesselRec& rec, const char* line, VESSELSTATUS2& status) {
    VesselRec* v = &rec;
    VESSELSTATUS2* const s = &status;
    std::string key, rest;
    splitKey(line, key, rest);
    double d[3];
    // Numbers past what the host can carry fail the load at their line.
    auto refuse = [&](const char* what) {
        // The first fault is the one kept. Outside a load the value is dropped without a word.
        if (!w.loading || !w.scenario.readerOpen || !w.scenario.loadFault.empty()) return;
        w.scenario.loadFault = lineError(w.scenario.currentLineNumber(), key + " " + what);
    };
    // A line of a scenario being loaded that nobody takes is told with its line.
    auto warn = [&](std::string why) {
        if (w.loading && w.scenario.readerOpen) w.scenario.warnings.add(w.scenario.currentLineNumber(), rec.name, std::move(why));
    };
    auto notNumbers = [&](int n) {
        warn(key + " \"" + rest + "\" does not read as " + (n == 1 ? "a number" : std::to_string(n) + " numbers") + "; it is left out");
    };
    if (key == "STATUS") {
        std::string mode, bodyName;
        splitKey(rest, mode, bodyName);
        constexpr std::string_view kModes[] = {"Landed", "Orbiting", "Flight"};
        if (std::find(std::begin(kModes), std::end(kModes), mode) == std::end(kModes)) {
            warn("STATUS \"" + mode + "\" is not Landed, Orbiting or Flight" + didYouMean(mode, kModes) + "; the line is left out");
            return;
        }
        const OBJHANDLE b = w.objectByName(bodyName);
        // The name may belong to an object that is not a body, so the handle is checked before
        // anything is stored.
        if (w.bodyOf(b) == nullptr) {
            std::vector<std::string> names;
            for (const Body& body : w.bodies) names.push_back(body.name);
            std::string known;
            for (const std::string& name : names) known += (known.empty() ? "" : ", ") + name;
            warn("no body \"" + bodyName + "\" in the system" + didYouMean(bodyName, names) + " (it has " + known + "); the line is left out");
            return;
        }
        s->rbody = b;
        // Orbiting and Flight both become 0.
        s->status = mode == "Landed" ? 1 : 0;
        w.scenario.sawStatus = true;
    } else if (key == "RPOS") {
        if (!parseNumbers(rest.c_str(), d, 3)) return notNumbers(3);
        const VECTOR3 p{d[0], d[1], d[2]};
        if (withinBound(p, kMaxPosition)) s->rpos = p;
        else refuse("is farther than 1e20 m from the body");
    } else if (key == "RVEL") {
        if (!parseNumbers(rest.c_str(), d, 3)) return notNumbers(3);
        const VECTOR3 u{d[0], d[1], d[2]};
        if (withinBound(u, kMaxSpeed)) s->rvel = u;
        else refuse("is faster than 1e15 m/s");
    } else if (key == "AROT") {
        if (parseNumbers(rest.c_str(), d, 3)) {
            s->arot = VECTOR3{d[0] * kDeg, d[1] * kDeg, d[2] * kDeg};
            // The degrees are kept as typed beside the converted radians, so that a save can
            // repeat them exactly.
            v->loadedArotDeg = VECTOR3{d[0], d[1], d[2]};
            v->hasLoadedArot = true;
        } else {
            notNumbers(3);
        }
    } else if (key == "VROT") {
        if (!parseNumbers(rest.c_str(), d, 3)) return notNumbers(3);
        // Converted before the check, because the bound is in radians: 1e4 rad/s is about 572,958
        // degrees per second.
        const VECTOR3 r{d[0] * kDeg, d[1] * kDeg, d[2] * kDeg};
        if (withinBound(r, kMaxRotationRate)) s->vrot = r;
        else refuse("turns faster than 1e4 rad/s");
    } else if (key == "POS") {
        if (parseNumbers(rest.c_str(), d, 2)) {
            // Longitude comes first, as the writer puts it.
            s->surf_lng = d[0] * kDeg;
            s->surf_lat = d[1] * kDeg;
        } else {
            notNumbers(2);
        }
    } else if (key == "HEADING") {
        if (parseNumbers(rest.c_str(), d, 1)) s->surf_hdg = d[0] * kDeg;
        else notNumbers(1);
    } else if (key == "PRPLEVEL") {
        if (parseLevels(rest.c_str(), v->parsedFuel, v->parsedFuelAt)) {
            // The status borrows the record's list. A further PRPLEVEL line may grow and move it,
            // so pointer and count are taken anew after each one.
            s->fuel = v->parsedFuel.data();
            s->nfuel = static_cast<DWORD>(v->parsedFuel.size());
            s->flag |= VS_FUELLIST;
        } else {
            warn("PRPLEVEL \"" + rest + "\" is not TANK:LEVEL pairs; it is left out");
        }
    } else if (key == "THLEVEL") {
        if (parseLevels(rest.c_str(), v->parsedThrust, v->parsedThrustAt)) {
            // Borrowed from the record in the same way as the fuel list.
            s->thruster = v->parsedThrust.data();
            s->nthruster = static_cast<DWORD>(v->parsedThrust.size());
            s->flag |= VS_THRUSTLIST;
        } else {
            warn("THLEVEL \"" + rest + "\" is not THRUSTER:LEVEL pairs; it is left out");
        }
    } else if (key == "ATTACHED") {
        PendingAttach a;
        a.line = w.scenario.currentLineNumber();
        if (parseLink(rest.c_str(), a.childPoint, a.parentPoint, a.parent)) {
            // A vessel hangs on one parent, so the last readable ATTACHED line wins.
            v->pendingAttach.clear();
            v->pendingAttach.push_back(a);
        } else {
            warn("ATTACHED \"" + rest + "\" is not CHILD:PARENT,NAME; it is left out");
        }
    } else if (key == "DOCKINFO") {
        PendingDock dk;
        dk.line = w.scenario.currentLineNumber();
        // Dock links add up instead, since a vessel can have several ports in use. The mate is
        // kept by name because it may not exist yet.
        if (parseLink(rest.c_str(), dk.port, dk.matePort, dk.mate)) v->pendingDocks.push_back(dk);
        else warn("DOCKINFO \"" + rest + "\" is not PORT:MATEPORT,NAME; it is left out");
    } else if (key.find(':') != std::string::npos && rest.empty()) {
        warn("\"" + key + "\" inside this vessel's block starts another vessel (END missing?); the line is left out");
    } else if (!key.empty()) {
        // Used for spelling suggestions alone; a key handled above needs its own entry here to be
        // suggested.
        constexpr std::string_view kKeys[] = {"STATUS", "RPOS", "RVEL", "AROT", "VROT", "POS", "HEADING",
                                              "PRPLEVEL", "THLEVEL", "ATTACHED", "DOCKINFO"};
        warn("unknown line \"" + std::string(line) + "\"" + didYouMean(key, kKeys) + "; nobody took it");
    }
}

}  // namespace sim
