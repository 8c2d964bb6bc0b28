// The key-script interpreter: parsing into a sorted command list, applying
// the commands around each frame, and the output files they write.
#include "core/script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <utility>
#include <sstream>

#include "core/diagnostics.h"
#include "core/text.h"

namespace sim {
namespace {

// One row of a lookup table, shared by the keys and the modifiers so that nearKeyName can draw
// suggestions from either. Names are matched without regard to case.
struct KeyName {
    const char* name;
    DWORD code;
};

// Key names a chord may end in, with their scan codes.
constexpr KeyName kKeys[] = {
    {"0", OAPI_KEY_0},     {"1", OAPI_KEY_1},     {"2", OAPI_KEY_2},     {"3", OAPI_KEY_3},
    {"4", OAPI_KEY_4},     {"5", OAPI_KEY_5},     {"6", OAPI_KEY_6},     {"7", OAPI_KEY_7},
    {"8", OAPI_KEY_8},     {"9", OAPI_KEY_9},     {"A", OAPI_KEY_A},     {"B", OAPI_KEY_B},
    {"C", OAPI_KEY_C},     {"D", OAPI_KEY_D},     {"E", OAPI_KEY_E},     {"F", OAPI_KEY_F},
    {"G", OAPI_KEY_G},     {"H", OAPI_KEY_H},     {"I", OAPI_KEY_I},     {"J", OAPI_KEY_J},
    {"K", OAPI_KEY_K},     {"L", OAPI_KEY_L},     {"M", OAPI_KEY_M},     {"N", OAPI_KEY_N},
    {"O", OAPI_KEY_O},     {"P", OAPI_KEY_P},     {"Q", OAPI_KEY_Q},     {"R", OAPI_KEY_R},
    {"S", OAPI_KEY_S},     {"T", OAPI_KEY_T},     {"U", OAPI_KEY_U},     {"V", OAPI_KEY_V},
    {"W", OAPI_KEY_W},     {"X", OAPI_KEY_X},     {"Y", OAPI_KEY_Y},     {"Z", OAPI_KEY_Z},
    {"F1", OAPI_KEY_F1},   {"F2", OAPI_KEY_F2},   {"F3", OAPI_KEY_F3},   {"F4", OAPI_KEY_F4},
    {"F5", OAPI_KEY_F5},   {"F6", OAPI_KEY_F6},   {"F7", OAPI_KEY_F7},   {"F8", OAPI_KEY_F8},
    {"F9", OAPI_KEY_F9},   {"F10", OAPI_KEY_F10}, {"F11", OAPI_KEY_F11}, {"F12", OAPI_KEY_F12},
};
// The array takes its size from its rows, so a dropped or doubled row would still compile; the
// count here catches that. Adding a key means changing this sum too.
static_assert(std::size(kKeys) == 10 + 26 + 12, "digits, letters and twelve function keys");

// The row order is also the order in which chordName writes held modifiers: with left Shift and
// left Ctrl down, F1 reads "Shift+Ctrl+F1". The plain names stand for the left-hand keys.
constexpr KeyName kModifiers[] = {
    {"Shift", OAPI_KEY_LSHIFT},
    {"Ctrl", OAPI_KEY_LCONTROL},
    {"RShift", OAPI_KEY_RSHIFT},
    {"RCtrl", OAPI_KEY_RCONTROL},
};

// Groups that parseThrust takes by word; other groups are given by their type number.
struct GroupName {
    const char* name;
    THGROUP_TYPE type;
};
constexpr GroupName kGroups[] = {
    {"main", THGROUP_MAIN},
    {"retro", THGROUP_RETRO},
    {"hover", THGROUP_HOVER},
};

// The result is a view into the caller's text, not a copy, so that text must outlive it. A text of
// blanks only gives an empty view.
std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}


// The rest of the line as one text; surrounding quotes are removed.
bool restArg(std::string_view rest, std::string& out, std::string* why) {
    rest = trim(rest);
    if (rest.empty()) {
        *why = "missing argument";
        return false;
    }
    // The size check keeps a lone quote mark as ordinary text, since its front and back are the
    // same character. Quotes inside the text stay as they are, because only the outer pair is cut.
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
    out.assign(rest);
    return true;
}

// std::from_chars refuses a leading '+', so it is stepped over first. The whole text must be used
// up: "12x" stops at 'x' and fails, and so do an empty text, a lone "+" and a number too large for
// T. On failure out may already hold a value, as 12 does for "12x", so callers must look at the
// result first.
template <typename T>
bool parseInt(const std::string& s, T& out) {
    const char* first = s.data();
    const char* last = first + s.size();
    if (first != last && *first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && ptr == last && first != last;
}

// As in parseInt, the number must take up the whole text. std::from_chars also reads "inf" and
// "nan"; the isfinite test turns those away so that no later arithmetic meets them.
bool parseDouble(const std::string& s, double& out) {
    if (s.empty()) return false;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size() && std::isfinite(out);
}

// The last step of the parsers that take a fixed number of arguments. It makes a surplus word an
// error instead of dropping it silently, and blanks alone pass.
bool noMoreArgs(std::string_view rest, std::string* why) {
    if (!trim(rest).empty()) {
        *why = "unexpected text '" + std::string(trim(rest)) + "'";
        return false;
    }
    return true;
}

// A missing argument is reported with the command's usage; other argument
// errors (an unterminated quote) keep their own text.
bool usage(std::string* why, const char* text) {
    // The test is on the exact wording that restArg above also uses for this case. Changing that
    // text in one place would make the usage hints disappear without any compile error. The result
    // is false on every path, so a parser can return this call directly.
    if (*why == "missing argument") *why = text;
    return false;
}

// The endings of the files a script may write: scenarios, states, HUD
// pictures and the HUD's text beside them.
constexpr std::string_view kOutputEndings[] = {".scn", ".json", ".svg", ".txt"};

// Only the text is lowered, not the ending, so the endings passed in must be written in lower
// case: "A.SVG" matches ".svg", but nothing could match ".SVG".
bool endsWithNoCase(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size()) return false;
    for (size_t i = 0; i < ending.size(); ++i)
        if (lowerAscii(text[text.size() - ending.size() + i]) != ending[i]) return false;
    return true;
}

// A script's output path: relative, no component starting with '.' besides
// "." itself (so no "..", and no hidden file or folder such as .bashrc or
// .ssh), and a file
// of one of the kinds a run writes; so a script from elsewhere writes
// nothing but such files inside the output folder (links are checked when
// writing).
bool outputPathArg(std::string_view rest, std::string& out, std::string* why) {
    if (!restArg(rest, out, why)) return false;
    if (out.front() == '/') {
        *why = "output '" + out + "' is not a relative path (a script writes only inside the folder the run starts in)";
        return false;
    }
    // Walks the path one component at a time, with [start, slash) as the current one. For
    // "a/../b.svg" the first pass covers "a" (0 to 1), and the second covers ".." (2 to 4) and is
    // refused. The last component ends at the text's size, which puts start past the size and ends
    // the loop.
    size_t start = 0;
    while (start <= out.size()) {
        const size_t slash = std::min(out.find('/', start), out.size());
        // The length test matters: a name such as "..a" also begins with two dots, but it is three
        // characters long and falls to the hidden-name check below.
        if (out.compare(start, 2, "..") == 0 && slash - start == 2) {
            *why = "output '" + out + "' holds '..' (a script writes only inside the folder the run starts in)";
            return false;
        }
        // A component of one character is let through, which is what admits "." in "./hud.svg".
        if (slash > start + 1 && out[start] == '.') {
            *why = "output '" + out + "' names a hidden file or folder (a part starting with '.'), which a script may not write";
            return false;
        }
        start = slash + 1;
    }
    bool known = false;
    for (std::string_view ending : kOutputEndings) known = known || endsWithNoCase(out, ending);
    if (!known) {
        *why = "output '" + out + "' does not end in .scn, .json, .svg or .txt, the only files a script writes";
        return false;
    }
    return true;
}

using Op = ScriptCommand::Op;

// ---- Parsing: the arguments after the command word into the command ----

bool parseChordArg(std::string_view& rest, ScriptCommand& c, std::string* why) {
    // The caller's view is taken by reference and moved past the chord, so parseHold can go on to
    // read its count from the same view.
    std::string a;
    if (!nextArg(rest, a, why)) return false;
    auto chord = parseChord(a, why);
    if (!chord) return false;
    c.chord = *chord;
    return true;
}

bool parseChordOnly(std::string_view rest, ScriptCommand& c, std::string* why) {
    return parseChordArg(rest, c, why) && noMoreArgs(rest, why);
}

bool parseHold(std::string_view rest, ScriptCommand& c, std::string* why) {
    if (!parseChordArg(rest, c, why)) return false;
    std::string b;
    if (!nextArg(rest, b, why)) return usage(why, "hold needs a frame count");
    // The count goes on to holdKey as a number of frames, so zero and negative counts are stopped
    // here, at load time, rather than in the middle of a run.
    if (!parseInt(b, c.count) || c.count < 1) {
        *why = "frame count '" + b + "' is not a positive whole number";
        return false;
    }
    return noMoreArgs(rest, why);
}

bool parseCode(std::string_view rest, ScriptCommand& c, std::string* why) {
    std::string a, b;
    if (!nextArg(rest, a, why) || !nextArg(rest, b, why)) return usage(why, "code needs a code and a value");
    // The lower limit keeps these codes apart from the one-byte key codes, and applyCode relies on
    // it: a value above 255 cannot be negative when it is cast to DWORD.
    if (!parseInt(a, c.count) || c.count <= 255) {
        *why = "code '" + a + "' is not a whole number above 255";
        return false;
    }
    if (!parseInt(b, c.value)) {
        *why = "value '" + b + "' is not a whole number";
        return false;
    }
    return noMoreArgs(rest, why);
}

// The reason parameter has no name because this parser cannot fail. Blanks inside the text are
// kept and only those at its two ends are cut; quote marks stay part of the text, as restArg is
// not used.
bool parseInput(std::string_view rest, ScriptCommand& c, std::string*) {
    // The text is taken as written, blanks included; it may be empty.
    c.text.assign(trim(rest));
    return true;
}

bool parseNothing(std::string_view rest, ScriptCommand&, std::string* why) { return noMoreArgs(rest, why); }

// For commands whose single argument is the whole rest of the line, so a name with blanks in it
// needs no quotes. There is no surplus text to check for.
bool parseRestText(std::string_view rest, ScriptCommand& c, std::string* why) { return restArg(rest, c.text, why); }

bool parseStep(std::string_view rest, ScriptCommand& c, std::string* why) {
    std::string a;
    if (!nextArg(rest, a, why)) return false;
    // Zero is allowed. The upper limit named in the help is not tested here; applyStep hands on
    // whatever status setStep gives.
    if (!parseDouble(a, c.number) || c.number < 0) {
        *why = "step '" + a + "' is not a number of seconds, 0 or more";
        return false;
    }
    return noMoreArgs(rest, why);
}

bool parseThrust(std::string_view rest, ScriptCommand& c, std::string* why) {
    std::string a, b;
    if (!nextArg(rest, a, why) || !nextArg(rest, b, why)) return usage(why, "thrust needs a group and a level");
    // The words are tried first and a number only when none fits: "main" gives THGROUP_MAIN, while
    // "0" goes through parseInt. The range test must come before the cast, so that only values
    // from 0 to THGROUP_USER become a group type.
    bool named = false;
    for (const auto& g : kGroups)
        if (equalsNoCase(a, g.name)) {
            c.group = g.type;
            named = true;
        }
    int type = 0;
    if (!named) {
        if (!parseInt(a, type) || type < 0 || type > THGROUP_USER) {
            *why = "unknown thruster group '" + a + "'";
            return false;
        }
        c.group = static_cast<THGROUP_TYPE>(type);
    }
    if (!parseDouble(b, c.number)) {
        *why = "level '" + b + "' is not a number";
        return false;
    }
    return noMoreArgs(rest, why);
}

// One of two words, yes or no: "camera internal|external", "show-hud on|off".
// missing, when given, is the usage a missing word is reported with.
bool parseTwoWay(std::string_view rest, bool& out, const char* command, const char* yes, const char* no,
                 const char* missing, std::string* why) {
    std::string a;
    // Without a usage text the reason set by nextArg stands as it is; camera uses it that way,
    // while show-hud gives its own wording.
    if (!nextArg(rest, a, why)) return missing ? usage(why, missing) : false;
    if (equalsNoCase(a, yes)) {
        out = true;
    } else if (equalsNoCase(a, no)) {
        out = false;
    } else {
        *why = std::string(command) + " takes '" + yes + "' or '" + no + "', not '" + a + "'";
        return false;
    }
    return noMoreArgs(rest, why);
}

bool parseCamera(std::string_view rest, ScriptCommand& c, std::string* why) {
    return parseTwoWay(rest, c.internal, "camera", "internal", "external", nullptr, why);
}

bool parseShowHud(std::string_view rest, ScriptCommand& c, std::string* why) {
    return parseTwoWay(rest, c.on, "show-hud", "on", "off", "show-hud needs 'on' or 'off'", why);
}

bool parsePlace(std::string_view rest, ScriptCommand& c, std::string* why) {
    // The moved vessel goes into text and the reference vessel into text2. applyPlace reads them
    // in that order, so swapping them would move the wrong vessel.
    if (!nextArg(rest, c.text, why) || !nextArg(rest, c.text2, why)) return usage(why, "place needs NAME REL X Y Z");
    double xyz[3];
    std::string a;
    for (double& v : xyz) {
        if (!nextArg(rest, a, why)) return usage(why, "place needs NAME REL X Y Z");
        if (!parseDouble(a, v)) {
            *why = "coordinate '" + a + "' is not a number";
            return false;
        }
    }
    c.point = {xyz[0], xyz[1], xyz[2]};
    return noMoreArgs(rest, why);
}

bool parseDock(std::string_view rest, ScriptCommand& c, std::string* why) {
    std::string a, b;
    // The four arguments are spread over the shared fields in pairs: text with count is the first
    // vessel and its port, text2 with value the second. "dock A 0 B 1" gives text A, count 0,
    // text2 B, value 1, which is the order applyDock passes on.
    if (!nextArg(rest, c.text, why) || !nextArg(rest, a, why) || !nextArg(rest, c.text2, why) ||
        !nextArg(rest, b, why))
        return usage(why, "dock needs A PORT B PORT");
    if (!parseInt(a, c.count) || c.count < 0 || !parseInt(b, c.value) || c.value < 0) {
        *why = "dock ports must be whole numbers, 0 or more";
        return false;
    }
    return noMoreArgs(rest, why);
}

bool parseOutput(std::string_view rest, ScriptCommand& c, std::string* why) { return outputPathArg(rest, c.text, why); }

// ---- Applying: what a command does to the simulator ----

Status applyKey(const ScriptContext& x, const ScriptCommand& c) {
    // Down and up are queued together, each with the chord's modifiers, and the held-key state is
    // left alone. A command that must keep a key down over frames is press or hold instead.
    x.sim.queueKey(c.chord.key, true, c.chord.modifiers);
    x.sim.queueKey(c.chord.key, false, c.chord.modifiers);
    return Status::Ok();
}

Status applyPress(const ScriptContext& x, const ScriptCommand& c) {
    // Unlike key, this queues only the down event and then marks each key of the chord as held.
    // Nothing here ends the hold; applyRelease does, for a release command with the same chord.
    x.sim.queueKey(c.chord.key, true, c.chord.modifiers);
    for (DWORD m : c.chord.modifiers) x.sim.setKeyHeld(m, true);
    x.sim.setKeyHeld(c.chord.key, true);
    return Status::Ok();
}

Status applyRelease(const ScriptContext& x, const ScriptCommand& c) {
    // Undoes applyPress in reverse: the key is let go before its modifiers, and then the up event
    // is queued. The modifiers still go with that event as its own list, although they are no
    // longer held.
    x.sim.setKeyHeld(c.chord.key, false);
    for (DWORD m : c.chord.modifiers) x.sim.setKeyHeld(m, false);
    x.sim.queueKey(c.chord.key, false, c.chord.modifiers);
    return Status::Ok();
}

Status applyHold(const ScriptContext& x, const ScriptCommand& c) {
    // Sets held keys only and queues no key event, so this is for code that reads the keyboard
    // state. Modifiers and key get the same frame count and so cover the same frames.
    for (DWORD m : c.chord.modifiers) x.sim.holdKey(m, c.count);
    x.sim.holdKey(c.chord.key, c.count);
    return Status::Ok();
}

Status applyCode(const ScriptContext& x, const ScriptCommand& c) {
    x.sim.queueCode(static_cast<DWORD>(c.count), c.value);
    return Status::Ok();
}

Status applyInput(const ScriptContext& x, const ScriptCommand& c) {
    return x.sim.answerInputBox(c.text) ? Status::Ok() : Status::Fail("no input box is open");
}

Status applyEscape(const ScriptContext& x, const ScriptCommand&) {
    return x.sim.escapeInputBox() ? Status::Ok() : Status::Fail("no input box is open");
}

Status applyStep(const ScriptContext& x, const ScriptCommand& c) { return x.sim.setStep(c.number); }

// A command's vessel names, checked when it runs (the vessels may be made
// during the run): the first that is not there, with the nearest name.
Status vesselsThere(const ScriptContext& x, std::initializer_list<const std::string*> names) {
    // Stops at the first name that is missing: if both vessels of a place command are absent, the
    // error speaks of the vessel to be moved, not of the reference.
    for (const std::string* name : names)
        if (!x.sim.vessel(*name)) return Status::Fail(noVessel(x.sim, *name));
    return Status::Ok();
}

Status applyFocus(const ScriptContext& x, const ScriptCommand& c) {
    // The name check comes first so that a misspelt vessel gets the message with a suggestion; the
    // plainer message below is left for a vessel that exists but is refused.
    if (Status there = vesselsThere(x, {&c.text}); !there) return there;
    return x.sim.setFocus(c.text) ? Status::Ok() : Status::Fail("cannot give the focus to '" + c.text + "'");
}

Status applyThrust(const ScriptContext& x, const ScriptCommand& c) {
    // The focus is looked up when the command runs, so an earlier focus command in the same frame
    // decides which vessel is thrust.
    const std::string focus = x.sim.focusName();
    if (focus.empty()) return Status::Fail("no focus vessel to thrust");
    if (!x.sim.setGroupLevel(focus, c.group, c.number)) {
        char why[96];
        std::snprintf(why, sizeof why, "the focus vessel has no thruster group of type %d", static_cast<int>(c.group));
        return Status::Fail(why);
    }
    return Status::Ok();
}

Status applyCamera(const ScriptContext& x, const ScriptCommand& c) {
    x.sim.setCameraInternal(c.internal);
    return Status::Ok();
}

Status applyShowHud(const ScriptContext& x, const ScriptCommand& c) {
    x.sim.setHudOn(c.on);
    return Status::Ok();
}

Status applyPlace(const ScriptContext& x, const ScriptCommand& c) {
    if (Status there = vesselsThere(x, {&c.text, &c.text2}); !there) return there;
    // The status from placeVessel is kept and its reason is added to the message, so the script's
    // author sees both names and the cause.
    if (Status placed = x.sim.placeVessel(c.text, c.text2, c.point); !placed)
        return Status::Fail("cannot place '" + c.text + "' relative to '" + c.text2 + "': " + placed.error);
    return Status::Ok();
}

Status applyDock(const ScriptContext& x, const ScriptCommand& c) {
    if (Status there = vesselsThere(x, {&c.text, &c.text2}); !there) return there;
    if (!x.sim.dock(c.text, c.count, c.text2, c.value))
        return Status::Fail("cannot dock '" + c.text + "' to '" + c.text2 + "'");
    return Status::Ok();
}

Status applyFailCreate(const ScriptContext& x, const ScriptCommand&) {
    x.sim.failNextCreate();
    return Status::Ok();
}

Status applyFailOpen(const ScriptContext& x, const ScriptCommand& c) {
    x.sim.failOpen(c.text);
    return Status::Ok();
}

Status applyFailMesh(const ScriptContext& x, const ScriptCommand& c) {
    x.sim.failMesh(c.text);
    return Status::Ok();
}

// The output files, each resolved inside the output folder, replaced whole.
Status writeOutputs(const ScriptContext& x, const ScriptCommand& c,
                    std::initializer_list<std::pair<std::string, std::string>> pathsAndTexts) {
    // Every path is resolved before anything is written, so a bad second path, such as that of the
    // HUD text, leaves the first file untouched. The whole set then goes to a single replaceFiles
    // call.
    std::vector<OutputFile> files;
    for (const auto& [relative, text] : pathsAndTexts) {
        std::string hostPath;
        if (Status st = x.script.resolveOutput(relative, hostPath); !st) return st;
        files.push_back({hostPath, text});
    }
    if (!replaceFiles(files)) return Status::Fail("cannot write '" + c.text + "'");
    return Status::Ok();
}

// "script line 12", who wrote an output, as its event says.
std::string byLine(const ScriptCommand& c) { return "script line " + std::to_string(c.line); }

Status applyHud(const ScriptContext& x, const ScriptCommand& c) {
    // The text beside the picture is checked on its own: a link of that name
    // may lead elsewhere.
    Status st = writeOutputs(x, c, {{c.text, x.sim.hudSvg()}, {hudTextPathFor(c.text), x.sim.hudText()}});
    // The event is noted only after the files were written, so a failed write leaves no record of
    // an output. applyState and applySave follow the same order.
    if (st) x.sim.noteOutput(EventKind::Hud, c.text, byLine(c), x.sim.lastHud().drawn());
    return st;
}

Status applyState(const ScriptContext& x, const ScriptCommand& c) {
    Status st = writeOutputs(x, c, {{c.text, x.sim.stateJson()}});
    if (st) x.sim.noteOutput(EventKind::State, c.text, byLine(c));
    return st;
}

Status applySave(const ScriptContext& x, const ScriptCommand& c) {
    Status st = writeOutputs(x, c, {{c.text, x.sim.saveScenarioText()}});
    if (st) x.sim.noteOutput(EventKind::Save, c.text, byLine(c));
    return st;
}

bool parseExpect(std::string_view rest, ScriptCommand& c, std::string* why) {
    return parseExpectation(rest, c.expect, why);
}

Status applyExpect(const ScriptContext& x, const ScriptCommand& c) {
    // Returns Ok even when the expectation does not hold. The failure goes into the script's
    // tally, so the run carries on; a failing status here would make runFrames stop.
    x.script.check(x.sim, c);
    return Status::Ok();
}

// One row per command form, in the order --help lists them. Help lines stay
// within 80 columns beside the 23-column usage that --help prints first.
constexpr ScriptCommandRow kScriptCommands[] = {
    {"key",     nullptr,  "CHORD",          "press and release a key (buffered) in that frame",
     Op::Key, parseChordOnly, applyKey},
    {"press",   nullptr,  "CHORD",          "key down; the chord's keys stay held until released",
     Op::Press, parseChordOnly, applyPress},
    {"release", nullptr,  "CHORD",          "key up; the chord's keys are let go",
     Op::Release, parseChordOnly, applyRelease},
    {"hold",    nullptr,  "CHORD N",        "hold the chord's keys in the keyboard state for N frames",
     Op::Hold, parseHold, applyHold},
    {"code",    nullptr,  "N VALUE",        "send code N (above 255) with the integer VALUE",
     Op::Code, parseCode, applyCode},
    {"input",   nullptr,  "TEXT",           "confirm the open input box with TEXT (rest of the line)",
     Op::Input, parseInput, applyInput},
    {"escape",  nullptr,  "",               "close the open input box",
     Op::Escape, parseNothing, applyEscape},
    {"step",    nullptr,  "SECONDS",        "simulation step from this frame on, 0 to 1e5 s",
     Op::Step, parseStep, applyStep},
    {"focus",   nullptr,  "NAME",           "give the focus to vessel NAME",
     Op::Focus, parseRestText, applyFocus},
    {"thrust",  nullptr,  "GROUP LEVEL",    "set the focus vessel's thruster group (main, retro,\n"
                                            "hover or a group type number) to LEVEL (0 to 1)",
     Op::Thrust, parseThrust, applyThrust},
    {"camera",  nullptr,  "internal|external", "camera mode: cockpit (internal) or outside (external)",
     Op::Camera, parseCamera, applyCamera},
    {"show-hud", nullptr, "on|off",         "the HUD switch; the HUD is drawn only while it is on and\n"
                                            "the camera is internal",
     Op::ShowHud, parseShowHud, applyShowHud},
    {"place",   nullptr,  "NAME REL X Y Z", "put vessel NAME at (X, Y, Z) metres in REL's frame,\n"
                                            "moving with REL",
     Op::Place, parsePlace, applyPlace},
    {"dock",    nullptr,  "A PORT B PORT",  "dock port PORT of vessel A to port PORT of vessel B",
     Op::Dock, parseDock, applyDock},
    {"fail",    "create", "",               "the next vessel creation fails",
     Op::FailCreate, parseNothing, applyFailCreate},
    {"fail",    "open",   "PATH",           "opening root-relative PATH fails",
     Op::FailOpen, parseRestText, applyFailOpen},
    {"fail",    "mesh",   "NAME",           "loading mesh NAME fails",
     Op::FailMesh, parseRestText, applyFailMesh},
    {"hud",     nullptr,  "FILE",           "after that frame: the HUD as SVG and text (as --hud)",
     Op::Hud, parseOutput, applyHud},
    {"state",   nullptr,  "FILE",           "after that frame: the state as JSON",
     Op::State, parseOutput, applyState},
    {"save",    nullptr,  "FILE",           "after that frame: the world as scenario text",
     Op::Save, parseOutput, applySave},
    {"expect",  nullptr,  "WHAT ...",       "after that frame: check that WHAT holds (forms below); a\n"
                                            "failure is reported, the run goes on, and it ends with exit 4",
     Op::Expect, parseExpect, applyExpect},
};

// The forms of a command word with keywords, for its errors: "'create', 'open
// PATH' or 'mesh NAME'" (with args) or "'create', 'open' or 'mesh'".
std::string formList(std::string_view word, bool withArgs) {
    std::vector<std::string> forms;
    for (const auto& row : kScriptCommands) {
        // Rows without a keyword are passed over, so for a word with a single form the list comes
        // out empty; findCommand calls this only for words that have keywords.
        if (row.word != word || !row.keyword) continue;
        std::string f = row.keyword;
        if (withArgs && *row.args) f.append(" ").append(row.args);
        forms.push_back("'" + f + "'");
    }
    std::string list;
    // The separator is chosen by position: with three forms the second gets ", " before it and the
    // last gets " or ", and the first gets none.
    for (size_t i = 0; i < forms.size(); ++i) {
        if (i > 0) list += i + 1 == forms.size() ? " or " : ", ";
        list += forms[i];
    }
    return list;
}

// The row of the command that starts `rest`, taking its keyword off `rest`
// for a command with several forms.
const ScriptCommandRow* findCommand(std::string_view& rest, std::string* why) {
    std::string word;
    // The reason from nextArg is replaced, since a line holding only a frame number lacks a
    // command rather than an argument.
    if (!nextArg(rest, word, why)) {
        *why = "missing command";
        return nullptr;
    }
    // Finds the first row with this word, and that row decides whether a keyword follows. So a
    // word with several forms needs a keyword on each of its rows, as "fail" has; a bare first row
    // would be returned at once and hide the others. The comparison respects case, unlike that of
    // key names.
    const ScriptCommandRow* first = nullptr;
    for (const auto& row : kScriptCommands)
        if (!first && word == row.word) first = &row;
    if (!first) {
        std::vector<std::string_view> words;
        for (const auto& row : kScriptCommands) words.push_back(row.word);
        *why = "unknown command '" + word + "'" + didYouMean(word, words);
        return nullptr;
    }
    if (!first->keyword) return first;
    std::string keyword;
    if (!nextArg(rest, keyword, why)) {
        if (*why == "missing argument") *why = word + " needs " + formList(word, true);
        return nullptr;
    }
    // The second pass needs word and keyword to match. The pointer returned leads into the
    // constant table, so a command can keep it for the life of the program.
    for (const auto& row : kScriptCommands)
        if (word == row.word && row.keyword && keyword == row.keyword) return &row;
    *why = word + " takes " + formList(word, false) + ", not '" + keyword + "'";
    return nullptr;
}

// Parses the command and its arguments after the frame number.
bool parseCommand(std::string_view rest, ScriptCommand& c, std::string* why) {
    const ScriptCommandRow* command = findCommand(rest, why);
    if (!command) return false;
    // The row is stored with the command, so that KeyScript::apply can call the row's function
    // directly without a second lookup by name.
    c.op = command->op;
    c.row = command;
    return command->parse(rest, c, why);
}

// The message may quote the script's own text: control bytes in it are shown
// as '?', so the error stays one plain line on a terminal.
Status lineError(int line, std::string why) {
    // The cast keeps bytes of 0x80 and above, as in UTF-8 names, from turning negative where char
    // is signed and being replaced as if they were control bytes.
    for (char& c : why)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "line %d: ", line);
    return Status::Fail(prefix + why);
}

