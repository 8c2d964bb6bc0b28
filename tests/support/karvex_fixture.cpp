/*
 * Assembles scenario text, builds simulators that know the Karvex class, and gives each test its
 * own simulator and temporary folder. SetUp creates the folder and hands over to restart, which
 * builds the simulator; load then feeds it a scenario, and karvex and frames work on whatever was
 * loaded. karvexScenario composes its ships with vesselBlock, and blockLines takes such a block
 * apart again.
 */
#include "support/karvex_fixture.h"

#include <stdlib.h>

#include <sstream>

#include "addons/addons.h"

namespace testsupport {

std::string vesselBlock(const std::string& name, const std::string& cls, const std::string& lines) {
    return name + ":" + cls + "\n" + lines + "END\n";
}

namespace {
std::string Trim(const std::string& s) {
    // A line of blanks has no first character to keep, and substr from npos would throw.
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}
}  // namespace

std::vector<std::string> blockLines(const std::string& scenario, const std::string& vessel) {
    std::istringstream in(scenario);
    std::vector<std::string> lines;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        const std::string t = Trim(line);
        if (!inside) {
            // The colon belongs to the match, so a search for "K1" does not stop at a block headed
            // "K10:Karvex".
            inside = t.rfind(vessel + ":", 0) == 0;
            continue;
        }
        if (t == "END") break;
        lines.push_back(t);
    }
    return lines;
}

sim::Options bundledOptions() {
    sim::Options options;
    options.root = KARVEX_SOURCE_ROOT;
    return options;
}

std::unique_ptr<sim::Simulator> makeKarvexSimulator(const sim::Options& options) {
    auto s = std::make_unique<sim::Simulator>(options);
    sim::registerAddonClasses(*s);
    // ADD_FAILURE records the failure and lets the frame go on, so one run can report several
    // violations.
    s->setViolationHandler([](const std::string& rule) { ADD_FAILURE() << "host contract violation: " << rule; });
    s->registerClass("Karvex", &ovcInit, &ovcExit);
    return s;
}

const char kDefaultCrewLines[] =
    "  UMMUCREW Capt-Marek-51-65-79\n"
    "  UMMUCREW Doc-Voss-41-65-68\n"
    "  UMMUCREW Tech-Petra-25-65-54\n"
    "  UMMUCREW Eng-Tam-25-65-79\n";

std::string karvexScenario(const std::string& karvexLines, const std::string& extraVessels) {
    return "BEGIN_ENVIRONMENT\n"
           "  System Sol\n"
           "END_ENVIRONMENT\n"
           "BEGIN_FOCUS\n"
           "  Ship K1\n"
           "END_FOCUS\n"
           "BEGIN_SHIPS\n" +
           vesselBlock("K1", "Karvex",
                       "  STATUS Orbiting Earth\n"
                       "  RPOS 7000000.00 0.00 0.00\n"
                       "  RVEL 0.00 0.00 7546.05\n"
                       "  AROT 0.00 0.00 0.00\n" +
                           karvexLines) +
           extraVessels + "END_SHIPS\n";
}

void KarvexTest::SetUp() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "karvex-test-XXXXXX").string();
    // mkdtemp writes the folder's real name over the X's in place. If it fails, layer_ stays empty
    // and TearDown removes nothing.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    layer_ = tmpl;
    restart(bundledOptions());
}

void KarvexTest::restart(sim::Options options) {
    // The old simulator is destroyed before the crew data is reset, so nothing its teardown does
    // can reach the state the new one starts from.
    sim_.reset();
    crew::ResetCrewModuleState();
    if (options.writeDir.empty()) options.writeDir = layer_.string();
    sim_ = makeKarvexSimulator(options);
}

void KarvexTest::TearDown() {
    sim_.reset();
    crew::ResetCrewModuleState();
    std::error_code ec;
    if (!layer_.empty()) std::filesystem::remove_all(layer_, ec);
}

void KarvexTest::load(const std::string& scenarioText) {
    sim::Status st = sim_->loadScenarioText(scenarioText);
    ASSERT_TRUE(st.ok) << st.error;
}

Karvex* KarvexTest::karvex(const std::string& name) const {
    const std::optional<sim::VesselView> v = sim_->vessel(name);
    // The cast is unchecked: name must belong to a Karvex, not to an extra vessel of another
    // class.
    return v ? static_cast<Karvex*>(v->iface) : nullptr;
}

void KarvexTest::frames(int n) {
    for (int i = 0; i < n; ++i) sim_->runFrame();
}

}  // namespace testsupport
