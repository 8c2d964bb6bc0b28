// A small world flown frame by frame: two Karvex, a tender with an open
// airlock, a crew vessel and crates. The input is a list of moves (keys to
// the focus ship, focus changes, vessels put into airlocks and bays or next
// to the hold, docking, input-box answers, a failed creation, a failed open,
// frames). After every frame the crew (rosters, crew vessels and transfers on
// their way) and the cargo (slots and cargo vessels) must add up to what
// they were, save for what the add-crew dialog and loading from disk may
// add, and every number must be finite. At the end the save must load back
// to the same text.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/outside_addons.h"
#include "vessel/Karvex.h"

namespace {

constexpr size_t kMaxInput = 4096;
constexpr int kMaxFrames = 120;

constexpr char kCrew[] =
    "  UMMUCREW Capt-Marek-51-65-79\n  UMMUCREW Doc-Voss-41-65-68\n  UMMUCREW Tech-Petra-25-65-54\n";

std::string world() {
    using fuzz::orbitBlock;
    return fuzz::scenarioWith(
        orbitBlock("K1", "Karvex", 7000000, kCrew) + orbitBlock("K2", "Karvex", 7000600, kCrew) +
            orbitBlock("Tender", "KxTender", 7001000, "  AIRLOCK -2 2 -2 2 -2 2 1 3\n") +
            orbitBlock("UMmu_Sec-Ana", "UMmu", 7000300, "  AGE 34\n  PULSE 68\n  WEIGHT 61\n") +
            orbitBlock("Crate1", "UCGO\\Cargos\\Crate", 6999900) + orbitBlock("Crate2", "UCGO\\Cargos\\Crate", 6999850) +
            orbitBlock("Drum1", "UCGO\\Cargos\\FuelDrum", 6999800),
        "K1");
}

// Where a move puts a vessel, in a Karvex's frame: its airlock, its bays,
// beside its hold, far away.
constexpr VECTOR3 kSpots[] = {
    {0, 11, -100}, {0, 11.2, -196}, {0, -20, 60}, {0, -20, -40}, {-6, 9.5, -176}, {8, 10, -176}, {0, 0, 5000},
};

struct Key {
    DWORD key;
    std::vector<DWORD> with;
};
const Key kKeys[] = {
    {OAPI_KEY_E, {}},  {OAPI_KEY_1, {}}, {OAPI_KEY_2, {}}, {OAPI_KEY_A, {}}, {OAPI_KEY_M, {}},
    {OAPI_KEY_S, {}},  {OAPI_KEY_C, {}}, {OAPI_KEY_C, {OAPI_KEY_LSHIFT}}, {OAPI_KEY_9, {}},
    {OAPI_KEY_9, {OAPI_KEY_LSHIFT}}, {OAPI_KEY_8, {}}, {OAPI_KEY_K, {}}, {OAPI_KEY_G, {}},
    {OAPI_KEY_J, {}},  {OAPI_KEY_5, {OAPI_KEY_LSHIFT}},
};
constexpr size_t kAddFromDisk = 9;  // the row of Shift+9

const char* const kAnswers[] = {"Jo", "Kim Lee", "", "33", "abc", "-5", "Doc", "Co-P", "Capt", "x"};
const char* const kFailPaths[] = {"config\\UMmutmp.cfg", "config\\UMmutmpT.cfg",
                                  "config\\vessels\\UCGO\\Cargos\\Crate.cfg"};

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

struct Totals {
    int crew = 0, cargo = 0;
};

Totals count(const sim::Simulator& s) {
    Totals t;
    for (const sim::VesselView& v : s.vessels()) {
        if (v.deletionPending) continue;
        if (v.className == "Karvex") {
            const Karvex* k = static_cast<const Karvex*>(v.iface);
            t.crew += k->crew_mgr.GetCrewCount();
            for (int i = 0; i < cargo::kSlotCount; ++i) t.cargo += k->cargo_mgr.Slot(i).occupied != 0;
        } else if (v.className == addon::kUmmuVesselClass &&
                   (startsWith(v.name, addon::kUmmuEvaNamePrefix) || startsWith(v.name, addon::kUmmuTransferNamePrefix))) {
            ++t.crew;
        } else if (v.className.size() > std::strlen(addon::kUcgoClassPrefix) &&
                   strncasecmp(v.className.c_str(), addon::kUcgoClassPrefix, std::strlen(addon::kUcgoClassPrefix)) == 0) {
            ++t.cargo;
        }
    }
    return t;
}

std::vector<std::string> vesselNames(const sim::Simulator& s) {
    std::vector<std::string> names;
    for (const sim::VesselView& v : s.vessels())
        if (!v.deletionPending) names.push_back(v.name);
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    static const std::string scenario = world();
    crew::ResetCrewModuleState();
    const std::string layer = fuzz::freshFolder("world/layer");
    auto s = fuzz::makeSimulator(fuzz::bundledRoot(), layer);
    if (!s->loadScenarioText(scenario).ok) fuzz::fail("set-up", "the world does not load");

    Totals expected = count(*s);
    int mayAddCrew = 0, mayAddCargo = 0;  // what dialogs and loading from disk queued so far
    int frames = 0;
    const auto frame = [&] {
        s->runFrame();
        ++frames;
        const Totals now = count(*s);
        if (fuzz::checkEnabled("conservation")) {
            const int crewAdded = now.crew - expected.crew, cargoAdded = now.cargo - expected.cargo;
            if (crewAdded < 0 || crewAdded > mayAddCrew || cargoAdded < 0 || cargoAdded > mayAddCargo)
                fuzz::fail("conservation", "frame " + std::to_string(frames) + ": crew " + std::to_string(expected.crew) +
                                               " -> " + std::to_string(now.crew) + ", cargo " +
                                               std::to_string(expected.cargo) + " -> " + std::to_string(now.cargo) +
                                               "\n--- world\n" + s->saveScenarioText());
            mayAddCrew -= crewAdded;
            mayAddCargo -= cargoAdded;
        }
        expected = now;
        fuzz::checkFiniteText("saved scenario", s->saveScenarioText());
    };

    fuzz::Bytes in(data, size);
    while (!in.empty() && frames < kMaxFrames) {
        const uint8_t move = in.byte();
        const uint8_t arg = in.byte();
        const std::vector<std::string> names = vesselNames(*s);
        const std::string& some = names[arg % names.size()];
        const char* ship = (arg & 0x80) ? "K2" : "K1";
        switch (move % 9) {
            case 0: {
                const Key& k = kKeys[arg % std::size(kKeys)];
                s->queueKey(k.key, true, k.with);
                s->queueKey(k.key, false, k.with);
                if (arg % std::size(kKeys) == kAddFromDisk) ++mayAddCargo;
                break;
            }
            case 1: s->setFocus(some); break;
            case 2: (void)s->placeVessel(some, ship, kSpots[in.byte() % std::size(kSpots)]); break;
            case 3: (void)s->dock(ship, 0, (arg & 1) ? "Tender" : ((arg & 0x80) ? "K1" : "K2"), 0); break;
            case 4:
                if (s->inputBoxOpen()) {
                    if (s->inputBoxTitle().find("function") != std::string::npos) ++mayAddCrew;
                    if (arg == 0xff) s->escapeInputBox();
                    else s->answerInputBox(kAnswers[arg % std::size(kAnswers)]);
                }
                break;
            case 5: s->failNextCreate(); break;
            case 6: s->failOpen(kFailPaths[arg % std::size(kFailPaths)]); break;
            default:
                for (int f = 0; f <= arg % 8 && frames < kMaxFrames; ++f) frame();
                break;
        }
    }
    frame();
    fuzz::checkRoundTrip(s->saveScenarioText(), fuzz::bundledRoot(), layer);
    return 0;
}
