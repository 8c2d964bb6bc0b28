/*
 * Gathers what the requested pictures need while a simulation runs and writes them at the end. The
 * constructor decides which recorders exist, and later steps test those optionals instead of the
 * options. prepare() must come after the scenario is loaded, because it checks names against the
 * world and hooks the track marks into the simulator. afterFrame() then feeds the recorders,
 * settling the track's reference frame on its first call. write() unhooks the marks, renders
 * everything and hands the files over together; the ship picture needs no recording, as it is
 * drawn from the final state.
 */
#include "cli/pictures.h"

#include "core/film.h"
#include "core/ship_picture.h"
#include "core/text.h"

namespace cli {

RunPictures::RunPictures(const PictureOptions& options, const sim::KeyScript& script, uint64_t frames)
    : options_(options) {
    if (!options_.film.empty()) {
        std::vector<uint64_t> wanted;
        // A fixed interval takes precedence: hud commands in the script are looked at only when
        // filmEvery is 0.
        if (options_.filmEvery > 0) {
            wanted = sim::filmFramesEvery(options_.filmEvery, frames);
        } else {
            for (const sim::ScriptCommand& c : script.commands())
                if (c.op == sim::ScriptCommand::Op::Hud) wanted.push_back(c.frame);
            // Without hud commands: a dozen panels over the run.
            if (wanted.empty()) wanted = sim::filmFramesEvery(std::max<uint64_t>(1, frames / 12), frames);
        }
        film_.emplace(std::move(wanted));
    }
    if (!options_.track.empty()) track_.emplace();
}

void RunPictures::addOutputs(std::vector<sim::NamedOutput>& outputs) const {
    if (!options_.film.empty()) {
        outputs.push_back({"--film", options_.film});
        outputs.push_back({"--film's text", sim::hudTextPathFor(options_.film)});
    }
    if (!options_.track.empty()) outputs.push_back({"--track", options_.track});
    if (!options_.ship.empty()) outputs.push_back({"--ship", options_.ship});
}

sim::Status RunPictures::prepare(sim::Simulator& sim) {
    if (!track_ && !options_.trackFrame.empty()) return sim::Status::Fail("--track-frame needs --track FILE");
    if (!film_ && options_.filmEvery > 0) return sim::Status::Fail("--film-every needs --film FILE");
    // The test on marks_ keeps a repeated call from registering a second sink. The simulator is
    // given an address inside this object, so the object must stay in place until write() removes
    // the sink.
    if (track_ && !marks_) {
        marks_.emplace(*track_);
        sim.addEventSink(&*marks_);
        listened_ = &sim;
    }
    if (!track_ || options_.trackFrame.empty()) return sim::Status::Ok();
    // Bodies are tried before vessels, ignoring case, in the same order as afterFrame() resolves
    // the name.
    for (const auto& b : sim.bodies())
        if (sim::equalsNoCase(b.name, options_.trackFrame)) return sim::Status::Ok();
    if (sim.vessel(options_.trackFrame)) return sim::Status::Ok();
    std::string bodies;
    for (const auto& b : sim.bodies()) bodies += (bodies.empty() ? "" : ", ") + b.name;
    return sim::Status::Fail("--track-frame '" + options_.trackFrame +
                             "' is no body or vessel of the scenario (bodies: " + bodies + "; or a vessel's name)");
}

void RunPictures::afterFrame(const sim::Simulator& sim) {
    if (film_) film_->record(sim.frame(), sim.simTime(), sim.focusName(), sim.lastHud());
    if (!track_) return;
    sim.sampleVessels(samples_);
    if (!started_) {
        // The frame and the orbit plane are taken once, after the first frame.
        started_ = true;
        view_.step = sim.step();
        const std::optional<sim::VesselView> focus = sim.vessel(sim.focusName());
        if (focus) sim::orbitAxes(focus->rpos, focus->rvel, view_);
        std::string name = options_.trackFrame;
        // With no name given, the focus vessel's reference body is used. With no focus either, the
        // name stays empty and the lookups below normally end at the global frame, with origin_
        // still zero.
        if (name.empty() && focus) {
            for (const auto& b : sim.bodies())
                if (b.handle == focus->refBody) name = b.name;
        }
        for (const auto& b : sim.bodies())
            if (sim::equalsNoCase(b.name, name)) {
                view_.frameName = b.name;
                view_.bodyRadius = b.radius;
                origin_ = b.pos;
            }
        if (view_.frameName.empty()) {
            if (const std::optional<sim::VesselView> v = sim.vessel(name)) {
                view_.frameName = v->name;
                frameVessel_ = v->handle;
            } else {
                view_.frameName = "the global frame";
            }
        }
    }
    // A vessel used as the frame moves, so its origin is refreshed before each record. If it has
    // no sample this frame, the last known position stays in use.
    if (frameVessel_)
        for (const sim::VesselSample& s : samples_)
            if (s.handle == frameVessel_) origin_ = s.gpos;
    track_->record(sim.frame(), sim.step(), origin_, samples_);
}

sim::Status RunPictures::write(sim::Simulator& sim, std::vector<std::string>& notes) {
    // Clearing the pointer makes a second call skip the removal.
    if (listened_) {
        listened_->removeEventSink(&*marks_);
        listened_ = nullptr;
    }
    std::vector<sim::OutputFile> files;
    const int W = sim.options().screenW, H = sim.options().screenH;
    if (film_) {
        files.push_back({options_.film, film_->svg(W, H)});
        files.push_back({sim::hudTextPathFor(options_.film), film_->text()});
    }
    if (track_) files.push_back({options_.track, sim::trackSvg(track_->tracks(), view_, track_->firstFrame(), track_->lastFrame())});
    if (!options_.ship.empty()) {
        const std::optional<sim::VesselView> focus = sim.vessel(sim.focusName());
        if (focus) {
            // The lambda below hands out pointers into this vector, so it is filled completely
            // first and outlives the shipSvg() call.
            std::vector<std::vector<sim::MeshVertex>> vertices(focus->meshes.size());
            for (size_t m = 0; m < focus->meshes.size(); ++m)
                vertices[m] = sim.meshVertices(focus->meshes[m].name, focus->meshes[m].groups);
            files.push_back({options_.ship, sim::shipSvg(*focus, [&](size_t m) { return &vertices[m]; }, sim.frame())});
        } else {
            // The requested file is still produced without a focus vessel, and the note tells the
            // user why it shows no ship.
            files.push_back({options_.ship, sim::noVesselSvg()});
            notes.push_back("no focus vessel at the last frame; " + options_.ship + " says so");
        }
    }
    if (files.empty()) return sim::Status::Ok();
    return sim::replaceFiles(files);
}

}  // namespace cli
