// The crew keys, the crew's share of the ship's frame, and the crew-line
// texts of their results.
#include <cstdio>

#include "common/result_text.h"
#include "crew/ship_crew.h"

namespace crew {
namespace {

// %s is the name of the member who left.
constexpr ResultText kEvaTexts[] = {
    {kEvaTransferred, "Transfer to docked ship Ok - %s transfered"},
    {kEvaDone, "EVA OK - %s left the ship"},
    {kEvaNobodyAboard, "Error, no one on board, unable to EVA"},
    {kEvaAirlockClosed, "Error, airlock is closed, unable to EVA"},
    {kEvaDockedAirlockClosed, "Error, docked ship's airlock is closed, unable to transfer"},
    {kEvaDockedFull, "Error, docked ship is already full transfer failed"},
    {kEvaNoSuchMember, "Error, no crew by this name in ship"},
    {kEvaDockedNoMarker, "Error, docked ship do not use UMmu 2.0, ask author to add it"},
    {kEvaMiscError, "Misc error with UMMU install it again"},
};
// Function, name and age of the member who came aboard.
constexpr ResultText kArrivalTexts[] = {
    {kArrivalAirlock, "%s \"%s\" aged %i entered into our ship"},
    {kArrivalTransfer, "%s \"%s\" aged %i was transfered to our ship"},
};

constexpr char kSelectNobody[] = "Sorry no one aboard unable to select";
constexpr char kSelected[] = "Slot %i %s \"%s\" aged %i Selected for EVA or Transfer, please press \"E\" to EVA";
constexpr char kAirlockOpen[] = "Airlock is now open";
constexpr char kAirlockClosed[] = "Airlock is now closed";
constexpr char kSoulsAboard[] = "%i souls aboard ship %s";

// The formats handed to snprintf below come only from the constant tables
// above; outside text only ever goes in as a %s argument.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

// The dialog's turn (1 starts it, 0 is its per-frame turn); the line changes
// only when the dialog has something to say.
void DialogTurn(ShipCrew& c, int argument) {
    char text[kLineSize];
    if (AddCrewDialogStep(c.dialog, c.crew, argument, text, sizeof text)) c.line.Printf("%s", text);
}

// E: the selected member leaves; a result without a text leaves the line as
// it was.
void SendOut(ShipCrew& c) {
    const int r = c.crew.EvaCrewMember(c.crew.GetCrewName(c.selected));
    const char* text = TextForResult(kEvaTexts, r);
    if (!text) return;
    std::snprintf(c.line.Post(), kLineSize, text, c.crew.GetLastEvaName());
    if (r == kEvaDone || r == kEvaTransferred) c.selected = 0;
}

// 1 and 2: the selection moves by delta within the roster and is shown, also
// when it stood at the end already.
void Select(ShipCrew& c, int delta) {
    const int count = c.crew.GetCrewCount();
    if (count == 0) {
        c.line.Printf("%s", kSelectNobody);
        return;
    }
    int& sel = c.selected;
    if (delta > 0 && sel < count - 1) ++sel;
    if (delta < 0 && sel > 0) --sel;
    c.line.Printf(kSelected, sel, c.crew.GetCrewFunction(sel), c.crew.GetCrewName(sel), c.crew.GetCrewAge(sel));
}

void SwitchAirlock(ShipCrew& c) {
    c.crew.SetAirlockDoor(c.crew.GetAirlockDoor() == 0 ? 1 : 0);
    c.line.Printf("%s", c.crew.GetAirlockDoor() == 1 ? kAirlockOpen : kAirlockClosed);
}

void ReportCount(ShipCrew& c) {
    const char* name = c.ship.GetName();
    c.line.Printf(kSoulsAboard, c.crew.GetCrewCount(), name ? name : "");
}

constexpr KeyRow<ShipCrew> kCrewKeys[] = {
    // key       modifiers            what                                                        action
    {OAPI_KEY_M, KeyModifiers::kNone, "add a crew member (input boxes for name, age, function)",  [](ShipCrew& c) { DialogTurn(c, 1); }},
    {OAPI_KEY_E, KeyModifiers::kNone, "send the selected member out (EVA) or to the docked ship", SendOut},
    {OAPI_KEY_1, KeyModifiers::kNone, "select the next crew member",                              [](ShipCrew& c) { Select(c, +1); }},
    {OAPI_KEY_2, KeyModifiers::kNone, "select the previous crew member",                          [](ShipCrew& c) { Select(c, -1); }},
    {OAPI_KEY_A, KeyModifiers::kNone, "open or close the airlock",                                SwitchAirlock},
    {OAPI_KEY_S, KeyModifiers::kAny,  "report how many are aboard",                               ReportCount},
};

}  // namespace

std::span<const KeyRow<ShipCrew>> CrewKeyRows() { return kCrewKeys; }

void ArrivalStep(ShipCrew& c) {
    const int arrival = c.crew.ProcessArrivals();
    char text[kLineSize];
    if (arrival > 0 && FormatArrivalLine(c.crew, arrival, text, sizeof text)) c.line.Printf("%s", text);
}

void AirlockStep(ShipCrew& c, bool doorOpen) { c.crew.SetAirlockDoor(doorOpen ? 1 : 0); }

void DialogStep(ShipCrew& c) { DialogTurn(c, 0); }

void NoticeStep(ShipCrew& c, const char* displayName) { c.crew.UpdateCrewNotices(displayName); }

bool FormatArrivalLine(const CrewManager& crew, int arrival, char* line, size_t size) {
    const char* text = TextForResult(kArrivalTexts, arrival);
    if (!text) return false;
    // The roster holds the name cleaned; the line shows it as received.
    char stored[kNameMax + 1];
    std::snprintf(stored, sizeof stored, "%s", crew.GetLastArrivalName());
    SanitizeCrewName(stored);
    std::snprintf(line, size, text, crew.GetCrewFunctionByName(stored), crew.GetLastArrivalName(),
                  crew.GetCrewAgeByName(stored));
    return true;
}

}  // namespace crew
