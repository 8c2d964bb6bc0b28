// Crew data shared by every ship of the class in the loaded module: the
// airlock records and the add-on's function table and version. Private to
// crew/.
#pragma once

#include <memory>

#include "host/api.h"

namespace crew {

constexpr int kAirlockLinkCount = 100;

// A crew vessel the arrival scan passes by until it has seen it outside the
// airlock box: one this ship's EVA made, or one already standing in the box
// at the ship's first frame (a member saved just after stepping out).
struct GuardEntry {
    OBJHANDLE vessel;
    bool seen;  // found inside the box by the scan under way
};
// Room the list has in the record itself; past that many it moves to a block
// of its own, twice as large each time.
constexpr int kGuardInline = 100;

struct AirlockLink {
    bool inUse;
    OBJHANDLE vessel;
    VESSEL* iface;
    ATTACHMENTHANDLE marker;
    bool airlockDefined;
    int door;  // 0 closed, 1 open
    float xMin, xMax, yMin, yMax, zMin, zMax;  // ship frame, metres
    int markerReserved;
    int freeSeats;
    // Arrival scan.
    double scanTimer;  // seconds of simulation time since the last scan
    OBJHANDLE pendingArrival;
    char arrivalName[40];  // at most 39 characters
    int arrivalAge, arrivalPulse, arrivalWeight;
    // The guarded crew vessels, as many as there are: in guardInline, or in
    // guardMore once they outgrew it (GuardEntries).
    GuardEntry guardInline[kGuardInline];
    std::unique_ptr<GuardEntry[]> guardMore;
    int guardCount;
    int guardCapacity;  // 0 stands for kGuardInline
    bool guardPrimed;  // the first frame's crew vessels in the box are in the list
};

// The first free record, taken and set up for vessel; -1 when all are in use.
int TakeAirlockLink(OBJHANDLE vessel);
void ReleaseAirlockLink(int index);
AirlockLink& Link(int index);
// Writes the three marker vectors from the record (when it has a marker).
void WriteMarker(AirlockLink& link);

// The guard list. GuardMakeRoom: room for one more entry, false when the
// memory could not be had. GuardAdd needs that room. GuardFind: the entry's
// index or -1. GuardPrune drops every entry the finished scan did not find
// inside the box (gone, taken, or outside) and clears the marks.
GuardEntry* GuardEntries(AirlockLink& link);
bool GuardMakeRoom(AirlockLink& link);
void GuardAdd(AirlockLink& link, OBJHANDLE vessel);
int GuardFind(const AirlockLink& link, OBJHANDLE vessel);
void GuardRemove(AirlockLink& link, int index);
void GuardPrune(AirlockLink& link);

// Add-on files.
int CheckUmmuInstalled();   // 1 installed, -999 not
double ReadUmmuVersion();   // cached once read; -1 when the file cannot be opened
void BuildCrewFunctionTableOnce();
void ResetAddonFileState();
void ResetAirlockLinks();

}  // namespace crew