// " (did you mean 'F11'?)" for a name near one of the table's.
template <size_t N>
std::string nearKeyName(std::string_view name, const KeyName (&table)[N]) {
    // Taking the array by reference keeps its length, so one function serves both tables although
    // they differ in size.
    std::vector<std::string_view> names;
    for (const KeyName& k : table) names.push_back(k.name);
    return didYouMean(name, names);
}

}  // namespace

// The span refers to the constant table itself, so it stays valid for as long as the program runs.
std::span<const ScriptCommandRow> scriptCommands() { return kScriptCommands; }

// Reads the chord from left to right: each part before a '+' must be a modifier, and the last part
// must be a key. "Ctrl+Shift+F1" collects two modifiers and then returns with F1, while "A+B"
// fails because A is not a modifier. The caller may pass null for the reason.
std::optional<KeyChord> parseChord(std::string_view text, std::string* why) {
    std::string dummy;
    if (!why) why = &dummy;
    KeyChord chord;
    std::string_view rest = text;
    while (true) {
        size_t plus = rest.find('+');
        std::string_view part = rest.substr(0, plus);
        // Catches an empty text as well as "Ctrl+" and "Ctrl++A", where nothing stands before,
        // between or after the plus signs.
        if (part.empty()) {
            *why = "bad key chord '" + std::string(text) + "'";
            return std::nullopt;
        }
        if (plus == std::string_view::npos) {
            for (const auto& k : kKeys)
                if (equalsNoCase(part, k.name)) {
                    chord.key = k.code;
                    return chord;
                }
            bool isModifier = false;
            // Tells two mistakes apart: "Ctrl+Shift" ends in a known modifier and lacks a key,
            // while "Ctrl+Foo" ends in an unknown name and gets a suggestion.
            for (const auto& m : kModifiers) isModifier |= equalsNoCase(part, m.name);
            *why = isModifier ? "key chord '" + std::string(text) + "' has no key"
                              : "unknown key '" + std::string(part) + "'" + nearKeyName(part, kKeys);
            return std::nullopt;
        }
        const KeyName* mod = nullptr;
        for (const auto& m : kModifiers)
            if (equalsNoCase(part, m.name)) mod = &m;
        if (!mod) {
            *why = "unknown modifier '" + std::string(part) + "'" + nearKeyName(part, kModifiers);
            return std::nullopt;
        }
        // A modifier written twice is stored once, so "Shift+Shift+A" does not hold or release the
        // same key twice.
        if (std::find(chord.modifiers.begin(), chord.modifiers.end(), mod->code) == chord.modifiers.end())
            chord.modifiers.push_back(mod->code);
        rest.remove_prefix(plus + 1);
    }
}

