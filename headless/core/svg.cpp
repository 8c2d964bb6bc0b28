/*
 * Builds SVG text by appending to a string the caller owns, so a picture grows call by call and no
 * state is kept here. Numbers and colours go through the formatter; outside text goes through the
 * escaper, which calls the formatter only for bytes of 0x80 and above. The opening tag has to come
 * first, and closing the svg element is left to the caller.
 */
#include "core/svg.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace sim::svg {

void appendf(std::string& out, const char* format, ...) {
    char buf[512];
    va_list args, again;
    va_start(args, format);
    // The first pass uses up args, so the second needs a copy taken beforehand.
    va_copy(again, args);
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (n > 0 && static_cast<size_t>(n) < sizeof buf) {
        out.append(buf, static_cast<size_t>(n));
    } else if (n > 0) {
        // Longer than the buffer: formatted again straight into the text, at
        // the length the first pass measured.
        const size_t at = out.size();
        // One byte more for the terminator vsnprintf writes, cut off again afterwards.
        out.resize(at + static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data() + at, static_cast<size_t>(n) + 1, format, again);
        out.resize(at + static_cast<size_t>(n));
    }
    va_end(again);
}

void text(std::string& out, std::string_view s) {
    // Unsigned, so that a byte such as 0xE9 compares as 233, not as a negative number.
    for (unsigned char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                if (c >= 0x80) {
                    appendf(out, "&#x%X;", c);
                } else if (c < 0x20 || c == 0x7F) {
                    out += '?';
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
}

void colour(std::string& out, COLORREF c) { appendf(out, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c)); }

void colour(std::string& out, double r, double g, double b) {
    // Not a number is caught first, as clamp would let it through to lround. 0.5 gives 127.5,
    // rounded to 128, written 80.
    auto byte = [](double v) { return std::isnan(v) ? 0 : static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    appendf(out, "#%02x%02x%02x", byte(r), byte(g), byte(b));
}

void open(std::string& out, int width, int height) {
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    appendf(out, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n", width,
            height, width, height);
}

}  // namespace sim::svg
