// Cargo entering the hold: the search for a cargo vessel, grapple, add from
// disk, the names and files a load may reach, and the meshes' rotation.
#include <cmath>
#include <numbers>
#include <string>

#include "cargo/cargo_fixture.h"

namespace cargotest {
namespace {

// Runs a simulated ship's hold through the ways cargo gets aboard: the range search, the grapple,
// loading by config name, and adding the config reached by stepping through the listing. Every
// test calls start() for a simulation before ship() for a hauler with its slots declared;
// cargoAt() puts free cargo vessels near it. Results are read from the hold and, for loads, also
// from the simulator's view of the ship, so that slot record, mesh list and empty mass are held to
// the same outcome.
TEST_F(CargoTest, SearchFindsOnlyFreeCargoInRange) {
    struct Case {
        const char* what;
        const char* cargo;
        VECTOR3 at;      // m, ship frame
        // The search passes over a vessel when both bits of 0x18 are set; 0x10 alone leaves it
        // eligible.
        DWORD ctrlMode;
        bool carried;
        bool found;
        bool landed = false;
    };
    // The ship's set-up gives the hold a range of 250 m, and the limit itself is in range. The
    // landed rows narrow the margin to a millimetre, 250 against 250.001, and look along two axes,
    // so a distance taken from rounded global positions could fail them.
    const Case cases[] = {
        {"in range", "Crate", {0, 0, 100}, 0, false, true},
        {"at the range", "Crate", {0, 0, 250}, 0, false, true},
        {"beyond the range", "Crate", {0, 0, 251}, 0, false, false},
        {"no cargo point", "Loose", {0, 0, 20}, 0, false, false},
        {"both control bits", "Crate", {0, 0, 20}, 0x18, false, false},
        {"one control bit", "Crate", {0, 0, 20}, 0x10, false, true},
        {"carried by another craft", "Crate", {0, 0, 20}, 0, true, false},
        // A landed ship lies some 1.5e11 m from the Sun, where global
        // positions no longer hold the range's last metre exactly.
        {"landed, at the range ahead", "Crate", {0, 0, 250}, 0, false, true, true},
        {"landed, at the range aside", "Crate", {250, 0, 0}, 0, false, true, true},
        {"landed, beyond the range", "Crate", {0, 0, 250.001}, 0, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        Hauler* h = ship(c.landed);
        OBJHANDLE cargoVessel = cargoAt("C1", c.cargo, c.at);
        VESSEL* v = oapiGetVesselInterface(cargoVessel);
        v->SetADCtrlMode(c.ctrlMode);
        if (c.carried) {
            // The searching ship itself does the carrying. The hook sits 20 m ahead, well in
            // range, so it is the attachment that must keep the cargo out of the result.
            ATTACHMENTHANDLE hook = h->CreateAttachment(false, _V(0, 0, 20), _V(0, 1, 0), _V(0, 0, 1), "HOOK");
            ASSERT_TRUE(h->AttachChild(cargoVessel, hook, v->GetAttachmentHandle(true, 0)));
        }
        CargoSearchResult r;
        EXPECT_EQ(h->hold.FindNearestCargo(r) != nullptr, c.found);
        if (c.found) {
            EXPECT_NEAR(r.distance, length(c.at), 1e-6);
            EXPECT_EQ(r.mass, 800);
            EXPECT_STREQ(r.className, "UCGO\\Cargos\\Crate");
        }
    }
}

TEST_F(CargoTest, SearchTakesTheNearestAndOnEqualDistanceTheLaterVessel) {
    start();
    Hauler* h = ship();
    cargoAt("Far", "Crate", _V(0, 0, 90));
    cargoAt("A", "Crate", _V(0, 0, 40));
    // A at (0, 0, 40) and B at (40, 0, 0) are both 40 m away. B, made later, must win, so a
    // candidate equal to the best distance so far has to replace it.
    cargoAt("B", "Rover", _V(40, 0, 0));
    CargoSearchResult r;
    ASSERT_NE(h->hold.FindNearestCargo(r), nullptr);
    EXPECT_EQ(r.handle, oapiGetVesselByName("B"));
}

TEST_F(CargoTest, GrappleTakesTheCargoIntoTheLowestOpenEmptySlot) {
    start();
    Hauler* h = ship();
    ASSERT_EQ(h->hold.LoadCargoIntoSlot("Crate", 0), cargo::kDone);
    OBJHANDLE c = cargoAt("C1", "Crate", _V(0, 0, 30));
    oapiGetVesselInterface(c)->SetEmptyMass(850);
    EXPECT_EQ(h->hold.GrappleCargo(-1), cargo::kDone);
    // Orbiter may put off a deletion to the end of the frame, so one frame runs before the vessel
    // is looked up.
    sim_->runFrame();
    EXPECT_FALSE(sim_->vessel("C1")) << "the cargo vessel is gone";
    const CargoSlot& s = h->hold.Slot(1);
    EXPECT_EQ(s.occupied, 1);
    EXPECT_EQ(s.mass, 850) << "a grappled cargo weighs what its vessel weighed";
    EXPECT_STREQ(s.name, "Crate");
    EXPECT_STREQ(s.description, "Food crate");
    // A slot's mesh index is 24 plus its number: slot 1 gives 25 here, and slot 4 gives 28 in the
    // rotation test although nothing was loaded before it.
    const sim::MeshView mesh = view().meshes.at(25);
    EXPECT_EQ(mesh.name, "UCGO\\Crate");
    EXPECT_EQ(mesh.visibility, MESHVIS_EXTERNAL);
    EXPECT_EQ(mesh.offset.z, -174.31);
    EXPECT_EQ(mesh.offset.x, -7.8834);
    EXPECT_EQ(h->hold.GetCargoCount(), 2);
    EXPECT_EQ(view().emptyMass, 100000 + 800 + 850);
}

TEST_F(CargoTest, GrappleRefusalsLeaveTheCargoVesselWhereItWas) {
    struct Case {
        const char* what;
        int slot;
        double cargoMass;      // empty mass of the cargo vessel
        double maxCargoMass;
        bool closeAll;
        bool fillSlot3;
        bool cargoInRange;
        int expected;
    };
    // Slots run from 0 to 39 and -1 asks for an automatic choice, so 40 and -2 are both bad. Each
    // mass row breaks one limit alone: 10500 kg is under the hold's 500000 but over 10000, while
    // 900 kg is under 10000 but over the 850 set for that row.
    const Case cases[] = {
        {"slot 40", 40, 800, 500000, false, false, true, cargo::kBadConfig},
        {"slot -2", -2, 800, 500000, false, false, true, cargo::kBadConfig},
        {"occupied slot", 3, 800, 500000, false, true, true, cargo::kSlotTaken},
        {"closed slot", 3, 800, 500000, true, false, true, cargo::kDoorsClosed},
        {"all closed, automatic", -1, 800, 500000, true, false, true, cargo::kShipFull},
        {"nothing in range", -1, 800, 500000, false, false, false, cargo::kNothing},
        {"vessel over 10000 kg", -1, 10500, 500000, false, false, true, cargo::kTooHeavy},
        {"vessel over the hold's limit", -1, 900, 850, false, false, true, cargo::kTooHeavy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        Hauler* h = ship();
        if (c.fillSlot3) {
            ASSERT_EQ(h->hold.LoadCargoIntoSlot("Crate", 3), cargo::kDone);
        }
        if (c.closeAll) h->hold.SetSlotDoorState(0, -1);
        h->hold.SetMaxCargoMass(c.maxCargoMass);
        OBJHANDLE v = cargoAt("C1", "Crate", _V(0, 0, c.cargoInRange ? 30 : 300));
        oapiGetVesselInterface(v)->SetEmptyMass(c.cargoMass);
        const double emptyBefore = view().emptyMass;
        EXPECT_EQ(h->hold.GrappleCargo(c.slot), c.expected);
        // Without this frame a deletion asked for by mistake could still be pending, and the
        // vessel would seem to have survived.
        sim_->runFrame();
        EXPECT_TRUE(sim_->vessel("C1"));
        EXPECT_EQ(h->hold.GetCargoCount(), c.fillSlot3 ? 1 : 0);
        EXPECT_EQ(view().emptyMass, emptyBefore);
    }
}

TEST_F(CargoTest, LoadIntoSlotChecksTheNameTheFileAndTheMass) {
    struct Case {
        const char* name;
        int expected;
        const char* slotName;  // when loaded
    };
    // The cargo folder may stand in front of the name, with or without config\vessels and in
    // either letter case, and a .CFG ending is dropped, while the dot in Big.Box stays. A path
    // left after that, such as Sub\Crate, reaches no file. Commas and @@ are refused: both mark
    // off parts of the hold's scenario line, as in "UCGO @@0,1,1,800,Crate,", so a name holding
    // them could not be read back.
    const Case cases[] = {
        {"Crate", cargo::kDone, "Crate"},
        {"UCGO\\Cargos\\Crate", cargo::kDone, "Crate"},
        {"config\\vessels\\ucgo\\cargos\\Rover", cargo::kDone, "Rover"},
        {"Crate.CFG", cargo::kDone, "Crate"},
        {"Big.Box", cargo::kDone, "Big.Box"},
        {"LongNamedCargoContainerForTheOuterRim", cargo::kDone, "LongNamedCargoContainerForTheOuterRim"},
        {"none", cargo::kNothing, nullptr},
        {"", cargo::kNothing, nullptr},
        {"Missing", cargo::kNothing, nullptr},
        {"..\\..\\Karvex", cargo::kNothing, nullptr},
        {"UCGO\\Cargos\\..", cargo::kNothing, nullptr},
        {"Sub\\Crate", cargo::kNothing, nullptr},
        {"/etc/passwd", cargo::kNothing, nullptr},
        {"C:Crate", cargo::kNothing, nullptr},
        {"Cr,ate", cargo::kBadConfig, nullptr},
        {"Cr@@ate", cargo::kBadConfig, nullptr},
        {"Loose", cargo::kBadConfig, nullptr},      // no "P ... UCGOCG" line
        {"NoMesh", cargo::kBadConfig, nullptr},     // mesh file missing
        {"Escape", cargo::kBadConfig, nullptr},     // mesh outside the Meshes folder
        {"Infinite", cargo::kBadConfig, nullptr},   // a non-finite mass is no mass
        {"Anvil", cargo::kTooHeavy, nullptr},       // 12000 kg
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hauler* h = ship();
        EXPECT_EQ(h->hold.LoadCargoIntoSlot(c.name, 7), c.expected);
        EXPECT_EQ(h->hold.Slot(7).occupied, c.slotName ? 1 : 0);
        if (c.slotName) {
            EXPECT_STREQ(h->hold.Slot(7).name, c.slotName);
        }
        EXPECT_EQ(cargoMesh(7).empty(), c.slotName == nullptr);
        // start() ran once for the whole table, so each row frees the name H1 for the next ship().
        oapiDeleteVessel(oapiGetVesselByName("H1"));
    }
    Hauler* h = ship();
    // A name of 99 characters finds no cargo. A bad slot index gives kNothing here, not the
    // kBadConfig of GrappleCargo, and -1 is no automatic choice for this method.
    EXPECT_EQ(h->hold.LoadCargoIntoSlot(std::string(99, 'x').c_str(), 0), cargo::kNothing);
    EXPECT_EQ(h->hold.LoadCargoIntoSlot("Crate", 40), cargo::kNothing);
    EXPECT_EQ(h->hold.LoadCargoIntoSlot("Crate", -1), cargo::kNothing);
}

TEST_F(CargoTest, TheHoldsLimitMayBeReachedButNotPassed) {
    struct Case { const char* cargo; int expected; };
    const Case cases[] = {{"Six", cargo::kTooHeavy}, {"Half", cargo::kDone}};
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cargo);
        Hauler* h = ship();
        // With the crate's 800 kg aboard, 1300 leaves room for 500 more; Half still fits and Six
        // does not.
        h->hold.SetMaxCargoMass(1300);
        ASSERT_EQ(h->hold.LoadCargoIntoSlot("Crate", 0), cargo::kDone);
        EXPECT_EQ(h->hold.LoadCargoIntoSlot(c.cargo, 1), c.expected);
        oapiDeleteVessel(oapiGetVesselByName("H1"));
    }
}

TEST_F(CargoTest, AddFromDiskUsesTheSelectionAndRefusesTakenOrClosedSlots) {
    start();
    Hauler* h = ship();
    // Listing order: Accent, Anvil, Beam, Big.Box, Crate ...
    for (int i = 0; i < 4; ++i) h->hold.SelectNextCargoConfig();
    // The selection starts on entry 0, Accent, so four steps end on entry 4, Crate.
    ASSERT_EQ(h->hold.SelectedConfig(), 4);
    EXPECT_EQ(h->hold.AddCargoFromDisk(-1), cargo::kDone);
    EXPECT_STREQ(h->hold.Slot(0).name, "Crate");
    EXPECT_EQ(h->hold.AddCargoFromDisk(0), cargo::kNothing) << "slot 0 is taken";
    EXPECT_EQ(view().meshes.size(), 25u) << "no second mesh for slot 0";
    h->hold.SetSlotDoorState(0, 6);
    EXPECT_EQ(h->hold.AddCargoFromDisk(6), cargo::kNothing) << "slot 6 is closed";
    EXPECT_EQ(h->hold.AddCargoFromDisk(5), cargo::kDone);
    EXPECT_EQ(h->hold.AddCargoFromDisk(40), cargo::kNothing);
    h->hold.SetSlotDoorState(0, -1);
    EXPECT_EQ(h->hold.AddCargoFromDisk(-1), cargo::kNothing) << "no open slot";
    EXPECT_EQ(h->hold.GetCargoCount(), 2);

    start("cargo-empty");
    h = ship();
    EXPECT_EQ(h->hold.SelectedConfig(), -1);
    EXPECT_EQ(h->hold.AddCargoFromDisk(-1), cargo::kNothing);
}

TEST_F(CargoTest, SlotRotationTurnsTheCargoMeshInEveryNewVisual) {
    start();
    // Angles are in degrees about x, y and z, and are set before ship() so that its set-up can
    // pass them to the slots.
    Hauler::slotRotation[4] = _V(0, 90, 0);
    Hauler::slotRotation[9] = _V(30, 0, -45);
    Hauler* h = ship();
    ASSERT_EQ(h->hold.LoadCargoIntoSlot("Beam", 4), cargo::kDone);
    ASSERT_EQ(h->hold.LoadCargoIntoSlot("Crate", 5), cargo::kDone);
    EXPECT_TRUE(view().meshTransforms.empty()) << "no visual yet";
    sim_->runFrame();  // the visual is made
    // Slot 5 has no rotation and asks for no transform, so the beam's turn is the one entry.
    ASSERT_EQ(view().meshTransforms.size(), 1u);
    const MESHGROUP_TRANSFORM t = view().meshTransforms[0].transform;
    EXPECT_EQ(t.transform, MESHGROUP_TRANSFORM::ROTATE);
    EXPECT_EQ(t.nmesh, 28);
    EXPECT_EQ(t.ngrp, -1);
    EXPECT_EQ(t.P.rotparam.axis.y, 1);
    EXPECT_EQ(t.P.rotparam.axis.x + t.P.rotparam.axis.z, 0);
    EXPECT_FLOAT_EQ(t.P.rotparam.angle, static_cast<float>(std::numbers::pi / 2));

    // With a visual, a load turns its mesh at once: x first, then z.
    ASSERT_EQ(h->hold.LoadCargoIntoSlot("Crate", 9), cargo::kDone);
    // (30, 0, -45) adds two transforms to the one from slot 4, since a zero angle is left out: 30
    // degrees is pi/6 about x, and -45 is -pi/4 about z.
    ASSERT_EQ(view().meshTransforms.size(), 3u);
    EXPECT_EQ(view().meshTransforms[1].transform.P.rotparam.axis.x, 1);
    EXPECT_FLOAT_EQ(view().meshTransforms[1].transform.P.rotparam.angle, static_cast<float>(std::numbers::pi / 6));
    EXPECT_EQ(view().meshTransforms[2].transform.P.rotparam.axis.z, 1);
    EXPECT_FLOAT_EQ(view().meshTransforms[2].transform.P.rotparam.angle, static_cast<float>(-std::numbers::pi / 4));
}

}  // namespace
}  // namespace cargotest
