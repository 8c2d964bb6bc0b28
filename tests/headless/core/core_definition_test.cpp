// Vessel definition as the simulator records it: propellant and thruster
// limits, thruster groups, exhausts and their texture, beacons read live,
// meshes (files, the mesh fault, insert and delete indexes), animations.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/simulator.h"
#include "headless/host_test_support.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

// A simulator over a scratch root holding a few mesh files.
class CoreDefinition : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = testsupport::freshTestFolder("core_definition");
        fs::create_directories(root_ / "Meshes" / "Sub");
        fs::create_directories(root_ / "Textures");
        // Each mesh file drives one outcome of the reader. Hull and Sub/Part load, the second from
        // a subfolder and with CRLF line ends. The other four are refused: a different first line,
        // no group count, a count of 99999999999 that does not fit in 32 bits, and a count below
        // zero.
        write("Meshes/Hull.msh", "MSHX1\nGROUPS 12\nanything\n");
        write("Meshes/Sub/Part.msh", "MSHX1\r\nGROUPS 3\r\n");
        write("Meshes/Other.msh", "MSHX2\nGROUPS 4\n");
        write("Meshes/NoGroups.msh", "MSHX1\n");
        write("Meshes/Huge.msh", "MSHX1\nGROUPS 99999999999\n");
        write("Meshes/Negative.msh", "MSHX1\nGROUPS -3\n");
        // Four bytes are enough, since the texture tests look only at whether registration
        // succeeds, at the handle and at the recorded name.
        write("Textures/Exhaust2.dds", "DDS ");
        sim::Options o;
        o.root = root_.string();
        sim_ = std::make_unique<sim::Simulator>(o);
        hosttest::recordViolations(*sim_, violations_);
        sim_->registerClass("Plain", &hosttest::initVessel<VESSEL2>, &hosttest::exitVessel<VESSEL2>);
        VESSELSTATUS vs{};
        h_ = oapiCreateVessel("V", "Plain", vs);
        ASSERT_NE(h_, nullptr);
        v_ = oapiGetVesselInterface(h_);
    }
    void TearDown() override {
        // The simulator goes first, while the folder it has as its root still exists.
        sim_.reset();
        fs::remove_all(root_);
    }
    // The temporary stream closes at the end of the statement, so the file is complete on return.
    // Binary mode keeps the line ends as given, which Part.msh relies on. The folder must exist
    // already: the stream creates none, and a failed open goes unreported here.
    void write(const std::string& rel, const std::string& text) { std::ofstream(root_ / rel, std::ios::binary) << text; }
    // Returns a snapshot by value, so a view that is kept does not show later changes; the tests
    // call this again after each step. The vessel must exist, because the result is dereferenced
    // unchecked.
    sim::VesselView view() const { return *sim_->vessel(h_); }
    std::vector<std::string> meshNames() const {
        std::vector<std::string> names;
        // Looping over a member of the temporary view works because binding the member keeps the
        // whole view alive until the loop ends.
        for (const sim::MeshView& m : view().meshes) names.push_back(m.name);
        return names;
    }

    fs::path root_;
    std::unique_ptr<sim::Simulator> sim_;
    std::vector<std::string> violations_;
    OBJHANDLE h_ = nullptr;
    VESSEL* v_ = nullptr;
};

TEST_F(CoreDefinition, PropellantMassIsKeptWithinTank) {
    struct Case {
        double created, set, expected;
    };
    const Case cases[] = {
        {-1, 40, 40},       // -1 fills the tank, then a plain set
        {-1, 150, 100},     // above the maximum
        {30, -5, 0},        // below zero
        {250, 100, 100},    // created above the maximum
        {-20, 0, 0},        // created below zero
    };
    for (const Case& c : cases) {
        // Each case adds another resource to the same vessel and none is removed. So back() is the
        // one just made, and the checks after the loop can use the case number as index.
        PROPELLANT_HANDLE p = v_->CreatePropellantResource(100, c.created);
        // Only the range is checked at this point: amounts of 250 and -20 must already have been
        // brought within 0 to 100 before any set.
        const double initial = v_->GetPropellantMass(p);
        EXPECT_GE(initial, 0);
        EXPECT_LE(initial, 100);
        v_->SetPropellantMass(p, c.set);
        EXPECT_DOUBLE_EQ(v_->GetPropellantMass(p), c.expected) << "created " << c.created << " set " << c.set;
        EXPECT_DOUBLE_EQ(oapiGetPropellantMass(p), c.expected);
        EXPECT_DOUBLE_EQ(oapiGetPropellantMaxMass(p), 100);
        // The view keeps the amount asked for apart from the amount held: after a set of 150,
        // requestedMass is 150 while the tank holds 100.
        EXPECT_DOUBLE_EQ(view().propellants.back().requestedMass, c.set) << "what was asked, before the limits";
    }
    EXPECT_DOUBLE_EQ(view().propellants[0].mass, 40);
    EXPECT_DOUBLE_EQ(view().propellants[3].mass, 100) << "created above the maximum";
    v_->SetEmptyMass(1000);
    // The vessel's mass is its empty mass plus what all five tanks hold after their sets, 1240 in
    // total.
    EXPECT_DOUBLE_EQ(v_->GetMass(), 1000 + 40 + 100 + 0 + 100 + 0);
    EXPECT_DOUBLE_EQ(view().mass, v_->GetMass());
}

