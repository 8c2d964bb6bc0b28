// Vessels that a ship of this module took aboard (a crew vessel through the
// airlock, a cargo into the hold) or deleted in the current frame. The host
// removes a deleted vessel only when the frame ends, so until then it is still
// in the vessel list; without this table a second ship's arrival scan, or a
// second grapple in the same frame, would take the same member or cargo again.
//
// Module-wide and shared by every ship, on the host's one thread. Fixed size:
// noting and asking allocate nothing.
#pragma once

#include "host/api.h"

namespace taken {

// Room for the vessels a frame can take: one arrival per ship and scan, one
// cargo per grapple key. When the ring wraps, the oldest entry goes; entries
// older than the frame before mean nothing any more.
inline constexpr int kCapacity = 256;

struct Entry {
    OBJHANDLE vessel;
    double simTime;  // when it was taken, seconds of simulation time
};

struct Table {
    Entry entries[kCapacity]{};
    int next = 0;
    double lastNoted = -1;  // the time of the newest entry; below 0 while there is none
};

inline Table& table() {
    static Table t;
    return t;
}

// Keys are handled before the frame's time step and post-steps after it, and
// the deletion takes effect at the start of the next frame: an entry counts
// from its own time through the next step, whichever callback asks.
inline bool Counts(const Entry& e, double now, double step) {
    return e.vessel != nullptr && e.simTime <= now && now - e.simTime <= 2 * step;
}

inline void Note(OBJHANDLE vessel) {
    Table& t = table();
    t.lastNoted = oapiGetSimTime();
    t.entries[t.next] = Entry{vessel, t.lastNoted};
    t.next = (t.next + 1) % kCapacity;
}

// Whether a ship of this module took or deleted the vessel in this frame.
// Scans ask it of every vessel; while the newest entry no longer counts
// (nothing was taken lately, the common case) none does, and the table is
// not walked.
inline bool WasTaken(OBJHANDLE vessel) {
    const Table& t = table();
    if (vessel == nullptr || t.lastNoted < 0) return false;
    const double now = oapiGetSimTime(), step = oapiGetSimStep();
    if (now - t.lastNoted > 2 * step) return false;
    for (const Entry& e : t.entries)
        if (e.vessel == vessel && Counts(e, now, step)) return true;
    return false;
}

// Deletes the vessel (no new camera target) and notes it as taken.
inline bool Delete(OBJHANDLE vessel) {
    Note(vessel);
    return oapiDeleteVessel(vessel, nullptr);
}

// What loading the module anew gives: nothing taken.
inline void Reset() { table() = Table{}; }

}  // namespace taken
