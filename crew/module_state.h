// Crew data shared by every ship of the class in the loaded module: the
// airlock records and the add-on's function table and version. Private to
// crew/.
#pragma once

#include "host/api.h"

namespace crew {

constexpr int kAirlockLinkCount = 100;
// Crew vessels that stepped out of this ship and are still skipped by its
// arrival scan until they have once been outside the airlock box.
constexpr int kRecentEvaCount = 8;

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
    OBJHANDLE recentEva[kRecentEvaCount];
    int recentEvaNext;
};

// The first free record, taken and set up for vessel; -1 when all are in use.
int TakeAirlockLink(OBJHANDLE vessel);
void ReleaseAirlockLink(int index);
AirlockLink& Link(int index);
// Writes the three marker vectors from the record (when it has a marker).
void WriteMarker(AirlockLink& link);

// Add-on files.
int CheckUmmuInstalled();   // 1 installed, -999 not
double ReadUmmuVersion();   // cached once read; -1 when the file cannot be opened
void BuildCrewFunctionTableOnce();
void ResetAddonFileState();
void ResetAirlockLinks();

}  // namespace crew