TEST_F(CoreDefinition, ThrusterLevelsAndGroups) {
    THRUSTER_HANDLE th[3];
    for (int i = 0; i < 3; ++i) th[i] = v_->CreateThruster(_V(i, 0, 0), _V(0, 0, 1), 1000);
    EXPECT_EQ(v_->GetThrusterCount(), 3u);
    // Each row is the level set and the level read back, limited to 0 to 1. The last row has to be
    // zero, because the later check that the hover group leaves thruster 0 alone expects to find
    // it at 0.
    const double levels[][2] = {{0.25, 0.25}, {1.5, 1}, {-0.5, 0}, {1, 1}, {0, 0}};
    for (const auto& l : levels) {
        v_->SetThrusterLevel(th[0], l[0]);
        EXPECT_DOUBLE_EQ(v_->GetThrusterLevel(th[0]), l[1]) << l[0];
    }
    // Listed against creation order, so the next check shows that a group keeps the caller's
    // order, as indexes {2, 1}.
    THRUSTER_HANDLE pair[2] = {th[2], th[1]};
    ASSERT_NE(v_->CreateThrusterGroup(pair, 2, THGROUP_HOVER), nullptr);
    EXPECT_EQ(view().groups[0].thrusters, (std::vector<int>{2, 1}));
    v_->SetThrusterGroupLevel(THGROUP_HOVER, 2.0);
    EXPECT_DOUBLE_EQ(v_->GetThrusterLevel(th[1]), 1);
    EXPECT_DOUBLE_EQ(v_->GetThrusterLevel(th[2]), 1);
    EXPECT_DOUBLE_EQ(v_->GetThrusterLevel(th[0]), 0) << "not in the group";
    EXPECT_DOUBLE_EQ(v_->GetThrusterGroupLevel(THGROUP_HOVER), 1);
    EXPECT_DOUBLE_EQ(v_->GetThrusterGroupLevel(THGROUP_MAIN), 0) << "no such group";
    // The simulator's own setter reports whether the vessel has the group: hover was created
    // above, retro never was.
    EXPECT_TRUE(sim_->setGroupLevel("V", THGROUP_HOVER, 0.5));
    EXPECT_FALSE(sim_->setGroupLevel("V", THGROUP_RETRO, 0.5));
    EXPECT_DOUBLE_EQ(view().thrusterLevels[1], 0.5);
}

TEST_F(CoreDefinition, ExhaustsAreNumberedOnTheVesselAndKeepTheirTexture) {
    THRUSTER_HANDLE a = v_->CreateThruster(_V(0, 0, 0), _V(0, 0, 1), 1);
    THRUSTER_HANDLE b = v_->CreateThruster(_V(0, 0, 0), _V(0, 0, 1), 1);
    SURFHANDLE tex = oapiRegisterExhaustTexture("Exhaust2");
    ASSERT_NE(tex, nullptr);
    // A lookup in different case gives the same handle, and the name recorded below stays the one
    // first registered, Exhaust2.
    EXPECT_EQ(oapiRegisterExhaustTexture("exhaust2"), tex);
    EXPECT_EQ(oapiRegisterExhaustTexture("Missing"), nullptr);
    EXPECT_EQ(v_->AddExhaust(a, 1, 1, _V(0, 0, -1), _V(0, 0, -1)), 0u);
    EXPECT_EQ(v_->AddExhaust(b, 2, 1, _V(0, 0, -1), _V(0, 0, -1), tex), 1u);
    // Numbers run over the whole vessel, not per thruster: this is the second exhaust of thruster
    // a but the third made, so it gets 2. In the view it sits at index 1 of its thruster.
    EXPECT_EQ(v_->AddExhaust(a, 3, 1, _V(0, 0, -1), _V(0, 0, -1), tex), 2u);
    ASSERT_EQ(view().thrusters[0].exhausts.size(), 2u);
    EXPECT_EQ(view().thrusters[0].exhausts[0].texture, "");
    EXPECT_EQ(view().thrusters[0].exhausts[1].texture, "Exhaust2");
    EXPECT_DOUBLE_EQ(view().thrusters[1].exhausts[0].lscale, 2);
}

