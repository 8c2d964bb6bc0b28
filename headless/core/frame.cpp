// One frame: keys to the focus vessel, time and motion, post-steps, deferred
// deletions, new visuals and the focus vessel's HUD; and the input box.
#include <algorithm>
#include <vector>

#include "core/world.h"

namespace sim {

void World::runFrame() {
    World& w = *this;
    if (!w.pendingDelete.empty()) w.flushDeletions();
    for (OBJHANDLE h : w.waiting)
        if (VesselRec* v = w.findVessel(h)) v->waiting = false;
    w.waiting.clear();
    w.inFrame = true;

    // Keyboard: buffered events, then the whole state once.
    for (size_t i = 0; i < w.keyQueue.size(); ++i) {
        VesselRec* f = w.findVessel(w.focus);
        if (f == nullptr || f->callbacks == nullptr) continue;
        const KeyEvent& e = w.keyQueue[i];
        if (e.isCode) {
            w.codeValue = e.value;
            f->callbacks->clbkConsumeBufferedKey(e.key, e.down, reinterpret_cast<char*>(&w.codeValue));
            continue;
        }
        w.keyScratch = w.held;
        for (DWORD k : e.heldWith)
            if (k < OAPI_KEYSTATE_SIZE) w.keyScratch[k] = static_cast<char>(0x80);
        if (e.key < OAPI_KEYSTATE_SIZE) w.keyScratch[e.key] = static_cast<char>(e.down ? 0x80 : 0);
        f->callbacks->clbkConsumeBufferedKey(e.key, e.down, w.keyScratch.data());
    }
    w.keyQueue.clear();
    if (VesselRec* f = w.findVessel(w.focus); f && f->callbacks) {
        w.keyScratch = w.held;
        f->callbacks->clbkConsumeDirectKey(w.keyScratch.data());
    }
    for (size_t k = 0; k < w.holdFrames.size(); ++k) {
        if (w.holdFrames[k] > 0 && --w.holdFrames[k] == 0) w.held[k] = 0;
    }

    // Time and motion.
    const double dt = w.step;
    w.lastStep = dt;
    w.simTime += dt;
    w.sysTime += w.options.step;
    w.mjd += dt / 86400.0;
    ++w.frame;
    w.moveVessels(dt);

    // Post-steps in list order; vessels created during the frame wait. A
    // post-step may create or delete vessels: the list is read anew each time.
    for (size_t i = 0; i < w.list.size(); ++i) {
        VesselRec* v = w.list[i];
        if (i + kPrefetchAhead < w.list.size()) prefetchRecord(w.list[i + kPrefetchAhead]);
        if (i + kPrefetchObject < w.list.size()) prefetchObject(w.list[i + kPrefetchObject]);
        if (i + kPrefetchElements < w.list.size()) prefetchElements(w.list[i + kPrefetchElements]);
        if (v->waiting || v->callbacks == nullptr) continue;
        // The vessels draw up their lists of touched lines in turn, a sixteenth
        // of them in each frame.
        if ((w.frame + v->slot) % VesselRec::kHotRefreshFrames == 0)
            v->hotCount = 0;
        else
            v->hotCount |= VesselRec::kHotKept;
        v->callbacks->clbkPostStep(w.simTime, dt, w.mjd);
    }
    w.flushDeletions();
    w.createVisuals();

    // HUD of the focus vessel, as the simulator draws it: only in the cockpit
    // view with the HUD on. Otherwise the record keeps the last one drawn.
    VesselRec* f = w.findVessel(w.focus);
    if (f && f->callbacks && w.cameraInternal && w.hudOn) {
        w.hud.frame = w.frame;
        w.hud.W = w.options.screenW;
        w.hud.H = w.options.screenH;
        w.hud.pixels.clear();
        w.hudTextsUsed = 0;
        HUDPAINTSPEC hps{w.options.screenW, w.options.screenH, w.options.screenW / 2, w.options.screenH / 2, 1.0,
                         std::max(4, w.options.screenH / 50)};
        w.hudOpen = true;
        w.hudColour = kHostHudColour;
        f->callbacks->clbkDrawHUD(1, &hps, makeHandle<HDC>(Kind::Dc, 1, 0, static_cast<uint32_t>(w.frame & 0xFFF)));
        w.hudOpen = false;
        // Texts past this draw's go back to the spares, so a later, longer
        // HUD reuses their storage instead of allocating.
        while (w.hud.texts.size() > w.hudTextsUsed) {
            w.hudSpareTexts.push_back(std::move(w.hud.texts.back()));
            w.hud.texts.pop_back();
        }
    }
    w.flushDeletions();
    w.inFrame = false;
}

bool World::answerInputBox(const std::string& text) {
    World& w = *this;
    if (!w.boxOpen) return false;
    // The callback gets a writable copy and may open the next box itself.
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    InputBoxClbk clbk = w.boxClbk;
    void* user = w.boxUser;
    w.boxOpen = false;
    const bool accepted = clbk ? clbk(nullptr, buf.data(), user) : true;
    if (!accepted && !w.boxOpen) {
        w.boxOpen = true;
        w.boxClbk = clbk;
        w.boxUser = user;
    }
    return true;
}

}  // namespace sim
