// Crew and cargo set-up at class set-up, and the two notification lines that
// every user-facing message goes through.
#include "vessel/setup.h"

#include <iterator>

#include "vessel/Karvex.h"

namespace {

static_assert(std::size(kCargoSlots) == cargo::kSlotCount, "one row per slot of the hold");

constexpr VECTOR3 kNoSlotRotation{0, 0, 0};  // degrees

constexpr char kCargoGreeting[] =
    "Cargo key: C/SHF+C = grapple/release, 9/SHF+9 = add cargo from disk, 8=infos on cargos";
constexpr char kCrewGreeting[] = "Welcome aboard ! E=EVA 1,2=select UMmu A=Open/Close airlock S=info M=add crew";
static_assert(sizeof(kCargoGreeting) <= cargo::kLineSize && sizeof(kCrewGreeting) <= crew::kLineSize,
              "the greetings fit their lines uncut");

}  // namespace

void SetUpShipHold(CargoManager& hold, OBJHANDLE ship) {
    // Without the cargo add-on Init fails and the rest is ignored.
    hold.Init(ship);
    for (const CargoSlotRow& row : kCargoSlots) hold.DeclareCargoSlot(row.slot, row.position, kNoSlotRotation);
    SetShipHoldSettings(hold);
}

void SetShipHoldSettings(CargoManager& hold) {
    hold.SetReleaseVelocity(kCargoReleaseVelocity);
    hold.SetMaxCargoMass(kMaxCargoMass);
    hold.SetGrappleRange(kGrappleRange);
    hold.SetReleasePosition(kCargoReleaseBase);
}

void SetUpShipCrew(crew::CrewManager& crew, OBJHANDLE ship) {
    crew.InitCrew(ship);
    const float* b = kAirlockBox;
    crew.DefineAirlock(1, b[0], b[1], b[2], b[3], b[4], b[5]);
    crew.SetEvaPlacement(kEvaPoint, _V(0, 0, 0));
    crew.SetCapacity(kShipSeats);
    for (const DefaultMember& m : kDefaultCrew) crew.AddCrewMember(m.name, m.age, m.pulse, m.weight, m.function);
}

// Runs first in class set-up: the cargo manager and then the crew manager are
// brought into service and each greets the user on its line.
void Karvex::SetupCrewAndCargo() {
    // Without the cargo add-on the hold stays inert; the line still greets.
    SetUpShipHold(cargo_mgr, GetHandle());

    cargo_msg.text[0] = '\0';
    cargo_msg.timer = 0.0;
    cargo_sel = -1;
    cargo_msg.Printf("%s", kCargoGreeting);

    // The airlock with its marker, the EVA point, 20 seats and the default
    // crew. The definition sets the empty mass afterwards, so the host's
    // figure starts without the default crew's 280 kg.
    crew_add.stage = 0;
    SetUpShipCrew(crew_mgr, GetHandle());

    crew_msg.timer = 0.0;
    crew_sel = 0;
    crew_msg.text[0] = '\0';
    crew_msg.Printf("%s", kCrewGreeting);
}
