// Reports of the running world: the state as JSON, the last HUD as an SVG
// picture and as plain text. Built only from the public views of Simulator,
// so a report shows what a test could read itself.
//
// Texts coming from a module are bytes in the host's single-byte code page;
// bytes of 128 and above are written as the Latin-1 characters of the same
// number, so every report is valid UTF-8 whatever the module wrote.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "core/expect.h"
#include "core/thruster_groups.h"
#include "core/hud_picture.h"
#include "core/physics.h"
#include "core/simulator.h"
#include "core/svg.h"

namespace sim {
namespace {

// JSON has no NaN or infinity: such a value is written as null.
void jsonNumber(std::string& out, double v) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    out += buf;
}

void jsonInt(std::string& out, long long v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", v);
    out += buf;
}

void jsonString(std::string& out, const std::string& s) {
    out += '"';
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c >= 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

// Writes a JSON document with commas placed by nesting level, so the callers
// read like the document they produce: a named member is one call, and an
// array of objects is one call with the body of each object.
class JsonWriter {
public:
    std::string out;

    void beginObject() { value(); out += '{'; first_ = true; }
    void endObject() { out += '}'; first_ = false; }
    void beginArray() { value(); out += '['; first_ = true; }
    void endArray() { out += ']'; first_ = false; }
    void key(const char* k) {
        comma();
        jsonString(out, k);
        out += ':';
        afterKey_ = true;
    }
    void number(double v) { value(); jsonNumber(out, v); }
    void integer(long long v) { value(); jsonInt(out, v); }
    void boolean(bool b) { value(); out += b ? "true" : "false"; }
    void null() { value(); out += "null"; }
    void string(const std::string& s) { value(); jsonString(out, s); }
    void nameOrNull(const std::string& s) { s.empty() ? null() : string(s); }
    void vector(const VECTOR3& v) { numbers({v.x, v.y, v.z}); }
    void vectorOrNull(const VECTOR3* v) { v ? vector(*v) : null(); }
    void matrix(const MATRIX3& m) { numbers({m.m11, m.m12, m.m13, m.m21, m.m22, m.m23, m.m31, m.m32, m.m33}); }
    void numbers(std::initializer_list<double> values) {
        beginArray();
        for (double e : values) number(e);
        endArray();
    }

    // Named members.
    void number(const char* k, double v) { key(k); number(v); }
    void integer(const char* k, long long v) { key(k); integer(v); }
    void boolean(const char* k, bool b) { key(k); boolean(b); }
    void string(const char* k, const std::string& s) { key(k); string(s); }
    void nameOrNull(const char* k, const std::string& s) { key(k); nameOrNull(s); }
    void vector(const char* k, const VECTOR3& v) { key(k); vector(v); }
    void vectorOrNull(const char* k, const VECTOR3* v) { key(k); vectorOrNull(v); }
    void matrix(const char* k, const MATRIX3& m) { key(k); matrix(m); }
    template <typename Body>
    void object(const char* k, Body body) {
        key(k);
        beginObject();
        body();
        endObject();
    }
    // "k": [ {each(element)}, ... ]
    template <typename Range, typename Each>
    void objects(const char* k, const Range& range, Each each) {
        key(k);
        beginArray();
        for (const auto& e : range) {
            beginObject();
            each(e);
            endObject();
        }
        endArray();
    }

private:
    void comma() {
        if (!first_) out += ',';
        first_ = false;
    }
    void value() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        comma();
    }
    bool first_ = true;
    bool afterKey_ = false;
};

std::string bodyName(const std::vector<Simulator::BodyView>& bodies, OBJHANDLE h) {
    for (const auto& b : bodies)
        if (b.handle == h) return b.name;
    return {};
}

void writeMeshTransform(JsonWriter& w, const MESHGROUP_TRANSFORM& t) {
    w.integer("mesh", t.nmesh);
    w.integer("group", t.ngrp);
    switch (t.transform) {
        case MESHGROUP_TRANSFORM::ROTATE:
            w.string("type", "rotate");
            w.vector("ref", t.P.rotparam.ref);
            w.vector("axis", t.P.rotparam.axis);
            w.number("angle", t.P.rotparam.angle);
            break;
        case MESHGROUP_TRANSFORM::TRANSLATE:
            w.string("type", "translate");
            w.vector("shift", t.P.transparam.shift);
            break;
        case MESHGROUP_TRANSFORM::SCALE:
            w.string("type", "scale");
            w.vector("scale", t.P.scaleparam.scale);
            break;
    }
}

void writeVessel(JsonWriter& w, const VesselView& v, const std::vector<Simulator::BodyView>& bodies,
                 const std::vector<std::string>& lines) {
    w.beginObject();
    w.string("name", v.name);
    w.string("class", v.className);
    // Its scenario block as a save now would write it.
    w.key("lines");
    w.beginArray();
    for (const std::string& l : lines) w.string(l);
    w.endArray();
    w.string("status", v.landed ? "landed" : "flight");
    w.nameOrNull("ref", bodyName(bodies, v.refBody));
    w.vector("rpos", v.rpos);
    w.vector("rvel", v.rvel);
    w.matrix("rot", v.rot);
    w.vector("vrot", v.vrot);
    if (v.landed) {
        w.object("surface", [&] {
            w.number("lng", v.surfLng);
            w.number("lat", v.surfLat);
            w.number("hdg", v.surfHdg);
        });
    }
    w.number("size", v.size);
    w.number("empty_mass", v.emptyMass);
    w.number("mass", v.mass);
    w.integer("adctrlmode", v.adCtrlMode);

    w.objects("propellant", v.propellants, [&](const PropellantView& p) {
        w.number("max", p.maxMass);
        w.number("mass", p.mass);
        w.number("efficiency", p.efficiency);
    });
    size_t thruster = 0;
    w.objects("thrusters", v.thrusters, [&](const ThrusterView& t) {
        w.vector("pos", t.pos);
        w.vector("dir", t.dir);
        w.number("max", t.maxThrust);
        w.number("isp", t.isp);
        w.number("isp_ref", t.ispRef);
        w.number("p_ref", t.pRef);
        w.number("level", v.thrusterLevels[thruster++]);
        w.objects("exhausts", t.exhausts, [&](const ExhaustView& e) {
            w.number("lscale", e.lscale);
            w.number("wscale", e.wscale);
            w.vector("pos", e.pos);
            w.vector("dir", e.dir);
            w.nameOrNull("texture", e.texture);
        });
    });

    // Keyed by group type, by its name ("main", "att-pitchup") or, for a
    // type without one, its number; a type created twice keeps both lists in order.
    w.object("groups", [&] {
        for (const auto& g : v.groups) {
            char type[16];
            std::snprintf(type, sizeof type, "%d", static_cast<int>(g.type));
            const char* name = groupTypeName(g.type);
            w.key(name ? name : type);
            w.beginArray();
            for (int i : g.thrusters) w.integer(i);
            w.endArray();
        }
    });

    w.key("beacons");
    w.beginArray();
    for (const auto& b : v.beacons) {
        const BEACONLIGHTSPEC* s = b.record;
        if (!s) {
            w.null();
            continue;
        }
        w.beginObject();
        w.integer("shape", s->shape);
        w.vectorOrNull("pos", s->pos);
        w.vectorOrNull("col", s->col);
        w.number("size", s->size);
        w.number("falloff", s->falloff);
        w.number("period", s->period);
        w.number("duration", s->duration);
        w.number("tofs", s->tofs);
        w.boolean("active", s->active);
        w.endObject();
    }
    w.endArray();

    long long meshIndex = 0;
    w.objects("meshes", v.meshes, [&](const MeshView& m) {
        w.integer("index", meshIndex++);
        w.string("name", m.name);
        w.integer("visibility", m.visibility);
        w.vector("offset", m.offset);
        w.integer("groups", m.groups);
    });
    w.objects("mesh_transforms", v.meshTransforms,
              [&](const MeshTransformRecord& r) { writeMeshTransform(w, r.transform); });
    size_t animation = 0;
    w.objects("animations", v.animations, [&](const AnimationView& a) {
        w.number("state", v.animationStates[animation++]);
        w.integer("components", static_cast<long long>(a.components.size()));
    });
    int parentSide = 0, childSide = 0;
    w.objects("attachments", v.attachments, [&](const AttachmentView& a) {
        w.integer("index", a.toParent ? parentSide++ : childSide++);
        w.boolean("toparent", a.toParent);
        w.string("id", a.id);
        w.vector("pos", a.pos);
        w.vector("dir", a.dir);
        w.vector("rot", a.rot);
        w.boolean("loose", a.loose);
        w.nameOrNull("attached", a.attached);
    });
    w.objects("docks", v.docks, [&](const DockView& d) {
        w.vector("pos", d.pos);
        w.vector("dir", d.dir);
        w.vector("rot", d.rot);
        w.nameOrNull("mate", d.mate);
    });

    w.vector("camera_offset", v.cameraOffset);
    w.vector("camera_dir", v.cameraDir);
    w.key("touchdown");
    w.beginArray();
    for (const auto& p : v.touchdown) w.vector(p);
    w.endArray();
    w.vector("pmi", v.pmi);
    w.vector("cs", v.cs);
    w.key("cw");
    w.numbers({v.cw[0], v.cw[1], v.cw[2], v.cw[3]});
    w.vector("rotdrag", v.rotDrag);
    w.number("trim_scale", v.trimScale);
    w.key("friction");
    w.numbers({v.frictionLng, v.frictionLat});
    w.boolean("transponder", v.transponder);
    w.integer("nav_radios", v.navRadios);
    w.boolean("visual", v.hasVisual);
    w.endObject();
}

}  // namespace

