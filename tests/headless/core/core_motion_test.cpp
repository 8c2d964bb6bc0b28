// State and motion: attitude conventions and frame conversions, status
// records, gravity, thrust and propellant use, one-step forces, the clock and
// seeded chance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/simulator.h"
#include "headless/host_test_support.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthGM = 3.986004418e14;

// 900 kg dry, a 100 kg tank, a 1 kN engine along +z and a 20 kN hover
// engine along +y.
class Thruster : public VESSEL2 {
public:
    Thruster(OBJHANDLE h, int f) : VESSEL2(h, f) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        SetEmptyMass(900);
        tank = CreatePropellantResource(100);
        engine = CreateThruster(_V(0, 0, -1), _V(0, 0, 1), 1000, tank, 2000);
        hover = CreateThruster(_V(0, -1, 0), _V(0, 1, 0), 20000, tank, 2000);
    }
    PROPELLANT_HANDLE tank{};
    THRUSTER_HANDLE engine{};
    THRUSTER_HANDLE hover{};
};

class CoreMotion : public ::testing::Test {
protected:
    void SetUp() override { make(1); }
    void make(uint64_t seed) {
        sim_.reset();
        sim::Options o = hosttest::bundledRootOptions();
        o.seed = seed;
        sim_ = std::make_unique<sim::Simulator>(o);
        hosttest::recordViolations(*sim_, violations_);
        sim_->registerClass("Thruster", &hosttest::initVessel<Thruster>, &hosttest::exitVessel<Thruster>);
    }
    Thruster* orbiting(const char* name, double radius, const VECTOR3& arot = {0, 0, 0}) {
        VESSELSTATUS2 vs{};
        vs.version = 2;
        vs.rbody = oapiGetGbodyByIndex(1);
        vs.rpos = _V(radius, 0, 0);
        vs.rvel = _V(0, 0, std::sqrt(kEarthGM / radius));
        vs.arot = arot;
        OBJHANDLE h = oapiCreateVesselEx(name, "Thruster", &vs);
        return h ? static_cast<Thruster*>(oapiGetVesselInterface(h)) : nullptr;
    }
    // The vessel's own status with the attitude angles replaced, set back.
    static void setAngles(VESSEL* v, const VECTOR3& arot) {
        VESSELSTATUS2 vs{};
        vs.version = 2;
        v->GetStatusEx(&vs);
        vs.arot = arot;
        v->DefSetStateEx(&vs);
    }
    std::vector<double> draws(int n) {
        std::vector<double> d;
        for (int i = 0; i < n; ++i) d.push_back(oapiRand());
        return d;
    }

    std::unique_ptr<sim::Simulator> sim_;
    std::vector<std::string> violations_;
};

TEST_F(CoreMotion, EulerAnglesRoundTripThroughTheMatrix) {
    const VECTOR3 cases[] = {{0, 0, 0}, {0.3, -0.7, 2.9}, {-3.1, 1.2, -0.4}, {1, kPi / 2, 0}, {0.5, -kPi / 2, 0}};
    Thruster* t = orbiting("T", 7e6);
    for (const VECTOR3& a : cases) {
        setAngles(t, a);
        MATRIX3 r1;
        t->GetRotationMatrix(r1);
        VESSELSTATUS2 vs{};
        vs.version = 2;
        t->GetStatusEx(&vs);
        t->DefSetStateEx(&vs);
        MATRIX3 r2;
        t->GetRotationMatrix(r2);
        const double* p = &r1.m11;
        const double* q = &r2.m11;
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(p[i], q[i], 1e-12) << a.x << " " << a.y << " " << a.z;
    }
    // arot (0, 0, 90 degrees): a turn about z takes the vessel's x onto global y.
    setAngles(t, _V(0, 0, kPi / 2));
    VECTOR3 g;
    t->GlobalRot(_V(1, 0, 0), g);
    EXPECT_NEAR(g.y, 1, 1e-12);
}

