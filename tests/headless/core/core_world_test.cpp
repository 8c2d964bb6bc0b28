// The simulator's world: frame order, vessel creation and deferred deletion,
// stale handles, focus, class lookup (in-process, built-in prefix, module
// through a class file) and the creation fault.
#include <gtest/gtest.h>

#include <cerrno>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/simulator.h"
#include "headless/host_test_support.h"

namespace {

// Checks when the simulator calls its vessels and how names, handles and classes resolve. Most
// tests create Recorder vessels, whose callbacks append to this one log, then clear it, run a
// frame and compare the whole sequence. A static hook lets a test act from inside a post-step,
// where creation and deletion behave differently from outside a frame. Log, hook and destructor
// count outlive each simulator, so SetUp resets them before it builds a new one.
std::vector<std::string> g_log;

// A vessel that logs every callback as "<name>.<callback>" and runs hooks.
class Recorder : public VESSEL2 {
public:
    // Runs for each Recorder in whichever simulator is stepping, so a hook meant for one vessel
    // has to compare names.
    static inline std::function<void(Recorder&)> onPostStep;
    static inline int destroyed = 0;

    Recorder(OBJHANDLE h, int f) : VESSEL2(h, f) {}
    ~Recorder() override { ++destroyed; }
    void clbkSetClassCaps(FILEHANDLE) override { log("caps"); }
    void clbkLoadStateEx(FILEHANDLE scn, void* status) override {
        log("load");
        // The base class still has to read the scenario's state; the override only adds the log
        // entry.
        VESSEL2::clbkLoadStateEx(scn, status);
    }
    void clbkPostStep(double simt, double, double) override {
        log("post");
        // Stored before the hook runs, so a hook would see the time of the current step.
        lastSimt = simt;
        if (onPostStep) onPostStep(*this);
    }
    // The count is part of the entry, so a first visual reads "visual1".
    void clbkVisualCreated(VISHANDLE, int refcount) override { log("visual" + std::to_string(refcount)); }
    void clbkVisualDestroyed(VISHANDLE, int) override { log("unvisual"); }
    void clbkDrawHUD(int, const HUDPAINTSPEC*, HDC) override { log("hud"); }
    int clbkConsumeDirectKey(char*) override {
        log("direct");
        return 0;
    }
    int clbkConsumeBufferedKey(DWORD, bool, char*) override {
        log("key");
        return 1;
    }
    // -1 means that no post-step has run yet.
    double lastSimt = -1;

private:
    // The name is fetched at each call, so even the earliest callback, clbkSetClassCaps, relies on
    // the vessel already having its name.
    void log(const std::string& what) { g_log.push_back(std::string(GetName()) + "." + what); }
};

// Returning null is how a class refuses a vessel. errno is left as it was, which the out-of-memory
// test makes use of.
VESSEL* initRefuse(OBJHANDLE, int) { return nullptr; }
// A module whose allocation failed: the allocator left ENOMEM in errno.
VESSEL* initStarved(OBJHANDLE, int) {
    errno = ENOMEM;
    return nullptr;
}

class CoreWorld : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        Recorder::onPostStep = nullptr;
        Recorder::destroyed = 0;
        sim_ = std::make_unique<sim::Simulator>(hosttest::bundledRootOptions());
        hosttest::recordViolations(*sim_, violations_);
        sim_->registerClass("Rec", &hosttest::initVessel<Recorder>, &hosttest::exitVessel<Recorder>);
    }
    void TearDown() override { Recorder::onPostStep = nullptr; }

    // Acts on the current simulator, which need not be sim_ once a test has built another. The
    // vessel starts without velocity, 7000 km from the Earth's centre. Returns null if creation is
    // refused.
    OBJHANDLE create(const std::string& name) {
        VESSELSTATUS2 vs{};
        // Tells the host which status structure the untyped pointer leads to.
        vs.version = 2;
        vs.rbody = oapiGetGbodyByIndex(1);
        vs.rpos = _V(7.0e6, 0, 0);
        return oapiCreateVesselEx(name.c_str(), "Rec", &vs);
    }
    // Null if there is no such vessel. The cast is valid only for vessels of class "Rec". The
    // pointer is good until the vessel is deleted.
    Recorder* rec(const std::string& name) {
        const std::optional<sim::VesselView> v = sim_->vessel(name);
        return v ? static_cast<Recorder*>(v->iface) : nullptr;
    }

    std::unique_ptr<sim::Simulator> sim_;
    std::vector<std::string> violations_;
};

