// The parts a World owns besides its vessels and bodies: the clock and its
// chance, the pilot's input, the HUD recorder, the scenario reader and
// writer, the faults a test or script asks for, and the classes, modules,
// meshes and textures known by name.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "core/simulator.h"

namespace sim {

// The date a world starts at, and the one a scenario without a date gets.
constexpr double kDefaultMjd = 51544.5;

// Simulation and real time, and the chance oapiRand draws.
struct Clock {
    uint64_t frame = 0;  // frames run so far
    double simTime = 0;
    double sysTime = 0;
    double lastStep = 0;  // the step of the last frame, what oapiGetSimStep reports
    double step = 0.05;   // the step of the next frame
    double mjd = kDefaultMjd;

    uint64_t rngState = 0;
    std::deque<double> scripted;  // draws to replay before the seeded sequence goes on

    // One frame of dt seconds of simulation and realStep seconds of real time.
    void advance(double dt, double realStep);
    // Back to frame 0 at the date, as a loaded scenario starts.
    void restart(double startMjd);
    double rand();  // uniform in [0, 1)
};

struct KeyEvent {
    DWORD key;
    bool down;
    std::vector<DWORD> heldWith;
    bool isCode;
    int value;
};

// The keyboard, the input box and the camera: what the pilot does.
struct Input {
    std::vector<KeyEvent> keyQueue;  // buffered events for the next frame
    std::array<char, OAPI_KEYSTATE_SIZE> held{};
    std::array<int, OAPI_KEYSTATE_SIZE> holdFrames{};  // frames a held key stays down; 0: until let go
    std::array<char, OAPI_KEYSTATE_SIZE> keyScratch{};  // the state handed with one event
    int codeValue = 0;                                  // the value handed with a code event

    bool boxOpen = false;
    std::string boxTitle;
    InputBoxClbk boxClbk = nullptr;
    void* boxUser = nullptr;

    double aperture = 20.0 * 3.14159265358979323846 / 180.0;
    bool cameraInternal = true;

    void openBox(const char* title, InputBoxClbk clbk, void* user);
    void closeBox();
    // Counts the held-for-N-frames keys down, letting go those whose time is up.
    void countDownHeld();
};

constexpr COLORREF kHostHudColour = RGB(0, 200, 255);

// The HUD as the last draw left it, and the debug line.
struct HudRecorder {
    bool on = true;    // the pilot's HUD switch
    HudRecord record;  // the last one drawn
    bool open = false;  // a draw is under way: the device context is valid
    COLORREF colour = kHostHudColour;
    char debug[OAPI_DEBUGSTRING_SIZE] = {};

    // A draw of frame on a screen of w by h pixels begins and ends.
    void begin(uint64_t frame, int w, int h);
    void end();
    void text(int x, int y, const char* text, int len);
    void pixel(int x, int y, COLORREF c) { record.pixels.push_back(HudPixel{x, y, c}); }
    // Forgets the last draw, as a new world has drawn nothing.
    void clear();

private:
    size_t textsUsed_ = 0;  // texts of this draw; the rest of record.texts is reused storage
    // Records of earlier draws that had more texts, kept with their buffers
    // so that a HUD whose text count changes from frame to frame allocates nothing.
    std::vector<HudText> spareTexts_;
};

// Scenario lines handed to one vessel's clbkLoadStateEx.
constexpr size_t kScenarioLineBuffer = 512;  // longer lines are cut

// The scenario block being read or written, and what a scenario holds
// besides its vessels.
struct ScenarioIO {
    // Reading: the block's lines, their 1-based file line numbers, and the
    // buffer the current line is handed out in.
    const std::vector<std::string>* lines = nullptr;
    const std::vector<size_t>* numbers = nullptr;
    size_t next = 0;
    std::array<char, kScenarioLineBuffer> buffer{};
    bool readerOpen = false;
    std::string loadFault;  // the first line of the block being read that the host refused
    WarningList warnings;   // the lines of the last scenario loaded that nobody took
    bool sawStatus = false;  // the block being read had a STATUS line the host took

    // Writing: the text the block goes into.
    std::string* out = nullptr;
    bool writerOpen = false;

    std::string desc;           // the description, written back as it stands
    std::string otherSections;  // sections the host does not read, written back as they stand
    std::string cameraTarget;   // the camera's TARGET, written back while it names a vessel or body

    void openReader(const std::vector<std::string>& blockLines, const std::vector<size_t>& lineNumbers);
    // The next line of the block with its leading blanks taken off; false at its end.
    bool nextLine(char*& line);
    // The file line of the line handed out last, 0 when none was.
    size_t currentLineNumber() const;
    // "  ITEM VALUE" onto the block; line breaks inside either become blanks.
    void writeItem(const char* item, const char* value);
};

// Failures a test or a script asks for.
struct Faults {
    bool failCreate = false;                // the next vessel creation fails
    bool hideNextInterface = false;         // the next vessel made is one whose interface the host does not give
    OBJHANDLE hiddenInterface = nullptr;    // that vessel
    std::vector<std::string> failedOpens;   // canonical root-relative paths
    std::vector<std::string> failedMeshes;  // lower case names

    bool openWillFail(const std::string& relative) const;
    bool meshFails(const std::string& name) const;
    // Whether this creation is to fail; the fault is used up.
    bool takeCreateFailure();
};

struct ClassEntry {
    std::string name;  // exact name, or prefix
    bool isPrefix = false;
    OVC_INIT init = nullptr;
    OVC_EXIT exit = nullptr;
};

struct ModuleEntry {
    std::string name;  // lower case module name
    void* handle = nullptr;
    OVC_INIT init = nullptr;
    OVC_EXIT exit = nullptr;
};

struct MeshTemplate {
    std::string name;
    int groups = 0;
};

// What the world knows by name: vessel classes, loaded modules, meshes and
// textures.
struct Registry {
    std::vector<ClassEntry> classes;
    std::vector<ClassEntry> builtins;
    std::vector<ModuleEntry> modules;
    std::vector<MeshTemplate> meshes;
    std::vector<std::string> textures;  // an exhaust names its texture by its place here
};

}  // namespace sim
