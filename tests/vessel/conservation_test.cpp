// Nobody and nothing lost or doubled: sequences of EVAs, walk-ins, transfers,
// the add-crew dialog, grapples, releases, saves and loads across two ships.
// After every step each member is in exactly one roster, crew vessel or
// transfer on its way; each cargo in exactly one slot or cargo vessel; and
// each ship's empty mass is its own mass plus what it has aboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/outside_addons.h"
#include "support/karvex_fixture.h"

namespace {

using testsupport::KarvexTest;

// kg, the ship without crew and cargo: class set-up makes the empty mass
// 100000 kg with the default crew's 280 kg counted in, and the block's crew
// lines take those 280 kg off.
constexpr double kShipMass = 100000 - 280;

// Every member of the runs, by a name that is nobody else's, with the weight
// each brings aboard.
const std::map<std::string, double> kWeights = {
    {"Ann", 60}, {"Bob", 80}, {"Cy", 70}, {"Dee", 90}, {"Eve", 55}, {"Gil", 70},
};

std::string ship(const std::string& name, double x, const std::string& lines) {
    return testsupport::vesselBlock(name, "Karvex",
                                    "  STATUS Orbiting Earth\n  RPOS " + std::to_string(x) +
                                        " 0 0\n  RVEL 0 0 7546.05\n  AROT 0 0 0\n" + lines + "  DR 1 1.0000\n");
}

std::string crate(const std::string& name, const std::string& cargo) {
    return testsupport::vesselBlock(name, "UCGO\\Cargos\\" + cargo,
                                    "  STATUS Orbiting Earth\n  RPOS 7000000 0 50000\n  RVEL 0 0 7546.05\n");
}

// K1 with Ann, Bob and Cy and a crate in slot 3; K2 with Dee and Eve; two
// free cargo vessels far off, brought near by the steps.
std::string world() {
    return "BEGIN_ENVIRONMENT\n  System Sol\nEND_ENVIRONMENT\nBEGIN_FOCUS\n  Ship K1\nEND_FOCUS\nBEGIN_SHIPS\n" +
           ship("K1", 7000000,
                "  UCGO @@3,1,1,800,Crate,\n  UMMUCREW Capt-Ann-40-70-60\n  UMMUCREW Doc-Bob-50-70-80\n"
                "  UMMUCREW -Cy-30-70-70\n") +
           ship("K2", 7100000, "  UMMUCREW Eng-Dee-45-70-90\n  UMMUCREW Co_P-Eve-35-70-55\n") +
           crate("Box1", "Crate") + crate("Drum1", "FuelDrum") + "END_SHIPS\n";
}

enum class Op {
    kEva,          // a: ship, b: member; then frames
    kWalkIn,       // a: member's crew vessel walks out of the box and into ship b's
    kDock,         // K1's port 0 to K2's
    kUndock,
    kTransfer,     // a: ship, b: member, to the docked ship; no frames yet
    kDialog,       // a: ship, b: the new member's name
    kCargoNear,    // a: cargo vessel brought 100 m ahead of ship b
    kGrapple,      // a: ship, C pressed once
    kGrappleTwice, // a: ship, C pressed twice in one frame
    kRelease,      // a: ship, Shift+C
    kSaveLoad,     // the world saved and loaded again
    kFrames,
};

struct Step {
    Op op;
    const char* a = "";
    const char* b = "";
};

struct Sequence {
    const char* what;
    std::vector<Step> steps;
};

class Conservation : public KarvexTest {
protected:
    void apply(const Step& s) {
        switch (s.op) {
            case Op::kEva:
                EXPECT_EQ(karvex(s.a)->crew_mgr.EvaCrewMember(s.b), crew::kEvaDone);
                frames(30);
                break;
            case Op::kWalkIn: {
                const std::string v = crewVesselOf(s.a);
                ASSERT_FALSE(v.empty()) << s.a << " stands in no crew vessel";
                ASSERT_TRUE(sim_->placeVessel(v, s.b, _V(0, 11, -230)).ok);
                frames(30);
                ASSERT_TRUE(sim_->placeVessel(v, s.b, _V(0, 11, -100)).ok);
                frames(30);
                break;
            }
            case Op::kDock:
                ASSERT_TRUE(sim_->dock("K1", 0, "K2", 0));
                break;
            case Op::kUndock:
                karvex("K1")->Undock(0);
                frames(1);
                break;
            case Op::kTransfer:
                EXPECT_EQ(karvex(s.a)->crew_mgr.EvaCrewMember(s.b), crew::kEvaTransferred);
                break;
            case Op::kDialog: {
                ASSERT_TRUE(sim_->setFocus(s.a));
                sim_->queueKey(OAPI_KEY_M, true);
                for (const std::string& answer : {std::string(s.b), std::string("33"), std::string("Sci")}) {
                    frames(2);
                    ASSERT_TRUE(sim_->answerInputBox(answer));
                }
                frames(2);
                expected_.push_back(s.b);
                break;
            }
            case Op::kCargoNear:
                ASSERT_TRUE(sim_->placeVessel(s.a, s.b, _V(0, 0, 100)).ok);
                break;
            case Op::kGrapple:
            case Op::kGrappleTwice:
                ASSERT_TRUE(sim_->setFocus(s.a));
                sim_->queueKey(OAPI_KEY_C, true);
                if (s.op == Op::kGrappleTwice) sim_->queueKey(OAPI_KEY_C, true);
                frames(2);
                break;
            case Op::kRelease:
                ASSERT_TRUE(sim_->setFocus(s.a));
                sim_->queueKey(OAPI_KEY_C, true, {OAPI_KEY_LSHIFT});
                frames(2);
                break;
            case Op::kSaveLoad:
                load(sim_->saveScenarioText());
                break;
            case Op::kFrames:
                frames(30);
                break;
        }
    }