TEST_F(CoreWorld, OneFrameRunsKeysMotionPostStepsVisualsThenHud) {
    ASSERT_TRUE(create("A"));
    ASSERT_TRUE(create("B"));
    EXPECT_EQ(sim_->focusName(), "A");  // the first vessel takes the focus
    sim_->queueKey(OAPI_KEY_K, true);
    // Drops the "caps" entries that creation logged, so that only the frame is compared.
    g_log.clear();
    sim_->runFrame();
    // Only the focus vessel A gets keys and a HUD; B takes part in the post-steps and visuals.
    // Vessels go in creation order within each stage.
    const std::vector<std::string> expected = {"A.key",  "A.direct",  "A.post", "B.post",
                                               "A.visual1", "B.visual1", "A.hud"};
    EXPECT_EQ(g_log, expected);
    EXPECT_DOUBLE_EQ(rec("A")->lastSimt, sim_->step());  // time advanced before the post-steps

    g_log.clear();
    sim_->runFrame();  // visuals exist: no second clbkVisualCreated
    EXPECT_EQ(g_log, (std::vector<std::string>{"A.direct", "A.post", "B.post", "A.hud"}));
}

// The vessels handed out are copies: frames run and vessels deleted after
// one was taken leave it as it was.
TEST_F(CoreWorld, VesselCopiesKeepTheMomentTheyWereTaken) {
    ASSERT_TRUE(create("A"));
    ASSERT_TRUE(create("B"));
    const sim::VesselView before = *sim_->vessel("A");
    const std::vector<sim::VesselView> all = sim_->vessels();
    for (int i = 0; i < 10; ++i) sim_->runFrame();
    // Outside a frame deletion takes effect at once, so B is gone when the next lines look.
    ASSERT_TRUE(oapiDeleteVessel(oapiGetVesselByName("B")));

    const sim::VesselView after = *sim_->vessel("A");
    // Exact comparison is right, as the copy holds the start value untouched.
    EXPECT_EQ(before.rpos.x, 7.0e6);
    EXPECT_LT(after.rpos.x, 7.0e6) << "A falls towards Earth";
    EXPECT_FALSE(before.hasVisual);
    EXPECT_TRUE(after.hasVisual);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].name, "B");
    EXPECT_FALSE(all[1].deletionPending);
    EXPECT_FALSE(sim_->vessel("B"));
    EXPECT_EQ(sim_->vessels().size(), 1u);
}

TEST_F(CoreWorld, ClassSetUpPrecedesStateLoading) {
    ASSERT_TRUE(sim_->loadScenarioText("BEGIN_SHIPS\nX:Rec\n  STATUS Orbiting Earth\nEND\nEND_SHIPS\n").ok);
    // "load" appears only for vessels from a scenario; a vessel made by create logs "caps" alone.
    EXPECT_EQ(g_log, (std::vector<std::string>{"X.caps", "X.load"}));
}

TEST_F(CoreWorld, VesselCreatedDuringFrameWaitsForNextPostStep) {
    ASSERT_TRUE(create("A"));
    Recorder::onPostStep = [this](Recorder& r) {
        // The second condition keeps it to one creation, since the hook runs again in the next
        // frame and would ask for a name already taken.
        if (std::string(r.GetName()) == "A" && !sim_->vessel("New")) create("New");
    };
    g_log.clear();
    sim_->runFrame();
    ASSERT_TRUE(sim_->vessel("New"));
    EXPECT_EQ(oapiGetVesselByIndex(1), sim_->vessel("New")->handle);  // appended to the list
    // New is set up inside A's post-step, hence "New.caps" right after "A.post". It misses this
    // round of post-steps but still gets its visual in the same frame.
    EXPECT_EQ(g_log, (std::vector<std::string>{"A.direct", "A.post", "New.caps", "A.visual1", "New.visual1", "A.hud"}));
    g_log.clear();
    sim_->runFrame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"A.direct", "A.post", "New.post", "A.hud"}));
}

