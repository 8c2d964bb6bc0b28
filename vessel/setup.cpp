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

    crew_add.stage = 0;
    // Crew manager, when it lands, in this order: InitCrew with GetHandle();
    // DefineAirlock(1, -2, 2, 9.1293, 13.123, -197.25, 8); SetEvaPlacement
    // ((0, 11.212, -192), (0, 0, 0)); SetCapacity(20); AddCrewMember for the
    // four members of the default crew.

    crew_msg.timer = 0.0;
    crew_sel = 0;
    crew_msg.text[0] = '\0';
    crew_msg.Printf("%s", kCrewGreeting);
}
