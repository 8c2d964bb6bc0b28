// The hold's set-up, settings, door state, counting and empty mass, the
// add-on notices, and the per-frame work's allocations.
#include <cmath>
#include <functional>
#include <string>

#include "cargo/cargo_fixture.h"

namespace cargotest {
namespace {

// Checks the hold around the cargo moves themselves: its defaults, the ship's set-up, the setters,
// the doors, the count and empty mass, and what happens without the add-on or with set-up calls
// out of order. Each test calls start() to choose a data root; ship() then sets the hold up as the
// static Hauler::setUp says, and runFrame() brings the door state to the slots and the notices to
// the shared debug string. Tables restart the simulation or delete H1 between rows, so no row
// inherits a used hold. Vectors are compared to 1e-9 per axis because computed positions carry
// rounding.
void expectVec(const VECTOR3& v, double x, double y, double z) {
    EXPECT_NEAR(v.x, x, 1e-9);
    EXPECT_NEAR(v.y, y, 1e-9);
    EXPECT_NEAR(v.z, z, 1e-9);
}

TEST_F(CargoTest, FreshManagerHasItsDefaultsBeforeInit) {
    start();
    const CargoManager hold;
    EXPECT_FALSE(hold.KitPresent());
    EXPECT_EQ(hold.State(), CargoManager::InitState::kNotInitialised);
    // The defaults for range, velocity and mass differ from the 250, 0.01 and 500000 the hauler
    // sets, which is how later tests tell a setter that took effect from one that was ignored.
    EXPECT_EQ(hold.GrappleRange(), 50);
    EXPECT_EQ(hold.ReleaseVelocity(), 0.05);
    EXPECT_EQ(hold.MaxCargoMass(), 1000000);
    EXPECT_EQ(hold.BaseEmptyMass(), -1);
    EXPECT_EQ(hold.SelectedConfig(), -1);
    EXPECT_STREQ(hold.SelectedDescription(), "none");
    EXPECT_EQ(hold.NoticeDeadline(), -1);
    EXPECT_EQ(hold.GetCargoCount(), 0);
    EXPECT_EQ(hold.GetTotalCargoMass(), 0);
    expectVec(hold.Slot(0).releasePosition, -2.1, 0, 0);
    EXPECT_EQ(hold.Slot(0).open, 1);
    EXPECT_EQ(hold.Slot(0).visibilityMode, MESHVIS_EXTERNAL);
}

TEST_F(CargoTest, SetUpDeclaresFortyOpenEmptySlotsWithTheShipsSettings) {
    start();
    Hauler* h = ship();
    const CargoManager& hold = h->hold;
    EXPECT_EQ(hold.State(), CargoManager::InitState::kSlotDeclared);
    for (int s = 0; s < cargo::kSlotCount; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(hold.Slot(s).declared, 1);
        EXPECT_EQ(hold.Slot(s).open, 1);
        EXPECT_EQ(hold.Slot(s).occupied, 0);
    }
    EXPECT_EQ(hold.GrappleRange(), 250);
    EXPECT_EQ(hold.MaxCargoMass(), 500000);
    EXPECT_EQ(hold.ReleaseVelocity(), 0.01);
    struct Point { int slot; double x, z; };
    // Release points form rows of four, 1.4 m apart: slot s has x = -2.1 + 1.4 * (s % 4) and z =
    // -210 - 1.4 * (s / 4), in whole-number division. Slot 5 gives -0.7 and -211.4; slot 39, in
    // row 9 and column 3, gives 2.1 and -222.6.
    const Point points[] = {{0, -2.1, -210}, {3, 2.1, -210}, {5, -0.7, -211.4}, {39, 2.1, -210 - 9 * 1.4}};
    for (const Point& p : points) {
        SCOPED_TRACE(p.slot);
        expectVec(hold.Slot(p.slot).releasePosition, p.x, 0, p.z);
    }
    // The positions in the hold follow a different layout: from slot 19 to slot 20, x jumps from
    // -3.0548 to 9.4601 and z returns to -174.31, which slot 1 has too.
    expectVec(hold.Slot(19).position, -3.0548, 9.5488, -179.09);
    expectVec(hold.Slot(20).position, 9.4601, 9.5488, -174.31);
}

TEST_F(CargoTest, SettersTakeValuesInsideTheirRangeOnly) {
    struct Case {
        const char* what;
        std::function<void(CargoManager&)> set;
        std::function<double(const CargoManager&)> get;
        double expected;
    };
    // A refused value leaves the ship's setting in place and is not clamped: 10001 gives 250, not
    // 10000. The limits 3, 10000, 5, 0 and 1e7 are themselves accepted. NaN compares false with
    // everything, so a setter must ask whether the value is inside the range; asking whether it is
    // outside would let NaN through.
    const Case cases[] = {
        {"range 2", [](CargoManager& m) { m.SetGrappleRange(2); }, &CargoManager::GrappleRange, 250},
        {"range 3", [](CargoManager& m) { m.SetGrappleRange(3); }, &CargoManager::GrappleRange, 3},
        {"range 10000", [](CargoManager& m) { m.SetGrappleRange(10000); }, &CargoManager::GrappleRange, 10000},
        {"range 10001", [](CargoManager& m) { m.SetGrappleRange(10001); }, &CargoManager::GrappleRange, 250},
        {"velocity -0.1", [](CargoManager& m) { m.SetReleaseVelocity(-0.1); }, &CargoManager::ReleaseVelocity, 0.01},
        {"velocity 5", [](CargoManager& m) { m.SetReleaseVelocity(5); }, &CargoManager::ReleaseVelocity, 5},
        {"velocity 5.01", [](CargoManager& m) { m.SetReleaseVelocity(5.01); }, &CargoManager::ReleaseVelocity, 0.01},
        {"velocity NaN", [](CargoManager& m) { m.SetReleaseVelocity(NAN); }, &CargoManager::ReleaseVelocity, 0.01},
        {"mass -1", [](CargoManager& m) { m.SetMaxCargoMass(-1); }, &CargoManager::MaxCargoMass, 500000},
        {"mass 0", [](CargoManager& m) { m.SetMaxCargoMass(0); }, &CargoManager::MaxCargoMass, 0},
        {"mass 1e7", [](CargoManager& m) { m.SetMaxCargoMass(1e7); }, &CargoManager::MaxCargoMass, 1e7},
        {"mass 1e7+1", [](CargoManager& m) { m.SetMaxCargoMass(1e7 + 1); }, &CargoManager::MaxCargoMass, 500000},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CargoManager& hold = ship()->hold;
        c.set(hold);
        EXPECT_EQ(c.get(hold), c.expected);
        oapiDeleteVessel(oapiGetVesselByName("H1"));
    }
}

TEST_F(CargoTest, DoorStateSetsOneSlotOrAllAndIgnoresBadArguments) {
    struct Case { int state, slot; int openSlot0, openSlot5, openSlot39; };
    // Slots start open, so a row shows a change where it expects 0: closing all, closing slot 5
    // alone, closing the last slot. State 2 and the slot numbers 40 and -2 must leave the three
    // watched slots open.
    const Case cases[] = {
        {0, -1, 0, 0, 0},
        {0, 5, 1, 0, 1},
        {0, 39, 1, 1, 0},
        {2, -1, 1, 1, 1},
        {0, 40, 1, 1, 1},
        {0, -2, 1, 1, 1},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << "," << c.slot);
        CargoManager& hold = ship()->hold;
        hold.SetSlotDoorState(c.state, c.slot);
        EXPECT_EQ(hold.Slot(0).open, c.openSlot0);
        EXPECT_EQ(hold.Slot(5).open, c.openSlot5);
        EXPECT_EQ(hold.Slot(39).open, c.openSlot39);
        oapiDeleteVessel(oapiGetVesselByName("H1"));
    }
}

TEST_F(CargoTest, EveryFrameTheSlotsFollowTheShipsDoor) {
    start();
    Hauler* h = ship();
    h->doorOpen = 0;
    sim_->runFrame();
    for (int s = 0; s < cargo::kSlotCount; ++s) EXPECT_EQ(h->hold.Slot(s).open, 0) << s;
    h->doorOpen = 1;
    sim_->runFrame();
    for (int s = 0; s < cargo::kSlotCount; ++s) EXPECT_EQ(h->hold.Slot(s).open, 1) << s;
}

TEST_F(CargoTest, CargoAtTheMassWindowEdgesIsAboardButNotCounted) {
    struct Case { const char* cargo; int counted; double total; };
    // The count takes masses strictly between 0 and 10000 kg. At either edge the cargo still
    // loads, fills its slot and shows its mesh, yet adds nothing to the count, the total or the
    // ship's empty mass.
    const Case cases[] = {
        {"Crate", 1, 800},
        {"Heavy10k", 0, 0},
        {"Feather", 0, 0},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cargo);
        Hauler* h = ship();
        ASSERT_EQ(h->hold.LoadCargoIntoSlot(c.cargo, 2), cargo::kDone);
        EXPECT_EQ(h->hold.Slot(2).occupied, 1);
        EXPECT_EQ(cargoMesh(2), "UCGO\\Crate");
        EXPECT_EQ(h->hold.GetCargoCount(), c.counted);
        EXPECT_EQ(h->hold.GetTotalCargoMass(), c.total);
        EXPECT_EQ(view().emptyMass, kShipEmptyMass + c.total);
        oapiDeleteVessel(oapiGetVesselByName("H1"));
    }
}

