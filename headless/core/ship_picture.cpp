// The ship picture: three views at one scale, the top view on the left and
// the side and rear views beside it.
#include "core/ship_picture.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/svg.h"

namespace sim {
namespace {

// Draws a vessel snapshot as one SVG string. placedMeshes first moves each mesh's vertices to
// where the animations stand, then shipSvg widens a box around the meshes and marks, and takes
// from it the one scale that the three View records share. Every later position passes through
// View::at or View::along, so the views must be fully laid out before anything is drawn. The
// drawing helpers append to the same output string, and later elements cover earlier ones: meshes,
// then points, ports, thrusters and finally lights.
constexpr int kMargin = 24;
constexpr int kHeader = 70;
// These two bound the top view only. The side and rear views take the resulting scale, and the
// picture grows to fit them.
constexpr double kTopWidth = 480, kTopHeight = 600;  // px the top view may take
// Added on all six sides of the box, so that marks at the vessel's edge do not sit on the frame of
// a view.
constexpr double kMarginMetres = 6;
constexpr double kArrowMetres = 10;  // length of a point's or port's arrow
constexpr double kThrusterPixels = 12;

// A position on the picture in pixels, with y growing downwards, or an offset in the same units
// when it comes from View::along.
struct P2 {
    double x, y;
};

// A view: which vessel axes run right and up, where its origin lies on the
// picture and how many pixels a metre takes.
struct View {
    // Also written as the SVG group's id. pointArrow tests its first letter for 'r' to know the
    // rear view, so a new or renamed view must keep that letter apart.
    const char* id;
    const char* caption;
    // The two must differ: pointArrow finds the third axis as 3 - right - up, for example 3 - 0 -
    // 2 = 1 (y) for the top view.
    int right, up;  // 0 x, 1 y, 2 z
    double left = 0, top = 0;  // picture position of the view's box
    // The corner that lands on left, top. It is the highest up coordinate, not the lowest, because
    // the picture's y runs down.
    double minR = 0, maxU = 0;  // the box's lowest right and highest up coordinate, metres
    double width = 0, height = 0;
    double scale = 1;

