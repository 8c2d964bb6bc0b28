// The add-crew dialog: three prompts of the host's input box (name, age,
// function), one open at a time; the member is added on the frame after the
// third answer.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "crew/crew.h"

namespace crew {
namespace {

// The input box callback goes from a prompt to its answer with ++d.stage, so each prompt value
// must be directly followed by its entered value. Odd stages wait for the next frame step, even
// ones above 0 for the user.
enum Stage : unsigned char {
    kIdle = 0,
    kStartRequested = 1,
    kNamePrompt = 2,
    kNameEntered = 3,
    kAgePrompt = 4,
    kAgeEntered = 5,
    kFunctionPrompt = 6,
    kFunctionEntered = 7,
};

// The longest answer plus its terminator takes 39 of the 40 bytes of a dialog field, so an
// accepted text is stored whole.
constexpr size_t kAnswerMin = 2, kAnswerMax = 38;  // characters
constexpr int kPromptWidth = 30;
constexpr int kTypedAgeMin = 5, kTypedAgeMax = 100;
constexpr int kAddedPulse = 70;
constexpr int kAddedWeight = 70;  // kg

constexpr char kNamePromptTitle[] = "Enter new crew's name (or escape)";
constexpr char kAgePromptTitle[] = "Enter crew's age";
constexpr char kFunctionPromptTitle[] = "Enter function (Capt,Sec,Vip,Sci,Doc,Tech,Crew,Pax)";

// The typed age: its leading decimal number (0 when there is none), kept
// within 5..100; a number too large for a long counts as above 100.
int typedAge(const char* text) {
    // The end pointer tells "no number at all" from a real one, and strtol stops at the first
    // character that does not fit: "abc" gives 5, "42 years" gives 42, "150" gives 100.
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text) return kTypedAgeMin;
    if (v < kTypedAgeMin) return kTypedAgeMin;
    if (v > kTypedAgeMax) return kTypedAgeMax;
    return static_cast<int>(v);
}

void prompt(const char* title, CrewAddDialog& d) {
    // The host keeps the address of d until the answer comes, so the dialog must stay alive and in
    // place while a prompt is open.
    oapiOpenInputBox(title, &OnCrewInputEntered, nullptr, kPromptWidth, &d);
}

}  // namespace

bool AddCrewDialogStep(CrewAddDialog& d, CrewManager& crew, int argument, char* line, size_t size) {
    if (argument == 1) {
        d = CrewAddDialog{};
        d.stage = kStartRequested;
        return false;
    }
    switch (d.stage) {
        case kStartRequested:
            // The stage is set before the box opens, so that the callback finds the field it has
            // to fill whenever it runs.
            d.stage = kNamePrompt;
            prompt(kNamePromptTitle, d);
            return false;
        case kNameEntered:
            d.stage = kAgePrompt;
            prompt(kAgePromptTitle, d);
            return false;
        case kAgeEntered:
            d.stage = kFunctionPrompt;
            prompt(kFunctionPromptTitle, d);
            return false;
        case kFunctionEntered: {
            // Back to idle before the attempt, so a refused member is not tried again on every
            // following frame.
            d.stage = kIdle;
            const int age = typedAge(d.age);
            if (crew.AddCrewMember(d.name, age, kAddedPulse, kAddedWeight, d.function) == 1) {
                std::snprintf(line, size, "Crew \"%s\" aged %i added to vessel", d.name, age);
            } else {
                std::snprintf(line, size, "%s", "ERROR: Crew not added (vessel full?)");
            }
            return true;
        }
        // A prompt that is closed without an answer keeps its stage; nothing more happens here
        // until argument 1 starts the dialog over.
        default:
            return false;
    }
}

bool OnCrewInputEntered(void*, char* text, void* usrdata) {
    if (!text || !usrdata) return false;
    // The count stops at 39, enough to tell that a text is too long without reading further.
    const size_t n = strnlen(text, kAnswerMax + 1);
    if (n < kAnswerMin || n > kAnswerMax) return false;
    auto& d = *static_cast<CrewAddDialog*>(usrdata);
    char* field = nullptr;
    switch (d.stage) {
        case kNamePrompt: field = d.name; break;
        case kAgePrompt: field = d.age; break;
        case kFunctionPrompt: field = d.function; break;
        // With no prompt open the text is accepted but stored nowhere, and the stage stays as it
        // is.
        default: return true;
    }
    std::snprintf(field, sizeof d.name, "%s", text);
    ++d.stage;
    return true;
}

}  // namespace crew
