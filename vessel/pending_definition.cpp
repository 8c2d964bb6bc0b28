// Placeholder definitions that keep the module linking while these pieces are
// written. Each is replaced by its real definition and this file is deleted.
#include "vessel/Karvex.h"

Karvex::Karvex(OBJHANDLE hVessel, int flightmodel) : VESSEL2(hVessel, flightmodel) {}
Karvex::~Karvex() {}
void Karvex::clbkSetClassCaps(FILEHANDLE) {}
void Karvex::clbkVisualCreated(VISHANDLE, int) {}
void Karvex::DefinePhysics() {}
void Karvex::DefineAttachments() {}
void Karvex::DefineLights() {}
void Karvex::DefinePropulsion() {}
void Karvex::DefineMeshes() {}
void Karvex::ApplyStrobes() {}
void Karvex::SelectBayIndicator() {}
void Karvex::CreateAnimations() {}
void Karvex::UpdateBayOccupancy() {}
void Karvex::StepSpin() {}
DLLCLBK VESSEL* ovcInit(OBJHANDLE h, int f) { return new Karvex(h, f); }
DLLCLBK void ovcExit(VESSEL* v) { delete static_cast<Karvex*>(v); }
