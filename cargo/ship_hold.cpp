// The cargo keys and the texts of their results on the cargo line, and the
// hold's share of the ship's frame.
#include "cargo/ship_hold.h"

#include <cstdio>

#include "common/result_text.h"

namespace cargo {
namespace {

// One text can cover several causes: kBadConfig stands for a bad file, a missing mesh and an
// undeclared slot alike. GrappleText hands over kGrappleOther for codes with no row here.
constexpr ResultText kGrappleTexts[] = {
    {kDone,         "Cargo grappled"},
    {kNothing,      "No cargo in range"},
    {kTooHeavy,     "cargo exceed maximum mass"},
    {kBadConfig,    "bad config, mesh not found or slot not declared"},
    {kSlotTaken,    "Can't grapple cargo, slot not empty"},
    {kDoorsClosed,  "Can't grapple cargo,doors closed "},
    {kShipFull,     "Can't grapple cargo,Ship full"},
};
constexpr char kGrappleOther[] = "Misc error Unable to grapple cargo";

constexpr char kAdded[] = "Cargo added to ship";
constexpr char kNotAddedAuto[] = "Cargo not added (ship full or weight excess ?)";
// Shown when the ship named a slot itself, so that slot being occupied is one more possible cause.
constexpr char kNotAddedSlot[] = "Cargo not added (slot full ship full or weight excess ?)";
constexpr char kReleased[] = "Cargo released";
constexpr char kNotReleased[] = "Cargo not released (empty slot, no cargo aboard?)";

constexpr char kSelectedFormat[] = "%s - selected";
// The mass is rounded to whole kilograms: 3 cargos of 1250.4 kg in all give "3 cargos aboard.
// Total cargos weight: 1250kg".
constexpr char kReportFormat[] = "%i cargos aboard. Total cargos weight: %.0fkg";

// The command is a template argument so that each key row can hold a plain function taking just
// the ShipHold. The text goes straight into the buffer that the line's Post() returns.
template <Command C>
void Post(ShipHold& t) {
    RunCargoCommand(t.hold, C, t.slot, t.line.Post(), NotificationLine<kLineSize>::kSize);
}

// Every cargo key posts its result on the cargo line.
constexpr KeyRow<ShipHold> kCargoKeys[] = {
    // key       modifiers                   what                                               action
    {OAPI_KEY_9, KeyModifiers::kNone,        "select the next cargo file on disk",              Post<Command::kSelectNext>},
    {OAPI_KEY_9, KeyModifiers::kShiftNoCtrl, "add the selected cargo file's cargo to the hold", Post<Command::kAddSelected>},
    {OAPI_KEY_C, KeyModifiers::kNone,        "grapple the nearest cargo within 250 m",          Post<Command::kGrapple>},
    {OAPI_KEY_C, KeyModifiers::kShiftNoCtrl, "release a cargo from the hold",                   Post<Command::kRelease>},
    {OAPI_KEY_8, KeyModifiers::kNone,        "report the cargo aboard and its weight",          Post<Command::kReport>},
};

}  // namespace

// The span refers to an array of static storage, so it stays valid after the return.
std::span<const KeyRow<ShipHold>> CargoKeyRows() { return kCargoKeys; }

void DoorStep(CargoManager& hold, bool doorOpen) { hold.SetSlotDoorState(doorOpen ? 1 : 0, kAutoSlot); }

void NoticeStep(CargoManager& hold, const char* displayName) { hold.UpdateNotices(displayName); }

const char* GrappleText(int code) {
    return TextForResult(kGrappleTexts, code, kGrappleOther);
}

// The failure code itself is not shown; automaticSlot alone decides between the two wordings.
const char* AddText(int code, bool automaticSlot) {
    if (code == kDone) return kAdded;
    return automaticSlot ? kNotAddedAuto : kNotAddedSlot;
}

// Tests for nonzero, not for kDone as AddText does, so every nonzero code reads as released.
const char* ReleaseText(int code) { return code != 0 ? kReleased : kNotReleased; }

void RunCargoCommand(CargoManager& hold, Command command, int slot, char* line, size_t size) {
    // With no room for a text the command is not run either, so the hold stays as it was. From
    // here on size is at least 1, which snprintf needs to end a cut text with its zero.
    if (line == nullptr || size == 0) return;
    switch (command) {
        case Command::kSelectNext:
            std::snprintf(line, size, kSelectedFormat, hold.SelectNextCargoConfig());
            break;
        case Command::kAddSelected:
            std::snprintf(line, size, "%s", AddText(hold.AddCargoFromDisk(slot), slot == kAutoSlot));
            break;
        case Command::kGrapple:
            std::snprintf(line, size, "%s", GrappleText(hold.GrappleCargo(slot)));
            break;
        case Command::kRelease:
            std::snprintf(line, size, "%s", ReleaseText(hold.ReleaseCargo(slot)));
            break;
        case Command::kReport:
            std::snprintf(line, size, kReportFormat, hold.GetCargoCount(), hold.GetTotalCargoMass());
            break;
    }
}

}  // namespace cargo
