// Bad input through every setter: values that are not finite or out of their
// range, indexes that name nothing, and handles of a deleted vessel whose
// slot the live vessel now uses. Each case checks the call's result, the
// violation it reports (if any) and that the world's record did not change.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/simulator.h"
#include "headless/host_test_support.h"

namespace {

// Calls the vessel and oapi functions with numbers that are not finite, indexes that name nothing
// and handles of a deleted vessel, and demands that the simulator's state stays the same. The
// fixture makes vessel A, keeps its handles, deletes it and then makes B with the same kinds of
// element. Each case is a small function on those handles; the test takes stateJson before and
// after the call and compares the two texts. Violations arrive in violations_ through a recorder
// attached in SetUp, and the first test empties it before each case.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// What the cases act on: the live vessel B and the handles of A, deleted
// before B was made in the slot A left.
struct Handles {
    // Borrowed from the simulator: the tests call through it but do not delete it.
    VESSEL* b = nullptr;
    OBJHANDLE hB = nullptr;
    THRUSTER_HANDLE thB = nullptr;
    PROPELLANT_HANDLE phB = nullptr;
    UINT animB = 0;
    OBJHANDLE hA = nullptr;  // stale
    THRUSTER_HANDLE thA = nullptr;
    PROPELLANT_HANDLE phA = nullptr;
    ATTACHMENTHANDLE attA = nullptr;
    DOCKHANDLE dockA = nullptr;
};

class BadInput : public ::testing::Test {
protected:
    void SetUp() override {
        sim_ = std::make_unique<sim::Simulator>(hosttest::probeRootOptions());
        // Attached before the first vessel is made, so the check at the end of SetUp covers the
        // whole setup.
        hosttest::recordViolations(*sim_, violations_);
        // Has to come before the oapiCreateVessel calls, which ask for the class by this name.
        sim_->registerClass("Plain", &hosttest::initVessel<VESSEL2>, &hosttest::exitVessel<VESSEL2>);
        VESSELSTATUS vs{};

        h_.hA = oapiCreateVessel("A", "Plain", vs);
        // A fatal failure in SetUp keeps the test body from running, so the cases do not start
        // with null handles.
        ASSERT_NE(h_.hA, nullptr);
        VESSEL* a = oapiGetVesselInterface(h_.hA);
        // A gets one tank, thruster, attachment point and dock, and B gets the same kinds below.
        // Each stale handle thus has a live counterpart in B that it could wrongly reach.
        h_.phA = a->CreatePropellantResource(100);
        h_.thA = a->CreateThruster(_V(0, 0, 0), _V(0, 0, 1), 10, h_.phA);
        h_.attA = a->CreateAttachment(false, _V(0, 0, 0), _V(0, 1, 0), _V(0, 0, 1), "X");
        h_.dockA = a->CreateDock(_V(0, 0, 1), _V(0, 0, 1), _V(0, 1, 0));
        ASSERT_TRUE(oapiDeleteVessel(h_.hA));  // between frames: at once

        h_.hB = oapiCreateVessel("B", "Plain", vs);
        ASSERT_NE(h_.hB, nullptr);
        // B sits in A's old slot and still has another handle; that difference is what lets a
        // stale handle be told apart.
        ASSERT_NE(h_.hB, h_.hA);
        h_.b = oapiGetVesselInterface(h_.hB);
        // B's values differ from what the cases try to set, so a call that got through would show
        // in the state: the empty mass would go from 1000 to 5, the tank from 50 to 1 and the
        // thruster level from 0.25 to 1.
        h_.b->SetSize(5);
        h_.b->SetEmptyMass(1000);
        h_.phB = h_.b->CreatePropellantResource(100, 50);
        h_.thB = h_.b->CreateThruster(_V(0, 0, 0), _V(0, 0, 1), 10, h_.phB);
        // Gives the main group a member; without one the group level case would have no thruster
        // to disturb.
        h_.b->CreateThrusterGroup(&h_.thB, 1, THGROUP_MAIN);
        h_.b->SetThrusterLevel(h_.thB, 0.25);
        h_.b->CreateAttachment(false, _V(0, 0, 0), _V(0, 1, 0), _V(0, 0, 1), "X");
        h_.b->CreateDock(_V(0, 0, 1), _V(0, 0, 1), _V(0, 1, 0));
        // This is B's one animation, so animB + 1 in the cases names none.
        h_.animB = h_.b->CreateAnimation(0.5);
        h_.b->SetAngularVel(_V(0.1, 0.2, 0.3));
        // The stale handles would resolve into B if only the slot were compared.
        ASSERT_NE(h_.thB, h_.thA);
        ASSERT_TRUE(violations_.empty());
    }