// The way back from a key code to chord text. keyState is indexed by key code, and the top bit of
// an entry means the key is down; null means no modifiers are shown. The key itself is left out of
// the prefix, so pressing Shift does not name Shift twice.
std::string chordName(DWORD key, const char* keyState) {
    std::string chord;
    for (const auto& m : kModifiers)
        if (m.code != key && keyState && (static_cast<unsigned char>(keyState[m.code]) & 0x80)) chord.append(m.name).append("+");
    for (const auto& k : kKeys)
        if (k.code == key) return chord + k.name;
    // A code outside kKeys, such as that of a modifier pressed on its own, is shown by its number
    // in hex instead of being left blank.
    char unnamed[24];
    std::snprintf(unnamed, sizeof unnamed, "key 0x%02X", static_cast<unsigned>(key));
    return chord + unnamed;
}

bool KeyScript::hasExpectations() const {
    return std::any_of(commands_.begin(), commands_.end(), [](const ScriptCommand& c) { return c.op == Op::Expect; });
}

bool KeyScript::watchesEvents() const {
    return std::any_of(commands_.begin(), commands_.end(),
                       [](const ScriptCommand& c) { return c.op == Op::Expect && c.expect.form == ExpectForm::Event; });
}

// Counts the check whether or not it holds, and runFrames compares this count before and after the
// outputs to learn whether a check took place. The tally changes although the method is const,
// because a running script is handed round as const.
void KeyScript::check(const Simulator& sim, const ScriptCommand& c) const {
    ++tally_.checked;
    const ExpectResult r = checkExpectation(sim, c.expect, &window_);
    if (!r.held) tally_.failures.push_back(expectFailure(name_, c.line, sim.frame(), r));
}