TEST_F(CoreDefinition, TextureFaultMakesRegistrationFail) {
    // The file does exist, so only the fault can make registration fail. The path is spelled in
    // other case to show that the match ignores it.
    sim_->failOpen("textures/EXHAUST2.dds");
    EXPECT_EQ(oapiRegisterExhaustTexture("Exhaust2"), nullptr);
}

TEST_F(CoreDefinition, BeaconIsReadFromTheVesselsOwnRecord) {
    VECTOR3 pos = _V(1, 2, 3), col = _V(1, 0, 0);
    // The beacon keeps a pointer to this record and copies nothing, so changes made after
    // AddBeacon show in the next view. The record and the vectors it points to must outlive every
    // read through the view.
    BEACONLIGHTSPEC light{BEACONSHAPE_STAR, &pos, &col, 1.0, 0.5, 0, 0, 0, false};
    v_->AddBeacon(&light);
    ASSERT_EQ(view().beacons.size(), 1u);
    light.active = true;
    pos.x = 9;
    EXPECT_TRUE(view().beacons[0].record->active);
    EXPECT_DOUBLE_EQ(view().beacons[0].record->pos->x, 9);
}

TEST_F(CoreDefinition, MeshFilesAreReadByName) {
    struct Case {
        const char* name;
        bool loads;
        int groups;
    };
    // Case and slash direction do not matter. A name with ".." is refused even where, as here, the
    // path would lead back to the existing Hull.
    const Case cases[] = {
        {"Hull", true, 12}, {"hull", true, 12},      {"Sub\\Part", true, 3}, {"sub/PART", true, 3},
        {"Other", false, 0}, {"NoGroups", false, 0}, {"Missing", false, 0},  {"..\\Meshes\\Hull", false, 0},
        {"Huge", false, 0},  {"Negative", false, 0},
    };
    for (const Case& c : cases) {
        MESHHANDLE m = oapiLoadMesh(c.name);
        EXPECT_EQ(m != nullptr, c.loads) << c.name;
        if (!m) continue;
        const UINT idx = v_->AddMesh(m);
        EXPECT_EQ(view().meshes[idx].groups, c.groups) << c.name;
        // The mesh keeps the name as the caller spelled it, so "hull" stays "hull" although the
        // file is Hull.msh.
        EXPECT_EQ(view().meshes[idx].name, c.name);
    }
    // The cast selects the overload that takes a handle; a bare nullptr would fit the one taking a
    // name as well.
    EXPECT_EQ(v_->AddMesh(static_cast<MESHHANDLE>(nullptr)), static_cast<UINT>(-1));
    EXPECT_EQ(v_->AddMesh("Missing"), static_cast<UINT>(-1));
    EXPECT_EQ(oapiLoadMeshGlobal("Hull"), oapiLoadMeshGlobal("HULL")) << "a global mesh is loaded once";
    // Failed loads are ordinary results reported by the return value, not contract violations.
    EXPECT_TRUE(violations_.empty());
}

TEST_F(CoreDefinition, MeshFaultAndOpenFaultMakeLoadsFail) {
    // This fault goes by mesh name and stops both loaders. It is separate from the faults on
    // paths: at the end of the test Hull.msh still counts as openable.
    sim_->failMesh("Hull");
    EXPECT_EQ(oapiLoadMesh("hull"), nullptr);
    EXPECT_EQ(oapiLoadMeshGlobal("Hull"), nullptr);
    sim_->failOpen("Meshes\\Sub\\Part.msh");
    EXPECT_EQ(oapiLoadMesh("Sub\\Part"), nullptr);
    // The fault is still set after the failed load above, so one failure does not use it up. Paths
    // match despite different case, slash direction and doubled slashes.
    EXPECT_TRUE(sim_->openWillFail("meshes/sub//PART.msh"));
    EXPECT_FALSE(sim_->openWillFail("Meshes\\Hull.msh"));
}