    std::unique_ptr<sim::Simulator> sim_;
    std::vector<std::string> violations_;
    Handles h_;
};

// Turns a yes-or-no result into text, so that it fits the table's result column.
std::string str(bool b) { return b ? "true" : "false"; }

// Refusals come in two forms. A bad number is dropped without a report, while a stale handle, a
// missing animation or a missing mesh is reported as one violation. Docking to itself or using
// port 7 is not reported and shows only in the result, "3" from Dock and "false" from Undock.
TEST_F(BadInput, IsRefusedAndLeavesTheRecordUnchanged) {
    constexpr char kNone[] = "";
    constexpr char kStaleElement[] = "handle belongs to another or a deleted vessel";
    constexpr char kStaleVessel[] = "stale vessel handle";
    constexpr char kRange[] = "index out of range";
    struct Case {
        const char* what;
        // Results of several types share one table by being turned into text; calls that return
        // nothing give "".
        std::function<std::string(const Handles&)> call;  // the call's result as text, "" for none
        const char* result;
        const char* violation;  // part of the one expected violation, or kNone
    };
    // Captured by reference in its case, so it must be declared outside the table and live until
    // the loop is done.
    const MATRIX3 nanRot = _M(kNaN, 0, 0, 0, 1, 0, 0, 0, 1);
    const Case cases[] = {
        {"SetSize NaN", [](const Handles& h) { h.b->SetSize(kNaN); return ""; }, "", kNone},
        {"SetSize +inf", [](const Handles& h) { h.b->SetSize(kInf); return ""; }, "", kNone},
        {"SetSize -inf", [](const Handles& h) { h.b->SetSize(-kInf); return ""; }, "", kNone},
        {"SetSize negative", [](const Handles& h) { h.b->SetSize(-3); return ""; }, "", kNone},
        {"SetSize zero", [](const Handles& h) { h.b->SetSize(0); return ""; }, "", kNone},
        {"SetEmptyMass NaN", [](const Handles& h) { h.b->SetEmptyMass(kNaN); return ""; }, "", kNone},
        {"SetEmptyMass +inf", [](const Handles& h) { h.b->SetEmptyMass(kInf); return ""; }, "", kNone},
        {"SetEmptyMass negative", [](const Handles& h) { h.b->SetEmptyMass(-1); return ""; }, "", kNone},
        {"oapiSetEmptyMass NaN", [](const Handles& h) { oapiSetEmptyMass(h.hB, kNaN); return ""; }, "", kNone},
        {"oapiSetEmptyMass +inf", [](const Handles& h) { oapiSetEmptyMass(h.hB, kInf); return ""; }, "", kNone},
        {"oapiSetEmptyMass stale vessel", [](const Handles& h) { oapiSetEmptyMass(h.hA, 5); return ""; }, "",
         kStaleVessel},
        {"SetThrusterLevel NaN", [](const Handles& h) { h.b->SetThrusterLevel(h.thB, kNaN); return ""; }, "", kNone},
        {"SetThrusterLevel stale thruster", [](const Handles& h) { h.b->SetThrusterLevel(h.thA, 1); return ""; },
         "", kStaleElement},
        {"SetThrusterGroupLevel NaN",
         [](const Handles& h) { h.b->SetThrusterGroupLevel(THGROUP_MAIN, kNaN); return ""; }, "", kNone},
        {"SetPropellantMass NaN", [](const Handles& h) { h.b->SetPropellantMass(h.phB, kNaN); return ""; }, "",
         kNone},
        {"SetPropellantMass stale tank", [](const Handles& h) { h.b->SetPropellantMass(h.phA, 1); return ""; }, "",
         kStaleElement},
        {"SetAnimation NaN", [](const Handles& h) { return str(h.b->SetAnimation(h.animB, kNaN)); }, "false", kNone},
        {"SetAnimation +inf", [](const Handles& h) { return str(h.b->SetAnimation(h.animB, kInf)); }, "false",
         kNone},
        {"SetAnimation -inf", [](const Handles& h) { return str(h.b->SetAnimation(h.animB, -kInf)); }, "false",
         kNone},
        {"SetAnimation no such animation", [](const Handles& h) { return str(h.b->SetAnimation(h.animB + 1, 1)); },
         "false", kRange},
        {"SetAnimation NO_INDEX", [](const Handles& h) { return str(h.b->SetAnimation(NO_INDEX, 1)); }, "false",
         kRange},
        {"SetAngularVel NaN", [](const Handles& h) { h.b->SetAngularVel(_V(kNaN, 0, 0)); return ""; }, "", kNone},
        {"SetAngularVel +inf", [](const Handles& h) { h.b->SetAngularVel(_V(0, 0, kInf)); return ""; }, "", kNone},
        {"SetRotationMatrix NaN", [&](const Handles& h) { h.b->SetRotationMatrix(nanRot); return ""; }, "", kNone},
        {"SetMeshVisibilityMode no such mesh",
         [](const Handles& h) { h.b->SetMeshVisibilityMode(0, MESHVIS_ALWAYS); return ""; }, "", kRange},
        {"SetAttachmentParams stale point",
         [](const Handles& h) {
             // The vectors are finite and the two directions perpendicular, which leaves the stale
             // handle as the one thing to refuse.
             h.b->SetAttachmentParams(h.attA, _V(1, 1, 1), _V(1, 0, 0), _V(0, 1, 0));
             return "";
         },
         "", kStaleElement},
        {"Dock to a stale vessel", [](const Handles& h) { return std::to_string(h.b->Dock(h.hA, 0, 0)); }, "3",
         kStaleVessel},
        {"Dock to itself", [](const Handles& h) { return std::to_string(h.b->Dock(h.hB, 0, 0)); }, "3", kNone},
        {"Dock no such port", [](const Handles& h) { return std::to_string(h.b->Dock(h.hB, 7, 0)); }, "3", kNone},
        {"Undock no such port", [](const Handles& h) { return str(h.b->Undock(7)); }, "false", kNone},
        {"GetDockStatus stale port",
         [](const Handles& h) { return std::string(h.b->GetDockStatus(h.dockA) ? "mate" : "none"); }, "none",
         kStaleElement},
        {"oapiCameraSetAperture NaN", [](const Handles&) { oapiCameraSetAperture(kNaN); return ""; }, "", kNone},
        {"oapiCameraSetAperture negative", [](const Handles&) { oapiCameraSetAperture(-1); return ""; }, "", kNone},
        {"oapiDeleteVessel stale", [](const Handles& h) { return str(oapiDeleteVessel(h.hA)); }, "false",
         kStaleVessel},
    };
    for (const Case& c : cases) {
        // Puts the case's name into each failure of this round, since all rows fail at the same
        // source lines.
        SCOPED_TRACE(c.what);
        violations_.clear();
        // Taken afresh for each case, so a call that did change the world fails on its own and
        // does not drag the later cases with it.
        const std::string before = sim_->stateJson();
        EXPECT_EQ(c.call(h_), c.result);
        if (c.violation[0] == '\0') {
            // front() is evaluated only when the check fails, and then the list holds at least one
            // entry.
            EXPECT_TRUE(violations_.empty()) << violations_.front();
        } else {
            // Fatal because the next line reads entry 0. It ends the whole test, so the cases
            // after it do not run.
            ASSERT_EQ(violations_.size(), 1u);
            EXPECT_NE(violations_[0].find(c.violation), std::string::npos) << violations_[0];
        }
        EXPECT_EQ(sim_->stateJson(), before);
    }
}

// Creation calls that make nothing say so with NO_INDEX, never with an index
// a valid element could have.
TEST_F(BadInput, FailedCreationReturnsNoIndex) {
    // The calls here return an index, so the result is compared as a number and needs no text
    // form. Violations are not looked at in this test, just the result and the state.
    struct Case {
        const char* what;
        std::function<UINT(const Handles&)> call;
    };
    const Case cases[] = {
        {"AddExhaust stale thruster",
         [](const Handles& h) { return h.b->AddExhaust(h.thA, 1, 1, _V(0, 0, 0), _V(0, 0, -1)); }},
        {"AddExhaust null thruster",
         [](const Handles& h) { return h.b->AddExhaust(nullptr, 1, 1, _V(0, 0, 0), _V(0, 0, -1)); }},
        {"AddMesh null mesh", [](const Handles& h) { return h.b->AddMesh(static_cast<MESHHANDLE>(nullptr)); }},
        {"InsertMesh null mesh", [](const Handles& h) { return h.b->InsertMesh(nullptr, 0); }},
        // An interface over the deleted vessel: every call on it is refused.
        {"CreateAnimation on a deleted vessel", [](const Handles& h) { return VESSEL(h.hA).CreateAnimation(0); }},
    };
    // The cases share one B, so an element wrongly made by one of them would still be there for
    // the exhaust number checked at the end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = sim_->stateJson();
        EXPECT_EQ(c.call(h_), NO_INDEX);
        EXPECT_EQ(sim_->stateJson(), before);
    }
    // The first exhaust that is made is still number 0.
    EXPECT_EQ(h_.b->AddExhaust(h_.thB, 1, 1, _V(0, 0, 0), _V(0, 0, -1)), 0u);
}

}  // namespace