Status KeyScript::parse(const std::string& text) {
    // Everything from an earlier script is dropped before the first line is read. New commands
    // gather in a local list and move over only at the end, so a text with an error leaves an
    // empty script, not half of one.
    commands_.clear();
    tally_ = {};
    window_.clear();
    std::vector<ScriptCommand> parsed;
    std::istringstream in(std::string(skipByteOrderMark(text)));
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        // Blank lines and comment lines are counted too, so the number in an error or event
        // matches the line in the file.
        ++lineNo;
        std::string_view line = raw;
        // '#' starts a comment, except inside the text of an input command,
        // which is taken whole (it may be a name holding '#').
        std::string_view probe = trim(line);
        if (probe.empty() || probe.front() == '#') continue;
        ScriptCommand c;
        c.line = lineNo;
        std::string why, word;
        std::string_view rest = probe;
        if (!nextArg(rest, word, &why)) return lineError(lineNo, why);
        // Frames start at 1 because runFrames asks for the commands of sim.frame() + 1, so a
        // command for frame 0 could never be reached.
        if (!parseInt(word, c.frame) || c.frame < 1 || c.frame > kMaxScriptFrame) {
            return lineError(lineNo, "frame '" + word + "' is not a whole number from 1 to " +
                                         std::to_string(kMaxScriptFrame));
        }
        std::string_view afterFrame = trim(rest);
        // Looks for the whole word: "input" must end the line or be followed by a blank, so a word
        // such as "inputs" is not taken for it.
        bool isInput = afterFrame.substr(0, 5) == "input" &&
                       (afterFrame.size() == 5 || isBlank(afterFrame[5]));
        if (!isInput) {
            // "5 key A # note" leaves "key A " here. For an input line this cut is skipped, so "5
            // input a#b" keeps its full text.
            size_t hash = afterFrame.find('#');
            if (hash != std::string_view::npos) afterFrame = afterFrame.substr(0, hash);
        }
        if (!parseCommand(afterFrame, c, &why)) return lineError(lineNo, why);
        parsed.push_back(std::move(c));
    }
    // The sort must be stable, so that commands for the same frame run in the order they are
    // written. The order by frame is also what lets apply find them with a binary search.
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const ScriptCommand& a, const ScriptCommand& b) { return a.frame < b.frame; });
    commands_ = std::move(parsed);
    return Status::Ok();
}

