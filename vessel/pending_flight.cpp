// Placeholder definitions that keep the module linking while these pieces are
// written. Each is replaced by its real definition and this file is deleted.
#include "vessel/Karvex.h"

void Karvex::clbkPostStep(double, double, double) {}
void Karvex::CaptureStep() {}
void Karvex::FtlToggleSpool() {}
void Karvex::FtlCommand() {}
void Karvex::FtlFactorDown() {}
void Karvex::FtlFactorUp() {}
void Karvex::FtlCycleStepMode() {}
void Karvex::TogglePadMode() {}
void Karvex::FtlControllerStep() {}
void Karvex::FtlFuelUse() {}
void Karvex::FtlDisplace(double) {}
void Karvex::JumpSequenceStep() {}
void Karvex::UpdateBodyRange() {}
void Karvex::ScoopFuel() {}
void Karvex::SelectNextBay() {}
void Karvex::ToggleCaptureMode() {}
void Karvex::DetachSelectedBay() {}
bool Karvex::ReleaseBay(int, double) { return false; }