    // The crew vessel a member stands in, by its name "UMmu_[Function-]Name".
    std::string crewVesselOf(const std::string& member) const {
        for (const sim::VesselView& v : vessels()) {
            if (v.className != addon::kUmmuVesselClass) continue;
            if (memberOfCrewVessel(v.name) == member) return v.name;
        }
        return "";
    }
    static std::string memberOfCrewVessel(const std::string& name) {
        std::string text = name.substr(5);
        const size_t dash = text.find('-');
        if (dash != std::string::npos) text = text.substr(dash + 1);
        return text;
    }
    std::vector<sim::VesselView> vessels() const {
        std::vector<sim::VesselView> out;
        for (int i = 0; i < static_cast<int>(oapiGetVesselCount()); ++i) {
            char name[256];
            oapiGetObjectName(oapiGetVesselByIndex(i), name, sizeof name);
            if (std::optional<sim::VesselView> v = sim_->vessel(name)) out.push_back(std::move(*v));
        }
        return out;
    }

    void expectConserved(const std::string& after) {
        SCOPED_TRACE("after " + after);
        std::vector<std::string> members, cargo;
        double cargoMass = 0;
        for (const sim::VesselView& v : vessels()) {
            if (v.className == "Karvex") {
                Karvex* k = karvex(v.name);
                double crewWeight = 0;
                for (int i = 0; i < k->crew_mgr.GetCrewCount(); ++i) {
                    const std::string m = k->crew_mgr.GetCrewName(i);
                    members.push_back(m);
                    crewWeight += kWeights.count(m) ? kWeights.at(m) : 0;
                }
                double held = 0;
                for (int s = 0; s < cargo::kSlotCount; ++s) {
                    const CargoSlot& slot = k->cargo_mgr.Slot(s);
                    if (!slot.occupied) continue;
                    cargo.push_back(slot.name);
                    held += slot.mass;
                    cargoMass += slot.mass;
                }
                EXPECT_DOUBLE_EQ(k->crew_mgr.GetTotalCrewWeight(), crewWeight) << v.name;
                EXPECT_DOUBLE_EQ(v.emptyMass, kShipMass + crewWeight + held) << v.name;
            } else if (v.className == addon::kUmmuVesselClass && v.name.rfind("UMmuT", 0) == 0) {
                addon::CrewTransferRecord r{};
                std::ifstream in(layerFile("Config/UMmutmpT.cfg"), std::ios::binary);
                ASSERT_TRUE(in.read(reinterpret_cast<char*>(&r), sizeof r)) << "a transfer vessel without its record";
                members.push_back(memberOfCrewVessel(r.name));
            } else if (v.className == addon::kUmmuVesselClass) {
                members.push_back(memberOfCrewVessel(v.name));
                EXPECT_EQ(v.emptyMass, kWeights.at(members.back())) << v.name;
            } else if (v.className.rfind("UCGO\\Cargos\\", 0) == 0) {
                cargo.push_back(v.className.substr(12));
                cargoMass += v.emptyMass;
            }
        }
        std::sort(members.begin(), members.end());
        std::vector<std::string> want = expected_;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(members, want);
        std::sort(cargo.begin(), cargo.end());
        EXPECT_EQ(cargo, (std::vector<std::string>{"Crate", "Crate", "FuelDrum"}));
        EXPECT_DOUBLE_EQ(cargoMass, 800 + 800 + 1500);
    }