TEST_F(CoreWorld, DeletionDuringWalkWaitsUntilPostStepsEnd) {
    ASSERT_TRUE(create("A"));
    ASSERT_TRUE(create("B"));
    ASSERT_TRUE(create("C"));
    // Gives all three their visuals first. Otherwise the log below would hold "visual1" entries,
    // and B would have no visual to lose.
    sim_->runFrame();
    // A deletes B during the walk; B is still reachable and still stepped.
    Recorder::onPostStep = [](Recorder& r) {
        if (std::string(r.GetName()) != "A") return;
        OBJHANDLE b = oapiGetVesselByName("B");
        if (b) {
            EXPECT_TRUE(oapiDeleteVessel(b));
        }
        // B has just been marked for deletion but still counts, and its handle must still lead to
        // an interface.
        for (DWORD i = 0; i < oapiGetVesselCount(); ++i) EXPECT_NE(oapiGetVesselInterface(oapiGetVesselByIndex(int(i))), nullptr);
    };
    g_log.clear();
    sim_->runFrame();
    // B is stepped once more, loses its visual only after C's post-step, and is gone before the
    // HUD is drawn.
    EXPECT_EQ(g_log, (std::vector<std::string>{"A.direct", "A.post", "B.post", "C.post", "B.unvisual", "A.hud"}));
    EXPECT_FALSE(sim_->vessel("B"));
    EXPECT_EQ(oapiGetVesselCount(), 2u);
    EXPECT_EQ(Recorder::destroyed, 1);
    EXPECT_TRUE(violations_.empty());
}

TEST_F(CoreWorld, DeletionOutsideFrameIsImmediateAndMovesFocus) {
    OBJHANDLE a = create("A"), b = create("B"), c = create("C");
    // A has the focus already, as the first vessel created; setting it again returns the same
    // handle.
    ASSERT_EQ(oapiSetFocusObject(a), a);
    oapiDeleteVessel(a, c);  // the alternative takes the focus
    EXPECT_FALSE(sim_->vessel("A"));
    EXPECT_EQ(oapiGetFocusObject(), c);
    oapiDeleteVessel(c);  // no alternative: the first remaining vessel
    EXPECT_EQ(oapiGetFocusObject(), b);
    EXPECT_EQ(oapiSetFocusObject(b), b);
}

TEST_F(CoreWorld, StaleHandleIsCaughtEvenWhenSlotIsReused) {
    OBJHANDLE a = create("A");
    VESSEL* iface = oapiGetVesselInterface(a);
    ASSERT_NE(iface, nullptr);
    // Belongs to A and must become stale together with it, although A2 later gets a tank of its
    // own.
    PROPELLANT_HANDLE tank = iface->CreatePropellantResource(10);
    oapiDeleteVessel(a);
    OBJHANDLE again = create("A2");  // takes the freed slot
    ASSERT_NE(again, nullptr);
    // Same slot, different handle: that difference is what keeps the old handle from silently
    // reaching A2.
    EXPECT_NE(again, a);
    VESSEL* other = oapiGetVesselInterface(again);
    PROPELLANT_HANDLE live = other->CreatePropellantResource(10);
    // Used below as a handle that is valid but of the wrong kind.
    THRUSTER_HANDLE engine = other->CreateThruster(_V(0, 0, 0), _V(0, 0, 1), 1, live, 1000);
    // The live tank's handle with a later index (the low bits), which no call made.
    const auto pastLast = reinterpret_cast<PROPELLANT_HANDLE>(reinterpret_cast<uintptr_t>(live) + 5);
    // The setup itself must break no rule.
    EXPECT_TRUE(violations_.empty());

    struct Case {
        const char* what;
        std::function<void()> call;
        const char* rule;
    };
    // Each call must report exactly one violation with the given wording, and must return to the
    // test instead of crashing. Old handles, a wrong kind, a bad index and an unrelated pointer
    // are told apart.
    const Case cases[] = {
        {"interface", [&] { EXPECT_EQ(oapiGetVesselInterface(a), nullptr); }, "stale vessel handle"},
        {"position", [&] { VECTOR3 p; oapiGetGlobalPos(a, &p); }, "stale vessel handle"},
        {"focus", [&] { oapiSetFocusObject(a); }, "stale vessel handle"},
        {"delete", [&] { EXPECT_FALSE(oapiDeleteVessel(a)); }, "stale vessel handle"},
        {"propellant", [&] { oapiGetPropellantMass(tank); }, "stale propellant handle"},
        {"thruster for a propellant", [&] { oapiGetPropellantMass(reinterpret_cast<PROPELLANT_HANDLE>(engine)); },
         "not a propellant handle"},
        {"propellant past the last", [&] { oapiGetPropellantMass(pastLast); }, "propellant index out of range"},
        {"foreign pointer", [&] { oapiGetSize(reinterpret_cast<OBJHANDLE>(&violations_)); }, "not a vessel handle"},
    };
    for (const Case& c : cases) {
        violations_.clear();
        c.call();
        ASSERT_EQ(violations_.size(), 1u) << c.what;
        EXPECT_NE(violations_[0].find(c.rule), std::string::npos) << c.what << ": " << violations_[0];
    }
    // The delete and focus calls made with A's old handle did not touch the vessel now in its
    // slot.
    EXPECT_EQ(sim_->vessel(again)->name, "A2");
}

