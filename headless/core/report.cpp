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
#include <string>

#include "core/simulator.h"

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
// read like the document they produce.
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
    void vector(const VECTOR3& v) {
        beginArray();
        number(v.x);
        number(v.y);
        number(v.z);
        endArray();
    }
    void vectorOrNull(const VECTOR3* v) { v ? vector(*v) : null(); }
    void matrix(const MATRIX3& m) {
        beginArray();
        for (double e : {m.m11, m.m12, m.m13, m.m21, m.m22, m.m23, m.m31, m.m32, m.m33}) number(e);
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

void writeVessel(JsonWriter& w, const VesselView& v, const std::vector<Simulator::BodyView>& bodies) {
    w.beginObject();
    w.key("name"); w.string(v.name);
    w.key("class"); w.string(v.className);
    w.key("status"); w.string(v.landed ? "landed" : "flight");
    w.key("ref"); w.nameOrNull(bodyName(bodies, v.refBody));
    w.key("rpos"); w.vector(v.rpos);
    w.key("rvel"); w.vector(v.rvel);
    w.key("rot"); w.matrix(v.rot);
    w.key("vrot"); w.vector(v.vrot);
    if (v.landed) {
        w.key("surface");
        w.beginObject();
        w.key("lng"); w.number(v.surfLng);
        w.key("lat"); w.number(v.surfLat);
        w.key("hdg"); w.number(v.surfHdg);
        w.endObject();
    }
    w.key("size"); w.number(v.size);
    w.key("empty_mass"); w.number(v.emptyMass);
    w.key("mass"); w.number(v.mass);
    w.key("adctrlmode"); w.integer(v.adCtrlMode);

    w.key("propellant");
    w.beginArray();
    for (const auto& p : v.propellants) {
        w.beginObject();
        w.key("max"); w.number(p.maxMass);
        w.key("mass"); w.number(p.mass);
        w.key("efficiency"); w.number(p.efficiency);
        w.endObject();
    }
    w.endArray();

    w.key("thrusters");
    w.beginArray();
    for (const auto& t : v.thrusters) {
        w.beginObject();
        w.key("pos"); w.vector(t.pos);
        w.key("dir"); w.vector(t.dir);
        w.key("max"); w.number(t.maxThrust);
        w.key("isp"); w.number(t.isp);
        w.key("isp_ref"); w.number(t.ispRef);
        w.key("p_ref"); w.number(t.pRef);
        w.key("level"); w.number(t.level);
        w.key("exhausts");
        w.beginArray();
        for (const auto& e : t.exhausts) {
            w.beginObject();
            w.key("lscale"); w.number(e.lscale);
            w.key("wscale"); w.number(e.wscale);
            w.key("pos"); w.vector(e.pos);
            w.key("dir"); w.vector(e.dir);
            w.key("texture"); w.nameOrNull(e.texName);
            w.endObject();
        }
        w.endArray();
        w.endObject();
    }
    w.endArray();

    // Keyed by group type; a type created twice keeps both lists in order.
    w.key("groups");
    w.beginObject();
    for (const auto& g : v.groups) {
        char type[16];
        std::snprintf(type, sizeof type, "%d", static_cast<int>(g.type));
        w.key(type);
        w.beginArray();
        for (int i : g.thrusters) w.integer(i);
        w.endArray();
    }
    w.endObject();

    w.key("beacons");
    w.beginArray();
    for (const auto& b : v.beacons) {
        const BEACONLIGHTSPEC* s = b.spec;
        if (!s) {
            w.null();
            continue;
        }
        w.beginObject();
        w.key("shape"); w.integer(s->shape);
        w.key("pos"); w.vectorOrNull(s->pos);
        w.key("col"); w.vectorOrNull(s->col);
        w.key("size"); w.number(s->size);
        w.key("falloff"); w.number(s->falloff);
        w.key("period"); w.number(s->period);
        w.key("duration"); w.number(s->duration);
        w.key("tofs"); w.number(s->tofs);
        w.key("active"); w.boolean(s->active);
        w.endObject();
    }
    w.endArray();

    w.key("meshes");
    w.beginArray();
    for (size_t i = 0; i < v.meshes.size(); ++i) {
        const auto& m = v.meshes[i];
        w.beginObject();
        w.key("index"); w.integer(static_cast<long long>(i));
        w.key("name"); w.string(m.name);
        w.key("visibility"); w.integer(m.visibility);
        w.key("offset"); w.vector(m.offset);
        w.key("groups"); w.integer(m.groups);
        w.endObject();
    }
    w.endArray();

    w.key("mesh_transforms");
    w.beginArray();
    for (const auto& r : v.meshTransforms) {
        const MESHGROUP_TRANSFORM& t = r.transform;
        w.beginObject();
        w.key("mesh"); w.integer(t.nmesh);
        w.key("group"); w.integer(t.ngrp);
        switch (t.transform) {
            case MESHGROUP_TRANSFORM::ROTATE:
                w.key("type"); w.string("rotate");
                w.key("ref"); w.vector(t.P.rotparam.ref);
                w.key("axis"); w.vector(t.P.rotparam.axis);
                w.key("angle"); w.number(t.P.rotparam.angle);
                break;
            case MESHGROUP_TRANSFORM::TRANSLATE:
                w.key("type"); w.string("translate");
                w.key("shift"); w.vector(t.P.transparam.shift);
                break;
            case MESHGROUP_TRANSFORM::SCALE:
                w.key("type"); w.string("scale");
                w.key("scale"); w.vector(t.P.scaleparam.scale);
                break;
        }
        w.endObject();
    }
    w.endArray();

    w.key("animations");
    w.beginArray();
    for (const auto& a : v.animations) {
        w.beginObject();
        w.key("state"); w.number(a.state);
        w.key("components"); w.integer(static_cast<long long>(a.components.size()));
        w.endObject();
    }
    w.endArray();

    w.key("attachments");
    w.beginArray();
    int parentSide = 0, childSide = 0;
    for (const auto& a : v.attachments) {
        w.beginObject();
        w.key("index"); w.integer(a.toParent ? parentSide++ : childSide++);
        w.key("toparent"); w.boolean(a.toParent);
        w.key("id"); w.string(a.id);
        w.key("pos"); w.vector(a.pos);
        w.key("dir"); w.vector(a.dir);
        w.key("rot"); w.vector(a.rot);
        w.key("loose"); w.boolean(a.loose);
        w.key("attached"); w.nameOrNull(a.attached);
        w.endObject();
    }
    w.endArray();

    w.key("docks");
    w.beginArray();
    for (const auto& d : v.docks) {
        w.beginObject();
        w.key("pos"); w.vector(d.pos);
        w.key("dir"); w.vector(d.dir);
        w.key("rot"); w.vector(d.rot);
        w.key("mate"); w.nameOrNull(d.mate);
        w.endObject();
    }
    w.endArray();

    w.key("camera_offset"); w.vector(v.cameraOffset);
    w.key("camera_dir"); w.vector(v.cameraDir);
    w.key("touchdown");
    w.beginArray();
    for (const auto& p : v.touchdown) w.vector(p);
    w.endArray();
    w.key("pmi"); w.vector(v.pmi);
    w.key("cs"); w.vector(v.cs);
    w.key("cw");
    w.beginArray();
    for (double c : v.cw) w.number(c);
    w.endArray();
    w.key("rotdrag"); w.vector(v.rotDrag);
    w.key("trim_scale"); w.number(v.trimScale);
    w.key("friction");
    w.beginArray();
    w.number(v.frictionLng);
    w.number(v.frictionLat);
    w.endArray();
    w.key("transponder"); w.boolean(v.transponder);
    w.key("nav_radios"); w.integer(v.navRadios);
    w.key("visual"); w.boolean(v.hasVisual);
    w.endObject();
}

// XML 1.0 allows no control characters besides tab, line feed and carriage
// return, not even as references: they are shown as '?'.
void xmlText(std::string& out, const std::string& s) {
    for (unsigned char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                if (c >= 0x80) {
                    char buf[12];
                    std::snprintf(buf, sizeof buf, "&#x%X;", c);
                    out += buf;
                } else if (c < 0x20 || c == 0x7F) {
                    out += '?';
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
}

void colourHex(std::string& out, COLORREF c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
    out += buf;
}

// Matches the host's HUD font: the text height it reports to the module.
int hudFontHeight(int H) { return H / 40 > 8 ? H / 40 : 8; }

}  // namespace

std::string Simulator::stateJson() const {
    const auto bodyList = bodies();
    JsonWriter w;
    w.beginObject();
    w.key("frame"); w.integer(static_cast<long long>(frame()));
    w.key("simt"); w.number(simTime());
    w.key("debug"); w.string(debugString());
    w.key("focus"); w.nameOrNull(focusName());
    w.key("camera");
    w.beginObject();
    w.key("aperture"); w.number(cameraAperture());
    w.key("internal"); w.boolean(cameraInternal());
    w.endObject();
    w.key("bodies");
    w.beginArray();
    for (const auto& b : bodyList) {
        w.beginObject();
        w.key("name"); w.string(b.name);
        w.key("radius"); w.number(b.radius);
        w.key("mass"); w.number(b.mass);
        w.key("pos"); w.vector(b.pos);
        w.endObject();
    }
    w.endArray();
    w.key("vessels");
    w.beginArray();
    for (const VesselView* v : vessels())
        if (v) writeVessel(w, *v, bodyList);
    w.endArray();
    w.endObject();
    w.out += '\n';
    return w.out;
}

std::string Simulator::hudSvg() const {
    const HudRecord& hud = lastHud();
    const int W = hud.W > 0 ? hud.W : options().screenW;
    const int H = hud.H > 0 ? hud.H : options().screenH;
    const int font = hudFontHeight(H);
    char buf[160];
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    std::snprintf(buf, sizeof buf,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n", W,
                  H, W, H);
    out += buf;
    std::snprintf(buf, sizeof buf, "<!-- HUD of frame %" PRIu64 " -->\n", hud.frame);
    out += buf;
    out += "<rect width=\"100%\" height=\"100%\" fill=\"#0a0c10\"/>\n";
    for (const HudPixel& p : hud.pixels) {
        std::snprintf(buf, sizeof buf, "<rect x=\"%d\" y=\"%d\" width=\"1\" height=\"1\" fill=\"", p.x, p.y);
        out += buf;
        colourHex(out, p.colour);
        out += "\"/>\n";
    }
    // TextOut places the top left corner; SVG text sits on its baseline.
    for (const HudText& t : hud.texts) {
        std::snprintf(buf, sizeof buf,
                      "<text x=\"%d\" y=\"%d\" font-family=\"monospace\" font-size=\"%d\" xml:space=\"preserve\" fill=\"",
                      t.x, t.y + font * 4 / 5, font);
        out += buf;
        colourHex(out, t.colour);
        out += "\">";
        xmlText(out, t.text);
        out += "</text>\n";
    }
    out += "</svg>\n";
    return out;
}

std::string Simulator::hudText() const {
    std::string out;
    char buf[64];
    for (const HudText& t : lastHud().texts) {
        std::snprintf(buf, sizeof buf, "%d %d %u,%u,%u ", t.x, t.y, GetRValue(t.colour), GetGValue(t.colour),
                      GetBValue(t.colour));
        out += buf;
        // One line per call: a line break inside a text would split it.
        for (char c : t.text) out += (c == '\n' || c == '\r') ? ' ' : c;
        out += '\n';
    }
    return out;
}

}  // namespace sim
