// The recorders of a run's events that karvex-sim offers: the JSON Lines log
// (--log), the terminal lines (-v), and the tally behind the summary that
// ends every run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/events.h"
#include "core/simulator.h"

namespace sim {

// One event as a JSON object on one line, with its newline:
// {"frame":N,"t":SECONDS,"kind":"key","vessel":"NAME",...its fields}.
// Texts are escaped; bytes that are not UTF-8 are written as the characters
// of the same number. out is replaced.
void eventJson(const Event& event, std::string& out);

// One event as a line for a person, with its newline:
// "f 215  t 3.58  Karvex  key Ctrl+F12 down (taken)". out is replaced.
void eventLine(const Event& event, std::string& out);

// The text an `expect event KIND "TEXT"` looks for: the event's terminal
// line after the frame and time (vessel, kind and what it says).
std::string eventSearchText(const Event& event);

// Writes every event as a JSON line. The log goes to a temporary file beside
// its target and is renamed into place by finish(), as every output of a
// run, so a run that fails half-way leaves the old log whole.
class JsonLinesLog : public EventSink {
public:
    JsonLinesLog() = default;
    ~JsonLinesLog() override;
    JsonLinesLog(const JsonLinesLog&) = delete;
    JsonLinesLog& operator=(const JsonLinesLog&) = delete;

    // Opens the temporary file beside hostPath; fails naming the path.
    Status open(const std::string& hostPath);
    // Puts the log in place; fails (and removes the temporary) when any
    // write failed.
    Status finish();

    void onEvent(const Event& event) override;

private:
    std::string target_, temporary_;
    FILE* file_ = nullptr;
    bool failed_ = false;
    std::string line_;  // reused for every event
};

// Prints every event as a terminal line to a stream (-v).
class EventPrinter : public EventSink {
public:
    explicit EventPrinter(FILE* out) : out_(out) {}
    void onEvent(const Event& event) override;

private:
    FILE* out_;
    std::string line_;
};

// What the summary counts of the events.
class RunTally : public EventSink {
public:
    void onEvent(const Event& event) override;
    uint64_t made = 0, removed = 0, messages = 0, violations = 0;
};

// What the summary at the end of a run says.
struct RunSummary {
    std::string scenario;
    uint64_t frames = 0;
    double simSeconds = 0, wallSeconds = 0;
    RunTally tally;
    std::vector<std::string> outputs;  // files written, in the order written
    std::string writeDir;              // the write folder, when anything was written there
    size_t warnings = 0;
    size_t expectations = 0, expectationsHeld = 0;
};

// The summary as lines, each with its newline, each starting "karvex-sim: ".
std::string formatSummary(const RunSummary& summary);

}  // namespace sim
