// The module-wide airlock records. A ship takes the first free record at its
// crew set-up and gives it back when it is destroyed, so no two ships ever
// share one.
#include <algorithm>
#include <new>
#include <utility>

#include "common/taken_vessels.h"
#include "crew/crew.h"
#include "crew/module_state.h"
#include "host/outside_addons.h"

namespace crew {
namespace {
AirlockLink g_links[kAirlockLinkCount]{};

// A guardCapacity of 0 means the list is still in guardInline, with room for kGuardInline entries.
int GuardCapacity(const AirlockLink& l) { return l.guardCapacity > 0 ? l.guardCapacity : kGuardInline; }
const GuardEntry* GuardEntries(const AirlockLink& l) { return l.guardMore ? l.guardMore.get() : l.guardInline; }
}  // namespace

GuardEntry* GuardEntries(AirlockLink& l) { return l.guardMore ? l.guardMore.get() : l.guardInline; }

// Doubles the list when it is full. The entries are copied before guardMore is replaced, since
// GuardEntries must still give the old storage; when no memory is had, the old list stays as it
// was.
bool GuardMakeRoom(AirlockLink& l) {
    const int capacity = GuardCapacity(l);
    if (l.guardCount < capacity) return true;
    std::unique_ptr<GuardEntry[]> grown(new (std::nothrow) GuardEntry[2 * static_cast<size_t>(capacity)]);
    if (!grown) return false;
    std::copy(GuardEntries(l), GuardEntries(l) + l.guardCount, grown.get());
    l.guardMore = std::move(grown);
    l.guardCapacity = 2 * capacity;
    return true;
}

// Does nothing when the list is full, so GuardMakeRoom has to come first. The entry starts as seen
// and so outlives the next GuardPrune.
void GuardAdd(AirlockLink& l, OBJHANDLE vessel) {
    if (l.guardCount < GuardCapacity(l)) GuardEntries(l)[l.guardCount++] = GuardEntry{vessel, true};
}

int GuardFind(const AirlockLink& l, OBJHANDLE vessel) {
    const GuardEntry* e = GuardEntries(l);
    for (int i = 0; i < l.guardCount; ++i)
        if (e[i].vessel == vessel) return i;
    return -1;
}

// The last entry fills the gap, so the order is not kept and an index found earlier may now hold
// another vessel. The index must be that of a present entry.
void GuardRemove(AirlockLink& l, int index) {
    GuardEntry* e = GuardEntries(l);
    e[index] = e[--l.guardCount];
}

// Keeps the entries marked seen and clears their marks: with A seen and B not, B goes now, and A
// goes at the next prune unless a scan marks it again.
void GuardPrune(AirlockLink& l) {
    GuardEntry* e = GuardEntries(l);
    int kept = 0;
    for (int i = 0; i < l.guardCount; ++i)
        if (e[i].seen) e[kept++] = GuardEntry{e[i].vessel, false};
    l.guardCount = kept;
}

int TakeAirlockLink(OBJHANDLE vessel) {
    for (int i = 0; i < kAirlockLinkCount; ++i) {
        if (g_links[i].inUse) continue;
        g_links[i] = AirlockLink{};
        g_links[i].inUse = true;
        g_links[i].vessel = vessel;
        g_links[i].markerReserved = 1000;
        g_links[i].freeSeats = 1000;
        g_links[i].scanTimer = oapiRand();  // ships scan at different frames
        return i;
    }
    return -1;
}

void ReleaseAirlockLink(int index) {
    if (index >= 0 && index < kAirlockLinkCount) g_links[index] = AirlockLink{};
}

// The index is not checked: the -1 of a failed TakeAirlockLink must not get here.
AirlockLink& Link(int index) { return g_links[index]; }

void WriteMarker(AirlockLink& link) {
    if (!link.marker || !link.iface) return;
    link.iface->SetAttachmentParams(link.marker, _V(link.xMin, link.xMax, link.yMin),
                                    _V(link.yMax, link.zMin, link.zMax),
                                    _V(link.door, link.markerReserved, link.freeSeats));
}

void ResetAirlockLinks() {
    for (AirlockLink& l : g_links) l = AirlockLink{};
}

void ResetCrewModuleState() {
    ResetAirlockLinks();
    ResetAddonFileState();
    taken::Reset();
}

}  // namespace crew
