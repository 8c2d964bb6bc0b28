// The track recorder: paths of turning points, thinned when long.
#include "core/track.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

constexpr double kStartAngle = 1.0 * 3.14159265358979323846 / 180.0;
constexpr double kMaxAngle = 32.0 * 3.14159265358979323846 / 180.0;
// A sample this close to the line a path runs along is on it, whatever the
// angle: a vessel at rest adds no points.
constexpr double kOnLine = 0.5;  // m
// A displacement within the distance the vessel's speed covers in the step,
// with this much to spare, is flown; anything beyond is a jump.
constexpr double kFlightSpare = 1.1;
constexpr double kFlightSlack = 1.0;  // m
constexpr size_t kThinnedPoints = kMaxTrackPoints * 3 / 4;

// How far b lies from the straight line from a to c.
double offsetFromChord(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c) {
    const VECTOR3 chord = c - a;
    const double len = length(chord);
    if (len == 0) return length(b - a);
    return length(crossp(b - a, chord)) / len;
}

}  // namespace

void TrackRecorder::record(uint64_t frame, double dt, const VECTOR3& origin, std::span<const VesselSample> samples) {
    if (firstFrame_ == 0) firstFrame_ = frame;
    lastFrame_ = frame;
    const size_t before = live_.size();
    bool matched = true;  // every sample found the path at its own place
    for (size_t i = 0; i < samples.size(); ++i) {
        const VesselSample& s = samples[i];
        const VECTOR3 rel = s.gpos - origin;
        Live* l = nullptr;
        if (i < live_.size() && live_[i].handle == s.handle) {
            l = &live_[i];
        } else {
            matched = false;
            auto it = index_.find(s.handle);
            l = it != index_.end() ? &live_[it->second] : &start(s, frame, rel);
        }
        if (l->seenFrame != frame) add(*l, s, frame, dt, rel);
        l->seenFrame = frame;
    }
    if (matched && samples.size() == before) return;
    // Someone came or went: the paths whose vessels were not seen are done.
    bool gone = false;
    for (Live& l : live_) {
        if (l.seenFrame == frame) continue;
        if (l.hasPending) keep(l, l.pending);
        Track& t = paths_[l.path];
        if (!t.points.empty()) t.points.back().marks |= kTrackDeleted;
        t.gone = true;
        gone = true;
        if (auto it = byName_.find(t.name); it != byName_.end() && it->second == l.handle) byName_.erase(it);
    }
    if (gone) std::erase_if(live_, [frame](const Live& l) { return l.seenFrame != frame; });
    // Next frame's samples most likely come in this frame's order.
    std::vector<Live> ordered;
    ordered.reserve(live_.size());
    std::vector<char> placed(live_.size(), 0);
    index_.clear();
    for (size_t i = 0; i < live_.size(); ++i) index_[live_[i].handle] = i;
    for (const VesselSample& s : samples) {
        auto it = index_.find(s.handle);
        if (it == index_.end() || placed[it->second]) continue;
        placed[it->second] = 1;
        ordered.push_back(std::move(live_[it->second]));
    }
    live_ = std::move(ordered);
    index_.clear();
    for (size_t i = 0; i < live_.size(); ++i) index_[live_[i].handle] = i;
}

void TrackRecorder::mark(std::string_view vessel, uint16_t marks) {
    const auto named = byName_.find(std::string(vessel));
    if (named == byName_.end()) return;
    const auto live = index_.find(named->second);
    if (live != index_.end()) live_[live->second].marked |= marks;
}

TrackRecorder::Live& TrackRecorder::start(const VesselSample& s, uint64_t frame, const VECTOR3& rel) {
    Live l;
    l.handle = s.handle;
    l.lastGpos = s.gpos;
    l.lastSpeed2 = dotp(s.gvel, s.gvel);
    l.lastKept = rel;
    l.tanAngle = std::tan(kStartAngle);
    l.path = static_cast<uint32_t>(paths_.size());
    Track& t = paths_.emplace_back();
    t.name.assign(s.name);
    uint16_t marks = kTrackFirst;
    if (frame > firstFrame_) marks |= kTrackCreated;
    t.points.push_back(TrackPoint{rel, static_cast<uint32_t>(frame), marks});
    l.seenFrame = frame;  // its first sample is this point
    index_[s.handle] = live_.size();
    byName_[t.name] = s.handle;
    live_.push_back(l);
    return live_.back();
}