TEST_F(CoreMotion, FrameConversionsAgree) {
    Thruster* t = orbiting("T", 7e6, _V(0.2, -0.4, 1.1));
    const VECTOR3 local = _V(3, -4, 12);
    VECTOR3 global, back, rel, pos, dir;
    t->Local2Global(local, global);
    t->Global2Local(global, back);
    EXPECT_NEAR(length(back - local), 0, 1e-4);  // global positions near 1.5e11 m carry ~3e-5 m steps
    t->Local2Rel(local, rel);
    t->GetRelativePos(oapiGetGbodyByIndex(1), pos);
    t->GlobalRot(local, dir);
    EXPECT_NEAR(length(rel - (pos + dir)), 0, 1e-6);
    VECTOR3 earth;
    oapiGetGlobalPos(oapiGetGbodyByIndex(1), &earth);
    EXPECT_NEAR(length(global - (earth + rel)), 0, 1e-3);
    EXPECT_DOUBLE_EQ(earth.x, 1.495978707e11);
    EXPECT_NEAR(t->GetAltitude(), 7e6 - 6.371e6, 1e-6);
    MATRIX3 m;
    oapiGetRotationMatrix(oapiGetGbodyByIndex(1), &m);
    EXPECT_NEAR(m.m22, std::cos(23.44 * kPi / 180), 1e-15) << "Earth is tilted about x";

    // Relative to a vessel beside it the difference is exact, not a step of
    // the global sums; relative to the Sun it is Earth's place plus rpos.
    Thruster* near = orbiting("N", 7e6 + 1e-3);
    near->GetRelativePos(t->GetHandle(), pos);
    EXPECT_NEAR(length(pos - _V(1e-3, 0, 0)), 0, 1e-9);
    VECTOR3 vel;
    near->GetRelativeVel(t->GetHandle(), vel);
    EXPECT_NEAR(vel.z, std::sqrt(kEarthGM / (7e6 + 1e-3)) - std::sqrt(kEarthGM / 7e6), 1e-12);
    t->GetRelativePos(oapiGetGbodyByIndex(0), pos);
    EXPECT_EQ(pos.x, earth.x + 7e6);
    EXPECT_TRUE(violations_.empty());
}

// A vessel whose status is read and set over and over (as a drive does)
// must get the same attitude and angles as a fresh vessel given the same
// input once, including inputs that differ from the last only in the sign
// of a zero, and a refused record must leave the attitude alone.
TEST_F(CoreMotion, StatusAnglesAndAttitudeMatchAFreshConversion) {
    const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Thruster* t = orbiting("T", 7e6);
    ASSERT_NE(t, nullptr);
    const VECTOR3 turned = _V(0.3, -1.2, 2.9);
    const VECTOR3 sets[] = {turned, turned, _V(0, 0, 0), _V(-0.0, 0, -0.0), _V(-0.0, 0, -0.0), _V(nan, 0, 0),
                            _V(0.3, -1.2, 2.9000000000000004), turned};
    int n = 0;
    for (const VECTOR3& arot : sets) {
        SCOPED_TRACE("set " + std::to_string(n));
        MATRIX3 before;
        t->GetRotationMatrix(before);
        setAngles(t, arot);
        MATRIX3 got;
        t->GetRotationMatrix(got);
        if (std::isnan(arot.x)) {
            EXPECT_TRUE(same(got, before)) << "a record with a NaN angle keeps the attitude";
        } else {
            Thruster* fresh = orbiting(("F" + std::to_string(n)).c_str(), 7e6 + 10.0 * (n + 1), arot);
            ASSERT_NE(fresh, nullptr);
            MATRIX3 want;
            fresh->GetRotationMatrix(want);
            EXPECT_TRUE(same(got, want));
        }
        ++n;
    }
    // Angles of attitudes set as matrices; the second differs from the first
    // only in signed zeros, which the angles keep.
    const MATRIX3 quarter = _M(0, 0, 1, 0, 1, 0, -1, 0, 0);
    const MATRIX3 quarterNeg = _M(-0.0, -0.0, 1, -0.0, 1, -0.0, -1, -0.0, -0.0);
    const auto statusOf = [](VESSEL* v) {
        VESSELSTATUS2 vs{};
        vs.version = 2;
        v->GetStatusEx(&vs);
        return vs;
    };
    // The angles that a vessel made for this case reads at attitude m.
    const auto freshAngles = [&](const MATRIX3& m) {
        Thruster* fresh = orbiting(("F" + std::to_string(n)).c_str(), 7e6 + 10.0 * (n + 1));
        if (fresh == nullptr) {
            ADD_FAILURE() << "no vessel for the fresh conversion";
            return VECTOR3{0, 0, 0};
        }
        fresh->SetRotationMatrix(m);
        return statusOf(fresh).arot;
    };
    const MATRIX3 mats[] = {quarter, quarter, quarterNeg, quarterNeg, identity3(), quarter};
    for (const MATRIX3& m : mats) {
        SCOPED_TRACE("matrix " + std::to_string(n));
        t->SetRotationMatrix(m);
        EXPECT_TRUE(same(statusOf(t).arot, freshAngles(m)));
        ++n;
    }
    t->SetRotationMatrix(quarter);
    const VECTOR3 a = statusOf(t).arot;
    t->SetRotationMatrix(quarterNeg);
    EXPECT_FALSE(same(a, statusOf(t).arot)) << "the signed zeros reach the angles, so the cases above can tell";

    // The angles read back set again, as a drive does every frame: each read
    // gives the angles of the attitude now and each set the attitude of the
    // angles given, also where a round trip moves the last bits.
    bool moved = false;
    for (const VECTOR3& start : {turned, _V(2.2, 0.9, -1.7), _V(-0.4, 1.5, 0.1)}) {
        setAngles(t, start);
        for (int trip = 0; trip < 3; ++trip, ++n) {
            SCOPED_TRACE("round trip " + std::to_string(n));
            VESSELSTATUS2 vs = statusOf(t);
            MATRIX3 rot;
            t->GetRotationMatrix(rot);
            EXPECT_TRUE(same(vs.arot, freshAngles(rot)));
            t->DefSetStateEx(&vs);
            MATRIX3 after;
            t->GetRotationMatrix(after);
            Thruster* fromAngles = orbiting(("G" + std::to_string(n)).c_str(), 8e6 + 10.0 * (n + 1), vs.arot);
            ASSERT_NE(fromAngles, nullptr);
            MATRIX3 wantRot;
            fromAngles->GetRotationMatrix(wantRot);
            EXPECT_TRUE(same(after, wantRot));
            moved = moved || !same(after, rot);
        }
    }
    EXPECT_TRUE(moved) << "some round trip moves the attitude, so the cases above can tell";
    EXPECT_TRUE(violations_.empty());
}