TEST_F(CoreWorld, CreationRefusals) {
    ASSERT_TRUE(create("A"));
    VESSELSTATUS vs{};
    vs.rbody = oapiGetGbodyByIndex(1);
    EXPECT_EQ(oapiCreateVessel("A", "Rec", vs), nullptr) << "name taken";
    EXPECT_EQ(oapiCreateVessel("Earth", "Rec", vs), nullptr) << "name of a body";
    EXPECT_EQ(oapiCreateVessel("SUN", "Rec", vs), nullptr) << "bodies are found in any letter case";
    EXPECT_EQ(oapiCreateVessel("", "Rec", vs), nullptr);
    // A ship line is written as name:class, so a colon or a line break in the name would change
    // how it reads. Blanks are refused only at the ends and ';' only at the start, as the next
    // check shows.
    for (const char* unsaveable : {"B:Rec", "B\nEND", "B\tC", " B", "B ", ";B"})
        EXPECT_EQ(oapiCreateVessel(unsaveable, "Rec", vs), nullptr) << "would not load back: [" << unsaveable << "]";
    EXPECT_NE(oapiCreateVessel("B c;d", "Rec", vs), nullptr) << "inner blanks and ';' are kept";
    EXPECT_EQ(oapiCreateVessel("Z", "NoSuchClass", vs), nullptr);
    // A class name that climbs out of its folder must not reach another file.
    EXPECT_EQ(oapiCreateVessel("Z", "..\\Config\\Karvex", vs), nullptr);
    sim_->registerClass("Refuse", &initRefuse, nullptr);
    EXPECT_EQ(oapiCreateVessel("Z", "Refuse", vs), nullptr);
    // Makes only the next creation fail. The name "Z" is not used up by the failure, so the same
    // call then succeeds.
    sim_->failNextCreate();
    EXPECT_EQ(oapiCreateVessel("Z", "Rec", vs), nullptr);
    EXPECT_NE(oapiCreateVessel("Z", "Rec", vs), nullptr) << "the fault is for one creation only";
    // "A", "B c;d" and the last "Z"; no refused creation left a vessel behind.
    EXPECT_EQ(oapiGetVesselCount(), 3u);
    // A refusal is an ordinary null result, not a breach of the host's rules.
    EXPECT_TRUE(violations_.empty());
}

// A module that ran out of memory is reported as such, not as a class that
// refuses its vessels.
TEST_F(CoreWorld, ModuleOutOfMemoryIsReportedAsSuch) {
    sim_->registerClass("Refuse", &initRefuse, nullptr);
    sim_->registerClass("Starved", &initStarved, nullptr);
    const auto load = [&](const char* cls) {
        return sim_->loadScenarioText(std::string("BEGIN_SHIPS\nS1:") + cls + "\n  STATUS Orbiting Earth\n  RPOS 7000000 0 0\nEND\nEND_SHIPS\n");
    };
    // The order matters. The starved load leaves ENOMEM in errno and initRefuse does not change
    // it, so a host that relied on the leftover value could report the second load as out of
    // memory too.
    const sim::Status starved = load("Starved");
    ASSERT_FALSE(starved.ok);
    EXPECT_NE(starved.error.find("out of memory: class \"Starved\" could not create vessel \"S1\""), std::string::npos)
        << starved.error;
    const sim::Status refused = load("Refuse");
    ASSERT_FALSE(refused.ok);
    EXPECT_EQ(refused.error.find("out of memory"), std::string::npos) << refused.error;
}

