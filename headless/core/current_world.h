// The current simulator: the world that the host/ functions act on.
#pragma once

#include "core/simulator.h"
#include "core/world.h"

namespace sim {

// The world of the current simulator, null while none is current.
extern World* g_currentWorld;

[[noreturn]] void noCurrentSimulator(const char* where);

// The current simulator's world; a host call without one is a contract
// violation that aborts (there is no handler to report it to).
inline World& hostImpl(const char* where) {
    if (g_currentWorld == nullptr) [[unlikely]]
        noCurrentSimulator(where);
    return *g_currentWorld;
}

struct Simulator::Impl : World {};

// Makes a simulator current while it calls into vessel code (frames, loading,
// saving), so that a program holding two simulators never has one's vessels
// act on the other; the previous one is current again afterwards.
class CurrentScope {
public:
    explicit CurrentScope(const Simulator* s);
    ~CurrentScope();
    CurrentScope(const CurrentScope&) = delete;
    CurrentScope& operator=(const CurrentScope&) = delete;

private:
    Simulator* previous_;
};

struct HostAccess {
    static World& world(Simulator& s) { return *s.impl_; }
    static const World& world(const Simulator& s) { return *s.impl_; }
};

}  // namespace sim