TEST_F(CoreMotion, StatusRecordsAreAppliedAndVersionIsChecked) {
    Thruster* t = orbiting("T", 7e6);
    VESSELSTATUS2 vs{};
    vs.version = 2;
    t->GetStatusEx(&vs);
    EXPECT_EQ(vs.rbody, oapiGetGbodyByIndex(1));
    vs.rbody = oapiGetGbodyByIndex(0);
    vs.rpos = _V(2e11, 0, 0);
    vs.rvel = _V(0, 0, 3e4);
    t->DefSetStateEx(&vs);
    VECTOR3 p;
    t->GetRelativePos(oapiGetGbodyByIndex(0), p);
    EXPECT_EQ(p.x, 2e11);
    EXPECT_EQ(t->GetSurfaceRef(), oapiGetGbodyByIndex(0));
    VESSELSTATUS v1;
    t->GetStatus(v1);
    EXPECT_EQ(v1.rbody, oapiGetGbodyByIndex(0));
    EXPECT_DOUBLE_EQ(v1.fuel, 1);
    EXPECT_TRUE(violations_.empty());

    VESSELSTATUS2 wrong{};
    wrong.version = 1;
    t->GetStatusEx(&wrong);
    t->DefSetStateEx(&wrong);
    EXPECT_EQ(oapiCreateVesselEx("U", "Thruster", &wrong), nullptr);
    EXPECT_EQ(violations_.size(), 3u);
    t->GetRelativePos(oapiGetGbodyByIndex(0), p);
    EXPECT_EQ(p.x, 2e11) << "a refused record changes nothing";
}

TEST_F(CoreMotion, CircularOrbitKeepsItsRadius) {
    const double r0 = 7.0e6;
    Thruster* t = orbiting("T", r0);
    sim_->setStep(1.0);
    const double period = 2 * kPi * std::sqrt(r0 * r0 * r0 / kEarthGM);
    double minR = r0, maxR = r0, angle = 0;
    VECTOR3 last = _V(r0, 0, 0);
    for (int i = 0; i < static_cast<int>(period); ++i) {
        sim_->runFrame();
        VECTOR3 p;
        t->GetRelativePos(oapiGetGbodyByIndex(1), p);
        minR = std::min(minR, length(p));
        maxR = std::max(maxR, length(p));
        angle += std::acos(std::clamp(dotp(unit(p), unit(last)), -1.0, 1.0));
        last = p;
    }
    EXPECT_GT(minR, r0 * 0.995);
    EXPECT_LT(maxR, r0 * 1.005);
    EXPECT_NEAR(angle, 2 * kPi, 0.05) << "one revolution in one period";
}