TEST_F(CoreWorld, LookupsByIndexNameAndBody) {
    OBJHANDLE a = create("A");
    EXPECT_EQ(oapiGetVesselByIndex(0), a);
    EXPECT_EQ(oapiGetVesselByIndex(1), nullptr);
    EXPECT_EQ(oapiGetVesselByIndex(-1), nullptr);
    EXPECT_EQ(oapiGetVesselByName("A"), a);
    // Vessel lookup does not find bodies; oapiGetObjectByName does.
    EXPECT_EQ(oapiGetVesselByName("Earth"), nullptr);
    EXPECT_EQ(oapiGetObjectByName("Earth"), oapiGetGbodyByIndex(1));
    EXPECT_EQ(oapiGetObjectByName("Sun"), oapiGetGbodyByIndex(0));
    EXPECT_EQ(oapiGetGbodyCount(), 2u);
    EXPECT_DOUBLE_EQ(oapiGetSize(oapiGetGbodyByIndex(0)), 6.957e8);
    // Room for three characters and the terminator.
    char name[4];
    oapiGetObjectName(oapiGetGbodyByIndex(1), name, sizeof name);
    EXPECT_STREQ(name, "Ear");  // cut to the buffer
    EXPECT_STREQ(oapiGetVesselInterface(a)->GetClassNameA(), "Rec");
}

TEST_F(CoreWorld, BuiltinPrefixKeepsClassNameAsGiven) {
    sim_->registerBuiltin("Cargo\\", true, &hosttest::initVessel<VESSEL2>, &hosttest::exitVessel<VESSEL2>);
    // All zero, so no reference body is named; creation still succeeds.
    VESSELSTATUS vs{};
    // The prefix was registered as "Cargo\\" and matches in another letter case, while the vessel
    // keeps the spelling used here.
    OBJHANDLE h = oapiCreateVessel("Box", "cargo\\Crate", vs);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(oapiGetVesselInterface(h)->GetClassNameA(), "cargo\\Crate");
}

TEST_F(CoreWorld, ModuleIsLoadedFromClassFileOnceAndUnloadedWithSimulator) {
    sim::Options o = hosttest::probeRootOptions();
    // The fixture's simulator goes first, leaving s as the only one. Being local, s is also
    // destroyed before violations_, which it reports into.
    sim_.reset();
    sim::Simulator s(o);
    hosttest::recordViolations(s, violations_);
    VESSELSTATUS vs{};
    vs.rbody = oapiGetGbodyByIndex(1);
    vs.rpos = _V(7e6, 0, 0);
    ASSERT_NE(oapiCreateVessel("P1", "KxProbe", vs), nullptr);
    // The other letter case finds the same class, and the view reports the name as it was asked
    // for.
    ASSERT_NE(oapiCreateVessel("P2", "kxprobe", vs), nullptr);
    EXPECT_EQ(s.vessel("P1")->thrusters.size(), 1u);
    EXPECT_EQ(s.vessel("P2")->className, "kxprobe");
    s.runFrame();
    EXPECT_TRUE(violations_.empty());
}

TEST_F(CoreWorld, FramesOfAnOlderSimulatorActOnItsOwnWorld) {
    ASSERT_TRUE(create("A"));
    ASSERT_TRUE(create("B"));
    sim::Options o = hosttest::bundledRootOptions();
    sim::Simulator newer(o);  // now current
    newer.registerClass("Rec", &hosttest::initVessel<Recorder>, &hosttest::exitVessel<Recorder>);
    VESSELSTATUS vs{};
    ASSERT_NE(oapiCreateVessel("N", "Rec", vs), nullptr);
    std::vector<DWORD> counts;
    // Captures a local by reference, so the hook is removed at the end of the test, before counts
    // goes away.
    Recorder::onPostStep = [&](Recorder&) { counts.push_back(oapiGetVesselCount()); };
    sim_->runFrame();
    // One entry from A and one from B, each seeing the two vessels of their own world. With newer
    // still current during the frame they would have read 1, for "N" alone.
    EXPECT_EQ(counts, (std::vector<DWORD>{2, 2}));
    EXPECT_EQ(sim::Simulator::current(), &newer) << "the newer one is current again";
    Recorder::onPostStep = nullptr;
}

TEST_F(CoreWorld, NoCurrentSimulatorIsFatal) {
    sim_.reset();
    // The death test runs the call in a child process, so the abort does not end this run. The
    // message has to name the API function that was called.
    EXPECT_DEATH(oapiGetVesselCount(), "host contract violation: oapiGetVesselCount called with no current simulator");
}

TEST_F(CoreWorld, DefaultHandlerAbortsNamingTheRule) {
    // Null puts the default handler back in place of the recording one from SetUp.
    sim_->setViolationHandler(nullptr);
    EXPECT_DEATH(oapiGetVesselInterface(reinterpret_cast<OBJHANDLE>(&violations_)),
                 "host contract violation: oapiGetVesselInterface: not a vessel handle");
}

}  // namespace
