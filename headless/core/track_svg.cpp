// The picture of the tracks: two square views side by side, from above the
// orbit plane and from the side, each fitted to where the vessels spent
// their time and clipped to its square.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "core/svg.h"
#include "core/track.h"

namespace sim {
namespace {

constexpr int kPanel = 540;   // px, each view's square
constexpr int kMargin = 20;   // px
constexpr int kHeader = 64;   // px, the title lines above the views
constexpr int kFooter = 64;   // px, the legend below
constexpr int kWidth = 2 * kPanel + 3 * kMargin;
constexpr int kHeight = kHeader + kPanel + kFooter;
constexpr double kPi = 3.14159265358979323846;

// Colours of the paths, one a vessel in turn, readable on the dark ground.
constexpr const char* kPalette[] = {"#ffd24a", "#4ad2ff", "#ff6b6b", "#7dff7a", "#c58bff",
                                    "#ff9f43", "#5cf2c8", "#ff7ad9", "#b8c4ff", "#e6e6e6"};

struct P2 {
    double a, b;
};

P2 lerp(P2 p, P2 q, double t) { return {p.a + (q.a - p.a) * t, p.b + (q.b - p.b) * t}; }

// A view: which axes it shows, and the square of the plane it shows (centre
// and half its side, metres).
struct ViewBox {
    VECTOR3 h, v;  // horizontal and vertical axes
    double ca = 0, cb = 0, half = 1;
    int x0 = 0, y0 = 0;  // the square's top left corner in the picture

