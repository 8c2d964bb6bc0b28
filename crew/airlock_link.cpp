// The module-wide airlock records. A ship takes the first free record at its
// crew set-up and gives it back when it is destroyed, so no two ships ever
// share one.
#include "common/taken_vessels.h"
#include "crew/crew.h"
#include "crew/module_state.h"
#include "host/addons.h"

namespace crew {
namespace {
AirlockLink g_links[kAirlockLinkCount]{};
}  // namespace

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