    // Each sequence from a fresh world, the invariant checked after every step.
    void run(const std::vector<Sequence>& sequences) {
        for (const Sequence& seq : sequences) {
            SCOPED_TRACE(seq.what);
            restart(testsupport::bundledOptions());
            expected_ = {"Ann", "Bob", "Cy", "Dee", "Eve"};
            load(world());
            frames(1);
            expectConserved("the load");
            int n = 0;
            for (const Step& s : seq.steps) {
                apply(s);
                if (HasFatalFailure()) return;
                expectConserved("step " + std::to_string(++n));
            }
        }
    }

    std::vector<std::string> expected_;
};

// Crew: every member in exactly one roster, crew vessel or transfer.
const std::vector<Sequence> kCrewSequences = {
    {"EVA, save and load, walk back in",
     {{Op::kEva, "K1", "Ann"}, {Op::kSaveLoad}, {Op::kFrames}, {Op::kWalkIn, "Ann", "K1"}, {Op::kSaveLoad}}},
    {"many out, into the other ship",
     {{Op::kEva, "K1", "Ann"}, {Op::kEva, "K1", "Bob"}, {Op::kEva, "K1", "Cy"}, {Op::kSaveLoad},
      {Op::kWalkIn, "Bob", "K2"}, {Op::kWalkIn, "Cy", "K2"}, {Op::kWalkIn, "Ann", "K1"}}},
    {"transfer saved on its way",
     {{Op::kDock}, {Op::kTransfer, "K1", "Bob"}, {Op::kSaveLoad}, {Op::kFrames}, {Op::kTransfer, "K2", "Eve"},
      {Op::kFrames}, {Op::kUndock}, {Op::kEva, "K2", "Bob"}, {Op::kWalkIn, "Bob", "K1"}}},
    {"dialog, EVA, load, walk in",
     {{Op::kDialog, "K2", "Gil"}, {Op::kEva, "K2", "Gil"}, {Op::kSaveLoad}, {Op::kWalkIn, "Gil", "K1"},
      {Op::kSaveLoad}}},
};

// Cargo: every cargo in exactly one slot or cargo vessel; crew steps between.
const std::vector<Sequence> kCargoSequences = {
    {"grapple twice in a frame, release, grapple again",
     {{Op::kCargoNear, "Box1", "K1"}, {Op::kGrappleTwice, "K1"}, {Op::kSaveLoad}, {Op::kRelease, "K1"},
      {Op::kRelease, "K1"}, {Op::kSaveLoad}, {Op::kCargoNear, "Drum1", "K2"}, {Op::kGrapple, "K2"},
      {Op::kGrappleTwice, "K2"}, {Op::kSaveLoad}}},
    {"crew and cargo on both ships",
     {{Op::kCargoNear, "Drum1", "K2"}, {Op::kGrapple, "K2"}, {Op::kEva, "K2", "Dee"}, {Op::kDock},
      {Op::kTransfer, "K1", "Cy"}, {Op::kGrapple, "K1"}, {Op::kSaveLoad}, {Op::kFrames},
      {Op::kRelease, "K2"}, {Op::kUndock}, {Op::kWalkIn, "Dee", "K1"}, {Op::kSaveLoad}}},
};

TEST_F(Conservation, EveryMemberIsInExactlyOnePlace) { run(kCrewSequences); }
TEST_F(Conservation, EveryCargoIsInExactlyOnePlace) { run(kCargoSequences); }

}  // namespace