// A cargo of 0 kg goes in and out weighing 0 kg: grappled it adds nothing to
// the ship, released it is a vessel of 0 kg, not of its file's mass.
TEST_F(CargoTest, WeightlessCargoStaysWeightlessBothWays) {
    start();
    Hauler* h = ship();
    cargoAt("C1", "Feather", _V(0, 0, 30));
    EXPECT_EQ(sim_->vessel("C1")->emptyMass, 0);
    ASSERT_EQ(h->hold.GrappleCargo(-1), cargo::kDone);
    sim_->runFrame();
    EXPECT_FALSE(sim_->vessel("C1"));
    EXPECT_EQ(h->hold.Slot(0).mass, 0);
    EXPECT_EQ(view().emptyMass, kShipEmptyMass);

    ASSERT_EQ(h->hold.LoadCargoIntoSlot("Crate", 1), cargo::kDone);
    oapiGetVesselInterface(oapiGetVesselByName("H1"))->SetEmptyMass(kShipEmptyMass + 800);
    ASSERT_EQ(h->hold.ReleaseCargo(0), 1);
    ASSERT_TRUE(sim_->vessel("CARG01"));
    EXPECT_EQ(sim_->vessel("CARG01")->emptyMass, 0);
    EXPECT_EQ(view().emptyMass, kShipEmptyMass + 800);
}