// A state set relative to the Sun (as the FTL drive does) is referred back to
// the body that dominates gravity there at the next move; the global position
// does not change.
TEST_F(CoreMotion, FreeFlightTakesTheDominantBodyAsReference) {
    struct Case {
        const char* name;
        double distanceFromEarth;  // m, along +z
        int expectedBody;          // 0 Sun, 1 Earth
    } cases[] = {
        {"near", 7.0e6, 1},
        {"far", 3.0e9, 0},  // beyond the distance where the Sun pulls harder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VECTOR3 earth;
        oapiGetGlobalPos(oapiGetGbodyByIndex(1), &earth);
        VESSELSTATUS2 vs{};
        vs.version = 2;
        vs.rbody = oapiGetGbodyByIndex(0);
        vs.rpos = earth + _V(0, 0, c.distanceFromEarth);
        OBJHANDLE h = oapiCreateVesselEx(c.name, "Thruster", &vs);
        ASSERT_NE(h, nullptr);
        sim_->setStep(0.0);
        sim_->runFrame();
        const std::optional<sim::VesselView> v = sim_->vessel(c.name);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->refBody, oapiGetGbodyByIndex(c.expectedBody));
        VECTOR3 g;
        oapiGetGlobalPos(h, &g);
        EXPECT_NEAR(length(g - (earth + _V(0, 0, c.distanceFromEarth))), 0.0, 1e-3);
    }
}

