// Crew and cargo set-up at class set-up, and the two notification lines that
// every user-facing message goes through.
#include <iterator>

#include "vessel/Karvex.h"

namespace {

// The hold's 40 slots, in declaration order: slot = 20 * side + 5 * row +
// column, side 0 on the left (x < 0), rows running aft. Positions in metres,
// ship frame; no slot turns its cargo.
struct CargoSlotRow {
    int slot;
    VECTOR3 position;
};
constexpr CargoSlotRow kCargoSlots[] = {
    // slot  x         y       z
    { 0, { -9.4601, 9.5488,  -174.31}},
    { 1, { -7.8834, 9.5488,  -174.31}},
    { 2, { -6.3067, 9.5488,  -174.31}},
    { 3, { -4.6315, 9.5488,  -174.31}},
    { 4, { -3.0548, 9.5488,  -174.31}},
    { 5, { -9.4601, 9.5488,  -175.94}},
    { 6, { -7.8834, 9.5488,  -175.94}},
    { 7, { -6.3067, 9.5488,  -175.94}},
    { 8, { -4.6315, 9.5488,  -175.94}},
    { 9, { -3.0548, 9.5488,  -175.94}},
    {10, { -9.4601, 9.5488,  -177.57}},
    {11, { -7.8834, 9.5488,  -177.57}},
    {12, { -6.3067, 9.5488,  -177.57}},
    {13, { -4.6315, 9.5488,  -177.57}},
    {14, { -3.0548, 9.5488,  -177.57}},
    {15, { -9.4601, 9.5488,  -179.09}},
    {16, { -7.8834, 9.5488,  -179.09}},
    {17, { -6.3067, 9.5488,  -179.09}},
    {18, { -4.6315, 9.5488,  -179.09}},
    {19, { -3.0548, 9.5488,  -179.09}},
    {20, {  9.4601, 9.5488,  -174.31}},
    {21, {  7.8834, 9.5488,  -174.31}},
    {22, {  6.3067, 9.5488,  -174.31}},
    {23, {  4.6315, 9.5488,  -174.31}},
    {24, {  3.0548, 9.5488,  -174.31}},
    {25, {  9.4601, 9.5488,  -175.94}},
    {26, {  7.8834, 9.5488,  -175.94}},
    {27, {  6.3067, 9.5488,  -175.94}},
    {28, {  4.6315, 9.5488,  -175.94}},
    {29, {  3.0548, 9.5488,  -175.94}},
    {30, {  9.4601, 9.5488,  -177.57}},
    {31, {  7.8834, 9.5488,  -177.57}},
    {32, {  6.3067, 9.5488,  -177.57}},
    {33, {  4.6315, 9.5488,  -177.57}},
    {34, {  3.0548, 9.5488,  -177.57}},
    {35, {  9.4601, 9.5488,  -179.09}},
    {36, {  7.8834, 9.5488,  -179.09}},
    {37, {  6.3067, 9.5488,  -179.09}},
    {38, {  4.6315, 9.5488,  -179.09}},
    {39, {  3.0548, 9.5488,  -179.09}},
};
static_assert(std::size(kCargoSlots) == cargo::kSlotCount, "one row per slot of the hold");

constexpr VECTOR3 kNoSlotRotation{0, 0, 0};           // degrees
constexpr double kCargoReleaseVelocity = 0.01;        // push of 2 m/s^2 for one step in flight
constexpr double kMaxCargoMass = 500000;              // kg in the whole hold
constexpr int kGrappleRange = 250;                    // m
constexpr VECTOR3 kCargoReleaseBase{0, 0, -210};      // m, ship frame: first ground release point, behind the ship

constexpr char kCargoGreeting[] =
    "Cargo key: C/SHF+C = grapple/release, 9/SHF+9 = add cargo from disk, 8=infos on cargos";
constexpr char kCrewGreeting[] = "Welcome aboard ! E=EVA 1,2=select UMmu A=Open/Close airlock S=info M=add crew";
static_assert(sizeof(kCargoGreeting) <= cargo::kLineSize && sizeof(kCrewGreeting) <= crew::kLineSize,
              "the greetings fit their lines uncut");

}  // namespace

// Runs first in class set-up: the cargo manager and then the crew manager are
// brought into service and each greets the user on its line.
void Karvex::SetupCrewAndCargo() {
    // Without the cargo add-on Init fails and the rest is ignored; the line
    // still greets.
    cargo_mgr.Init(GetHandle());
    for (const CargoSlotRow& row : kCargoSlots) cargo_mgr.DeclareCargoSlot(row.slot, row.position, kNoSlotRotation);
    cargo_mgr.SetReleaseVelocity(kCargoReleaseVelocity);
    cargo_mgr.SetMaxCargoMass(kMaxCargoMass);
    cargo_mgr.SetGrappleRange(kGrappleRange);
    cargo_mgr.SetReleasePosition(kCargoReleaseBase);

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