// Inline, as follow: a fleet's frame calls them once a ship.
inline void TrackRecorder::add(Live& l, const VesselSample& s, uint64_t frame, double dt, const VECTOR3& rel) {
    const uint16_t events = l.marked;
    l.marked = 0;
    const VECTOR3 moved = s.gpos - l.lastGpos;
    const double speed2 = dotp(s.gvel, s.gvel);
    // Squares first: a displacement within the step's flight without the
    // slack is flown, and most are; only the others take the roots.
    const double moved2 = dotp(moved, moved);
    const double flight2 = std::max(speed2, l.lastSpeed2) * (dt * dt) * (kFlightSpare * kFlightSpare);
    bool jump = false;
    if (moved2 > flight2) {
        const double reach = std::sqrt(std::max(speed2, l.lastSpeed2)) * std::fabs(dt) * kFlightSpare + kFlightSlack;
        jump = moved2 > reach * reach;
    }
    l.lastGpos = s.gpos;
    l.lastSpeed2 = speed2;

    TrackPoint p{rel, static_cast<uint32_t>(frame), static_cast<uint16_t>(events | (jump ? kTrackJump : 0))};
    if (jump && l.inJumpRun && events == 0) {
        // A jump after a jump (a drive that warps every frame): the run
        // goes on as one dashed path, kept at its turning points.
        follow(l, p);
        return;
    }
    if (l.inJumpRun) {
        // The run ended: its last arrival is where the flight goes on from.
        l.inJumpRun = false;
        if (l.hasPending) keep(l, l.pending);
        l.hasPending = false;
        l.heading = VECTOR3{0, 0, 0};
    }
    if (p.marks != 0) {
        // The sample before an event is where the vessel was when it happened.
        if (l.hasPending) keep(l, l.pending);
        if (jump) paths_[l.path].points.back().marks |= kTrackJumpStart;
        keep(l, p);
        l.hasPending = false;
        l.heading = VECTOR3{0, 0, 0};
        l.inJumpRun = jump;
        return;
    }
    follow(l, p);
}

// The sample p continues the path: it waits as the pending sample while the
// path runs straight on, and the pending one is kept where the path turns.
inline void TrackRecorder::follow(Live& l, const TrackPoint& p) {
    const VECTOR3 v = p.pos - l.lastKept;
    const double v2 = dotp(v, v);
    if (l.heading.x == 0 && l.heading.y == 0 && l.heading.z == 0) {
        if (v2 > kOnLine * kOnLine) l.heading = unit(v);
        l.pending = p;
        l.hasPending = true;
        return;
    }
    // On course while the sample stays within the angle of the heading (or
    // within kOnLine of its line), all in squares.
    const double along = dotp(v, l.heading);
    const double off2 = std::max(0.0, v2 - along * along);
    const double allowed = l.tanAngle * along;
    if ((along >= 0 && off2 <= std::max(kOnLine * kOnLine, allowed * allowed)) || v2 <= kOnLine * kOnLine) {
        l.pending = p;
        l.hasPending = true;
        return;
    }
    if (l.hasPending) {
        keep(l, l.pending);
        l.heading = unit(p.pos - l.pending.pos);
    } else {
        l.heading = VECTOR3{0, 0, 0};
    }
    l.pending = p;
    l.hasPending = true;
}

void TrackRecorder::keep(Live& l, const TrackPoint& p) {
    std::vector<TrackPoint>& points = paths_[l.path].points;
    if (points.size() >= kMaxTrackPoints) thin(l);
    points.push_back(p);
    l.lastKept = p.pos;
}

namespace {

// A point thinning leaves alone: one that marks an event, or the first
// arrival of a run of jumps (a later one only bends the dashed path).
bool pinned(const std::vector<TrackPoint>& pts, size_t i) {
    const uint16_t m = pts[i].marks;
    if ((m & ~uint16_t{kTrackJump}) != 0) return true;
    return (m & kTrackJump) != 0 && (i == 0 || (pts[i - 1].marks & kTrackJump) == 0);
}

}  // namespace

