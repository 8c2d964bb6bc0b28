// Shared pieces of the fuzz targets: a private scratch folder per process, a
// simulator over a root with every class a scenario may name, a small ship
// class that carries a crew roster and a cargo hold, and the checks that turn
// a wrong result into a crash the fuzzer reports.
//
// Each target defines LLVMFuzzerTestOneInput. Built with libFuzzer it is
// fuzzed; otherwise replay_main.cpp runs it over the files of a corpus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cargo/cargo_manager.h"
#include "cargo/ship_hold.h"
#include "core/simulator.h"
#include "crew/crew.h"
#include "crew/ship_crew.h"

namespace fuzz {

// A folder of this process, made on first use and removed at exit. Every file
// a target writes goes below it.
const std::string& scratchDir();
// A fresh empty folder below scratchDir(), emptied again on every call.
std::string freshFolder(const std::string& name);

// Whether a check is on. KARVEX_FUZZ_SKIP holds a comma-separated list of
// check names that are off ("roundtrip,finite"): checks that fail on faults
// still being fixed can be held back without turning the target off.
bool checkEnabled(const char* name);

// Stops the process with a message; the fuzzer saves the input as a crash.
[[noreturn]] void fail(const char* check, const std::string& detail);

// The bundled root of the source tree.
std::string bundledRoot();

// A simulator over root with the stand-in add-ons, the Karvex and FuzzShip
// registered in-process. A host contract violation stops the process.
std::unique_ptr<sim::Simulator> makeSimulator(const std::string& root, const std::string& writeDir);

// A ship that owns a crew roster and a cargo hold and calls them the way the
// Karvex does: set-up in class set-up, their lines first in its scenario
// block, arrivals first and door state, notices last in every post-step.
class FuzzShip : public VESSEL2 {
public:
    FuzzShip(OBJHANDLE h, int fmodel) : VESSEL2(h, fmodel) {}
    void clbkSetClassCaps(FILEHANDLE) override;
    void clbkLoadStateEx(FILEHANDLE scn, void* status) override;
    void clbkSaveState(FILEHANDLE scn) override;
    void clbkPostStep(double, double, double) override;
    void clbkVisualCreated(VISHANDLE vis, int) override { hold.OnVisualCreated(vis); }

    crew::CrewManager crew;
    CargoManager hold;
    crew::CrewAddDialog dialog{};
    int selected = 0;
    NotificationLine<crew::kLineSize> line{};
};
FuzzShip* fuzzShip(const sim::Simulator& s, const std::string& name);

// A scenario around Earth with the given vessel blocks ("name:class ... END")
// and the focus on focusName.
std::string scenarioWith(const std::string& ships, const std::string& focusName);
// One vessel block in orbit at x metres from Earth's centre.
std::string orbitBlock(const std::string& name, const std::string& cls, double x, const std::string& lines = "");

// The input cut into lines at '\n' (a trailing '\r' kept: it is part of the line).
std::vector<std::string> splitLines(std::string_view text);

// Fails "finite" when the text holds a number the reader could not take back:
// "nan" or "inf" in any letter case as a word of its own.
void checkFiniteText(const char* what, const std::string& text);

// Takes bytes off the front of the input.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    bool empty() const { return p_ == end_; }
    uint8_t byte() { return p_ == end_ ? 0 : *p_++; }
    // Up to n bytes as a text.
    std::string text(size_t n);
    std::string rest() { return text(static_cast<size_t>(end_ - p_)); }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

// Runs the Karvex or FuzzShip save-load-save round trip: saved must load into
// a fresh simulator over the same folders and save to the same text.
void checkRoundTrip(const std::string& saved, const std::string& root, const std::string& writeDir);

}  // namespace fuzz