Status KeyScript::loadFile(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) return Status::Fail("cannot read key script '" + hostPath + "'");
    // One byte past the limit tells a file that is too long from one that
    // fits exactly, without reading the rest of it.
    std::string text(kMaxScriptBytes + 1, '\0');
    // A file shorter than the buffer ends the read early and sets the fail bit, which is the
    // normal case here. That is why only bad() counts as an error and gcount() gives the true
    // length.
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) return Status::Fail("cannot read key script '" + hostPath + "'");
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxScriptBytes)
        return Status::Fail("key script '" + hostPath + "' is longer than " + std::to_string(kMaxScriptBytes) +
                            " bytes");
    Status st = parse(text);
    if (!st) return Status::Fail(hostPath + ": " + st.error);
    // Set only after a successful parse; check puts this name into its failure reports.
    name_ = hostPath;
    return st;
}

// The folder that was set wins; otherwise it is the current directory at the time of the call, or
// "." if that cannot be found out.
std::string KeyScript::outputFolder() const {
    if (!outputFolder_.empty()) return outputFolder_;
    std::error_code ec;
    std::string here = std::filesystem::current_path(ec).string();
    return ec ? std::string(".") : here;
}

Status KeyScript::resolveOutput(const std::string& relative, std::string& hostPath) const {
    namespace fs = std::filesystem;
    std::error_code ec;
    // canonical needs the folder to exist and follows its links, so the comparison below is
    // between real locations and not between spellings of them.
    const fs::path folder = fs::canonical(outputFolder(), ec);
    if (ec) return Status::Fail("cannot write '" + relative + "': no folder '" + outputFolder() + "'");
    const fs::path target = resolveOutputTarget((folder / relative).string());
    if (target.empty()) return Status::Fail("cannot write '" + relative + "': a folder on its way does not exist");
    // Every component of the folder must begin the resolved target.
    auto [f, t] = std::mismatch(folder.begin(), folder.end(), target.begin(), target.end());
    // The mismatch goes by whole components, so a folder /out does not match a target
    // /output/a.svg. If f stopped early the target lies elsewhere; if t is at its end the target
    // is the folder itself, not a file inside it.
    if (f != folder.end() || t == target.end())
        return Status::Fail("output '" + relative + "' leads out of the folder the run starts in through a link");
    hostPath = target.string();
    return Status::Ok();
}

