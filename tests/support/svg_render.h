// Rendering a picture with a real SVG renderer (librsvg's rsvg-convert), so
// that a test sees a picture a browser would show, not only its text.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// Whether rsvg-convert can be run (Debian package librsvg2-bin).
bool svgRendererFound();

// What a test that needs the renderer says when it skips.
inline constexpr char kNoSvgRenderer[] =
    "rsvg-convert not found: install librsvg2-bin to render the pictures (CI does)";

// Renders svg (written to dir/name.svg) to dir/name.png; the empty text when
// it rendered into a PNG, else what went wrong.
std::string renderSvg(const std::string& svg, const std::filesystem::path& dir, const std::string& name);

}  // namespace testsupport
