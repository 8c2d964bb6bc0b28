// The crew keys and the crew-line texts of their results and of arrivals.
#include <cstdio>

#include "common/result_text.h"
#include "crew/crew.h"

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
// The placeholders take slot, function, name and age in this order; select() must pass them the
// same way.
constexpr char kSelected[] = "Slot %i %s \"%s\" aged %i Selected for EVA or Transfer, please press \"E\" to EVA";
constexpr char kAirlockOpen[] = "Airlock is now open";
constexpr char kAirlockClosed[] = "Airlock is now closed";
constexpr char kSoulsAboard[] = "%i souls aboard ship %s";

// The formats handed to snprintf below come only from the constant tables
// above; outside text only ever goes in as a %s argument.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

bool select(CrewManager& crew, int& sel, int delta, char* line, size_t size) {
    // The count is also 0 while the manager is not ready, so that case gets the same text as an
    // empty ship.
    const int count = crew.GetCrewCount();
    if (count == 0) {
        std::snprintf(line, size, "%s", kSelectNobody);
        return true;
    }
    // The selection stops at both ends and does not wrap: with 3 aboard, next on slot 2 stays on 2
    // and previous on slot 0 stays on 0. The line is written again either way.
    if (delta > 0 && sel < count - 1) ++sel;
    if (delta < 0 && sel > 0) --sel;
    std::snprintf(line, size, kSelected, sel, crew.GetCrewFunction(sel), crew.GetCrewName(sel), crew.GetCrewAge(sel));
    return true;
}

}  // namespace

// True means that line holds a new text to show. Starting the add-crew dialog gives false, since
// its outcome is written only by a later per-frame step.
bool RunCrewKey(CrewKeyAction action, CrewManager& crew, CrewAddDialog& dialog, int& crewSel, const char* shipName,
                char* line, size_t size) {
    switch (action) {
        case CrewKeyAction::kAddCrew:
            return AddCrewDialogStep(dialog, crew, 1, line, size);
        case CrewKeyAction::kEva: {
            // The name points into the roster slot that a departure refills or clears. The text
            // therefore uses GetLastEvaName, which the manager keeps as its own copy.
            const int r = crew.EvaCrewMember(crew.GetCrewName(crewSel));
            const char* text = TextForResult(kEvaTexts, r);
            if (!text) return false;
            // Only the two success texts contain a %s; the error texts leave the extra argument
            // unused, which snprintf allows.
            std::snprintf(line, size, text, crew.GetLastEvaName());
            // The last member moves into the freed slot, so the old index could now mean somebody
            // else: when slot 1 of A, B, C leaves, slot 1 holds C. A refused attempt keeps the
            // selection.
            if (r == kEvaDone || r == kEvaTransferred) crewSel = 0;
            return true;
        }
        case CrewKeyAction::kSelectNext:
            return select(crew, crewSel, +1, line, size);
        case CrewKeyAction::kSelectPrevious:
            return select(crew, crewSel, -1, line, size);
        case CrewKeyAction::kAirlock:
            crew.SetAirlockDoor(crew.GetAirlockDoor() == 0 ? 1 : 0);
            // The text follows the door as read back after the request, not the state that was
            // asked for.
            std::snprintf(line, size, "%s", crew.GetAirlockDoor() == 1 ? kAirlockOpen : kAirlockClosed);
            return true;
        case CrewKeyAction::kReport:
            // A null pointer must not reach %s, hence the empty text for a ship without a name.
            std::snprintf(line, size, kSoulsAboard, crew.GetCrewCount(), shipName ? shipName : "");
            return true;
    }
    return false;
}

bool FormatArrivalLine(const CrewManager& crew, int arrival, char* line, size_t size) {
    // The results for no arrival and for a manager not ready have no row in the table, so they
    // leave line untouched and return false.
    const char* text = TextForResult(kArrivalTexts, arrival);
    if (!text) return false;
    // The roster holds the name cleaned; the line shows it as received.
    char stored[kNameMax + 1];
    std::snprintf(stored, sizeof stored, "%s", crew.GetLastArrivalName());
    // The lookup has to use the same cleaning as AddCrewMember: an arrival named "O'Neil" is
    // stored as "O Neil" and would not be found under the received spelling.
    SanitizeCrewName(stored);
    std::snprintf(line, size, text, crew.GetCrewFunctionByName(stored), crew.GetLastArrivalName(),
                  crew.GetCrewAgeByName(stored));
    return true;
}

}  // namespace crew