    P2 project(const VECTOR3& p) const { return {dotp(p, h), dotp(p, v)}; }
    double sx(double a) const { return x0 + (a - (ca - half)) / (2 * half) * kPanel; }
    double sy(double b) const { return y0 + ((cb + half) - b) / (2 * half) * kPanel; }
    bool inside(P2 p) const { return std::fabs(p.a - ca) <= half && std::fabs(p.b - cb) <= half; }
};

// Liang-Barsky: the part of the segment from p to q inside the square, as
// the parameters t0 <= t1 in 0..1; false when none of it is.
bool clipSegment(const ViewBox& box, P2 p, P2 q, double& t0, double& t1) {
    t0 = 0;
    t1 = 1;
    const double d[2] = {q.a - p.a, q.b - p.b};
    const double lo[2] = {box.ca - box.half - p.a, box.cb - box.half - p.b};
    const double hi[2] = {box.ca + box.half - p.a, box.cb + box.half - p.b};
    for (int k = 0; k < 2; ++k) {
        if (d[k] == 0) {
            if (lo[k] > 0 || hi[k] < 0) return false;
            continue;
        }
        double ta = lo[k] / d[k], tb = hi[k] / d[k];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

// The value below which `fraction` of the weight lies.
double weightedQuantile(std::vector<std::pair<double, double>>& values, double fraction) {
    std::sort(values.begin(), values.end());
    double total = 0;
    for (const auto& v : values) total += v.second;
    double seen = 0;
    for (const auto& v : values) {
        seen += v.second;
        if (seen >= fraction * total) return v.first;
    }
    return values.empty() ? 0 : values.back().first;
}

// Fits the view to the paths: to all of them when that is at most four
// times the square holding the middle 90 % of the vessels' frames, else to
// that middle, so that one vessel gone far (a jump out of the system)
// leaves the view with an arrow instead of shrinking everyone else to a dot.
void fit(ViewBox& box, const std::vector<Track>& tracks) {
    std::vector<std::pair<double, double>> as, bs;
    double amin = INFINITY, amax = -INFINITY, bmin = INFINITY, bmax = -INFINITY;
    for (const Track& t : tracks) {
        for (size_t i = 0; i < t.points.size(); ++i) {
            const P2 p = box.project(t.points[i].pos);
            amin = std::min(amin, p.a);
            amax = std::max(amax, p.a);
            bmin = std::min(bmin, p.b);
            bmax = std::max(bmax, p.b);
            if (i + 1 == t.points.size()) {
                as.emplace_back(p.a, 1.0);
                bs.emplace_back(p.b, 1.0);
                continue;
            }
            // A segment stands for the frames it took, spread along it; a
            // jump's frame is spent where it ends.
            const P2 q = box.project(t.points[i + 1].pos);
            const double frames = std::max(1.0, double(t.points[i + 1].frame) - t.points[i].frame);
            if (t.points[i + 1].marks & kTrackJump) {
                as.emplace_back(q.a, frames);
                bs.emplace_back(q.b, frames);
                continue;
            }
            const int parts = static_cast<int>(std::min(16.0, frames));
            for (int k = 0; k < parts; ++k) {
                const P2 s = lerp(p, q, (k + 0.5) / parts);
                as.emplace_back(s.a, frames / parts);
                bs.emplace_back(s.b, frames / parts);
            }
        }
    }
    if (as.empty()) return;
    const double a5 = weightedQuantile(as, 0.05), a95 = weightedQuantile(as, 0.95);
    const double b5 = weightedQuantile(bs, 0.05), b95 = weightedQuantile(bs, 0.95);
    const double middle = std::max(a95 - a5, b95 - b5);
    const double all = std::max(amax - amin, bmax - bmin);
    double lo_a = amin, hi_a = amax, lo_b = bmin, hi_b = bmax;
    if (all > 4 * middle && middle > 0) {
        lo_a = a5;
        hi_a = a95;
        lo_b = b5;
        hi_b = b95;
    }
    constexpr double kMinHalf = 500;  // m: a square at least 1 km across
    box.ca = (lo_a + hi_a) / 2;
    box.cb = (lo_b + hi_b) / 2;
    box.half = std::max(kMinHalf, 0.56 * std::max(hi_a - lo_a, hi_b - lo_b));
}

// "200,000 km", "2.5 km", "500 m".
void distanceText(std::string& out, double metres) {
    if (metres < 1000) {
        svg::appendf(out, "%.0f m", metres);
        return;
    }
    const double km = metres / 1000;
    if (km < 10 && std::fabs(km - std::round(km)) > 1e-9) {
        svg::appendf(out, "%.1f km", km);
        return;
    }
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.0f", km);
    const std::string d = digits;
    for (size_t i = 0; i < d.size(); ++i) {
        if (i > 0 && (d.size() - i) % 3 == 0) out += ',';
        out += d[i];
    }
    out += " km";
}

// A scale bar of 1, 2 or 5 times a power of ten, near a quarter of the square.
void scaleBar(std::string& out, const ViewBox& box) {
    const double want = box.half / 2;
    const double p = std::pow(10.0, std::floor(std::log10(want)));
    double len = p;
    for (double m : {2.0, 5.0, 10.0})
        if (m * p <= want) len = m * p;
    const double px = len / (2 * box.half) * kPanel;
    const double x = box.x0 + 14, y = box.y0 + kPanel - 16;
    svg::appendf(out,
                 "<g class=\"scale\"><path d=\"M%.1f %.1fv6h%.1fv-6\" fill=\"none\" stroke=\"#d0d0d0\" "
                 "stroke-width=\"1.5\"/><text x=\"%.1f\" y=\"%.1f\" fill=\"#d0d0d0\" font-size=\"12\">",
                 x, y - 6, px, x, y - 10);
    distanceText(out, len);
    out += "</text></g>\n";
}

// The body's outline where it crosses the square; a square inside the body
// is tinted instead.
void bodyOutline(std::string& out, const ViewBox& box, const TrackView& view) {
    const double r = view.bodyRadius;
    if (r <= 0) return;
    const double d = std::hypot(box.ca, box.cb);
    const double corner = box.half * std::sqrt(2.0);
    if (d + corner < r) {
        svg::appendf(out, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#14223a\"/>\n", box.x0, box.y0,
                     kPanel, kPanel);
        return;
    }
    if (d - corner > r) return;
    // The arc that can reach the square, in steps fine enough to look round.
    const double centre = std::atan2(box.cb, box.ca);
    const double spread = d <= corner ? kPi : std::min(kPi, 1.2 * std::asin(std::min(1.0, corner / d)) + 0.01);
    constexpr int kSteps = 720;
    std::string path;
    bool drawing = false;
    P2 prev{0, 0};
    for (int i = 0; i <= kSteps; ++i) {
        const double phi = centre - spread + 2 * spread * i / kSteps;
        const P2 p{r * std::cos(phi), r * std::sin(phi)};
        if (i > 0) {
            double t0, t1;
            if (clipSegment(box, prev, p, t0, t1)) {
                const P2 s = lerp(prev, p, t0), e = lerp(prev, p, t1);
                if (!drawing || t0 > 0) svg::appendf(path, "M%.1f %.1f", box.sx(s.a), box.sy(s.b));
                svg::appendf(path, "L%.1f %.1f", box.sx(e.a), box.sy(e.b));
                drawing = t1 >= 1;
            } else {
                drawing = false;
            }
        }
        prev = p;
    }
    if (path.empty()) return;
    out += "<path class=\"body\" d=\"";
    out += path;
    out += "\" fill=\"none\" stroke=\"#5b8fd9\" stroke-width=\"2\"><title>";
    svg::text(out, view.frameName);
    out += "</title></path>\n";
}

// An arrow at screen point (x, y) pointing along (dx, dy), screen units.
void arrow(std::string& out, double x, double y, double dx, double dy, const char* colour, const Track& t,
           const char* what) {
    const double len = std::hypot(dx, dy);
    if (len == 0) return;
    dx /= len;
    dy /= len;
    constexpr double kLen = 12, kHalfWidth = 5;
    const double bx = x - dx * kLen, by = y - dy * kLen;
    svg::appendf(out, "<path class=\"leaves\" d=\"M%.1f %.1fL%.1f %.1fL%.1f %.1fZ\" fill=\"%s\"><title>", x, y,
                 bx - dy * kHalfWidth, by + dx * kHalfWidth, bx + dy * kHalfWidth, by - dx * kHalfWidth, colour);
    svg::text(out, t.name);
    out += ' ';
    out += what;
    out += "</title></path>\n";
}

struct MarkStyle {
    uint16_t mark;
    const char* name;
    const char* shape;  // an SVG path at the origin, 12 px across
    const char* fill;
    const char* stroke;
};
constexpr MarkStyle kMarkStyles[] = {
    {kTrackCreated, "created", "M-5 0a5 5 0 1 0 10 0a5 5 0 1 0-10 0", "none", "#7dff7a"},
    {kTrackDeleted, "deleted", "M-5-5L5 5M-5 5L5-5", "none", "#ff6b6b"},
    {kTrackDocked, "docked", "M-4-4h8v8h-8Z", "#4ad2ff", "#4ad2ff"},
    {kTrackUndocked, "undocked", "M-4-4h8v8h-8Z", "none", "#4ad2ff"},
    {kTrackAttached, "attached", "M0-6L6 0L0 6L-6 0Z", "#ff9f43", "#ff9f43"},
    {kTrackDetached, "detached", "M0-6L6 0L0 6L-6 0Z", "none", "#ff9f43"},
};

void markers(std::string& out, const ViewBox& box, const Track& t, const TrackPoint& p, const TrackView& view) {
    const P2 q = box.project(p.pos);
    if (!box.inside(q)) return;
    for (const MarkStyle& m : kMarkStyles) {
        if ((p.marks & m.mark) == 0) continue;
        svg::appendf(out,
                     "<g class=\"marker %s\" transform=\"translate(%.1f %.1f)\"><path d=\"%s\" fill=\"%s\" stroke=\"%s\" "
                     "stroke-width=\"2\"/><title>",
                     m.name, box.sx(q.a), box.sy(q.b), m.shape, m.fill, m.stroke);
        svg::text(out, t.name);
        svg::appendf(out, " %s after frame %u (t = %.2f s)</title></g>\n", m.name, p.frame, p.frame * view.step);
    }
}

// Where the names of a view went, so that names of vessels close together
// stack instead of covering each other.
struct Labels {
    struct Box {
        double x0, y0, x1, y1;
    };
    std::vector<Box> placed;

    // The baseline for a name of about `width` px at (x, y), moved down a
    // line at a time past the names already there.
    double place(double x, double y, double width, bool leftOf) {
        constexpr double kLine = 15;
        const double x0 = leftOf ? x - width : x, x1 = leftOf ? x : x + width;
        for (int tries = 0; tries < 40; ++tries, y += kLine) {
            bool free = true;
            for (const Box& b : placed) free &= x1 < b.x0 || x0 > b.x1 || y < b.y0 || y - kLine + 2 > b.y1;
            if (free) break;
        }
        placed.push_back({x0, y - kLine + 2, x1, y});
        return y;
    }
};

void drawTrack(std::string& out, const ViewBox& box, const Track& t, const char* colour, const TrackView& view,
               Labels& labels) {
    std::string solid;  // path data of the flown parts
    bool penDown = false;
    bool lastExitKnown = false;
    double exitX = 0, exitY = 0;
    for (size_t i = 0; i + 1 < t.points.size(); ++i) {
        const TrackPoint& from = t.points[i];
        const TrackPoint& to = t.points[i + 1];
        const P2 p = box.project(from.pos), q = box.project(to.pos);
        double t0, t1;
        const bool visible = clipSegment(box, p, q, t0, t1);
        if (!visible) {
            penDown = false;
            continue;
        }
        const P2 s = lerp(p, q, t0), e = lerp(p, q, t1);
        const double x0 = box.sx(s.a), y0 = box.sy(s.b), x1 = box.sx(e.a), y1 = box.sy(e.b);
        if (to.marks & kTrackJump) {
            penDown = false;
            if (std::hypot(x1 - x0, y1 - y0) < 0.5) continue;  // seen end-on
            svg::appendf(out,
                         "<path class=\"jump\" d=\"M%.1f %.1fL%.1f %.1f\" fill=\"none\" stroke=\"%s\" stroke-width=\"2\" "
                         "stroke-dasharray=\"8 5\"><title>",
                         x0, y0, x1, y1, colour);
            svg::text(out, t.name);
            out += " jumped ";
            distanceText(out, length(to.pos - from.pos));
            svg::appendf(out, " after frame %u</title></path>\n", to.frame);
        } else {
            if (!penDown || t0 > 0) svg::appendf(solid, "M%.1f %.1f", x0, y0);
            svg::appendf(solid, "L%.1f %.1f", x1, y1);
            penDown = t1 >= 1;
        }
        if (t1 < 1) {
            arrow(out, x1, y1, x1 - x0, y1 - y0, colour, t, "leaves the view");
            lastExitKnown = true;
            exitX = x1;
            exitY = y1;
        } else {
            lastExitKnown = false;
        }
    }
    if (!solid.empty()) {
        out += "<path class=\"track\" d=\"";
        out += solid;
        svg::appendf(out, "\" fill=\"none\" stroke=\"%s\" stroke-width=\"2\" stroke-linejoin=\"round\"><title>", colour);
        svg::text(out, t.name);
        svg::appendf(out, ", frames %u to %u</title></path>\n", t.points.front().frame, t.points.back().frame);
    }
    for (const TrackPoint& p : t.points) markers(out, box, t, p, view);

    // The name at the last point, or where the path last left the view, or
    // on the edge towards a vessel that never was in it.
    const P2 last = box.project(t.points.back().pos);
    double lx, ly;
    if (box.inside(last)) {
        lx = box.sx(last.a);
        ly = box.sy(last.b);
        svg::appendf(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3\" fill=\"%s\"/>\n", lx, ly, colour);
    } else if (lastExitKnown) {
        lx = exitX;
        ly = exitY;
    } else {
        const double da = last.a - box.ca, db = last.b - box.cb;
        const double k = box.half / std::max(std::fabs(da), std::fabs(db));
        lx = box.sx(box.ca + da * k);
        ly = box.sy(box.cb + db * k);
        arrow(out, lx, ly, da, -db, colour, t, "is out of the view");
    }
    // Keep the label on the panel: left of the point near the right edge.
    const bool right = lx > box.x0 + kPanel - 90;
    const double width = 7.5 * static_cast<double>(t.name.size());
    const double ty = std::clamp(labels.place(right ? lx - 8 : lx + 8, std::max(ly - 6, box.y0 + 14.0), width, right),
                                 box.y0 + 14.0, box.y0 + kPanel - 6.0);
    svg::appendf(out, "<text class=\"name\" x=\"%.1f\" y=\"%.1f\" fill=\"%s\" font-size=\"13\" text-anchor=\"%s\">",
                 right ? lx - 8 : lx + 8, ty, colour, right ? "end" : "start");
    svg::text(out, t.name);
    out += "</text>\n";
}

void panel(std::string& out, ViewBox& box, const std::vector<Track>& tracks, const TrackView& view, const char* id,
           const char* caption) {
    fit(box, tracks);
    svg::appendf(out, "<g class=\"view\" id=\"%s\">\n", id);
    svg::appendf(out, "<clipPath id=\"clip-%s\"><rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\"/></clipPath>\n", id,
                 box.x0, box.y0, kPanel, kPanel);
    svg::appendf(out, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#0a0c10\" stroke=\"#3a4050\"/>\n",
                 box.x0, box.y0, kPanel, kPanel);
    svg::appendf(out, "<text x=\"%d\" y=\"%d\" fill=\"#a0a8b8\" font-size=\"13\">%s</text>\n", box.x0, box.y0 - 6, caption);
    svg::appendf(out, "<g clip-path=\"url(#clip-%s)\">\n", id);
    bodyOutline(out, box, view);
    Labels labels;
    for (size_t i = 0; i < tracks.size(); ++i) {
        if (tracks[i].points.empty()) continue;
        drawTrack(out, box, tracks[i], kPalette[i % std::size(kPalette)], view, labels);
    }
    out += "</g>\n";
    scaleBar(out, box);
    out += "</g>\n";
}

}  // namespace

std::string trackSvg(const std::vector<Track>& tracks, const TrackView& view, uint64_t firstFrame, uint64_t lastFrame) {
    std::string out;
    svg::open(out, kWidth, kHeight);
    out += "<rect width=\"100%\" height=\"100%\" fill=\"#161a22\"/>\n";
    out += "<g font-family=\"sans-serif\">\n";
    svg::appendf(out, "<text x=\"%d\" y=\"24\" fill=\"#e6e6e6\" font-size=\"17\">Tracks of %zu vessel%s, frames %llu to %llu "
                      "(%.2f s), in the frame of ",
                 kMargin, tracks.size(), tracks.size() == 1 ? "" : "s", static_cast<unsigned long long>(firstFrame),
                 static_cast<unsigned long long>(lastFrame), double(lastFrame - std::min(firstFrame, lastFrame) + 1) * view.step);
    svg::text(out, view.frameName);
    out += "</text>\n";
    svg::appendf(out, "<text x=\"%d\" y=\"44\" fill=\"#a0a8b8\" font-size=\"13\">Solid: flown; dashed: a jump (moved "
                      "farther in one step than its speed allows); arrow: leaves the view. Hover a mark for what it is.</text>\n",
                 kMargin);
    ViewBox top{view.u, view.w};
    top.x0 = kMargin;
    top.y0 = kHeader;
    ViewBox side{view.u, view.n};
    side.x0 = 2 * kMargin + kPanel;
    side.y0 = kHeader;
    panel(out, top, tracks, view, "top", "From above the orbit plane");
    panel(out, side, tracks, view, "side", "From the side (orbit plane edge-on)");

    // Legend of the markers.
    int x = kMargin;
    const int y = kHeader + kPanel + 30;
    for (const MarkStyle& m : kMarkStyles) {
        svg::appendf(out, "<g transform=\"translate(%d %d)\"><path d=\"%s\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2\"/>"
                          "<text x=\"12\" y=\"5\" fill=\"#a0a8b8\" font-size=\"13\">%s</text></g>\n",
                 x + 6, y, m.shape, m.fill, m.stroke, m.name);
        x += 110;
    }
    out += "</g>\n</svg>\n";
    return out;
}

}  // namespace sim
