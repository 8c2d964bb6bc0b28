// Vessels that make long chains of docks and attachments, and the scenario
// texts of such chains, shared by the motion tests and the link benchmarks.
#pragma once

#include <string>

#include "host/api.h"

namespace linkchains {

// Two ports, fore and aft, 5 m from the centre.
class Coupler : public VESSEL2 {
public:
    Coupler(OBJHANDLE h, int f) : VESSEL2(h, f) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        CreateDock(_V(0, 0, 5), _V(0, 0, 1), _V(0, 1, 0));
        CreateDock(_V(0, 0, -5), _V(0, 0, -1), _V(0, 1, 0));
    }
};

// A tow point and a port 20 km out along +x, far enough to carry a follower
// past a position the doubles near 1e20 m can tell apart from it; the tow
// releases its craft at 10 m/s in every post-step while told to. A hook to
// hang on another's tow.
class Hauler : public VESSEL2 {
public:
    Hauler(OBJHANDLE h, int f) : VESSEL2(h, f) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        bay = CreateAttachment(false, _V(2e4, 0, 0), _V(1, 0, 0), _V(0, 0, 1), "TOW");
        CreateAttachment(true, _V(0, 0, 0), _V(-1, 0, 0), _V(0, 0, 1), "HOOK");
        CreateDock(_V(2e4, 0, 0), _V(1, 0, 0), _V(0, 1, 0));
    }
    void clbkPostStep(double, double, double) override {
        if (releaseNow) DetachChild(bay, 10);
    }
    ATTACHMENTHANDLE bay{};
    static inline bool releaseNow = false;
};

constexpr char kOrbit[] = "  STATUS Orbiting Earth\n  RPOS 7000000 0 0\n  RVEL 0 7546 0\n";

// A scenario of the ships blocks given.
inline std::string scenarioOf(const std::string& ships) {
    return "BEGIN_ENVIRONMENT\n  System Sol\nEND_ENVIRONMENT\nBEGIN_SHIPS\n" + ships + "END_SHIPS\n";
}

// Couplers C0 .. C(n-1); docked, C0 aft to C1 fore, C1 aft to C2 fore ...,
// each vessel 10 m further along.
inline std::string couplerShips(int n, bool docked) {
    std::string ships;
    for (int i = 0; i < n; ++i) {
        std::string lines = kOrbit;
        if (docked && i + 1 < n) lines += "  DOCKINFO 1:0,C" + std::to_string(i + 1) + "\n";
        ships += "C" + std::to_string(i) + ":Coupler\n" + lines + "END\n";
    }
    return ships;
}

// Haulers A0 tows A1, A1 tows A2 ..., and a free mate Xi beside every link
// Ai, docked to it when docked is set.
inline std::string towShips(int n, bool docked) {
    std::string ships;
    for (int i = 0; i < n; ++i) {
        std::string lines = kOrbit;
        if (i > 0) lines += "  ATTACHED 0:0,A" + std::to_string(i - 1) + "\n";
        ships += "A" + std::to_string(i) + ":Hauler\n" + lines + "END\n";
        if (i == 0) continue;
        lines = kOrbit;
        if (docked) lines += "  DOCKINFO 0:0,A" + std::to_string(i) + "\n";
        ships += "X" + std::to_string(i) + ":Hauler\n" + lines + "END\n";
    }
    return ships;
}

}  // namespace linkchains
