// The pictures of a run that karvex-sim writes after its last frame: the HUD
// as a film strip (--film), the vessels' tracks (--track) and the focus
// vessel (--ship). They are recorded only when asked for.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/film.h"
#include "core/output.h"
#include "core/script.h"
#include "core/simulator.h"
#include "core/track.h"

namespace cli {

struct PictureOptions {
    std::string film, track, ship;
    uint64_t filmEvery = 0;  // 0: at the script's hud frames
    std::string trackFrame;  // a body or vessel name; empty: the focus vessel's body at frame 1
};

class RunPictures {
public:
    RunPictures(const PictureOptions& options, const sim::KeyScript& script, uint64_t frames);

    // The files the pictures write, for the run's check that no two outputs
    // are one file.
    void addOutputs(std::vector<sim::NamedOutput>& outputs) const;
    // Once the scenario is loaded: the track's frame must name a body or a
    // vessel; the track listens to the world's docks and attachments.
    sim::Status prepare(sim::Simulator& sim);
    // After each frame.
    void afterFrame(const sim::Simulator& sim);
    // After the last frame. Notes for the user (no focus) go to notes.
    sim::Status write(sim::Simulator& sim, std::vector<std::string>& notes);

    bool recording() const { return film_ || track_; }

private:
    PictureOptions options_;
    std::optional<sim::FilmRecorder> film_;
    std::optional<sim::TrackRecorder> track_;
    std::optional<sim::TrackMarks> marks_;
    sim::Simulator* listened_ = nullptr;
    std::vector<sim::VesselSample> samples_;
    sim::TrackView view_;
    bool started_ = false;
    OBJHANDLE frameVessel_ = nullptr;  // the frame is this vessel; null: a body
    VECTOR3 origin_{0, 0, 0};
};

}  // namespace cli
