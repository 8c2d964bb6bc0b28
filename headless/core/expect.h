// Expectations of a key script ("140 expect hud \"Doc\""): what a run should
// show at the end of a frame, checked against what the simulator holds, so
// that a script fails when a behaviour stops doing what it did.
//
// The forms are the rows of expectForms(), which the parser reads and
// `karvex-sim --help` prints.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/events.h"
#include "core/simulator.h"

namespace sim {

enum class ExpectForm : uint8_t {
    Hud, NoHud, Debug, Vessel, NoVessel, Class, Focus, Line, NoLine, Mass, Status, Docked, Attached, Event,
};

struct ExpectFormRow {
    const char* word;  // after "expect"
    const char* args;  // as help shows them
    const char* help;  // what must hold; '\n' breaks it into lines
    ExpectForm form;
};

std::span<const ExpectFormRow> expectForms();

// Default tolerance of `expect mass`, kilograms: a mass that rounds to the
// whole kilogram given holds.
constexpr double kDefaultMassTolerance = 0.5;

struct Expectation {
    ExpectForm form = ExpectForm::Hud;
    std::string name;   // the vessel (the child of attached)
    std::string other;  // class, status word, mate, parent
    std::string text;   // what a text must contain
    double kg = 0, tolerance = kDefaultMassTolerance;
    int port = 0;
    std::optional<EventKind> kind;
};

// Parses the arguments after the word "expect". False with the reason in
// *why ("mass needs NAME KG [TOLERANCE]", "unknown expectation 'hdu' (did
// you mean 'hud'?)").
bool parseExpectation(std::string_view args, Expectation& out, std::string* why);

// The events since the window was last cleared, for `expect event`.
class EventWindow : public EventSink {
public:
    void onEvent(const Event& event) override;
    void clear() { seen_.clear(); }
    struct Seen {
        EventKind kind;
        uint64_t frame;
        std::string text;  // eventSearchText
    };
    const std::vector<Seen>& seen() const { return seen_; }

private:
    std::vector<Seen> seen_;
};

struct ExpectResult {
    bool held = false;
    std::string want, got;  // what was looked for and what was found instead, for the message
};

// Whether e holds in the simulator as it stands after its frame. events is
// the window of `expect event` (may be null when the script has none).
ExpectResult checkExpectation(const Simulator& sim, const Expectation& e, const EventWindow* events);

// "no vessel "NAME" (did you mean "NEAR"?)" or, without a near name, the
// vessels there are: what an expectation or a script command got when NAME
// is not there.
std::string noVessel(const Simulator& sim, const std::string& name);

// "FILE:LINE: expect failed at frame N: want ..., got ..."
std::string expectFailure(std::string_view file, int line, uint64_t frame, const ExpectResult& r);

// A vessel's block of a saved scenario text: its lines between "NAME:CLASS"
// and "END", without their leading blanks; empty when it has none.
std::vector<std::string> vesselBlockLines(std::string_view scenarioText, std::string_view vessel);
// Every vessel's block of a saved scenario text, by vessel name.
std::unordered_map<std::string, std::vector<std::string>> vesselBlocks(std::string_view scenarioText);

}  // namespace sim
