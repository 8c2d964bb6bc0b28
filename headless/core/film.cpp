/*
 * Picks which frames of a run get a panel, keeps the HUD drawn in each, and renders the result as
 * an SVG grid or as plain text. The constructor passes its frames through filmFrames, so the
 * panels are sorted, unique and capped before the run starts. The record method then fills them
 * through a cursor that only moves forward, so it has to be called with rising frame numbers. Both
 * svg and text read the same panels without changing them, and panels never filled are still
 * output, marked as not reached.
 */
#include "core/film.h"

#include <algorithm>
#include <cmath>

#include "core/hud_picture.h"
#include "core/svg.h"

namespace sim {
namespace {

constexpr int kGap = 16;       // px between panels
constexpr int kStamp = 22;     // px of the stamp line under a panel
constexpr int kHeader = 40;    // px of the title

// Columns of the grid and the width of a panel in it: at half size or more
// the HUD's texts stay readable; a strip of many panels grows downwards.
void grid(size_t panels, int& columns, int& panelWidth) {
    if (panels <= 2) {
        // At least one column even for an empty strip, because svg divides by the column count.
        columns = static_cast<int>(std::max<size_t>(1, panels));
        panelWidth = 800;
    } else if (panels <= 24) {
        columns = 3;
        panelWidth = 640;
    } else {
        columns = 4;
        panelWidth = 560;
    }
}

}  // namespace

std::vector<uint64_t> filmFrames(std::vector<uint64_t> wanted) {
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    if (wanted.size() <= kMaxFilmPanels) return wanted;
    std::vector<uint64_t> chosen;
    const size_t n = wanted.size();
    // Adding half the divisor rounds to the nearest index. With 65 frames, i = 31 gives 2015 / 63
    // = 31 and i = 32 gives 2079 / 63 = 33, so only index 32 is dropped. The list is longer than
    // the panel count here, so no index comes up twice.
    for (size_t i = 0; i < kMaxFilmPanels; ++i) chosen.push_back(wanted[(i * (n - 1) + (kMaxFilmPanels - 1) / 2) / (kMaxFilmPanels - 1)]);
    return chosen;
}

std::vector<uint64_t> filmFramesEvery(uint64_t every, uint64_t lastFrame) {
    if (every == 0) return {};
    // Chosen without listing every frame: a run of millions of frames stays cheap.
    const uint64_t count = lastFrame / every;
    if (count <= kMaxFilmPanels) {
        std::vector<uint64_t> frames;
        for (uint64_t f = every; f <= lastFrame; f += every) frames.push_back(f);
        return frames;
    }
    std::vector<uint64_t> frames;
    for (uint64_t i = 0; i < kMaxFilmPanels; ++i) {
        // The same rounding as in filmFrames, over multiples instead of list entries. For every =
        // 10 and lastFrame = 1000, count is 100: i = 0 gives frame 10, i = 1 gives k = 2 and frame
        // 30, i = 63 gives frame 1000.
        const uint64_t k = (i * (count - 1) + (kMaxFilmPanels - 1) / 2) / (kMaxFilmPanels - 1);
        frames.push_back((k + 1) * every);
    }
    return frames;
}

FilmRecorder::FilmRecorder(std::vector<uint64_t> frames) {
    for (uint64_t f : filmFrames(std::move(frames))) {
        Panel p;
        p.frame = f;
        panels_.push_back(std::move(p));
    }
}

void FilmRecorder::record(uint64_t frame, double simTime, const std::string& focus, const HudRecord& hud) {
    while (next_ < panels_.size() && panels_[next_].frame < frame) ++next_;
    // The cursor has already passed panels for earlier frames; they stay untaken.
    if (next_ >= panels_.size() || panels_[next_].frame != frame) return;
    Panel& p = panels_[next_++];
    p.simTime = simTime;
    p.focus = focus;
    p.taken = true;
    // The record may still hold a HUD from an earlier frame; copying that would show an old
    // picture under this stamp.
    if (hud.frame == frame) p.hud = hud;
}

std::string FilmRecorder::svg(int W, int H) const {
    int columns = 1, panelWidth = 640;
    grid(panels_.size(), columns, panelWidth);
    const double scale = double(panelWidth) / W;
    const int panelHeight = static_cast<int>(std::lround(H * scale));
    // Rounds up, so a partly filled last row counts: 7 panels in 3 columns take 3 rows.
    const int rows = static_cast<int>((panels_.size() + columns - 1) / columns);
    const int width = columns * panelWidth + (columns + 1) * kGap;
    const int height = kHeader + std::max(1, rows) * (panelHeight + kStamp + kGap);
    std::string out;
    svg::open(out, width, height);
    out += "<rect width=\"100%\" height=\"100%\" fill=\"#161a22\"/>\n";
    svg::appendf(out, "<text x=\"%d\" y=\"26\" font-family=\"sans-serif\" font-size=\"17\" fill=\"#e6e6e6\">HUD at %zu "
                      "frame%s, each panel a %dx%d screen at %.0f %%</text>\n",
                 kGap, panels_.size(), panels_.size() == 1 ? "" : "s", W, H, scale * 100);
    for (size_t i = 0; i < panels_.size(); ++i) {
        const Panel& p = panels_[i];
        const int x = kGap + static_cast<int>(i % columns) * (panelWidth + kGap);
        const int y = kHeader + static_cast<int>(i / columns) * (panelHeight + kStamp + kGap);
        // The inner viewBox keeps W x H screen coordinates and does the scaling, so HUD drawing
        // needs no conversion; overflow is clipped at the panel's edge.
        svg::appendf(out, "<g class=\"panel\" id=\"frame-%llu\">\n<svg x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" "
                          "viewBox=\"0 0 %d %d\" overflow=\"hidden\">\n",
                     static_cast<unsigned long long>(p.frame), x, y, panelWidth, panelHeight, W, H);
        HudRecord none;
        appendHudDrawing(out, p.hud.drawn() ? p.hud : none, W, H);
        svg::appendf(out, "</svg>\n<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"none\" stroke=\"#3a4050\"/>\n",
                     x, y, panelWidth, panelHeight);
        // The text element stays open until the time and focus, or the not reached note, have been
        // added.
        svg::appendf(out, "<text x=\"%d\" y=\"%d\" font-family=\"sans-serif\" font-size=\"13\" fill=\"#c8cede\">frame %llu",
                     x, y + panelHeight + 16, static_cast<unsigned long long>(p.frame));
        if (p.taken) {
            svg::appendf(out, " \xC2\xB7 t = %.2f s \xC2\xB7 ", p.simTime);
            if (p.focus.empty()) {
                out += "no focus";
            } else {
                svg::text(out, p.focus);
            }
        } else {
            out += " \xC2\xB7 not reached";
        }
        out += "</text>\n</g>\n";
    }
    out += "</svg>\n";
    return out;
}

std::string FilmRecorder::text() const {
    std::string out;
    for (const Panel& p : panels_) {
        svg::appendf(out, "# frame %llu", static_cast<unsigned long long>(p.frame));
        if (!p.taken) {
            out += ", not reached\n";
            continue;
        }
        svg::appendf(out, ", t %.2f s, focus ", p.simTime);
        out += p.focus.empty() ? std::string("none") : p.focus;
        if (!p.hud.drawn()) out += ", no HUD drawn";
        out += '\n';
        appendHudText(out, p.hud);
    }
    return out;
}

}  // namespace sim