std::string Simulator::stateJson() const {
    const auto bodyList = bodies();
    JsonWriter w;
    w.beginObject();
    w.integer("frame", static_cast<long long>(frame()));
    w.number("simt", simTime());
    w.string("debug", debugString());
    w.nameOrNull("focus", focusName());
    w.object("camera", [&] {
        w.number("aperture", cameraAperture());
        w.boolean("internal", cameraInternal());
    });
    w.objects("bodies", bodyList, [&](const BodyView& b) {
        w.string("name", b.name);
        w.number("radius", b.radius);
        w.number("mass", b.mass);
        w.vector("pos", b.pos);
    });
    const auto blocks = vesselBlocks(saveScenarioText());
    const std::vector<std::string> none;
    w.key("vessels");
    w.beginArray();
    for (const VesselView& v : vessels()) {
        const auto lines = blocks.find(v.name);
        writeVessel(w, v, bodyList, lines == blocks.end() ? none : lines->second);
    }
    w.endArray();
    w.endObject();
    w.out += '\n';
    return w.out;
}

std::string Simulator::hudSvg() const {
    const HudRecord& hud = lastHud();
    const int W = hud.W > 0 ? hud.W : options().screenW;
    const int H = hud.H > 0 ? hud.H : options().screenH;
    std::string out;
    svg::open(out, W, H);
    if (hud.drawn()) {
        svg::appendf(out, "<!-- HUD of frame %" PRIu64 " -->\n", hud.frame);
    } else {
        out += "<!-- no HUD drawn -->\n";
    }
    appendHudDrawing(out, hud, W, H);
    out += "</svg>\n";
    return out;
}

std::string Simulator::hudText() const {
    std::string out;
    appendHudText(out, lastHud());
    return out;
}

}  // namespace sim
