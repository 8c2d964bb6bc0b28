// Loading a scenario into the world and saving the world as one.
#include <cstdio>
#include <new>
#include <unordered_map>

#include "core/attitude.h"
#include "core/current_world.h"
#include "core/output.h"
#include "core/physics.h"
#include "core/scenario.h"
#include "core/world.h"

namespace sim {

namespace {

// Loads text into w; replaced turns true once the old world is gone.
Status loadInto(World& w, const std::string& text, bool& replaced) {
    if (w.inFrame) {
        w.violation("loadScenarioText: called during a frame");
        return Status::Fail("cannot load a scenario during a frame");
    }
    ParsedScenario parsed;
    if (Status st = parseScenario(text, parsed); !st) return st;
    // Every class must be known before the world is replaced.
    for (const ScenarioBlock& b : parsed.blocks) {
        OVC_INIT init;
        OVC_EXIT exit;
        std::string cfg, why;
        if (!w.resolveClass(b.className, init, exit, cfg, &why)) return Status::Fail(lineError(b.line, why));
    }

    replaced = true;
    w.clearWorld();
    w.clock.restart(parsed.mjd);
    w.scenario.warnings = std::move(parsed.warnings);
    if (w.events) w.events->setClock(0, 0);
    w.scenario.desc = parsed.desc;
    w.scenario.otherSections = parsed.others;
    w.scenario.cameraTarget = parsed.cameraTarget;
    w.input.cameraInternal = parsed.internal;
    w.input.aperture = parsed.fovDeg / 2 * kDeg;
    w.loading = true;

    auto failLoad = [&](const std::string& why) {
        w.scenario.readerOpen = false;
        w.loading = false;
        w.clearWorld();
        return Status::Fail(why);
    };
    for (const ScenarioBlock& b : parsed.blocks) {
        std::string why;
        const OBJHANDLE h = w.createVessel(b.name, b.className, nullptr, &why);
        VesselRec* v = w.findVessel(h);
        if (v == nullptr) return failLoad(lineError(b.line, why));

        VESSELSTATUS2 vs{};
        vs.version = 2;
        vs.rbody = v->refBody;
        vs.arot = eulerFromRotation(v->rot);
        w.scenario.sawStatus = false;
        w.scenario.openReader(b.lines, b.numbers);
        if (v->callbacks) {
            w.calling = v;
            v->callbacks->clbkLoadStateEx(readerHandle(), &vs);
            w.calling = nullptr;
        } else if (v->iface) {
            char* line = nullptr;
            while (w.scenario.nextLine(line)) v->iface->ParseScenarioLineEx(line, &vs);
        }
        w.scenario.readerOpen = false;
        if (!w.scenario.loadFault.empty()) return failLoad(w.scenario.loadFault);
        if (!w.scenario.sawStatus && v->callbacks)
            w.scenario.warnings.add(b.line, b.name,
                                    "no STATUS line: the vessel was put " +
                                        std::string(vs.rpos.x == 0 && vs.rpos.y == 0 && vs.rpos.z == 0 ? "at the centre of " : "in flight about ") +
                                        std::string(w.bodyName(vs.rbody)));
        if ((v = w.findVessel(h)) != nullptr) {
            w.applyStatus(*v, vs);
            v->hasLoadedArot = v->hasLoadedArot && sameRotation(v->rot, rotationFromEuler(v->loadedArotDeg * kDeg));
            if (v->hasLoadedArot) v->loadedRot = v->rot;
        }
    }

    // Links, now that every vessel exists. Attachments make a forest; one that
    // joins two vessels of the same tree would close a ring and is dropped.
    // The trees are tracked as disjoint sets, so the check costs no walk.
    std::unordered_map<const VesselRec*, size_t> setOf;
    std::vector<size_t> up(w.vessels.list.size());
    for (size_t i = 0; i < w.vessels.list.size(); ++i) {
        setOf.emplace(w.vessels.list[i], i);
        up[i] = i;
    }
    auto root = [&](size_t i) {
        while (up[i] != i) i = up[i] = up[up[i]];
        return i;
    };
    // A link to a vessel the scenario does not have is told with the nearest name.
    auto noMate = [&](const VesselRec& v, const char* key, const std::string& name, size_t line) {
        std::vector<std::string> names;
        for (const VesselRec* o : w.vessels.list) names.push_back(o->name);
        w.scenario.warnings.add(line, v.name,
                                std::string(key) + " to \"" + name + "\": no such vessel" + didYouMean(name, names) +
                                    "; the link is left out");
    };
    for (VesselRec* v : w.vessels.list) {
        for (const PendingAttach& a : v->pendingAttach) {
            VesselRec* parent = w.findByName(a.parent);
            if (parent == nullptr) {
                noMate(*v, "ATTACHED", a.parent, a.line);
                continue;
            }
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
    for (VesselRec* v : w.vessels.list) {
        for (const PendingDock& d : v->pendingDocks) {
            VesselRec* mate = w.findByName(d.mate);
            if (mate == nullptr) noMate(*v, "DOCKINFO", d.mate, d.line);
            if (mate == nullptr || d.port >= static_cast<int>(v->dockLinks.size())) continue;
            if (v->dockLinks[static_cast<size_t>(d.port)].mate == mate->handle) continue;  // the mate's line came first
            w.dock(*v, d.port, *mate, d.matePort);
        }
        v->pendingDocks.clear();
        v->parsedFuel = {};
        v->parsedThrust = {};
        v->parsedFuelAt = {};
        v->parsedThrustAt = {};
    }
    w.followParents();  // children were left where they are until every link was made
    w.vessels.focus = nullptr;
    if (VesselRec* f = w.findByName(parsed.focus)) {
        w.setFocus(f->handle);
    } else if (!w.vessels.list.empty()) {
        w.setFocus(w.vessels.list.front()->handle);
        if (!parsed.focus.empty()) {
            std::vector<std::string> names;
            for (const VesselRec* v : w.vessels.list) names.push_back(v->name);
            w.scenario.warnings.add(parsed.focusLine, "",
                                    "focus \"" + parsed.focus + "\": no such vessel" + didYouMean(parsed.focus, names) +
                                        "; the focus is on \"" + w.vessels.list.front()->name + "\"");
        }
    }
    if (!parsed.cameraTarget.empty() && w.objectByName(parsed.cameraTarget) == nullptr) {
        std::vector<std::string> names;
        for (const VesselRec* v : w.vessels.list) names.push_back(v->name);
        for (const Body& b : w.bodies) names.push_back(b.name);
        w.scenario.warnings.add(parsed.cameraTargetLine, "",
                                "camera TARGET \"" + parsed.cameraTarget + "\": no such vessel or body" +
                                    didYouMean(parsed.cameraTarget, names) + "; the line is left out");
        w.scenario.cameraTarget.clear();
    }
    w.scenario.warnings.sortByLine();
    w.loading = false;
    w.flushDeletions();
    return Status::Ok();
}
}  // namespace

Status Simulator::loadScenarioText(const std::string& text) {
    if (text.size() > kMaxScenarioBytes) return Status::Fail("scenario is larger than the limit of 64 MiB");
    CurrentScope scope(this);
    World& w = *impl_;
    bool replaced = false;
    w.scenario.warnings.clear();
    try {
        return loadInto(w, text, replaced);
    } catch (const std::bad_alloc&) {
        // A vessel's constructor or the host itself ran out: the world is
        // left as a failed load leaves it, never half made.
        w.scenario.readerOpen = false;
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
    // The reader takes one carriage return off each line: a kept line that
    // ends in one gets another, so that it comes back whole.
    const auto appendKept = [&out](const std::string& text) {
        for (char c : text) {
            if (c == '\n' && !out.empty() && out.back() == '\r') out += '\r';
            out += c;
        }
    };
    if (!w.scenario.desc.empty()) {
        out += "BEGIN_DESC\n";
        appendKept(w.scenario.desc);
        out += "END_DESC\n\n";
    }
    char line[128];
    std::snprintf(line, sizeof line, "  Date MJD %.17g\n", w.clock.mjd);
    out += "BEGIN_ENVIRONMENT\n  System Sol\n";
    out += line;
    out += "END_ENVIRONMENT\n\n";
    if (const VesselRec* f = w.findVessel(w.vessels.focus)) out += "BEGIN_FOCUS\n  Ship " + f->name + "\nEND_FOCUS\n\n";
    std::snprintf(line, sizeof line, "  FOV %.6f\n", w.input.aperture * 2 / kDeg);
    out += "BEGIN_CAMERA\n";
    // A target that has gone since the load is not written.
    if (!w.scenario.cameraTarget.empty() && w.objectByName(w.scenario.cameraTarget) != nullptr)
        out += "  TARGET " + w.scenario.cameraTarget + "\n";
    out += std::string("  MODE ") + (w.input.cameraInternal ? "Cockpit" : "Extern") + "\n" + line + "END_CAMERA\n\n";
    appendKept(w.scenario.otherSections);
    out += "BEGIN_SHIPS\n";
    for (size_t i = 0; i < w.vessels.list.size(); ++i) {
        VesselRec* v = w.vessels.list[i];
        out += v->name + ":" + v->className + "\n";
        w.scenario.out = &out;
        w.scenario.writerOpen = true;
        if (v->callbacks) v->callbacks->clbkSaveState(writerHandle());
        w.scenario.writerOpen = false;
        w.scenario.out = nullptr;
        out += "END\n";
    }
    out += "END_SHIPS\n";
    return out;
}

// Whole or not at all, as every output of a run.
Status Simulator::saveScenario(const std::string& hostPath) const { return replaceFile(hostPath, saveScenarioText()); }

}  // namespace sim
