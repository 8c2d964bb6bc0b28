// The ship's crew and cargo set-up values, which class set-up hands both
// managers before it defines the ship: the hold's 40 slots and its settings,
// the airlock, the EVA point, the seats and the default crew. A test or
// benchmark ship that carries a manager sets it up from these too.
#pragma once

#include "cargo/cargo_manager.h"
#include "crew/crew.h"
#include "host/api.h"

// The hold's 40 slots, in declaration order: slot = 20 * side + 5 * row +
// column, side 0 on the left (x < 0), rows running aft. Positions in metres,
// ship frame; no slot turns its cargo.
struct CargoSlotRow {
    int slot;
    VECTOR3 position;
};
inline constexpr CargoSlotRow kCargoSlots[] = {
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

// The hold's settings, made in this order after the slots.
inline constexpr double kCargoReleaseVelocity = 0.01;     // push of 2 m/s^2 for one step in flight
inline constexpr double kMaxCargoMass = 500000;           // kg in the whole hold
inline constexpr int kGrappleRange = 250;                 // m
inline constexpr VECTOR3 kCargoReleaseBase{0, 0, -210};   // m, ship frame: first ground release point, behind the ship

// The crew: the airlock box in the ship frame (metres; the door starts open),
// the EVA point, the seats and the four members of the default crew.
inline constexpr float kAirlockBox[6] = {-2.0f, 2.0f, 9.1293f, 13.123f, -197.25f, 8.0f};
inline constexpr VECTOR3 kEvaPoint{0, 11.212, -192.0};
inline constexpr int kShipSeats = 20;
struct DefaultMember {
    const char* name;
    int age, pulse, weight;
    const char* function;
};
inline constexpr DefaultMember kDefaultCrew[] = {
    // name     age pulse kg  function
    {"Marek",   51, 65,   79, "Capt"},
    {"Voss",    41, 65,   68, "Doc"},
    {"Petra",   25, 65,   54, "Tech"},
    {"Tam",     25, 65,   79, "Eng"},
};
// The docking port a transfer goes through: port 0, at the airlock's aft face.
inline constexpr VECTOR3 kCrewDockPos{0, 11.212, -197.25}, kCrewDockDir{0, 0, -1}, kCrewDockRot{0, 1, 0};

// Init with the ship's handle, the 40 slots unturned, then the settings.
void SetUpShipHold(CargoManager& hold, OBJHANDLE ship);
// The settings alone, in their order.
void SetShipHoldSettings(CargoManager& hold);
// InitCrew with the ship's handle, the airlock with its marker, the EVA
// point, the seats and the default crew, on a freshly made ship.
void SetUpShipCrew(crew::CrewManager& crew, OBJHANDLE ship);
