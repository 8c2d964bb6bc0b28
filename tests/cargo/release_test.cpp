// Cargo leaving the hold, and the texts the cargo keys show.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>

#include "cargo/cargo_fixture.h"
#include "cargo/ship_hold.h"

namespace cargotest {
namespace {

// Follows cargo out of the hold: the name the new vessel gets, the refusals that keep the cargo
// aboard, and its place, attitude and motion in flight or on the ground. The last two tests go
// through the command layer and compare the texts it writes, first on a hold that was never set up
// and then on a working one. Peg is a bare vessel that does nothing but occupy a name; its class
// has to be registered after start() and before peg() creates one, and initPeg and exitPeg pair
// the new with its delete.
class Peg : public VESSEL2 {
public:
    Peg(OBJHANDLE h, int fmodel) : VESSEL2(h, fmodel) {}
};
VESSEL* initPeg(OBJHANDLE h, int fmodel) { return new Peg(h, fmodel); }
void exitPeg(VESSEL* v) { delete static_cast<Peg*>(v); }

// All pegs sit at the same point, as only their names matter. A failed ASSERT in here leaves this
// helper, not the test that called it, which would go on with the name still free.
void peg(const char* name) {
    VESSELSTATUS2 vs{};
    vs.version = 2;
    vs.rbody = oapiGetGbodyByIndex(1);
    vs.rpos = _V(8.0e6, 0, 0);
    ASSERT_NE(oapiCreateVesselEx(name, "Peg", &vs), nullptr) << name;
}

TEST_F(CargoTest, ReleasedCargoTakesTheLowestFreeName) {
    struct Case { const char* cargo; int taken; const char* prefix; const char* expected; };
    // Numbers count up from 01 after the prefix: with CARG01 and CARG02 taken, the crate becomes
    // CARG03. The rover has a prefix of its own in place of CARG.
    const Case cases[] = {
        {"Crate", 0, "CARG", "CARG01"},
        {"Crate", 2, "CARG", "CARG03"},
        {"Rover", 0, "Rover", "Rover01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        start();
        sim_->registerClass("Peg", &initPeg, &exitPeg);
        Hauler* h = ship();
        char name[16];
        for (int n = 1; n <= c.taken; ++n) {
            std::snprintf(name, sizeof name, "%s%02i", c.prefix, n);
            peg(name);
        }
        ASSERT_EQ(h->hold.LoadCargoIntoSlot(c.cargo, 0), cargo::kDone);
        EXPECT_EQ(h->hold.ReleaseCargo(-1), 1);
        const std::optional<sim::VesselView> v = sim_->vessel(c.expected);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->className, std::string("UCGO\\Cargos\\") + c.cargo);
    }
}

// Whatever the hold takes in it can let out again: a cargo name with ".."
// inside it is a file of the cargo folder like any other, and a force name
// that no vessel could carry is no force name.
TEST_F(CargoTest, EveryCargoTheHoldTakesCanBeReleased) {
    // Only a usable force name replaces CARG: Trk gives Trk01, while a name with a colon, a
    // semicolon or a control character is passed over and the cargo leaves as CARG01.
    struct Case { const char* cargo; const char* forceName; const char* expected; };
    const Case cases[] = {
        {"Two..Dots", "", "CARG01"},
        {"Colon", "Ro:ver", "CARG01"},
        {"Semicolon", ";Rover", "CARG01"},
        {"Control", "Ro\x01ver", "CARG01"},
        {"Plain", "Trk", "Trk01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cargo);
        start("cargo-root", true);
        {
            std::ofstream out(scratch_ / "Config" / "Vessels" / "UCGO" / "Cargos" / (std::string(c.cargo) + ".cfg"));
            out << "MeshName = UCGO\\Crate\nUcDescription = Test\nMass = 500\nP = 0 1 0  0 1 0  0 0 1  UCGOCG\n";
            if (c.forceName[0]) out << "ucForceName = " << c.forceName << "\n";
        }
        Hauler* h = ship();
        ASSERT_EQ(h->hold.LoadCargoIntoSlot(c.cargo, 0), cargo::kDone);
        // ReleaseCargo(-1) takes the lowest open occupied slot, so a cargo stuck in slot 0 would
        // be tried again each time and would hold this crate back for good.
        ASSERT_EQ(h->hold.LoadCargoIntoSlot("Crate", 1), cargo::kDone);
        EXPECT_EQ(h->hold.ReleaseCargo(-1), 1);
        ASSERT_TRUE(sim_->vessel(c.expected));
        EXPECT_EQ(h->hold.Slot(0).occupied, 0);
        EXPECT_EQ(h->hold.ReleaseCargo(-1), 1) << "the slot behind it is not blocked";
        EXPECT_EQ(h->hold.GetCargoCount(), 0);
    }
}

TEST_F(CargoTest, ReleaseThatCannotBeMadeKeepsTheCargoAboard) {
    struct Case { const char* what; bool allNamesTaken; bool failCreate; bool landed; };
    const Case cases[] = {
        {"every name taken", true, false, false},
        {"creation refused in flight", false, true, false},
        {"creation refused landed", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        sim_->registerClass("Peg", &initPeg, &exitPeg);
        Hauler* h = ship(c.landed);
        if (c.allNamesTaken) {
            char name[16];
            // %02i pads but does not cut, so the names run from CARG01 through CARG99 to CARG399,
            // and a release finds none left to try.
            for (int n = 1; n <= 399; ++n) {
                std::snprintf(name, sizeof name, "CARG%02i", n);
                peg(name);
            }
        }
        ASSERT_EQ(h->hold.LoadCargoIntoSlot("Crate", 4), cargo::kDone);
        const size_t vessels = sim_->vessels().size();
        // Armed after the ship and its load, right before the release, so that the creation
        // refused is the released cargo's.
        if (c.failCreate) sim_->failNextCreate();
        EXPECT_EQ(h->hold.ReleaseCargo(-1), 0);
        EXPECT_EQ(sim_->vessels().size(), vessels);
        // Slot, mesh and mass may be cleared only once the new vessel exists. Here it never does,
        // so all three stay, with the ship at 100000 + 800 kg.
        EXPECT_EQ(h->hold.Slot(4).occupied, 1);
        EXPECT_EQ(cargoMesh(4), "UCGO\\Crate");
        EXPECT_EQ(h->hold.GetCargoCount(), 1);
        EXPECT_EQ(view().emptyMass, 100800);
    }
}

TEST_F(CargoTest, ReleaseInFlightPlacesThePushedCargoWhereItSat) {
    start();
    Hauler::slotRotation[1] = _V(0, 90, 0);
    Hauler* h = ship();
    ASSERT_EQ(h->hold.LoadCargoIntoSlot("Crate", 0), cargo::kDone);
    ASSERT_EQ(h->hold.LoadCargoIntoSlot("Beam", 1), cargo::kDone);
    // With slot 0 closed, -1 has to pass over it to slot 1. The 2400 kg beam leaves, and 100800
    // remains for ship and crate.
    h->hold.SetSlotDoorState(0, 0);
    EXPECT_EQ(h->hold.ReleaseCargo(0), 0) << "closed slot";
    EXPECT_EQ(h->hold.ReleaseCargo(-1), 1) << "the lowest open occupied slot is 1";
    EXPECT_EQ(h->hold.Slot(0).occupied, 1);
    EXPECT_EQ(h->hold.Slot(1).occupied, 0);
    EXPECT_TRUE(cargoMesh(1).empty());
    EXPECT_EQ(view().emptyMass, 100800);

    // Both snapshots are taken before the next frame, while the cargo still has exactly the ship's
    // velocity; the push first shows in the frame after the release.
    const sim::VesselView ship = view();
    const sim::VesselView released = *sim_->vessel("CARG01");
    EXPECT_FALSE(released.landed);
    EXPECT_EQ(released.emptyMass, 2400);
    VECTOR3 expected;
    h->Local2Rel(Hauler::SlotPosition(1), expected);
    EXPECT_NEAR(length(released.rpos - expected), 0, 1e-6);
    EXPECT_NEAR(length(released.rvel - ship.rvel), 0, 1e-9);
    // R·A with A the y-axis turn by -90 degrees.
    const double a = static_cast<float>(-std::numbers::pi / 2);
    // With a = -90 degrees the third column is (-1, 0, 0), so the cargo's z axis points along the
    // ship's -x. Standing on the right in the product, the turn is applied in the ship's frame
    // first and the ship's own attitude after it.
    const MATRIX3 turn = _M(std::cos(a), 0, std::sin(a), 0, 1, 0, -std::sin(a), 0, std::cos(a));
    const MATRIX3 want = mul(ship.rot, turn);
    const double* got = &released.rot.m11;
    const double* exp = &want.m11;
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(got[i], exp[i], 1e-12) << i;

    // One step of 2 m/s^2 along the cargo's own y axis, on top of what the
    // ship itself does in that step.
    const VECTOR3 shipVel = ship.rvel, cargoVel = released.rvel;
    sim_->runFrame();
    const VECTOR3 push = (sim_->vessel("CARG01")->rvel - cargoVel) - (view().rvel - shipVel);
    // The second column of the rotation matrix is the cargo's y axis, written in the same outer
    // frame as the velocities.
    const VECTOR3 cargoY = _V(released.rot.m12, released.rot.m22, released.rot.m32);
    EXPECT_NEAR(dotp(push, cargoY), 2.0 * sim_->step(), 1e-6);
}

TEST_F(CargoTest, ReleaseOnTheGroundSetsTheCargoDownBehindTheShip) {
    start();
    Hauler* h = ship(true);
    ASSERT_TRUE(view().landed);
    ASSERT_EQ(h->hold.LoadCargoIntoSlot("Heavy10k", 5), cargo::kDone);  // aboard, never counted
    EXPECT_EQ(h->hold.ReleaseCargo(-1), 1);
    EXPECT_EQ(h->hold.GetTotalCargoMass(), 0);
    EXPECT_EQ(view().emptyMass, 100000) << "an uncounted cargo leaves the ship's mass as it was";
    const sim::VesselView released = *sim_->vessel("CARG01");
    EXPECT_TRUE(released.landed);
    EXPECT_EQ(released.emptyMass, 10000);
    EXPECT_DOUBLE_EQ(released.surfHdg, view().surfHdg);
    // The release point of slot 5 is (-0.7, 0, -211.4) in the ship's frame.
    VECTOR3 point;
    h->Local2Rel(_V(-0.7, 0, -211.4), point);
    MATRIX3 body;
    oapiGetRotationMatrix(oapiGetGbodyByIndex(1), &body);
    // tmul applies the transpose, which for a rotation is the inverse, and so brings the point
    // into the planet's own frame. There y is the polar axis, which makes longitude atan2(z, x)
    // and latitude asin(y / length).
    const VECTOR3 p = tmul(body, point);
    // One metre along the ground spans 1 / radius radians, which sets the tolerance for both
    // angles.
    const double radius = oapiGetSize(oapiGetGbodyByIndex(1));
    // Within a metre of the point on the ground.
    EXPECT_NEAR(std::atan2(p.z, p.x), released.surfLng, 1.0 / radius);
    EXPECT_NEAR(std::asin(p.y / length(p)), released.surfLat, 1.0 / radius);
}

// Each cargo key row runs its command on the ship's hold and posts the result;
// a hold that was never set up gives each command a text of its own.
TEST(CargoKeys, RowsAndTexts) {
    struct KeyCase { DWORD key; bool shift, ctrl; const char* text; };  // null: no row
    // Shift and Ctrl must match a row exactly: 9 and Shift+9 each have one, Ctrl+9 has none, and
    // Shift+Ctrl+C does not fall back to the row for Shift+C.
    const KeyCase keys[] = {
        {OAPI_KEY_9, false, false, "none - selected"},
        {OAPI_KEY_9, true, false, "Cargo not added (ship full or weight excess ?)"},
        {OAPI_KEY_9, false, true, nullptr},
        {OAPI_KEY_C, false, false, "bad config, mesh not found or slot not declared"},
        {OAPI_KEY_C, true, false, "Cargo not released (empty slot, no cargo aboard?)"},
        {OAPI_KEY_C, true, true, nullptr},
        {OAPI_KEY_8, false, false, "0 cargos aboard. Total cargos weight: 0kg"},
        {OAPI_KEY_8, true, false, nullptr},
    };
    for (const KeyCase& k : keys) {
        // Each key gets a new hold and a new line, so no text or timer is left over. A key without
        // a row must leave the line empty and its timer at 0; a key with one sets the timer to 15.
        CargoManager hold;
        NotificationLine<cargo::kLineSize> line{};
        cargo::ShipHold target{hold, cargo::kAutoSlot, line};
        const bool consumed = ConsumeKeyRow(cargo::CargoKeyRows(), target, k.key, k.shift, k.ctrl);
        EXPECT_EQ(consumed, k.text != nullptr) << k.key << k.shift << k.ctrl;
        EXPECT_STREQ(line.text, k.text ? k.text : "") << k.key << k.shift << k.ctrl;
        EXPECT_EQ(line.timer, k.text ? 15.0 : 0.0) << k.key << k.shift << k.ctrl;
    }
    struct TextCase { int code; const char* text; };
    const TextCase grapple[] = {
        {1, "Cargo grappled"},
        {0, "No cargo in range"},
        {-1, "cargo exceed maximum mass"},
        {-2, "bad config, mesh not found or slot not declared"},
        {-3, "Can't grapple cargo, slot not empty"},
        {-4, "Can't grapple cargo,doors closed "},
        {-5, "Can't grapple cargo,Ship full"},
        {-6, "Misc error Unable to grapple cargo"},
        {2, "Misc error Unable to grapple cargo"},
    };
    for (const TextCase& t : grapple) EXPECT_STREQ(cargo::GrappleText(t.code), t.text) << t.code;
    EXPECT_STREQ(cargo::AddText(1, true), "Cargo added to ship");
    EXPECT_STREQ(cargo::AddText(-1, true), "Cargo not added (ship full or weight excess ?)");
    EXPECT_STREQ(cargo::AddText(0, false), "Cargo not added (slot full ship full or weight excess ?)");
    EXPECT_STREQ(cargo::ReleaseText(1), "Cargo released");
    EXPECT_STREQ(cargo::ReleaseText(0), "Cargo not released (empty slot, no cargo aboard?)");
}

TEST_F(CargoTest, CargoCommandsWriteTheirLine) {
    start();
    Hauler* h = ship();
    // Each step runs one command on the hold and reads the cargo line it wrote;
    // a rover is put in range before the first grapple that finds one.
    struct Step {
        cargo::Command command;
        const char* line;
        bool roverInRangeFirst = false;
    };
    // The steps share one hold and depend on their order. The selection moves from entry 0 to
    // entry 1, Anvil, which is too heavy to add; the grappled rover then makes up the whole 3200
    // kg, and after its release the second release finds nothing aboard.
    const Step steps[] = {
        {cargo::Command::kReport, "0 cargos aboard. Total cargos weight: 0kg"},
        {cargo::Command::kSelectNext, "1-Reactor core mass:10000kg [Anvil] - selected"},
        {cargo::Command::kAddSelected, "Cargo not added (ship full or weight excess ?)"},
        {cargo::Command::kGrapple, "No cargo in range"},
        {cargo::Command::kGrapple, "Cargo grappled", true},
        {cargo::Command::kReport, "1 cargos aboard. Total cargos weight: 3200kg"},
        {cargo::Command::kRelease, "Cargo released"},
        {cargo::Command::kRelease, "Cargo not released (empty slot, no cargo aboard?)"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.line);
        // The rover appears this late because it would be in range, 100 m against 250, for the
        // first grapple as well, which has to find nothing.
        if (step.roverInRangeFirst) cargoAt("C1", "Rover", _V(0, 0, 100));
        char line[256];
        cargo::RunCargoCommand(h->hold, step.command, -1, line, sizeof line);
        EXPECT_STREQ(line, step.line);
    }
}

}  // namespace
}  // namespace cargotest
