/*
 * Turns SVG text into a PNG through the external rsvg-convert and checks the result by its exit
 * code and file signature.
 */
#include "support/svg_render.h"

#include <cstdlib>
#include <fstream>

#include "support/program_run.h"

namespace testsupport {

// The static makes the shell lookup run once per process; later calls reuse the answer.
bool svgRendererFound() {
    // Asked of the shell, which writes no file.
    static const bool found = std::system("command -v rsvg-convert >/dev/null 2>&1") == 0;
    return found;
}

std::string renderSvg(const std::string& svg, const std::filesystem::path& dir, const std::string& name) {
    const std::filesystem::path in = dir / (name + ".svg"), out = dir / (name + ".png");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the renderer opens it.
    std::ofstream(in, std::ios::binary) << svg;
    const ProgramRun r = runCommandIn(dir, "rsvg-convert -o " + shellQuote(out.string()) + " " + shellQuote(in.string()));
    if (r.exitCode != 0) return "rsvg-convert failed (" + std::to_string(r.exitCode) + "): " + r.err;
    const std::string png = readFile(out);
    if (png.size() < 8 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return "rsvg-convert wrote no PNG";
    return {};
}

}  // namespace testsupport