// The reference changes in the frame whose move starts where the other body
// pulls harder, whichever way and however fast the vessel crosses: checked
// every frame against the pulls worked out here from the position the move
// started from.
TEST_F(CoreMotion, ReferenceChangesInTheFrameTheOtherBodyStartsToPullHarder) {
    constexpr double kSunGM = 1.32712440018e20;
    const double gm[2] = {kSunGM, kEarthGM};
    struct Case {
        const char* name;
        int startBody;      // 0 Sun, 1 Earth
        VECTOR3 fromEarth;  // m, global axes; the Sun lies along -x
        VECTOR3 vel;        // m/s
        double step;        // s
        int frames;
    } cases[] = {
        {"outward, away from the Sun", 1, {1.6e8, 0, 0}, {1e5, 0, 0}, 10, 200},
        {"outward, towards the Sun", 1, {-1.6e8, 0, 0}, {-1e5, 0, 0}, 10, 200},
        {"inward from the Sun's side", 0, {0, 0, 3.6e8}, {0, 0, -1e5}, 10, 200},
        {"across in one frame", 1, {0, 1e8, 0}, {0, 1e8, 0}, 10, 3},
        {"along the boundary", 1, {2.593e8, 0, 0}, {0, 3e4, 1e2}, 10, 300},
        {"out and back", 1, {2.5e8, 0, 0}, {1e3, 0, 0}, 1000, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(1);
        ASSERT_TRUE(sim_->setStep(c.step));
        const std::vector<sim::Simulator::BodyView> bodies = sim_->bodies();
        VESSELSTATUS2 vs{};
        vs.version = 2;
        vs.rbody = bodies[static_cast<size_t>(c.startBody)].handle;
        vs.rpos = bodies[1].pos + c.fromEarth - bodies[static_cast<size_t>(c.startBody)].pos;
        vs.rvel = c.vel;
        ASSERT_NE(oapiCreateVesselEx("X", "Thruster", &vs), nullptr);
        int changes = 0;
        for (int f = 0; f < c.frames; ++f) {
            const sim::VesselView v = *sim_->vessel("X");
            const size_t ref = v.refBody == bodies[0].handle ? 0 : 1;
            const VECTOR3 start = bodies[ref].pos + v.rpos;
            size_t expected = 0;
            double best = -1;
            for (size_t b = 0; b < 2; ++b) {
                const VECTOR3 d = start - bodies[b].pos;
                if (gm[b] / dotp(d, d) > best) {
                    best = gm[b] / dotp(d, d);
                    expected = b;
                }
            }
            sim_->runFrame();
            ASSERT_EQ(sim_->vessel("X")->refBody, bodies[expected].handle) << "frame " << f;
            changes += expected != ref ? 1 : 0;
        }
        if (std::string(c.name) != "along the boundary") {
            EXPECT_GE(changes, 1);
        }
    }
    EXPECT_TRUE(violations_.empty());
}

// A vessel with a force of 0 added every frame takes the general motion step;
// one with nothing added takes the short one. Both must end every frame with
// the same bits: position, velocity, attitude, reference and ground contact.
TEST_F(CoreMotion, ZeroForceStepMatchesTheStepWithoutForceBitForBit) {
    struct Case {
        const char* name;
        VECTOR3 rpos, rvel, vrot;
        bool landed;
    } cases[] = {
        {"orbit", {7e6, 0, 0}, {0, 0, 7546.05}, {0, 0, 0}, false},
        // The -0 velocity component stays -0 only where no force is added.
        {"signed zeros", {7e6, 0, 0}, {-0.0, -0.0, 7546.05}, {0, 0, 0}, false},
        {"spinning", {7e6, 1e3, -2e3}, {10, -7000, 3000}, {0.01, -0.02, 0.3}, false},
        {"falling onto the ground", {6.371e6 + 30, 0, 0}, {-5, 0, 0}, {0, 0, 0}, false},
        {"standing", {}, {}, {}, true},
        {"at the centre", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(1);
        Thruster* twin[2] = {};
        for (int k = 0; k < 2; ++k) {
            VESSELSTATUS2 vs = c.landed ? hosttest::landedOnEarth(0.3, 0.1) : VESSELSTATUS2{};
            vs.version = 2;
            vs.rbody = oapiGetGbodyByIndex(1);
            vs.rpos = c.rpos;
            vs.rvel = c.rvel;
            vs.vrot = c.vrot;
            OBJHANDLE h = oapiCreateVesselEx(k == 0 ? "Plain" : "Pushed", "Thruster", &vs);
            ASSERT_NE(h, nullptr);
            twin[k] = static_cast<Thruster*>(oapiGetVesselInterface(h));
        }
        for (int f = 0; f < 40; ++f) {
            twin[1]->AddForce(_V(0, 0, 0), _V(0, 0, 0));
            sim_->runFrame();
            const std::optional<sim::VesselView> a = sim_->vessel("Plain");
            const std::optional<sim::VesselView> b = sim_->vessel("Pushed");
            ASSERT_EQ(std::memcmp(&a->rpos, &b->rpos, sizeof a->rpos), 0) << "frame " << f;
            ASSERT_EQ(std::memcmp(&a->rvel, &b->rvel, sizeof a->rvel), 0) << "frame " << f;
            ASSERT_EQ(std::memcmp(&a->rot, &b->rot, sizeof a->rot), 0) << "frame " << f;
            ASSERT_EQ(a->refBody, b->refBody) << "frame " << f;
            ASSERT_EQ(a->landed, b->landed) << "frame " << f;
        }
    }
    EXPECT_TRUE(violations_.empty());
}

TEST_F(CoreMotion, ThrustAcceleratesAndBurnsPropellant) {
    Thruster* burner = orbiting("B", 7e6, _V(0, kPi / 2, 0));  // nose along global +x... turned about y
    Thruster* coaster = orbiting("C", 7e6, _V(0, kPi / 2, 0));
    burner->SetThrusterLevel(burner->engine, 1);
    const double dt = sim_->step();
    sim_->runFrame();
    VECTOR3 vb, vc, nose;
    burner->GetGlobalVel(vb);
    coaster->GetGlobalVel(vc);
    burner->GlobalRot(_V(0, 0, 1), nose);
    const double used = 1000.0 / 2000.0 * dt;
    EXPECT_NEAR(burner->GetPropellantMass(burner->tank), 100 - used, 1e-9);
    const double mass = 1000 - used;
    EXPECT_NEAR(dotp(vb - vc, nose), 1000.0 / mass * dt, 1e-4);
    EXPECT_NEAR(length(vb - vc), 1000.0 / mass * dt, 1e-4);

    // Dry tank: no more thrust.
    burner->SetPropellantMass(burner->tank, 0);
    burner->GetGlobalVel(vb);
    coaster->GetGlobalVel(vc);
    const VECTOR3 before = vb - vc;
    sim_->runFrame();
    burner->GetGlobalVel(vb);
    coaster->GetGlobalVel(vc);
    EXPECT_NEAR(length((vb - vc) - before), 0, 1e-6);
}

// The motion step passes over a vessel whose engines all stand at 0, and
// over the engines outside the range that may be lit; each way of setting a
// level must still make the next step burn, for the first engine, for one
// after it and for one before an engine that already burns, and the
// vessel's mass must follow its tank.
TEST_F(CoreMotion, EveryWayOfSettingALevelBurnsInTheNextStep) {
    struct Case {
        const char* what;
        std::function<void(sim::Simulator&, Thruster&, THRUSTER_HANDLE)> light;
    } cases[] = {
        {"SetThrusterLevel", [](sim::Simulator&, Thruster& t, THRUSTER_HANDLE th) { t.SetThrusterLevel(th, 1.0); }},
        {"SetThrusterGroupLevel",
         [](sim::Simulator&, Thruster& t, THRUSTER_HANDLE) { t.SetThrusterGroupLevel(THGROUP_MAIN, 1.0); }},
        {"the simulator's group level", [](sim::Simulator& s, Thruster& t, THRUSTER_HANDLE) {
             ASSERT_TRUE(s.setGroupLevel(t.GetName(), THGROUP_MAIN, 1.0));
         }},
        {"a thrust list in DefSetStateEx", [](sim::Simulator&, Thruster& t, THRUSTER_HANDLE th) {
             VESSELSTATUS2 vs{};
             vs.version = 2;
             t.GetStatusEx(&vs);
             VESSELSTATUS2::THRUSTSPEC level{th == t.engine ? 0u : 1u, 1.0};
             vs.flag = VS_THRUSTLIST;
             vs.nthruster = 1;
             vs.thruster = &level;
             t.DefSetStateEx(&vs);
         }},
    };
    struct Engine {
        const char* name;
        bool hover;
        double thrust;  // N, at Isp 2000 m/s
        bool secondBurning;  // the second engine burns from the start
    } engines[] = {{"first engine", false, 1000.0, false},
                   {"second engine", true, 20000.0, false},
                   {"first engine while the second burns", false, 1000.0, true}};
    int n = 0;
    for (const Engine& e : engines) {
        const double used = e.thrust / 2000.0 * sim_->step();  // kg per step at full level
        const double other = e.secondBurning ? 20000.0 / 2000.0 * sim_->step() : 0.0;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(e.name) + ", " + c.what);
            const std::string name = "T" + std::to_string(n++);
            Thruster* t = orbiting(name.c_str(), 7e6 + 1000.0 * n);
            ASSERT_NE(t, nullptr);
            THRUSTER_HANDLE engine = e.hover ? t->hover : t->engine;
            t->CreateThrusterGroup(&engine, 1, THGROUP_MAIN);
            if (e.secondBurning) t->SetThrusterLevel(t->hover, 1.0);
            sim_->runFrame();  // every other level at 0
            c.light(*sim_, *t, engine);
            sim_->runFrame();
            EXPECT_NEAR(t->GetPropellantMass(t->tank), 100.0 - used - 2 * other, 1e-9);
            EXPECT_NEAR(sim_->vessel(name)->mass, 1000.0 - used - 2 * other, 1e-9);

            t->SetThrusterLevel(engine, 0.0);
            sim_->runFrame();
            EXPECT_NEAR(t->GetPropellantMass(t->tank), 100.0 - used - 3 * other, 1e-9) << "after the engine stopped";
        }
    }
    EXPECT_TRUE(violations_.empty());
}

