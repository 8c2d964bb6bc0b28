// Crew and cargo set-up at class set-up, and the two notification lines that
// every user-facing message goes through.
#include "vessel/Karvex.h"

namespace {

constexpr char kCargoGreeting[] =
    "Cargo key: C/SHF+C = grapple/release, 9/SHF+9 = add cargo from disk, 8=infos on cargos";
constexpr char kCrewGreeting[] = "Welcome aboard ! E=EVA 1,2=select UMmu A=Open/Close airlock S=info M=add crew";
static_assert(sizeof(kCargoGreeting) <= kCargoMsgSize && sizeof(kCrewGreeting) <= kCrewMsgSize,
              "the greetings fit their lines uncut");

}  // namespace

// Runs first in class set-up: the cargo manager and then the crew manager are
// brought into service and each greets the user on its line.
void Karvex::SetupCrewAndCargo() {
    // Cargo manager, when it lands, in this order: Init with GetHandle(); the
    // 40 slot declarations (slot = 20 * side + 5 * row + column, rotation 0);
    // SetReleaseVelocity(0.01), SetMaxCargoMass(500000), SetGrappleRange(250),
    // SetReleasePosition((0, 0, -210)).

    cargo_msg.text[0] = '\0';
    cargo_msg.timer = 0.0;
    cargo_sel = -1;
    cargo_msg.Printf("%s", kCargoGreeting);

    // The airlock with its marker, the EVA point, 20 seats and the default
    // crew. The definition sets the empty mass afterwards, so the host's
    // figure starts without the default crew's 280 kg.
    crew_add.stage = 0;
    crew::SetUpShipCrew(crew_mgr, GetHandle());

    crew_msg.timer = 0.0;
    crew_sel = 0;
    crew_msg.text[0] = '\0';
    crew_msg.Printf("%s", kCrewGreeting);
}
