// The scenario text format: splitting a text into sections and vessel
// blocks, and the numbers written into it and read from it.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/scenario.h"
#include "core/text.h"

namespace sim {

namespace {

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (end == text.size()) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace


bool sameRotation(const MATRIX3& a, const MATRIX3& b) {
    return a.m11 == b.m11 && a.m12 == b.m12 && a.m13 == b.m13 && a.m21 == b.m21 && a.m22 == b.m22 &&
           a.m23 == b.m23 && a.m31 == b.m31 && a.m32 == b.m32 && a.m33 == b.m33;
}

// Writes d so that reading the text back gives the same double: six decimals
// where they are enough (the common case, and the shortest), else the fewest
// significant digits that are. Returns the characters written (at most 24).
int writeExact(char* out, size_t size, double d) {
    if (!std::isfinite(d)) d = 0;  // never reached: everything the host keeps is bounded
    if (d == 0) d = 0;             // no "-0.000000"
    int n = std::snprintf(out, size, "%.6f", d);
    if (n > 0 && n < 24 && std::strtod(out, nullptr) == d) return n;
    for (int digits = 15; digits <= 17; ++digits) {
        n = std::snprintf(out, size, "%.*g", digits, d);
        if (std::strtod(out, nullptr) == d) break;
    }
    return n;
}

// A value x kept by the host that the file holds as x / scale (degrees for
// radians, a level for a mass): the text whose number, times scale, gives x
// back. Not every x has one; then the nearest is written.
int writeScaled(char* out, size_t size, double x, double scale) {
    const double d0 = x / scale;
    char text[32];
    if (writeExact(text, sizeof text, d0) > 0 && std::strtod(text, nullptr) * scale == x)
        return std::snprintf(out, size, "%s", text);
    double best = d0;
    for (double d = d0, up = d0, k = 0; k < 4; ++k) {
        up = std::nextafter(up, HUGE_VAL);
        d = std::nextafter(d, -HUGE_VAL);
        if (up * scale == x) { best = up; break; }
        if (d * scale == x) { best = d; break; }
    }
    return writeExact(out, size, best);
}


// Key and the rest of a line, split at the first blank.
void splitKey(const std::string& line, std::string& key, std::string& rest) {
    const std::string t = trim(line, kLineBlanks);
    const size_t sp = t.find_first_of(" \t");
    key = t.substr(0, sp);
    rest = sp == std::string::npos ? std::string() : trim(t.substr(sp), kLineBlanks);
}

// Exactly n finite numbers and nothing else.
bool parseNumbers(const char* text, double* out, int n) {
    const char* p = text;
    for (int i = 0; i < n; ++i) {
        char* end = nullptr;
        errno = 0;
        const double d = std::strtod(p, &end);
        if (end == p || errno == ERANGE || !std::isfinite(d)) return false;
        out[i] = d;
        p = end;
    }
    while (*p == ' ' || *p == '\t') ++p;
    return *p == '\0';
}

// "<a>:<b>,<name>" with the name running to the end of the line.
bool parseLink(const char* text, int& a, int& b, std::string& name) {
    char* end = nullptr;
    const long x = std::strtol(text, &end, 10);
    if (end == text || *end != ':' || x < 0 || x > static_cast<long>(kMaxIndex)) return false;
    const char* p = end + 1;
    const long y = std::strtol(p, &end, 10);
    if (end == p || *end != ',' || y < 0 || y > static_cast<long>(kMaxIndex)) return false;
    name = trim(end + 1, kLineBlanks);
    if (name.empty()) return false;
    a = static_cast<int>(x);
    b = static_cast<int>(y);
    return true;
}

// The message quotes the file's own text: control bytes in it (a terminal
// escape, a carriage return) are shown as '?', so the error stays one plain line.
std::string lineError(size_t n, std::string what) {
    for (char& c : what)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return "line " + std::to_string(n) + ": " + what;
}

Status parseScenario(const std::string& text, ParsedScenario& out) {
    // An editor's byte-order mark before the first line is not part of it.
    const std::vector<std::string> lines = splitLines(std::string(skipByteOrderMark(text)));
    enum class Section { None, Desc, Env, Focus, Camera, Ships, Other } section = Section::None;
    std::string sectionEnd;  // the line that closes the open section
    size_t sectionLine = 0;  // 1-based line of its BEGIN_
    ScenarioBlock* open = nullptr;
    auto unclosed = [&] {
        return Status::Fail(lineError(sectionLine, "BEGIN_" + sectionEnd.substr(4) + " has no " + sectionEnd));
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t n = i + 1;
        const std::string t = trim(lines[i], kLineBlanks);
        if (section == Section::Desc) {
            if (t == "END_DESC") section = Section::None;
            else out.desc += lines[i] + "\n";
            continue;
        }
        if (section == Section::Other) {
            out.others += lines[i] + "\n";
            if (t == sectionEnd) {
                section = Section::None;
                out.others += "\n";
            }
            continue;
        }
        if (section == Section::Ships && open) {
            if (t == "END") open = nullptr;
            else if (t == "END_SHIPS") return Status::Fail(lineError(open->line, "vessel block \"" + open->name + "\" has no END"));
            else {
                open->lines.push_back(lines[i]);
                open->numbers.push_back(n);
            }
            continue;
        }
        if (t.empty() || t[0] == ';') continue;
        std::string key, rest;
        splitKey(t, key, rest);
        // Sections do not nest: a BEGIN_ inside one means its END_ is missing.
        if (section != Section::None && key.rfind("BEGIN_", 0) == 0) return unclosed();
        switch (section) {
            case Section::None:
                if (key.rfind("BEGIN_", 0) != 0) return Status::Fail(lineError(n, "unexpected \"" + t + "\""));
                sectionEnd = "END_" + key.substr(6);
                sectionLine = n;
                if (t == "BEGIN_DESC") section = Section::Desc;
                else if (t == "BEGIN_ENVIRONMENT") section = Section::Env;
                else if (t == "BEGIN_FOCUS") section = Section::Focus;
                else if (t == "BEGIN_CAMERA") section = Section::Camera;
                else if (t == "BEGIN_SHIPS") section = Section::Ships;
                else {
                    section = Section::Other;
                    out.others += lines[i] + "\n";
                }
                break;
            case Section::Env:
                if (t == "END_ENVIRONMENT") section = Section::None;
                else if (key == "System") {
                    if (rest != "Sol") return Status::Fail(lineError(n, "unknown system \"" + rest + "\""));
                } else if (key == "Date") {
                    std::string unit, value;
                    splitKey(rest, unit, value);
                    double d;
                    if (unit != "MJD" || !parseNumbers(value.c_str(), &d, 1))
                        return Status::Fail(lineError(n, "malformed date \"" + rest + "\""));
                    out.mjd = d;
                } else {
                    out.warnings.add(n, "", "unknown line \"" + t + "\" in BEGIN_ENVIRONMENT");
                }
                break;
            case Section::Focus:
                if (t == "END_FOCUS") section = Section::None;
                else if (key == "Ship") {
                    out.focus = rest;
                    out.focusLine = n;
                } else {
                    out.warnings.add(n, "", "unknown line \"" + t + "\" in BEGIN_FOCUS");
                }
                break;
            case Section::Camera:
                if (t == "END_CAMERA") section = Section::None;
                else if (key == "TARGET") {
                    out.cameraTarget = rest;
                    out.cameraTargetLine = n;
                } else if (key == "MODE") {
                    if (rest == "Cockpit") out.internal = true;
                    else if (rest == "Extern") out.internal = false;
                    else out.warnings.add(n, "", "camera MODE \"" + rest + "\" is not Cockpit or Extern; the camera stays " + (out.internal ? "in the cockpit" : "outside"));
                } else if (key == "FOV") {
                    double d;
                    if (parseNumbers(rest.c_str(), &d, 1) && d > 0 && d < 180) out.fovDeg = d;
                    else out.warnings.add(n, "", "camera FOV \"" + rest + "\" is not a number of degrees between 0 and 180");
                } else {
                    out.warnings.add(n, "", "unknown line \"" + t + "\" in BEGIN_CAMERA");
                }
                break;
            case Section::Ships: {
                if (t == "END_SHIPS") { section = Section::None; break; }
                const std::string& raw = lines[i];
                const size_t colon = raw.find(':');
                const std::string name = colon == std::string::npos ? std::string() : trim(raw.substr(0, colon), kLineBlanks);
                const std::string cls = colon == std::string::npos ? std::string() : trim(raw.substr(colon + 1), kLineBlanks);
                if (name.empty() || cls.empty()) return Status::Fail(lineError(n, "expected \"name:class\", got \"" + t + "\""));
                out.blocks.push_back(ScenarioBlock{name, cls, n, {}, {}});
                open = &out.blocks.back();
                break;
            }
            case Section::Other:
            case Section::Desc:
                break;
        }
    }
    if (open) return Status::Fail(lineError(open->line, "vessel block \"" + open->name + "\" has no END"));
    if (section != Section::None) return unclosed();
    return Status::Ok();
}

}  // namespace sim
