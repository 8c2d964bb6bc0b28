#include "support/karvex_fixture.h"

#include "addons/addons.h"

namespace testsupport {

std::string karvexScenario(const std::string& karvexLines, const std::string& extraVessels) {
    return "BEGIN_ENVIRONMENT\n"
           "  System Sol\n"
           "END_ENVIRONMENT\n"
           "BEGIN_FOCUS\n"
           "  Ship K1\n"
           "END_FOCUS\n"
           "BEGIN_SHIPS\n"
           "K1:Karvex\n"
           "  STATUS Orbiting Earth\n"
           "  RPOS 7000000.00 0.00 0.00\n"
           "  RVEL 0.00 0.00 7546.05\n"
           "  AROT 0.00 0.00 0.00\n" +
           karvexLines + "END\n" + extraVessels + "END_SHIPS\n";
}

void KarvexTest::SetUp() {
    sim::Options options;
    options.root = KARVEX_SOURCE_ROOT;
    sim_ = std::make_unique<sim::Simulator>(options);
    sim::registerAddonClasses(*sim_);
    sim_->setViolationHandler([](const std::string& rule) { ADD_FAILURE() << "host contract violation: " << rule; });
    sim_->registerClass("Karvex", &ovcInit, &ovcExit);
}

void KarvexTest::TearDown() { sim_.reset(); }

void KarvexTest::load(const std::string& scenarioText) {
    sim::Status st = sim_->loadScenarioText(scenarioText);
    ASSERT_TRUE(st.ok) << st.error;
}

Karvex* KarvexTest::karvex(const std::string& name) const {
    const sim::VesselView* v = sim_->vessel(name);
    return v ? static_cast<Karvex*>(v->iface) : nullptr;
}

void KarvexTest::frames(int n) {
    for (int i = 0; i < n; ++i) sim_->runFrame();
}

}  // namespace testsupport
