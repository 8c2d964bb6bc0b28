// Placeholder definitions that keep the module linking while these pieces are
// written. Each is replaced by its real definition and this file is deleted.
#include "vessel/Karvex.h"

void Karvex::clbkSaveState(FILEHANDLE scn) { VESSEL2::clbkSaveState(scn); }
void Karvex::clbkLoadStateEx(FILEHANDLE scn, void* status) { VESSEL2::clbkLoadStateEx(scn, status); }
void Karvex::clbkDrawHUD(int mode, const HUDPAINTSPEC* hps, HDC hdc) { VESSEL2::clbkDrawHUD(mode, hps, hdc); }
int Karvex::clbkConsumeDirectKey(char*) { return 0; }
int Karvex::clbkConsumeBufferedKey(DWORD, bool, char*) { return 0; }
void Karvex::ApplyView() {}
void Karvex::ToggleInsideView() {}
char* Karvex::PostCargoMessage() { return cargo_msg; }
char* Karvex::PostCrewMessage() { return crew_msg; }
void Karvex::SetupCrewAndCargo() {}