TEST_F(CargoTest, EmptyMassChangedElsewhereSurvivesTheNextCargoChange) {
    start();
    Hauler* h = ship();
    ASSERT_EQ(h->hold.LoadCargoIntoSlot("Crate", 0), cargo::kDone);
    EXPECT_EQ(view().emptyMass, 100800);
    h->SetEmptyMass(h->GetEmptyMass() + 300);  // crew came aboard
    ASSERT_EQ(h->hold.LoadCargoIntoSlot("Rover", 1), cargo::kDone);
    // The hold must apply each change to the mass the ship has now. Rebuilding it from a
    // remembered 100000 would give 104000 and lose the crew's 300; the right sum is 104300, and
    // 103500 once the crate is out.
    EXPECT_EQ(view().emptyMass, 100000 + 300 + 800 + 3200);
    ASSERT_EQ(h->hold.ReleaseCargo(0), 1);
    EXPECT_EQ(view().emptyMass, 100000 + 300 + 3200);
}

TEST_F(CargoTest, WithoutTheAddOnEverythingIsInert) {
    start("cargo-nokit");
    Hauler* h = ship();
    CargoManager& hold = h->hold;
    EXPECT_FALSE(hold.KitPresent());
    EXPECT_EQ(hold.Slot(0).declared, 0);
    EXPECT_EQ(hold.GrappleRange(), 50) << "setters are ignored";
    EXPECT_EQ(hold.MaxCargoMass(), 1000000);
    cargoAt("C1", "Crate", _V(0, 0, 20));
    EXPECT_EQ(hold.GrappleCargo(-1), cargo::kBadConfig);
    EXPECT_EQ(hold.AddCargoFromDisk(-1), cargo::kNothing);
    EXPECT_EQ(hold.LoadCargoIntoSlot("Crate", 0), cargo::kNothing);
    EXPECT_EQ(hold.ReleaseCargo(-1), 0);
    EXPECT_STREQ(hold.SelectNextCargoConfig(), "none");
    EXPECT_EQ(hold.GetCargoCount(), 0);
    // The total must stay 0 along with the count, although a crate vessel floats 20 m away: it was
    // refused and is still outside.
    EXPECT_EQ(hold.GetTotalCargoMass(), 0);
    // The crate vessel's class name also holds UCGO, so the text cannot simply be free of it.
    // Equal positions mean that the first UCGO found is the one in a class name.
    EXPECT_EQ(sim_->saveScenarioText().find("UCGO"), sim_->saveScenarioText().find("UCGO\\Cargos"))
        << "the ship writes no hold line of its own";
    // A hold line of the block is kept, not taken aboard, and goes back as it came.
    EXPECT_EQ(hold.LoadCargoLine("UCGO @@0,1,1,800,Crate,"), 1);
    EXPECT_EQ(hold.Slot(0).occupied, 0);
    EXPECT_EQ(view().emptyMass, 100000);
    EXPECT_NE(sim_->saveScenarioText().find("  UCGO @@0,1,1,800,Crate,\n"), std::string::npos);
    EXPECT_TRUE(sim_->vessel("C1"));
}