// Lists the paths a run would write, each with a label naming its script line. They are only
// joined to the output folder here, without following links or touching the disk. A hud command
// adds two entries, the picture and its text.
std::vector<NamedOutput> KeyScript::outputFiles() const {
    const std::filesystem::path folder = outputFolder();
    std::vector<NamedOutput> files;
    for (const ScriptCommand& c : commands_) {
        if (!c.isOutput()) continue;
        const std::string line = "key script line " + std::to_string(c.line);
        // Everything that is neither hud nor state is labelled "save", so a new output command
        // needs its own case here.
        const char* word = c.op == Op::Hud ? "hud" : c.op == Op::State ? "state" : "save";
        files.push_back({line + " (" + word + ")", (folder / c.text).string()});
        if (c.op == Op::Hud) files.push_back({line + " (hud text)", (folder / hudTextPathFor(c.text)).string()});
    }
    return files;
}

Status KeyScript::applyBefore(Simulator& sim, uint64_t frame) const { return apply(sim, frame, false); }
Status KeyScript::applyAfter(Simulator& sim, uint64_t frame) const { return apply(sim, frame, true); }

Status KeyScript::apply(Simulator& sim, uint64_t frame, bool outputs) const {
    // The binary search finds the first command of this frame and the loop stops at the first
    // later one. Both rest on the sorting done in parse.
    auto first = std::lower_bound(commands_.begin(), commands_.end(), frame,
                                  [](const ScriptCommand& c, uint64_t f) { return c.frame < f; });
    for (auto it = first; it != commands_.end() && it->frame == frame; ++it) {
        const ScriptCommand& c = *it;
        // runFrames visits the same commands twice per frame, and this test splits them: those
        // that act before the frame run in one pass, the outputs and checks in the other. Within
        // each pass the script's order is kept.
        if (c.runsAfter() != outputs) continue;
        const Status st = c.row->apply(ScriptContext{sim, *this}, c);
        // The first failure ends the pass, so later commands of that frame are not applied. The
        // message gets the script's line number.
        if (!st) return lineError(c.line, st.error);
    }
    return Status::Ok();
}

