// Key scripts: a text of timed commands that drives a Simulator frame by
// frame, used by the command-line program and by tests in-process.
//
// One command a line; '#' starts a comment (except in the text of an input
// command, which is taken whole); blank lines are skipped. Each line
// is "FRAME COMMAND ARGS", FRAME being the simulator's frame number (counting
// from 1) at whose start the command applies. Lines may come in any order:
// they are sorted by frame, and lines of one frame keep their order.
//
// The commands and their arguments are the rows of scriptCommands(), which
// the parser reads and `karvex-sim --help` prints.
//
// A script's outputs (hud, state, save) are relative paths that stay inside
// the folder the run starts in (its output folder): an absolute path or a
// ".." is refused when the script is read, a path that a symbolic link leads
// out of that folder when the output is written.
//
// CHORD: optional prefixes "Shift+", "Ctrl+" (left keys), "RShift+", "RCtrl+"
// (right keys), in any order and combination, then a key name: 0-9, A-Z or
// F1-F12 (letter case is not significant). A vessel name that holds spaces is
// written in double quotes where more arguments follow it (place, dock).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/expect.h"
#include "core/output.h"
#include "core/simulator.h"

namespace sim {

// Limits of a key script: the size of its file, and the latest frame it may
// name (nearly six days of simulation at the default step of 0.05 s).
constexpr size_t kMaxScriptBytes = 4u << 20;
constexpr uint64_t kMaxScriptFrame = 10'000'000;

struct KeyChord {
    DWORD key = 0;
    std::vector<DWORD> modifiers;  // scan codes of the prefixes, in the order written
};

// Parses "RShift+Ctrl+F11" and the like; nothing (with the reason in *why) for
// an unknown name, an empty part or a chord of modifiers alone.
std::optional<KeyChord> parseChord(std::string_view text, std::string* why = nullptr);

// A key as a chord, with the prefixes of the modifier keys down in the
// keyboard state ("Ctrl+F11"; "key 0x57" for a key without a name).
std::string chordName(DWORD key, const char* keyState);

struct ScriptCommand {
    enum class Op {
        Key, Press, Release, Hold, Code, Input, Escape, Step, Focus, Thrust, Camera, ShowHud,
        Place, Dock, FailCreate, FailOpen, FailMesh, Hud, State, Save, Expect,
    };
    int line = 0;        // 1-based line in the script text
    uint64_t frame = 0;  // 1-based frame
    Op op = Op::Key;
    KeyChord chord;      // key, press, release, hold
    int count = 0;       // hold: frames; code: the code; dock: port of A
    int value = 0;       // code: the value; dock: port of B
    double number = 0;   // step: seconds; thrust: level
    THGROUP_TYPE group = THGROUP_MAIN;
    bool internal = false;  // camera
    bool on = false;        // show-hud
    VECTOR3 point{};        // place
    std::string text;       // input text, vessel name, path or file
    std::string text2;      // place: REL; dock: B
    Expectation expect;     // expect
    const struct ScriptCommandRow* row = nullptr;  // the row it was parsed by

    // Writes a file after its frame.
    bool isOutput() const { return op == Op::Hud || op == Op::State || op == Op::Save; }
    // Runs after the frame (outputs, expectations) rather than before it.
    bool runsAfter() const { return isOutput() || op == Op::Expect; }
};

class KeyScript;

// What a command acts on when it applies: the simulator, and the script
// whose output folder its outputs go into.
struct ScriptContext {
    Simulator& sim;
    const KeyScript& script;
};

// One key-script command: how it is written, how its arguments are read and
// what it does. A command word with several forms ("fail create", "fail
// open PATH") has one row per form, told apart by the keyword after the word.
struct ScriptCommandRow {
    const char* word;     // the command, after the frame number
    const char* keyword;  // the form's first argument, or nullptr
    const char* args;     // the arguments as help shows them ("CHORD N"), "" for none
    const char* help;     // what it does; '\n' breaks the text into lines
    ScriptCommand::Op op;
    // The arguments after the word (and keyword) into the command; false with
    // the reason in *why.
    bool (*parse)(std::string_view rest, ScriptCommand& c, std::string* why);
    // What the command does in its frame; a failure stops the run.
    Status (*apply)(const ScriptContext& context, const ScriptCommand& c);
};

// Every command, in the order help lists them.
std::span<const ScriptCommandRow> scriptCommands();

class KeyScript {
public:
    // Parses a script text. On an error the script is left empty and the
    // status names the line and the problem ("line 3: unknown command 'jump'").
    Status parse(const std::string& text);
    // Reads and parses a script file (host path) of at most kMaxScriptBytes;
    // a longer file, or a device that never ends, is refused unread.
    Status loadFile(const std::string& hostPath);

    // The folder the script's outputs are relative to and must stay in; by
    // default the current folder.
    void setOutputFolder(std::string hostFolder) { outputFolder_ = std::move(hostFolder); }
    // Every file the script's outputs write (a HUD output names two), as
    // host paths, for checking them against the run's other outputs.
    std::vector<NamedOutput> outputFiles() const;

    // The input commands of `frame`, before Simulator::runFrame runs it.
    Status applyBefore(Simulator& sim, uint64_t frame) const;
    // The output commands of `frame`, after it ran and drew its HUD.
    Status applyAfter(Simulator& sim, uint64_t frame) const;

    const std::vector<ScriptCommand>& commands() const { return commands_; }
    uint64_t lastFrame() const { return commands_.empty() ? 0 : commands_.back().frame; }
    // The file the script came from, as its messages name it ("key script"
    // for a text parsed directly).
    const std::string& name() const { return name_; }

    // What the expectations found: each failure's message as it was checked
    // ("FILE:LINE: expect failed at frame N: want ..., got ..."), and how
    // many were checked. A failed expectation does not stop the run.
    struct ExpectTally {
        size_t checked = 0;
        std::vector<std::string> failures;
    };
    const ExpectTally& expectations() const { return tally_; }
    bool hasExpectations() const;
    // The events since the last frame that checked expectations, which
    // `expect event` looks in; runFrames subscribes it while the script has
    // such an expectation.
    EventWindow& eventWindow() const { return window_; }
    bool watchesEvents() const;
    // Checks an expectation of the script in its frame (expect's apply).
    void check(const Simulator& sim, const ScriptCommand& c) const;

    // The host path of an output, or a failure when a link leads it out of
    // the output folder.
    Status resolveOutput(const std::string& relative, std::string& hostPath) const;

private:
    Status apply(Simulator& sim, uint64_t frame, bool outputs) const;
    std::string outputFolder() const;
    std::vector<ScriptCommand> commands_;  // sorted by frame, stable
    std::string outputFolder_;
    std::string name_ = "key script";
    mutable ExpectTally tally_;
    mutable EventWindow window_;
};

// Output files shared by the script and the command-line program. Each
// replaces the whole file or leaves it as it was (replaceFiles); a failure
// names the path.
Status writeTextFile(const std::string& hostPath, const std::string& text);
// The HUD as SVG to svgPath and as text to the same base name with ".txt".
Status writeHudFiles(const Simulator& sim, const std::string& svgPath);
std::string hudTextPathFor(const std::string& svgPath);

// Runs `frames` frames from the simulator's current frame on, applying the
// script around each; stops at the first failing command. progress, when
// given, is called after every frame with the number of frames done.
Status runFrames(Simulator& sim, const KeyScript* script, uint64_t frames,
                 const std::function<void(uint64_t done)>& progress = {});

}  // namespace sim