TEST_F(CargoTest, DeclaringBeforeInitSwitchesTheHoldOffForGood) {
    start();
    // Set before ship(), because the hold is set up while the hauler is being made.
    Hauler::setUp = HoldSetUp::kDeclareBeforeInit;
    Hauler* h = ship();
    EXPECT_FALSE(h->hold.KitPresent());
    EXPECT_EQ(h->hold.Slot(0).declared, 0);
    EXPECT_EQ(h->hold.Init(h->GetHandle()), 0) << "a later Init does not bring it back";
    EXPECT_EQ(h->hold.LoadCargoIntoSlot("Crate", 0), cargo::kNothing);
    sim_->runFrame();
    EXPECT_EQ(sim_->debugString(), "");
}

// ---- notices ----

TEST_F(CargoTest, MissingAddOnNoticesCountDownThenBlinkThenEnd) {
    // A quarter-second frame keeps system time exact. The ship is made at
    // 22 s, so its notices end at 52 s.
    start("cargo-nokit", false, 0.25);
    // 88 frames of 0.25 s bring the clock to 22 s, from which the 30 s of notices are counted.
    for (int i = 0; i < 88; ++i) sim_->runFrame();
    ASSERT_EQ(sim_->sysTime(), 22);
    ship();
    struct Case { double t; std::string text; };
    const std::string compatible =
        "KDR Manifest is compatible with \"Universal Cars & Cargo\" (UCGO) addon. Download at "
        "your simulator's add-on library";
    // The bracketed number is the time left until 52 s, rounded to a whole second: 52 - 22.25 =
    // 29.75 shows 30, 17.25 shows 17, and 2.5 at 49.5 s shows 2. Near the end the text blinks, so
    // 49.75 s is blank while 51 s has text again.
    const Case cases[] = {
        {22.25, compatible + " (30)"},
        {34.75, compatible + " (17)"},
        {40.0, "UCGO will push this addon one step further. (12)"},
        {46.0, compatible + " (6)"},
        {49.0, "Don't Miss universal Cars & Cargo for Orbiter (UCGO) (3)"},
        {49.5, "Don't Miss universal Cars & Cargo for Orbiter (UCGO) (2)"},
        {49.75, ""},
        {51.0, "Don't Miss universal Cars & Cargo for Orbiter (UCGO) (1)"},
        {52.25, ""},
    };
    // The clock only runs forward, so the rows must stay in rising order of t.
    for (const Case& c : cases) {
        while (sim_->sysTime() < c.t) sim_->runFrame();
        EXPECT_EQ(sim_->debugString(), c.text) << "at " << c.t;
    }
    // Text put there after the deadline must survive a frame: notices that have ended may not even
    // blank the shared string.
    std::snprintf(oapiDebugString(), OAPI_DEBUGSTRING_SIZE, "someone else");
    sim_->runFrame();
    EXPECT_EQ(sim_->debugString(), "someone else") << "the notices are over for good";
}

TEST_F(CargoTest, SetUpOutOfOrderShowsItsErrorEveryFrame) {
    struct Case { HoldSetUp setUp; const char* text; };
    const Case cases[] = {
        {HoldSetUp::kInitOnly, "UCGO SDK ERROR: You forgot to call DeclareCargoSlot() in your code. See Doc!"},
        {HoldSetUp::kInitWithoutHandle, "UCGO SDK ERROR: You forgot to call Init() in your code. See doc !"},
        {HoldSetUp::kFull, ""},
    };
    for (const Case& c : cases) {
        start();
        Hauler::setUp = c.setUp;
        ship();
        for (int i = 0; i < 3; ++i) {
            // Emptied before every frame, so text found afterwards was written in that frame and
            // is not left from the one before.
            std::snprintf(oapiDebugString(), OAPI_DEBUGSTRING_SIZE, "%s", "");
            sim_->runFrame();
            EXPECT_EQ(sim_->debugString(), c.text) << "frame " << i;
        }
    }
}

TEST_F(CargoTest, PerFrameHoldWorkAllocatesNothing) {
    for (const char* root : {"cargo-root", "cargo-nokit"}) {
        SCOPED_TRACE(root);
        start(root);
        Hauler* h = ship();
        // The results go unchecked because without the add-on each load is refused; with it, the
        // frames below run with crates in the slots.
        for (int s = 0; s < cargo::kSlotCount; ++s) h->hold.LoadCargoIntoSlot("Crate", s);
        // One frame passes uncounted, so that one-off work such as making the visual is over
        // before counting starts.
        sim_->runFrame();
        Hauler::postStepAllocations = 0;
        Hauler::countAllocations = true;
        for (int i = 0; i < 50; ++i) {
            // The door flips every frame, so the slots' state really changes while allocations are
            // counted.
            h->doorOpen = i % 2;
            sim_->runFrame();
        }
        Hauler::countAllocations = false;
        EXPECT_EQ(Hauler::postStepAllocations, 0u);
    }
}

}  // namespace
}  // namespace cargotest