TEST_F(CoreMotion, LandedVesselLiftsOffOnlyWhenThrustBeatsGravity) {
    const VESSELSTATUS2 vs = hosttest::landedOnEarth(0.4, -0.2);
    auto* t = static_cast<Thruster*>(oapiGetVesselInterface(oapiCreateVesselEx("L", "Thruster", &vs)));
    ASSERT_NE(t, nullptr);
    t->SetThrusterLevel(t->hover, 0.3);  // 6 kN on 1000 kg: below weight
    for (int i = 0; i < 5; ++i) sim_->runFrame();
    EXPECT_TRUE(sim_->vessel("L")->landed);
    EXPECT_NEAR(t->GetAltitude(), 1.0, 1e-6);
    t->SetThrusterLevel(t->hover, 1.0);  // 20 kN: about 2 g
    for (int i = 0; i < 20; ++i) sim_->runFrame();
    EXPECT_FALSE(sim_->vessel("L")->landed);
    EXPECT_GT(t->GetAltitude(), 2.0);
}

TEST_F(CoreMotion, FallingVesselTouchesDownAndRestsKeepingItsHeading) {
    // 20 m above the ground, at rest relative to Earth, nose along global z
    // (level there); the default gear puts the centre 1 m above the ground.
    Thruster* t = orbiting("Drop", 6.371e6 + 20.0);
    ASSERT_NE(t, nullptr);
    VESSELSTATUS2 vs{};
    vs.version = 2;
    t->GetStatusEx(&vs);
    vs.rvel = _V(0, 0, 0);
    t->DefSetStateEx(&vs);
    for (int i = 0; i < 60; ++i) sim_->runFrame();  // about 40 frames of fall
    const std::optional<sim::VesselView> v = sim_->vessel("Drop");
    ASSERT_TRUE(v->landed) << "altitude " << t->GetAltitude();
    EXPECT_NEAR(t->GetAltitude(), 1.0, 1e-6);
    EXPECT_NEAR(v->surfLng, 0.0, 1e-12);
    EXPECT_NEAR(v->surfLat, 0.0, 1e-12);
    VECTOR3 nose;
    t->GlobalRot(_V(0, 0, 1), nose);
    EXPECT_NEAR(length(nose - _V(0, 0, 1)), 0.0, 1e-9) << "heading kept";
    for (int i = 0; i < 20; ++i) sim_->runFrame();
    EXPECT_TRUE(sim_->vessel("Drop")->landed);
    EXPECT_NEAR(t->GetAltitude(), 1.0, 1e-6) << "rests on the ground";
    EXPECT_TRUE(violations_.empty());
}