    // Picks a coordinate by its number; any number other than 0 and 1 gives z.
    static double axis(const VECTOR3& p, int k) { return k == 0 ? p.x : k == 1 ? p.y : p.z; }
    P2 at(const VECTOR3& p) const {
        // With left 24, top 70, minR -16, maxU 16 and scale 15, a point at right 0, up 10 lands at
        // 24 + 16 * 15 = 264 and 70 + 6 * 15 = 160.
        return {left + (axis(p, right) - minR) * scale, top + (maxU - axis(p, up)) * scale};
    }
    // A direction on the picture (y down), pixels a metre.
    P2 along(const VECTOR3& d) const { return {axis(d, right) * scale, -axis(d, up) * scale}; }
};

// Guards both the shared box and the marks: one NaN or infinite coordinate would otherwise spoil
// the scale or put unreadable numbers into a path.
bool finite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Rodrigues' rotation about the line through ref along axis, with the angle in radians. The part
// of v along k stays and the part across it turns: (1, 0, 0) turned by a quarter turn about z
// through the origin becomes (0, 1, 0).
VECTOR3 rotate(const VECTOR3& p, const VECTOR3& ref, const VECTOR3& axis, double angle) {
    const VECTOR3 k = unit(axis);
    const VECTOR3 v = p - ref;
    const double c = std::cos(angle), s = std::sin(angle);
    return ref + v * c + crossp(k, v) * s + k * (dotp(k, v) * (1 - c));
}

// How far along its state range a component stands at the animation's state.
double fraction(const AnimComponentView& c, double state) {
    // An empty range would divide by zero, so the component jumps from start to end once the state
    // reaches that value.
    if (c.state1 == c.state0) return state >= c.state1 ? 1 : 0;
    // A component with range 0.25 to 0.75 is half done at state 0.5. Outside its range it holds
    // its start or end position, which lets the components of one animation run one after the
    // other.
    return std::clamp((state - c.state0) / (c.state1 - c.state0), 0.0, 1.0);
}

// One mesh that has vertices, split into its groups because each group gets its own outline and
// can be moved on its own.
struct MeshGroups {
    // The index in VesselView::meshes. It is kept here because meshes without vertices are left
    // out, so the place in the list can differ from it.
    size_t mesh;
    bool hidden;
    std::string name;
    // An ordered map, so the groups are drawn in ascending number and the same vessel gives the
    // same text.
    std::map<int, std::vector<VECTOR3>> groups;  // group -> its vertices, moved
};

// The vertices of every mesh, moved as the animations stand now.
std::vector<MeshGroups> placedMeshes(const VesselView& v, const MeshVerticesOf& verticesOf) {
    std::vector<MeshGroups> out;
    for (size_t m = 0; m < v.meshes.size(); ++m) {
        // An empty function is allowed: every mesh is then skipped and the picture shows only the
        // other marks.
        const std::vector<MeshVertex>* vertices = verticesOf ? verticesOf(m) : nullptr;
        if (!vertices || vertices->empty()) continue;
        // The vertices are copied into the groups below, so moving them leaves the caller's mesh
        // data as it was.
        MeshGroups g{m, v.meshes[m].visibility == 0, v.meshes[m].name, {}};
        for (const MeshVertex& vx : *vertices) g.groups[vx.group].push_back(vx.pos);
        // Transforms add up in the order of the animations and their components: a later one moves
        // the points from where the earlier ones left them.
        for (size_t a = 0; a < v.animations.size(); ++a) {
            // An animation without a recorded state counts as standing at 0.
            const double state = a < v.animationStates.size() ? v.animationStates[a] : 0;
            for (const AnimComponentView& c : v.animations[a].components) {
                const MGROUP_TRANSFORM* t = c.transform;
                // A component names its mesh by index, so the whole animation list is gone through
                // for each mesh and the components of other meshes are passed over.
                if (!t || t->mesh != m) continue;
                const double f = fraction(c, state);
                auto move = [&](VECTOR3& p) {
                    if (t->Type() == MGROUP_TRANSFORM::ROTATE) {
                        // The cast relies on Type() telling the actual class of the transform. The
                        // angle is scaled by the fraction, so a half-done 90 degree turn shows as
                        // 45 degrees.
                        const auto* r = static_cast<const MGROUP_ROTATE*>(t);
                        p = rotate(p, r->ref, r->axis, r->angle * f);
                    } else if (t->Type() == MGROUP_TRANSFORM::TRANSLATE) {
                        p = p + static_cast<const MGROUP_TRANSLATE*>(t)->shift * f;
                    }
                };
                for (auto& [group, points] : g.groups) {
                    // A null group list applies the transform to the whole mesh; otherwise the
                    // group's number has to be among the ngrp entries of grp.
                    bool inList = t->grp == nullptr;  // no list: the whole mesh
                    for (UINT i = 0; t->grp && i < t->ngrp && !inList; ++i) inList = int(t->grp[i]) == group;
                    if (inList)
                        for (VECTOR3& p : points) move(p);
                }
            }
        }
        // The offset comes last, because the reference points of the rotations are in the mesh's
        // own coordinates. Adding it earlier would turn the mesh about the wrong place.
        for (auto& [group, points] : g.groups)
            for (VECTOR3& p : points) p = p + v.meshes[m].offset;
        out.push_back(std::move(g));
    }
    return out;
}

// The convex hull of the points, counter-clockwise on the picture.
std::vector<P2> hull(std::vector<P2> p) {
    // Andrew's monotone chain: sorted by x and then y, the points give one side of the hull in a
    // forward pass and the other side in a backward pass.
    std::sort(p.begin(), p.end(), [](P2 a, P2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Removes exact duplicates, which the sort has made neighbours. Vertices that differ only in
    // depth fall on one picture point, so these are common.
    p.erase(std::unique(p.begin(), p.end(), [](P2 a, P2 b) { return a.x == b.x && a.y == b.y; }), p.end());
    // No points, one point or two points are their own hull; the passes below need at least three.
    if (p.size() < 3) return p;
    auto cross = [](P2 o, P2 a, P2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    // Room for both passes, each of which can push every point before the last resize.
    std::vector<P2> h(2 * p.size());
    size_t k = 0;
    // A point is dropped when the path through it to the new point does not turn the wanted way.
    // The <= also drops points in the middle of a straight edge, so only corners remain.
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    // The lower bound t keeps the backward pass from popping the chain that the first pass
    // finished. It starts one before the last point, which is already on the hull.
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
        h[k++] = p[i - 1];
    }
    // The backward pass ends on the starting point again, so the last entry is cut. Three points
    // on one line come out as just their two ends.
    h.resize(k - 1);
    return h;
}

// Appends one group as the hull of its projected vertices, so hollows and holes in the group do
// not show. A hidden mesh is drawn dashed and without fill.
void outline(std::string& out, const View& view, const MeshGroups& mesh, int group, const std::vector<VECTOR3>& points) {
    std::vector<P2> screen;
    for (const VECTOR3& p : points) screen.push_back(view.at(p));
    const std::vector<P2> h = hull(screen);
    if (h.empty()) return;
    std::string d;
    for (size_t i = 0; i < h.size(); ++i) svg::appendf(d, "%c%.1f %.1f", i == 0 ? 'M' : 'L', h[i].x, h[i].y);
    // A group seen edge-on can shrink to two points, which stay an open line.
    if (h.size() > 2) d += 'Z';
    out += "<path class=\"mesh\" d=\"";
    out += d;
    svg::appendf(out, "\" fill=\"%s\" stroke=\"%s\" stroke-width=\"1\"%s><title>mesh %zu \"", mesh.hidden ? "none" : "#4a5670", mesh.hidden ? "#7080a0" : "#8a97b8",
                 mesh.hidden ? " stroke-dasharray=\"4 3\" fill-opacity=\"0\"" : " fill-opacity=\"0.55\"", mesh.mesh);
    svg::text(out, mesh.name);
    svg::appendf(out, "\" group %d%s</title></path>\n", group, mesh.hidden ? " (hidden)" : "");
}

// An arrow from p along d (metres, scaled to kArrowMetres); a ring with a dot
// where d points at the viewer, with a cross where it points away.
void pointArrow(std::string& out, const View& view, const VECTOR3& pos, const VECTOR3& dir, const char* colour) {
    const P2 a = view.at(pos);
    const VECTOR3 d = unit(dir) * kArrowMetres;
    // The arrow is a fixed length in metres but is foreshortened by the view, so a direction
    // slanting towards the viewer draws shorter.
    const P2 s = view.along(d);
    const double len = std::hypot(s.x, s.y);
    // Under 3 pixels the direction can't be read from a line, so the ring with a dot or cross
    // takes its place.
    if (len < 3) {
        const int depth = 3 - view.right - view.up;  // the axis towards the viewer
        // The top view is seen from +y and the side view from +x, so a positive component points
        // at the viewer. The rear view is seen from -z, which turns the sign round.
        const double toward = View::axis(d, depth) * (view.id[0] == 'r' ? -1 : 1);
        svg::appendf(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3.5\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\"/>",
                     a.x, a.y, colour);
        if (toward >= 0)
            svg::appendf(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"1.2\" fill=\"%s\"/>", a.x, a.y, colour);
        else
            svg::appendf(out, "<path d=\"M%.1f %.1fl5 5m0-5l-5 5\" stroke=\"%s\" stroke-width=\"1.2\"/>", a.x - 2.5,
                         a.y - 2.5, colour);
        return;
    }
    // The unit direction on the picture; (-uy, ux) is square to it. The head reaches 4 pixels past
    // the shaft's end and 3.5 to either side.
    const double ux = s.x / len, uy = s.y / len;
    const double tx = a.x + s.x, ty = a.y + s.y;
    svg::appendf(out,
                 "<path d=\"M%.1f %.1fL%.1f %.1f\" stroke=\"%s\" stroke-width=\"1.5\"/>"
                 "<path d=\"M%.1f %.1fL%.1f %.1fL%.1f %.1fZ\" fill=\"%s\"/>",
                 a.x, a.y, tx, ty, colour, tx + ux * 4, ty + uy * 4, tx - uy * 3.5, ty + ux * 3.5, tx + uy * 3.5,
                 ty - ux * 3.5, colour);
}

void label(std::string& out, const View& view, const VECTOR3& pos, const std::string& text, const char* colour) {
    // The text starts 4 pixels right of and above the position, clear of the mark itself.
    const P2 a = view.at(pos);
    svg::appendf(out, "<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\" font-size=\"9\">", a.x + 4, a.y - 4, colour);
    svg::text(out, text);
    out += "</text>";
}

// The airlock box a point named "UMmu" carries: x from pos.x to pos.y, y from
// pos.z to dir.x, z from dir.y to dir.z; the door in rot.x and the free
// seats in rot.z.
bool airlockBox(const AttachmentView& a, VECTOR3& lo, VECTOR3& hi) {
    // For such a point pos and dir are box bounds and not a place and a direction, so callers must
    // ask here before using them as such.
    if (a.toParent || a.id != "UMmu") return false;
    // For example pos (-1, 1, -1) and dir (1.5, 2, 4) give the corners (-1, -1, 2) and (1, 1.5,
    // 4).
    lo = VECTOR3{a.pos.x, a.pos.z, a.dir.y};
    hi = VECTOR3{a.pos.y, a.dir.x, a.dir.z};
    // Bounds that are not finite or are the wrong way round give false, and the point is then
    // treated as an ordinary attachment.
    return finite(lo) && finite(hi) && lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z;
}

// The word serves both as a CSS class of the light's group and as text in its title.
std::string lightState(const BEACONLIGHTSPEC& b) { return b.active ? "on" : "off"; }

}  // namespace

std::string noVesselSvg() {
    std::string out;
    // The text is centred on x 320, half of this width, so the two have to change together.
    svg::open(out, 640, 120);
    out += "<rect width=\"100%\" height=\"100%\" fill=\"#1b2130\"/>\n<text x=\"320\" y=\"66\" "
           "font-family=\"sans-serif\" font-size=\"16\" text-anchor=\"middle\" fill=\"#a0a8b8\">no focus vessel "
           "at the last frame</text>\n</svg>\n";
    return out;
}

std::string shipSvg(const VesselView& v, const MeshVerticesOf& verticesOf, uint64_t frame) {
    const std::vector<MeshGroups> meshes = placedMeshes(v, verticesOf);

    // The box every mark lies in, so that all three views share one scale.
    VECTOR3 lo{-10, -10, -10}, hi{10, 10, 10};
    auto widen = [&](const VECTOR3& p) {
        if (!finite(p)) return;
        lo = VECTOR3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = VECTOR3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    };
    for (const MeshGroups& m : meshes)
        for (const auto& [group, points] : m.groups)
            for (const VECTOR3& p : points) widen(p);
    for (const BeaconView& b : v.beacons)
        if (b.record && b.record->pos) widen(*b.record->pos);
    for (const AttachmentView& a : v.attachments) {
        VECTOR3 boxLo, boxHi;
        // An airlock point widens the box by its two corners, since its pos is not a position.
        if (airlockBox(a, boxLo, boxHi)) {
            widen(boxLo);
            widen(boxHi);
        } else {
            widen(a.pos);
        }
    }
    for (const DockView& d : v.docks) widen(d.pos);
    for (const ThrusterView& t : v.thrusters) widen(t.pos);
    const VECTOR3 pad{kMarginMetres, kMarginMetres, kMarginMetres};
    lo = lo - pad;
    hi = hi + pad;
    const VECTOR3 size = hi - lo;
    // The tighter of the two limits wins. A padded box 52 m wide and 112 m long gives min(480 /
    // 52, 600 / 112), about 5.36 pixels a metre.
    const double scale = std::min(kTopWidth / size.x, kTopHeight / size.z);

    View top{"top", "Top (from above, nose up)", 0, 2};
    View side{"side", "Side (from the right, nose right)", 2, 1};
    View rear{"rear", "Rear (from behind)", 0, 1};
    // Needs the final lo, hi and scale; the positions below in turn need the widths and heights
    // set here.
    for (View* view : {&top, &side, &rear}) {
        view->scale = scale;
        view->minR = View::axis(lo, view->right);
        view->maxU = View::axis(hi, view->up);
        view->width = View::axis(size, view->right) * scale;
        view->height = View::axis(size, view->up) * scale;
    }
    top.left = kMargin;
    top.top = kHeader;
    // The gap is two margins, and the rear view keeps the same gap below the side view, which
    // leaves room for its caption.
    side.left = top.left + top.width + 2 * kMargin;
    side.top = kHeader;
    rear.left = side.left;
    rear.top = side.top + side.height + 2 * kMargin;
    const int width = static_cast<int>(std::ceil(side.left + std::max(side.width, rear.width) + kMargin));
    // The 150 pixels under the rear view hold the legend. For the smallest box the rear view ends
    // at 598 + 480 = 1078, so the picture is 1078 + 150 + 24 = 1252 high.
    const int height = static_cast<int>(std::ceil(std::max(top.top + top.height, rear.top + rear.height + 150) + kMargin));

    std::string out;
    svg::open(out, width, height);
    out += "<rect width=\"100%\" height=\"100%\" fill=\"#1b2130\"/>\n<g font-family=\"sans-serif\">\n";
    size_t lit = 0, lights = 0;
    for (const BeaconView& b : v.beacons)
        if (b.record && b.record->pos) {
            // Only lights with a position are counted, as a light without one can't be drawn.
            ++lights;
            lit += b.record->active;
        }
    svg::appendf(out, "<text x=\"%d\" y=\"26\" fill=\"#e6e6e6\" font-size=\"17\">", kMargin);
    svg::text(out, v.name);
    out += " (";
    svg::text(out, v.className);
    auto plural = [](size_t n) { return n == 1 ? "" : "s"; };
    svg::appendf(out, ") after frame %llu: %zu light%s (%zu on), %zu point%s, %zu port%s, %zu thruster%s</text>\n",
                 static_cast<unsigned long long>(frame), lights, plural(lights), lit, v.attachments.size(),
                 plural(v.attachments.size()), v.docks.size(), plural(v.docks.size()), v.thrusters.size(),
                 plural(v.thrusters.size()));
    svg::appendf(out, "<text x=\"%d\" y=\"46\" fill=\"#a0a8b8\" font-size=\"13\">Lights: filled on, hollow off. "
                      "Arrows: points for children (orange), for a parent (yellow), ports (cyan). Short lines: "
                      "thrusters (bright when firing). Hover a mark for what it is.</text>\n",
                 kMargin);

    // Frames and meshes of all views go in before any mark, so no outline covers a mark.
    for (const View* view : {&top, &side, &rear}) {
        svg::appendf(out, "<g class=\"view\" id=\"%s\"><rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" "
                          "fill=\"#11151f\" stroke=\"#3a4050\"/><text x=\"%.1f\" y=\"%.1f\" fill=\"#a0a8b8\" "
                          "font-size=\"13\">%s</text>\n",
                     view->id, view->left, view->top, view->width, view->height, view->left, view->top - 6,
                     view->caption);
        for (const MeshGroups& m : meshes)
            for (const auto& [group, points] : m.groups) outline(out, *view, m, group, points);
        out += "</g>\n";
    }

    // A scale bar of 10, 20 or 50 m under the top view's caption line.
    {
        double len = 10;
        // Takes the longest length that fills at most a third of 480 pixels, and 10 m if none
        // does. At 5.36 pixels a metre 20 m takes 107 and fits, while 50 m takes 268 and does not.
        for (double m : {20.0, 50.0, 100.0})
            if (m * scale <= kTopWidth / 3) len = m;
        const double x = top.left + 10, y = top.top + top.height - 12;
        svg::appendf(out, "<g class=\"scale\"><path d=\"M%.1f %.1fv6h%.1fv-6\" fill=\"none\" stroke=\"#d0d0d0\" "
                          "stroke-width=\"1.5\"/><text x=\"%.1f\" y=\"%.1f\" fill=\"#d0d0d0\" font-size=\"12\">%.0f m</text></g>\n",
                     x, y - 6, len * scale, x, y - 10, len);
    }

    const View* views[] = {&top, &side, &rear};
    int parentSide = 0, childSide = 0;
    for (const AttachmentView& a : v.attachments) {
        // Points for a parent and points for children are numbered separately. The count goes up
        // before any point is skipped, so an index still tells the point's place among its kind.
        const int index = a.toParent ? parentSide++ : childSide++;
        VECTOR3 boxLo, boxHi;
        if (airlockBox(a, boxLo, boxHi)) {
            svg::appendf(out, "<g class=\"airlock\"><title>airlock box of point \"UMmu\" (for children %d): door %s, %.0f "
                              "free seats</title>",
                         index, a.rot.x == 1 ? "open" : a.rot.x == 0 ? "closed" : "unknown", a.rot.z);
            for (const View* view : views) {
                const P2 p = view->at(boxLo), q = view->at(boxHi);
                // The picture's y runs against the up axis, so the low corner is the lower one on
                // the picture; min and fabs give the rectangle its top left corner and a positive
                // size. At least 1 pixel keeps a flat box visible.
                svg::appendf(out, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#7dff7a\" "
                                  "fill-opacity=\"0.25\" stroke=\"#7dff7a\" stroke-width=\"1.5\"/>",
                             std::min(p.x, q.x), std::min(p.y, q.y), std::max(1.0, std::fabs(q.x - p.x)),
                             std::max(1.0, std::fabs(q.y - p.y)));
            }
            out += "</g>\n";
            continue;
        }
        // Each mark is one group across all three views, so its title serves it in every view; a
        // point that can't be placed gets no group at all.
        if (!finite(a.pos) || !finite(a.dir)) continue;
        const char* colour = a.toParent ? "#ffe14a" : "#ff9f43";
        svg::appendf(out, "<g class=\"attachment\" id=\"attachment-%s-%d\"><title>attachment \"", a.toParent ? "parent" : "child",
                     index);
        svg::text(out, a.id);
        svg::appendf(out, "\" (for %s %d): ", a.toParent ? "a parent" : "children", index);
        if (a.attached.empty()) {
            out += "free";
        } else {
            out += "holds \"";
            svg::text(out, a.attached);
            out += '"';
        }
        out += "</title>";
        for (const View* view : views) {
            pointArrow(out, *view, a.pos, a.dir, colour);
            label(out, *view, a.pos, a.id, colour);
        }
        out += "</g>\n";
    }
    for (size_t i = 0; i < v.docks.size(); ++i) {
        const DockView& d = v.docks[i];
        if (!finite(d.pos) || !finite(d.dir)) continue;
        svg::appendf(out, "<g class=\"dock\" id=\"dock-%zu\"><title>docking port %zu: ", i, i);
        if (d.mate.empty()) {
            out += "free";
        } else {
            out += "docked to \"";
            svg::text(out, d.mate);
            out += '"';
        }
        out += "</title>";
        for (const View* view : views) {
            pointArrow(out, *view, d.pos, d.dir, "#4ad2ff");
            label(out, *view, d.pos, "port " + std::to_string(i), "#4ad2ff");
        }
        out += "</g>\n";
    }
    for (size_t i = 0; i < v.thrusters.size(); ++i) {
        const ThrusterView& t = v.thrusters[i];
        if (!finite(t.pos) || !finite(t.dir)) continue;
        // A thruster without a recorded level is shown as not firing.
        const double level = i < v.thrusterLevels.size() ? v.thrusterLevels[i] : 0;
        const char* colour = level > 0 ? "#ff5a2a" : "#d08aa8";
        svg::appendf(out, "<g class=\"thruster\" id=\"thruster-%zu\"><title>thruster %zu: level %.2f, max %.3g N</title>",
                     i, i, level, t.maxThrust);
        for (const View* view : views) {
            const P2 a = view->at(t.pos);
            const P2 s = view->along(unit(t.dir));
            const double len = std::hypot(s.x, s.y);
            // A line that would be under 1 pixel for 10 m points almost straight along the line of
            // sight, so a dot stands for it. Any other is stretched to 12 pixels, so its length
            // says nothing about slant or thrust.
            if (len * kArrowMetres < 1) {
                svg::appendf(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"1.5\" fill=\"%s\"/>", a.x, a.y, colour);
                continue;
            }
            svg::appendf(out, "<path d=\"M%.1f %.1fl%.1f %.1f\" stroke=\"%s\" stroke-width=\"%s\"/>", a.x, a.y,
                         s.x / len * kThrusterPixels, s.y / len * kThrusterPixels, colour, level > 0 ? "2.5" : "1.2");
        }
        out += "</g>\n";
    }
    // Lights last, so they stay on top of everything else.
    for (size_t i = 0; i < v.beacons.size(); ++i) {
        const BEACONLIGHTSPEC* b = v.beacons[i].record;
        // The ids use the place in the beacon list, so numbers are missing where a light is
        // skipped here.
        if (!b || !b->pos || !finite(*b->pos)) continue;
        std::string colour;
        // A light without a colour of its own is drawn white.
        if (b->col) {
            svg::colour(colour, b->col->x, b->col->y, b->col->z);
        } else {
            colour = "#ffffff";
        }
        const std::string state = lightState(*b);
        svg::appendf(out, "<g class=\"light %s\" id=\"light-%zu\"><title>light %zu: %s, %s, %.2g m", state.c_str(), i, i,
                     state.c_str(), b->shape == BEACONSHAPE_STAR ? "star" : b->shape == BEACONSHAPE_DIFFUSE ? "diffuse" : "compact",
                     b->size);
        if (b->period > 0) svg::appendf(out, ", blinking every %.2g s", b->period);
        out += "</title>";
        // Just two radii, picked by the light's size in metres, so small lights stay visible at
        // any scale. An unlit one is drawn 0.5 smaller to make up for its thicker stroke, which
        // leaves both about equally large.
        const double r = b->size >= 5 ? 6 : 3.5;
        for (const View* view : views) {
            const P2 p = view->at(*b->pos);
            if (b->active)
                svg::appendf(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"%s\" stroke=\"#0a0c10\" "
                                  "stroke-width=\"0.8\"/>", p.x, p.y, r, colour.c_str());
            else
                svg::appendf(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"#0a0c10\" stroke=\"%s\" "
                                  "stroke-width=\"1.5\"/>", p.x, p.y, r - 0.5, colour.c_str());
        }
        out += "</g>\n";
    }

    // Legend under the rear view.
    const double lx = rear.left, ly = rear.top + rear.height + 36;
    svg::appendf(out,
                 "<g class=\"legend\" font-size=\"13\" fill=\"#a0a8b8\">"
                 "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"#ffffff\"/><text x=\"%.1f\" y=\"%.1f\">light on</text>"
                 "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3.5\" fill=\"#0a0c10\" stroke=\"#ffffff\" stroke-width=\"1.5\"/>"
                 "<text x=\"%.1f\" y=\"%.1f\">light off</text>"
                 "<rect x=\"%.1f\" y=\"%.1f\" width=\"14\" height=\"10\" fill=\"#7dff7a\" fill-opacity=\"0.25\" "
                 "stroke=\"#7dff7a\"/><text x=\"%.1f\" y=\"%.1f\">airlock box</text>"
                 "<path d=\"M%.1f %.1fh14\" stroke=\"#7080a0\" stroke-dasharray=\"4 3\"/><text x=\"%.1f\" y=\"%.1f\">hidden "
                 "mesh</text></g>\n",
                 lx + 4, ly, lx + 14, ly + 4, lx + 104, ly, lx + 114, ly + 4, lx + 200, ly - 5, lx + 220, ly + 4,
                 lx + 320, ly, lx + 340, ly + 4);
    // Closes the font group opened right after the background, then the SVG itself.
    out += "</g>\n</svg>\n";
    return out;
}

}  // namespace sim
