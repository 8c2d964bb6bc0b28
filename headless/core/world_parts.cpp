// The parts a World owns: clock and chance, input, the HUD recorder, the
// scenario reader and writer, and the faults asked for.
#include "core/world_parts.h"

#include <algorithm>
#include <cstring>

#include "core/paths.h"
#include "core/text.h"

namespace sim {

namespace {

// splitmix64: small, fast and the same on every platform.
uint64_t splitmix64(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

// ---- Clock and chance ----

void Clock::advance(double dt, double realStep) {
    lastStep = dt;
    simTime += dt;
    sysTime += realStep;
    mjd += dt / 86400.0;
    ++frame;
}

void Clock::restart(double startMjd) {
    frame = 0;
    simTime = sysTime = lastStep = 0;
    mjd = startMjd;
}

double Clock::rand() {
    if (!scripted.empty()) {
        const double d = scripted.front();
        scripted.pop_front();
        return d;
    }
    // 53 random bits mapped onto [0, 1).
    return static_cast<double>(splitmix64(rngState) >> 11) * 0x1.0p-53;
}

// ---- Input ----

void Input::openBox(const char* title, InputBoxClbk clbk, void* user) {
    // One box at a time: a new one replaces a box still open.
    boxOpen = true;
    boxTitle = title ? title : "";
    boxClbk = clbk;
    boxUser = user;
}

void Input::closeBox() {
    boxOpen = false;
    boxClbk = nullptr;
}

void Input::countDownHeld() {
    for (size_t k = 0; k < holdFrames.size(); ++k) {
        if (holdFrames[k] > 0 && --holdFrames[k] == 0) held[k] = 0;
    }
}

// ---- HUD recorder ----

void HudRecorder::begin(uint64_t frame, int w, int h) {
    record.frame = frame;
    record.W = w;
    record.H = h;
    record.pixels.clear();
    textsUsed_ = 0;
    open = true;
    colour = kHostHudColour;
}

void HudRecorder::end() {
    open = false;
    // Texts past this draw's go back to the spares, so a later, longer
    // HUD reuses their storage instead of allocating.
    while (record.texts.size() > textsUsed_) {
        spareTexts_.push_back(std::move(record.texts.back()));
        record.texts.pop_back();
    }
}

void HudRecorder::text(int x, int y, const char* text, int len) {
    // Reuse the records of the last draw so that a steady HUD allocates nothing.
    std::vector<HudText>& texts = record.texts;
    if (textsUsed_ == texts.size() && !spareTexts_.empty()) {
        texts.push_back(std::move(spareTexts_.back()));
        spareTexts_.pop_back();
    }
    if (textsUsed_ < texts.size()) {
        HudText& t = texts[textsUsed_];
        t.x = x;
        t.y = y;
        t.colour = colour;
        t.text.assign(text, static_cast<size_t>(len));
    } else {
        // Room for any HUD line, so that a text that grows by a digit later
        // (a clock, a distance) does not allocate in the middle of a flight.
        constexpr size_t kHudTextRoom = 128;
        std::string s;
        s.reserve(std::max(kHudTextRoom, static_cast<size_t>(len)));
        s.assign(text, static_cast<size_t>(len));
        texts.push_back(HudText{x, y, colour, std::move(s)});
        // The spares must be able to take every record back when a later draw
        // has fewer texts, without growing then.
        spareTexts_.reserve(texts.size() + spareTexts_.size());
    }
    ++textsUsed_;
}

void HudRecorder::clear() {
    record.frame = 0;
    record.W = record.H = 0;
    record.texts.clear();
    record.pixels.clear();
    textsUsed_ = 0;
}

// ---- Scenario reader and writer ----

void ScenarioIO::openReader(const std::vector<std::string>& blockLines, const std::vector<size_t>& lineNumbers) {
    lines = &blockLines;
    numbers = &lineNumbers;
    next = 0;
    loadFault.clear();
    readerOpen = true;
}

bool ScenarioIO::nextLine(char*& line) {
    if (lines == nullptr || next >= lines->size()) return false;
    const std::string& text = (*lines)[next++];
    size_t b = 0;
    while (b < text.size() && (text[b] == ' ' || text[b] == '\t')) ++b;
    const size_t len = std::min(text.size() - b, buffer.size() - 1);
    std::memcpy(buffer.data(), text.data() + b, len);
    buffer[len] = '\0';
    line = buffer.data();
    return true;
}

size_t ScenarioIO::currentLineNumber() const {
    return numbers && next > 0 && next <= numbers->size() ? (*numbers)[next - 1] : 0;
}

void ScenarioIO::writeItem(const char* item, const char* value) {
    // A line break inside would end the line early and corrupt the block.
    auto append = [&](const char* s) {
        for (; *s; ++s) out->push_back(*s == '\n' || *s == '\r' ? ' ' : *s);
    };
    *out += "  ";
    append(item);
    if (value && *value) {
        out->push_back(' ');
        append(value);
    }
    out->push_back('\n');
}

// ---- Faults ----

bool Faults::openWillFail(const std::string& relative) const {
    const std::string c = canonicalPath(relative);
    if (c.empty()) return false;
    return std::find(failedOpens.begin(), failedOpens.end(), c) != failedOpens.end();
}

bool Faults::meshFails(const std::string& name) const {
    return std::find(failedMeshes.begin(), failedMeshes.end(), lowerCase(name)) != failedMeshes.end();
}

bool Faults::takeCreateFailure() {
    const bool fail = failCreate;
    failCreate = false;
    return fail;
}

}  // namespace sim