TEST_F(CoreDefinition, MeshIndexesThroughInsertAndDelete) {
    MESHHANDLE hull = oapiLoadMeshGlobal("Hull"), part = oapiLoadMeshGlobal("Sub\\Part");
    EXPECT_EQ(v_->AddMesh(hull), 0u);
    EXPECT_EQ(v_->AddMesh(part), 1u);
    // Beyond the end: empty entries pad the list so the mesh sits at its index.
    EXPECT_EQ(v_->InsertMesh(part, 5), 5u);
    EXPECT_EQ(v_->InsertMesh(hull, 3), 3u);  // fills an empty entry, 5 stays
    EXPECT_EQ(meshNames(), (std::vector<std::string>{"Hull", "Sub\\Part", "", "Hull", "", "Sub\\Part"}));
    // On an occupied index later meshes move up.
    EXPECT_EQ(v_->InsertMesh(hull, 1), 1u);
    EXPECT_EQ(meshNames(), (std::vector<std::string>{"Hull", "Hull", "Sub\\Part", "", "Hull", "", "Sub\\Part"}));
    // Deleting in the middle keeps the later indexes; the tail shrinks.
    EXPECT_TRUE(v_->DelMesh(4));
    EXPECT_EQ(view().meshes[6].name, "Sub\\Part");
    EXPECT_FALSE(v_->DelMesh(4)) << "already empty";
    // With 6 gone, the empty entries 5, 4 and 3 are at the tail and go too, which leaves indexes 0
    // to 2.
    EXPECT_TRUE(v_->DelMesh(6));
    EXPECT_EQ(v_->GetMeshCount(), 3u) << "trailing empty entries go";
    EXPECT_FALSE(v_->DelMesh(3));
    EXPECT_FALSE(v_->DelMesh(99));
    v_->SetMeshVisibilityMode(2, MESHVIS_NEVER);
    EXPECT_EQ(view().meshes[2].visibility, MESHVIS_NEVER);
    EXPECT_TRUE(violations_.empty());
    // Unlike DelMesh, which just returns false for a bad index, this call has no result and
    // records a violation.
    v_->SetMeshVisibilityMode(7, MESHVIS_ALWAYS);
    ASSERT_EQ(violations_.size(), 1u);
    EXPECT_NE(violations_[0].find("index out of range"), std::string::npos);
}

// The cargo code turns inserted meshes in the vessel's visual: the host keeps
// every transform, and only this vessel's own visual takes one.
TEST_F(CoreDefinition, MeshgroupTransformNeedsTheVesselsOwnVisual) {
    MESHGROUP_TRANSFORM turn{};
    turn.transform = MESHGROUP_TRANSFORM::ROTATE;
    turn.nmesh = 24 + 3;
    turn.ngrp = -1;
    turn.P.rotparam.axis = _V(0, 1, 0);
    turn.P.rotparam.angle = 0.5f;

    EXPECT_EQ(oapiObjectVisualPtr(h_), nullptr) << "no visual before the first frame";
    v_->MeshgroupTransform(nullptr, turn);
    ASSERT_EQ(violations_.size(), 1u);

    // The second vessel is made before the frame runs, so that one frame gives both of them a
    // visual.
    VESSELSTATUS vs{};
    OBJHANDLE other = oapiCreateVessel("W", "Plain", vs);
    ASSERT_NE(other, nullptr);
    sim_->runFrame();
    VISHANDLE* mine = oapiObjectVisualPtr(h_);
    VISHANDLE* theirs = oapiObjectVisualPtr(other);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    EXPECT_NE(*mine, *theirs);
    // A visual of another vessel counts as a violation and leaves no transform behind.
    v_->MeshgroupTransform(*theirs, turn);
    EXPECT_EQ(violations_.size(), 2u);
    EXPECT_TRUE(view().meshTransforms.empty());

    // The transform is kept as given: mesh 27 is accepted although no mesh was ever added to this
    // vessel.
    v_->MeshgroupTransform(*mine, turn);
    ASSERT_EQ(view().meshTransforms.size(), 1u);
    // Copied, because the view it comes from is a temporary that is gone after this statement.
    const sim::MeshTransformRecord r = view().meshTransforms[0];
    EXPECT_EQ(r.visual, *mine);
    EXPECT_EQ(r.transform.nmesh, 27);
    EXPECT_EQ(r.transform.ngrp, -1);
    EXPECT_FLOAT_EQ(r.transform.P.rotparam.angle, 0.5f);
    EXPECT_EQ(violations_.size(), 2u);
}

