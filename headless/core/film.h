// The HUD as a film strip: the HUDs drawn at chosen frames, kept as the run
// goes and laid out in a grid of scaled panels, each stamped with its frame,
// simulated time and focus vessel, with a text beside it listing each
// panel's texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/simulator.h"

namespace sim {

constexpr size_t kMaxFilmPanels = 64;

// The panels' frames: the wanted ones in order, once each; of more than
// kMaxFilmPanels, that many chosen evenly, the first and the last among them.
std::vector<uint64_t> filmFrames(std::vector<uint64_t> wanted);

// Every `every` frames from `every` up to lastFrame.
std::vector<uint64_t> filmFramesEvery(uint64_t every, uint64_t lastFrame);

class FilmRecorder {
public:
    explicit FilmRecorder(std::vector<uint64_t> frames);

    // After frame `frame` ran: keeps the HUD when a panel shows that frame.
    // A frame in which no HUD was drawn gets a panel saying so.
    void record(uint64_t frame, double simTime, const std::string& focus, const HudRecord& hud);

    // The strip, each panel a W x H screen scaled to the grid.
    std::string svg(int W, int H) const;
    // "# frame F, t T s, focus NAME" before each panel's "x y r,g,b text" lines.
    std::string text() const;

    size_t panels() const { return panels_.size(); }

private:
    struct Panel {
        uint64_t frame = 0;
        double simTime = 0;
        std::string focus;
        HudRecord hud;  // frame 0: none drawn in that frame
        bool taken = false;
    };
    std::vector<Panel> panels_;  // in frame order
    size_t next_ = 0;
};

}  // namespace sim