// Drops, in passes, the points that bend the path least: in each pass those
// whose offset from the line between their neighbours is at most the
// median's, never two neighbours at once and never a pinned point. Should
// pinned points alone fill the path (a vessel docking every frame), every
// second point but the ends goes, so that the bound holds whatever happens.
void TrackRecorder::thin(Live& l) {
    std::vector<TrackPoint>& pts = paths_[l.path].points;
    std::vector<double> offsets;
    std::vector<TrackPoint> out;
    while (pts.size() > kThinnedPoints) {
        const size_t excess = pts.size() - kThinnedPoints;
        offsets.clear();
        for (size_t i = 1; i + 1 < pts.size(); ++i)
            if (!pinned(pts, i)) offsets.push_back(offsetFromChord(pts[i - 1].pos, pts[i].pos, pts[i + 1].pos));
        if (offsets.empty()) break;
        const size_t k = std::min(excess, offsets.size()) - 1;
        std::nth_element(offsets.begin(), offsets.begin() + static_cast<std::ptrdiff_t>(k), offsets.end());
        const double threshold = offsets[k];
        out.clear();
        out.push_back(pts.front());
        size_t dropped = 0;
        bool droppedLast = false;
        for (size_t i = 1; i + 1 < pts.size(); ++i) {
            const bool drop = !pinned(pts, i) && !droppedLast && dropped < excess &&
                              offsetFromChord(out.back().pos, pts[i].pos, pts[i + 1].pos) <= threshold;
            if (drop) {
                ++dropped;
            } else {
                out.push_back(pts[i]);
            }
            droppedLast = drop;
        }
        out.push_back(pts.back());
        pts.swap(out);
        if (dropped == 0) break;
    }
    if (pts.size() >= kMaxTrackPoints) {
        out.clear();
        for (size_t i = 0; i < pts.size(); ++i)
            if (i == 0 || i + 1 == pts.size() || i % 2 == 0) out.push_back(pts[i]);
        pts.swap(out);
    }
    // Fewer points from here on: the path's angle doubles.
    l.tanAngle = std::tan(std::min(kMaxAngle, 2 * std::atan(l.tanAngle)));
}

std::vector<Track> TrackRecorder::tracks() const {
    std::vector<Track> out(paths_);
    for (const Live& l : live_) {
        Track& t = out[l.path];
        if (l.hasPending) t.points.push_back(l.pending);
        if (!t.points.empty()) t.points.back().marks |= kTrackLast;
    }
    return out;
}

size_t TrackRecorder::pointCount() const {
    size_t n = 0;
    for (const Track& t : paths_) n += t.points.size();
    return n;
}

size_t TrackRecorder::largestTrack() const {
    size_t n = 0;
    for (const Track& t : paths_) n = std::max(n, t.points.size());
    return n;
}

void TrackMarks::onEvent(const Event& e) {
    switch (e.kind) {
        case EventKind::Docked:
        case EventKind::Undocked: {
            const uint16_t m = e.kind == EventKind::Docked ? kTrackDocked : kTrackUndocked;
            track_.mark(e.vessel, m);
            if (const EventField* mate = e.field("mate")) track_.mark(mate->text, m);
            break;
        }
        case EventKind::Attached:
            track_.mark(e.vessel, kTrackAttached);
            break;
        case EventKind::Detached:
            track_.mark(e.vessel, kTrackDetached);
            break;
        default:
            break;
    }
}

void orbitAxes(const VECTOR3& rpos, const VECTOR3& rvel, TrackView& view) {
    const VECTOR3 n = crossp(rpos, rvel);
    if (length(n) == 0 || length(rpos) == 0 || !std::isfinite(length(n))) {
        view.u = VECTOR3{1, 0, 0};
        view.w = VECTOR3{0, 0, 1};
        view.n = VECTOR3{0, 1, 0};
        return;
    }
    view.n = unit(n);
    view.u = unit(rpos);
    view.w = crossp(view.n, view.u);
}

}  // namespace sim
