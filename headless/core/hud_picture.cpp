#include "core/hud_picture.h"

#include <cinttypes>

#include "core/physics.h"
#include "core/svg.h"

namespace sim {

void appendHudDrawing(std::string& out, const HudRecord& hud, int W, int H) {
    const int font = hudFontHeight(H);
    out += "<rect width=\"100%\" height=\"100%\" fill=\"#0a0c10\"/>\n";
    if (!hud.drawn()) {
        // An empty screen that says why, rather than a picture that looks like a blank HUD.
        svg::appendf(out,
                     "<text x=\"%d\" y=\"%d\" font-family=\"monospace\" font-size=\"%d\" text-anchor=\"middle\" "
                     "fill=\"#808080\">",
                     W / 2, H / 2, font);
        svg::text(out, kNoHudDrawn);
        out += "</text>\n";
        return;
    }
    for (const HudPixel& p : hud.pixels) {
        svg::appendf(out, "<rect x=\"%d\" y=\"%d\" width=\"1\" height=\"1\" fill=\"", p.x, p.y);
        svg::colour(out, p.colour);
        out += "\"/>\n";
    }
    // TextOut places the top left corner; SVG text sits on its baseline.
    for (const HudText& t : hud.texts) {
        svg::appendf(out,
                     "<text x=\"%d\" y=\"%d\" font-family=\"monospace\" font-size=\"%d\" xml:space=\"preserve\" fill=\"",
                     t.x, t.y + font * 4 / 5, font);
        svg::colour(out, t.colour);
        out += "\">";
        svg::text(out, t.text);
        out += "</text>\n";
    }
}

void appendHudText(std::string& out, const HudRecord& hud) {
    for (const HudText& t : hud.texts) {
        svg::appendf(out, "%d %d %u,%u,%u ", t.x, t.y, GetRValue(t.colour), GetGValue(t.colour), GetBValue(t.colour));
        // One line per call: a line break inside a text would split it.
        for (char c : t.text) out += (c == '\n' || c == '\r') ? ' ' : c;
        out += '\n';
    }
}

}  // namespace sim
