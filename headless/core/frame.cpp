// One frame: keys to the focus vessel, time and motion, post-steps, deferred
// deletions, new visuals and the focus vessel's HUD; and the input box.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/script.h"
#include "core/world.h"

namespace sim {

void World::runFrame() {
    World& w = *this;
    if (!w.vessels.pendingDelete.empty()) w.flushDeletions();
    for (OBJHANDLE h : w.vessels.waiting)
        if (VesselRec* v = w.findVessel(h)) v->waiting = false;
    w.vessels.waiting.clear();
    w.inFrame = true;
    if (w.events) w.events->setClock(w.clock.frame + 1, w.clock.simTime + w.clock.step);

    // Keyboard: buffered events, then the whole state once.
    for (size_t i = 0; i < w.input.keyQueue.size(); ++i) {
        VesselRec* f = w.findVessel(w.vessels.focus);
        if (f == nullptr || f->callbacks == nullptr) continue;
        const KeyEvent& e = w.input.keyQueue[i];
        w.calling = f;
        if (e.isCode) {
            w.input.codeValue = e.value;
            if (w.events) w.events->holdForKey();
            const int taken =
                f->callbacks->clbkConsumeBufferedKey(e.key, e.down, reinterpret_cast<char*>(&w.input.codeValue));
            if (w.events) {
                if (VesselRec* g = w.findVessel(f->handle)) w.events->code(*g, e.key, e.value, taken != 0);
                else w.events->releaseHeld();
            }
            w.calling = nullptr;
            continue;
        }
        w.input.keyScratch = w.input.held;
        for (DWORD k : e.heldWith)
            if (k < OAPI_KEYSTATE_SIZE) w.input.keyScratch[k] = static_cast<char>(0x80);
        if (e.key < OAPI_KEYSTATE_SIZE) w.input.keyScratch[e.key] = static_cast<char>(e.down ? 0x80 : 0);
        const std::string chord = w.events ? chordName(e.key, w.input.keyScratch.data()) : std::string();
        const OBJHANDLE to = f->handle;
        if (w.events) w.events->holdForKey();
        const int taken = f->callbacks->clbkConsumeBufferedKey(e.key, e.down, w.input.keyScratch.data());
        if (w.events) {
            if (VesselRec* g = w.findVessel(to)) w.events->key(*g, chord, e.down, taken != 0);
            else w.events->releaseHeld();
        }
        w.calling = nullptr;
    }
    w.input.keyQueue.clear();
    if (VesselRec* f = w.findVessel(w.vessels.focus); f && f->callbacks) {
        w.input.keyScratch = w.input.held;
        w.calling = f;
        f->callbacks->clbkConsumeDirectKey(w.input.keyScratch.data());
        w.calling = nullptr;
    }
    w.input.countDownHeld();

    // Time and motion.
    const double dt = w.clock.step;
    w.clock.advance(dt, w.options.step);
    w.moveVessels(dt);

    // Post-steps in list order; vessels created during the frame wait. A
    // post-step may create or delete vessels: the list is read anew each time.
    for (size_t i = 0; i < w.vessels.list.size(); ++i) {
        VesselRec* v = w.vessels.list[i];
        if (v->waiting || v->callbacks == nullptr) continue;
        w.calling = v;
        v->callbacks->clbkPostStep(w.clock.simTime, dt, w.clock.mjd);
    }
    w.calling = nullptr;
    w.flushDeletions();
    w.createVisuals();

    // HUD of the focus vessel, as the simulator draws it: only in the cockpit
    // view with the HUD on. Otherwise the record keeps the last one drawn.
    VesselRec* f = w.findVessel(w.vessels.focus);
    const bool drawsHud = f && f->callbacks && w.input.cameraInternal && w.hud.on;
    if (drawsHud) {
        HUDPAINTSPEC hps{w.options.screenW, w.options.screenH, w.options.screenW / 2, w.options.screenH / 2, 1.0,
                         std::max(4, w.options.screenH / 50)};
        w.hud.begin(w.clock.frame, w.options.screenW, w.options.screenH);
        w.calling = f;
        f->callbacks->clbkDrawHUD(1, &hps, makeHandle<HDC>(Kind::Dc, 1, 0, static_cast<uint32_t>(w.clock.frame & 0xFFF)));
        w.calling = nullptr;
        w.hud.end();
    }
    w.flushDeletions();
    w.inFrame = false;
    if (w.events) w.endFrameEvents(drawsHud);
}

bool World::answerInputBox(const std::string& text) {
    World& w = *this;
    if (!w.input.boxOpen) return false;
    // The callback gets a writable copy and may open the next box itself.
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    InputBoxClbk clbk = w.input.boxClbk;
    void* user = w.input.boxUser;
    w.input.boxOpen = false;
    if (w.events) w.events->input(w.input.boxTitle, text, false);
    w.calling = w.findVessel(w.vessels.focus);
    const bool accepted = clbk ? clbk(nullptr, buf.data(), user) : true;
    w.calling = nullptr;
    if (!accepted && !w.input.boxOpen) {
        w.input.boxOpen = true;
        w.input.boxClbk = clbk;
        w.input.boxUser = user;
    }
    return true;
}

}  // namespace sim
