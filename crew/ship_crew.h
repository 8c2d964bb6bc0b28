// How the crew joins a ship: what its keys and its share of the frame work
// on (ShipCrew), its key rows, and the calls the ship's post-step makes at
// their places in the frame. A ship of any class that carries a crew manager
// joins it through these, as the Karvex does.
#pragma once

#include <span>

#include "common/key_rows.h"
#include "common/notification.h"
#include "crew/crew.h"
#include "host/api.h"

namespace crew {

// The crew notification line's size, zero included.
inline constexpr int kLineSize = 260;

// What of the ship the crew's keys and frame steps work on: the ship itself
// (its name goes into the count report), its roster, its add-crew dialog, the
// member selected for EVA or transfer, and the line the crew texts go on.
struct ShipCrew {
    VESSEL& ship;
    CrewManager& crew;
    CrewAddDialog& dialog;
    int& selected;
    NotificationLine<kLineSize>& line;
};

// M, E, 1, 2, A and S (the last with any modifiers, the others with none).
std::span<const KeyRow<ShipCrew>> CrewKeyRows();

// The crew's share of the ship's frame, in this order and at these places:
// first of all the arrivals, announced on the crew line; the ship's door
// state (open only when fully open) to the airlock, before the door moves;
// the add-crew dialog's turn; and last of all the add-on notices on the
// debug line. Each allocates nothing.
void ArrivalStep(ShipCrew& c);
void AirlockStep(ShipCrew& c, bool doorOpen);
void DialogStep(ShipCrew& c);
void NoticeStep(ShipCrew& c, const char* displayName);

// The arrival line for a ProcessArrivals result; false for results that post
// nothing.
bool FormatArrivalLine(const CrewManager& crew, int arrival, char* line, size_t size);

}  // namespace crew