TEST_F(CoreMotion, AddedForceActsForOneStepOnly) {
    Thruster* pushed = orbiting("P", 7e6);
    Thruster* free = orbiting("F", 7e6);
    pushed->AddForce(_V(0, 2000, 0), _V(0, 0, 0));  // 2 m/s^2 on 1000 kg
    const double dt = sim_->step();
    sim_->runFrame();
    VECTOR3 vp, vf;
    pushed->GetGlobalVel(vp);
    free->GetGlobalVel(vf);
    EXPECT_NEAR(vp.y - vf.y, 2 * dt, 1e-9);
    sim_->runFrame();
    pushed->GetGlobalVel(vp);
    free->GetGlobalVel(vf);
    EXPECT_NEAR(vp.y - vf.y, 2 * dt, 1e-6) << "gone after one step";
}

TEST_F(CoreMotion, ClockAdvancesBySimAndRealStep) {
    EXPECT_EQ(oapiGetSimStep(), 0) << "before the first frame";
    const double mjd0 = oapiGetSimMJD();
    sim_->runFrame();
    EXPECT_DOUBLE_EQ(oapiGetSimStep(), 0.05);
    sim_->setStep(2.0);
    sim_->runFrame();
    EXPECT_DOUBLE_EQ(oapiGetSimStep(), 2.0);
    EXPECT_DOUBLE_EQ(oapiGetSimTime(), 2.05);
    EXPECT_DOUBLE_EQ(oapiGetSysTime(), 0.1) << "real time runs at the initial step whatever the sim step";
    EXPECT_NEAR(oapiGetSimMJD() - mjd0, 2.05 / 86400, 1e-10);
    EXPECT_EQ(sim_->frame(), 2u);
}

TEST_F(CoreMotion, SeededChanceRepeatsAndScriptedDrawsComeFirst) {
    const std::vector<double> a = draws(50);
    for (double d : a) {
        EXPECT_GE(d, 0);
        EXPECT_LT(d, 1);
    }
    make(1);
    EXPECT_EQ(draws(50), a) << "same seed, same sequence";
    make(2);
    EXPECT_NE(draws(50), a);
    make(1);
    sim_->scriptRandom({0.5, 0.0, 0.999});
    const std::vector<double> scripted = draws(53);
    EXPECT_EQ(scripted[0], 0.5);
    EXPECT_EQ(scripted[1], 0.0);
    EXPECT_EQ(scripted[2], 0.999);
    EXPECT_EQ(std::vector<double>(scripted.begin() + 3, scripted.end()), a) << "the seeded sequence goes on unchanged";
}

}  // namespace
