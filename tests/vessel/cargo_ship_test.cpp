// The Karvex's own hold: what class set-up gives it, the cargo door that opens
// and closes its slots every frame, and the hold's place among the vessel's
// scenario lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/vessel_views.h"

namespace {

using testsupport::LoadedKarvexTest;

class CargoShip : public LoadedKarvexTest {};

TEST_F(CargoShip, SetUpGivesTheHoldTheShipsSlotsAndSettings) {
    const CargoManager& hold = k_->cargo_mgr;
    EXPECT_EQ(hold.State(), CargoManager::InitState::kSlotDeclared);
    // The block has no "DR" line, so the door is shut, and the slots follow
    // it from the end of the load on.
    for (int s = 0; s < cargo::kSlotCount; ++s) {
        EXPECT_TRUE(hold.Slot(s).declared && !hold.Slot(s).open && !hold.Slot(s).occupied) << "slot " << s;
    }
    // slot = 20 * side + 5 * row + column
    struct SlotCase {
        int slot;
        VECTOR3 position, release;
    } slots[] = {
        {0, {-9.4601, 9.5488, -174.31}, {-2.1, 0, -210}},
        {4, {-3.0548, 9.5488, -174.31}, {-2.1, 0, -211.4}},
        {7, {-6.3067, 9.5488, -175.94}, {2.1, 0, -211.4}},
        {19, {-3.0548, 9.5488, -179.09}, {2.1, 0, -215.6}},
        {20, {9.4601, 9.5488, -174.31}, {-2.1, 0, -217.0}},
        {39, {3.0548, 9.5488, -179.09}, {2.1, 0, -222.6}},
    };
    for (const SlotCase& c : slots) {
        testsupport::ExpectVec(hold.Slot(c.slot).position, c.position, "position of slot " + std::to_string(c.slot));
        const VECTOR3 r = hold.Slot(c.slot).releasePosition;
        EXPECT_NEAR(r.x, c.release.x, 1e-9) << "slot " << c.slot;
        EXPECT_EQ(r.y, c.release.y) << "slot " << c.slot;
        EXPECT_NEAR(r.z, c.release.z, 1e-9) << "slot " << c.slot;
        testsupport::ExpectVec(hold.Slot(c.slot).rotation, {0, 0, 0}, "rotation of slot " + std::to_string(c.slot));
    }
    EXPECT_EQ(hold.GrappleRange(), 250);
    EXPECT_EQ(hold.ReleaseVelocity(), 0.01);
    EXPECT_EQ(hold.MaxCargoMass(), 500000);
    EXPECT_EQ(k_->cargo_sel, -1);
    EXPECT_STREQ(k_->cargo_msg.text,
                 "Cargo key: C/SHF+C = grapple/release, 9/SHF+9 = add cargo from disk, 8=infos on cargos");
    EXPECT_EQ(k_->cargo_msg.timer, 15.0);
    EXPECT_EQ(k_->GetEmptyMass(), 100000);
}

// Slots are open only while the door rests open; a moving door closes them,
// in the same frame.
TEST_F(CargoShip, SlotsFollowTheDoorEveryFrame) {
    struct Case {
        int doorStatus;
        double doorProc;
        int open;
    } cases[] = {{kMechOpen, 1.0, 1}, {kMechClosing, 0.5, 0}, {kMechOpen, 1.0, 1}, {kMechOpening, 0.5, 0},
                 {kMechClosed, 0.0, 0}};
    for (const Case& c : cases) {
        k_->door_status = c.doorStatus;
        k_->door_proc = c.doorProc;
        frames(1);
        for (int s : {0, 20, 39}) EXPECT_EQ(k_->cargo_mgr.Slot(s).open, c.open) << "door " << c.doorStatus << " slot " << s;
    }
}

// The hold follows the loaded door before the first post-step: a grapple key
// in the first frame finds a shut door shut.
TEST_F(CargoShip, FirstFrameGrappleSeesTheLoadedDoor) {
    struct Case {
        const char* door;
        const char* line;
        bool taken;
    } cases[] = {
        {"  DR 0 0.0000\n", "Can't grapple cargo,Ship full", false},
        {"  DR 3 0.5000\n", "Can't grapple cargo,Ship full", false},
        {"  DR 1 1.0000\n", "Cargo grappled", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.door);
        restart(testsupport::bundledOptions());
        load(testsupport::karvexScenario(c.door, testsupport::vesselBlock("Crate1", "UCGO\\Cargos\\Crate",
                                                                            "  STATUS Orbiting Earth\n"
                                                                            "  RPOS 7000000.00 0.00 0.00\n"
                                                                            "  RVEL 0.00 0.00 7546.05\n")));
        ASSERT_TRUE(sim_->placeVessel("Crate1", "K1", _V(0, 0, 100)).ok);
        sim_->queueKey(OAPI_KEY_C, true);
        frames(2);
        EXPECT_STREQ(karvex()->cargo_msg.text, c.line);
        EXPECT_EQ(!sim_->vessel("Crate1"), c.taken);
        EXPECT_EQ(karvex()->cargo_mgr.GetCargoCount(), c.taken ? 1 : 0);
    }
}

// The host deletes a grappled vessel only when the frame ends: a second C in
// the same frame finds it gone, not a second cargo.
TEST_F(CargoShip, TwoGrapplesInOneFrameTakeOneCargoOnce) {
    restart(testsupport::bundledOptions());
    load(testsupport::karvexScenario("  DR 1 1.0000\n", testsupport::vesselBlock("Crate1", "UCGO\\Cargos\\Crate",
                                                                                 "  STATUS Orbiting Earth\n"
                                                                                 "  RPOS 7000000.00 0.00 0.00\n"
                                                                                 "  RVEL 0.00 0.00 7546.05\n")));
    ASSERT_TRUE(sim_->placeVessel("Crate1", "K1", _V(0, 0, 100)).ok);
    const double empty = karvex()->GetEmptyMass();
    sim_->queueKey(OAPI_KEY_C, true);
    sim_->queueKey(OAPI_KEY_C, true);
    frames(1);
    Karvex* k = karvex();
    EXPECT_STREQ(k->cargo_msg.text, "No cargo in range");
    EXPECT_EQ(k->cargo_mgr.GetCargoCount(), 1);
    EXPECT_EQ(k->cargo_mgr.Slot(1).occupied, 0);
    EXPECT_EQ(k->GetEmptyMass(), empty + 800);
    EXPECT_FALSE(sim_->vessel("Crate1"));
    EXPECT_STREQ(k->cargo_mgr.Slot(0).name, "Crate");
}

// A "UCGO" line is the hold's, whatever the vessel's own keys: it is offered
// to the hold first and goes no further, and a bad one is still taken.
TEST_F(CargoShip, HoldLinesAreOfferedFirst) {
    restart(testsupport::bundledOptions());
    load(testsupport::karvexScenario("  UCGO @@3,1,1,1500,FuelDrum,@@5,1,1,800,Crate,\n"
                                     "  UCGO @@40,1,0,0,\n"
                                     "  DR 1 1.0000\n"));
    Karvex* k = karvex();
    ASSERT_NE(k, nullptr);
    EXPECT_STREQ(k->cargo_mgr.Slot(3).name, "FuelDrum");
    EXPECT_STREQ(k->cargo_mgr.Slot(5).name, "Crate");
    EXPECT_EQ(k->cargo_mgr.GetCargoCount(), 2);
    // 100000 kg of ship and 2300 kg of cargo; the block has no crew lines, so
    // the roster loads empty and its 280 kg come off.
    EXPECT_EQ(k->GetEmptyMass(), 102020);
    EXPECT_EQ(k->door_status, 1) << "the vessel's own line after the hold's still reaches the vessel";
    const std::string saved = sim_->saveScenarioText();
    const std::vector<std::string> lines = testsupport::blockLines(saved, "K1");
    int cargoLines = 0;
    for (const std::string& l : lines) cargoLines += l.rfind("UCGO ", 0) == 0;
    EXPECT_EQ(cargoLines, 6) << saved;
    EXPECT_EQ(saved.find("@@40"), std::string::npos) << "the bad line was the hold's and is not handed on";
}

}  // namespace