TEST_F(CoreDefinition, AnimationsRecordComponentsAndState) {
    static const UINT groups[] = {1, 2};
    // The animation component records the address of this transform, as the check against &turn
    // shows. Being static, it and its group list outlive the simulator, which is destroyed only in
    // TearDown, after the test's locals are gone.
    static MGROUP_ROTATE turn(0, groups, 2, _V(0, 0, 0), _V(0, 1, 0), 1.0f);
    const UINT a = v_->CreateAnimation(0.5);
    const UINT b = v_->CreateAnimation(0);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 1u);
    ANIMATIONCOMPONENT_HANDLE parent = v_->AddAnimationComponent(a, 0, 1, &turn);
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(v_->AddAnimationComponent(b, 0.2, 0.8, &turn, parent), nullptr);
    // Here an unknown animation is refused with a null handle and no violation, unlike the two
    // calls at the end of the test.
    EXPECT_EQ(v_->AddAnimationComponent(7, 0, 1, &turn), nullptr) << "no such animation";
    EXPECT_DOUBLE_EQ(v_->GetAnimation(a), 0.5);
    EXPECT_TRUE(v_->SetAnimation(b, 0.75));
    EXPECT_DOUBLE_EQ(view().animationStates[1], 0.75);
    EXPECT_EQ(view().animations[1].components[0].parent, parent);
    EXPECT_EQ(view().animations[1].components[0].transform, &turn);
    EXPECT_TRUE(violations_.empty());
    // An index that names no animation is the same violation for both calls.
    EXPECT_FALSE(v_->SetAnimation(9, 0.75));
    // Two animations exist, so 2 is the first index past the end; the call still returns a usable
    // 0.
    EXPECT_DOUBLE_EQ(v_->GetAnimation(2), 0);
    ASSERT_EQ(violations_.size(), 2u);
    EXPECT_EQ(violations_[0], "VESSEL::SetAnimation: index out of range");
    EXPECT_EQ(violations_[1], "VESSEL::GetAnimation: index out of range");
}

TEST_F(CoreDefinition, ElementHandleOfAnotherVesselIsCaught) {
    VESSELSTATUS vs{};
    VESSEL* other = oapiGetVesselInterface(oapiCreateVessel("W", "Plain", vs));
    THRUSTER_HANDLE foreign = other->CreateThruster(_V(0, 0, 0), _V(0, 0, 1), 1);
    // The thruster belongs to W but is passed to V. The call must record a violation and leave W's
    // thruster at 0.
    v_->SetThrusterLevel(foreign, 1);
    ASSERT_EQ(violations_.size(), 1u);
    EXPECT_NE(violations_[0].find("another or a deleted vessel"), std::string::npos);
    EXPECT_DOUBLE_EQ(other->GetThrusterLevel(foreign), 0);
}

TEST_F(CoreDefinition, DefinitionIsReadableBack) {
    v_->SetSize(12);
    v_->SetEmptyMass(500);
    v_->SetCW(0.1, 0.2, 0.3, 0.4);
    v_->SetRotDrag(_V(1, 2, 3));
    v_->SetTrimScale(0.05);
    v_->SetCrossSections(_V(4, 5, 6));
    v_->SetPMI(_V(7, 8, 9));
    v_->SetSurfaceFrictionCoeff(0.3, 0.6);
    v_->EnableTransponder(true);
    v_->InitNavRadios(4);
    v_->SetCameraOffset(_V(0, 1, 2));
    v_->SetCameraDefaultDirection(_V(0, 0, -1));
    // All three points lie at y = -3, which is where the centre-of-gravity height of 3 checked
    // below comes from.
    v_->SetTouchdownPoints(_V(0, -3, 5), _V(-2, -3, -5), _V(2, -3, -5));
    // Taken after all the setters. The changes made further down are read from the vessel itself,
    // since this copy would not show them.
    const sim::VesselView w = view();
    EXPECT_DOUBLE_EQ(w.size, 12);
    EXPECT_DOUBLE_EQ(oapiGetSize(h_), 12);
    EXPECT_DOUBLE_EQ(oapiGetEmptyMass(h_), 500);
    EXPECT_DOUBLE_EQ(w.cw[3], 0.4);
    EXPECT_DOUBLE_EQ(w.rotDrag.z, 3);
    EXPECT_DOUBLE_EQ(w.trimScale, 0.05);
    EXPECT_DOUBLE_EQ(w.cs.y, 5);
    EXPECT_DOUBLE_EQ(w.pmi.x, 7);
    EXPECT_DOUBLE_EQ(w.frictionLat, 0.6);
    EXPECT_TRUE(w.transponder);
    EXPECT_EQ(w.navRadios, 4);
    EXPECT_DOUBLE_EQ(w.cameraOffset.z, 2);
    EXPECT_DOUBLE_EQ(w.cameraDir.z, -1);
    EXPECT_DOUBLE_EQ(v_->GetCOG_elev(), 3);
    oapiSetEmptyMass(h_, 800);
    EXPECT_DOUBLE_EQ(v_->GetEmptyMass(), 800);
    v_->SetADCtrlMode(0x18);
    EXPECT_EQ(v_->GetADCtrlMode(), 0x18u);
}

}  // namespace