Status writeTextFile(const std::string& hostPath, const std::string& text) { return replaceFile(hostPath, text); }

std::string hudTextPathFor(const std::string& svgPath) {
    size_t slash = svgPath.find_last_of('/');
    size_t dot = svgPath.find_last_of('.');
    std::string base = svgPath;
    // The dot counts only inside the file name: "out/hud.svg" becomes "out/hud.txt", but in
    // "out.d/hud" the dot lies before the slash, and the result is "out.d/hud.txt". A dot that
    // opens the name after a slash is not taken as the start of an ending either.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) base = svgPath.substr(0, dot);
    std::string txt = base + ".txt";
    // Without this a picture named "hud.txt" would share its path with its own text; the text goes
    // to "hud.txt.txt" instead.
    return txt == svgPath ? svgPath + ".txt" : txt;
}

Status writeHudFiles(const Simulator& sim, const std::string& svgPath) {
    // Picture and text go to replaceFiles in one call, under the same naming rule the script's hud
    // command uses.
    return replaceFiles({{svgPath, sim.hudSvg()}, {hudTextPathFor(svgPath), sim.hudText()}});
}

Status runFrames(Simulator& sim, const KeyScript* script, uint64_t frames,
                 const std::function<void(uint64_t)>& progress) {
    // The window of `expect event` hears the run while it lasts.
    struct Watch {
        Simulator& sim;
        EventSink* sink;
        // Removing the sink in the destructor covers the early returns below as well, so the
        // simulator is not left holding a pointer to the script's window after a failed command.
        ~Watch() {
            if (sink) sim.removeEventSink(sink);
        }
    } watch{sim, script && script->watchesEvents() ? &script->eventWindow() : nullptr};
    // The sink is added before the first frame's commands, so events they cause are heard too.
    // Scripts without an event expectation have no sink.
    if (watch.sink) sim.addEventSink(watch.sink);
    for (uint64_t done = 0; done < frames; ++done) {
        // Script frames follow the simulator's own count, not this call's: if the simulator stands
        // at frame 100, the first pass here applies the commands for frame 101.
        const uint64_t frame = sim.frame() + 1;
        if (script) {
            Status st = script->applyBefore(sim, frame);
            if (!st) return st;
        }
        sim.runFrame();
        if (script) {
            // The window is emptied only after a frame in which something was checked, and only
            // once all its checks are done. Several expectations in one frame therefore see the
            // same events, and the next check sees what has happened since. With checks at frames
            // 10 and 20, the second covers the frames from 11 to 20.
            const size_t checked = script->expectations().checked;
            Status st = script->applyAfter(sim, frame);
            if (!st) return st;
            if (script->expectations().checked != checked) script->eventWindow().clear();
        }
        // Reports the frames finished in this call, from 1 up to frames; an empty function is
        // allowed and skipped.
        if (progress) progress(done + 1);
    }
    return Status::Ok();
}

}  // namespace sim
