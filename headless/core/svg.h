// Pieces every SVG picture of the host is written with: bounded formatting
// into the picture's text, escaped texts and colours.
#pragma once

#include <string>
#include <string_view>

#include "host/api.h"

namespace sim::svg {

// Appends printf-style text; the format is always one of the caller's
// literals, never outside text, which goes in through text() instead.
void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A text from a module or a scenario as XML character data or an attribute
// value. Bytes of 128 and above are the Latin-1 characters of the same
// number; control characters, which XML 1.0 does not allow even as
// references, are shown as '?'.
void text(std::string& out, std::string_view s);

// "#rrggbb" of a HUD colour, and of red, green and blue from 0 to 1 (limited
// to that range; not a number counts as 0).
void colour(std::string& out, COLORREF c);
void colour(std::string& out, double r, double g, double b);

// The XML declaration and the opening tag of a picture of width x height
// pixels with the same user units.
void open(std::string& out, int width, int height);

}  // namespace sim::svg
