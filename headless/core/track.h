// Where the vessels went: every vessel's path over a run, sampled after each
// frame from what the host shows of it (position and velocity; docks and
// attachments from the world's events), and its picture, two views in the
// frame of a body or a vessel.
//
// A path keeps its turning points only: a sample joins the path when the
// path turns at the sample before it by more than the track's angle (1° at
// first) or an event happened there. A path that reaches kMaxTrackPoints is
// thinned to three quarters of that, dropping the points that bend it least
// (events last), and its angle doubles. So a vessel costs at most
// kMaxTrackPoints points of sizeof(TrackPoint) bytes (4,000 x 32 = 125 KiB)
// and a fixed state of about 200 bytes, however long the run.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/events.h"
#include "host/api.h"

namespace sim {

constexpr size_t kMaxTrackPoints = 4000;

// What happened at a point of a path. Thinning keeps every point that marks
// an event, and of a run of jumps (a drive that warps every frame) the
// first arrival; the run is one dashed path kept at its turning points.
enum TrackMark : uint16_t {
    kTrackFirst = 1 << 0,      // the first point of the path
    kTrackLast = 1 << 1,       // the last point recorded
    kTrackCreated = 1 << 2,    // the vessel appeared after the first frame
    kTrackDeleted = 1 << 3,    // the vessel was gone in the next frame
    kTrackJump = 1 << 4,       // reached from the point before by a displacement it could not fly
    kTrackJumpStart = 1 << 5,  // the point a jump left from
    kTrackDocked = 1 << 6,     // a port took a mate
    kTrackUndocked = 1 << 7,   // a port lost its mate
    kTrackAttached = 1 << 8,   // the vessel hung itself on a parent
    kTrackDetached = 1 << 9,   // the vessel left its parent
};

struct TrackPoint {
    VECTOR3 pos;         // relative to the frame's origin, global axes, metres
    uint32_t frame = 0;  // the frame after which it was sampled (past 2^32 it wraps)
    uint16_t marks = 0;  // TrackMark bits
};

// What the host shows of one vessel after a frame.
struct VesselSample {
    OBJHANDLE handle = nullptr;
    std::string_view name;  // read when the vessel is first seen
    VECTOR3 gpos{0, 0, 0}, gvel{0, 0, 0};  // global frame
};

struct Track {
    std::string name;
    std::vector<TrackPoint> points;
    bool gone = false;  // deleted during the run
};

class TrackRecorder {
public:
    // Samples of every vessel after frame `frame`, whose step was dt seconds,
    // with the frame's origin (global) at that time. Vessels are matched to
    // their paths by handle; one missing from the samples was deleted.
    void record(uint64_t frame, double dt, const VECTOR3& origin, std::span<const VesselSample> samples);
    // Something happened to the vessel of that name during the frame being
    // run (docked, attached ...: kTrackDocked and the like): its sample of
    // this frame becomes a point carrying the marks. A name without a path
    // is left alone.
    void mark(std::string_view vessel, uint16_t marks);

    // The paths, with each live one's latest sample as its last point.
    std::vector<Track> tracks() const;
    uint64_t firstFrame() const { return firstFrame_; }
    uint64_t lastFrame() const { return lastFrame_; }

    // Points kept in all paths, and the most any one path holds.
    size_t pointCount() const;
    size_t largestTrack() const;

private:
    // What every sample of a vessel reads and writes, apart from its path,
    // so that a frame's walk over a fleet reads a few lines a vessel.
    struct Live {
        OBJHANDLE handle = nullptr;
        VECTOR3 lastGpos{0, 0, 0};
        VECTOR3 lastKept{0, 0, 0};  // the path's last point, so that a sample reads no point
        // The latest sample (not yet a point) and the direction the path
        // leaves its last point in; the path turns when a sample leaves that
        // direction by more than the angle.
        TrackPoint pending;
        VECTOR3 heading{0, 0, 0};  // unit, or 0 while unknown
        double lastSpeed2 = 0;     // squared, m²/s²
        double tanAngle = 0;
        uint64_t seenFrame = 0;
        uint32_t path = 0;        // its place in paths_
        uint16_t marked = 0;      // marks of this frame's events (mark)
        bool hasPending = false;
        bool inJumpRun = false;   // the last sample arrived by a jump
    };

    Live& start(const VesselSample& s, uint64_t frame, const VECTOR3& rel);
    void add(Live& l, const VesselSample& s, uint64_t frame, double dt, const VECTOR3& rel);
    void follow(Live& l, const TrackPoint& p);
    void keep(Live& l, const TrackPoint& p);
    void thin(Live& l);

    std::vector<Live> live_;    // in the order of the last frame's samples, mostly
    std::vector<Track> paths_;  // every path, in the order first seen
    std::unordered_map<OBJHANDLE, size_t> index_;  // handle -> place in live_
    std::unordered_map<std::string, OBJHANDLE> byName_;  // live vessels' names
    uint64_t firstFrame_ = 0, lastFrame_ = 0;
};

// Marks the docks and attachments the world tells of on the paths of the
// vessels they join: both sides of a dock, the child of an attachment.
class TrackMarks : public EventSink {
public:
    explicit TrackMarks(TrackRecorder& track) : track_(track) {}
    void onEvent(const Event& e) override;

private:
    TrackRecorder& track_;
};

// How the picture looks at the paths.
struct TrackView {
    std::string frameName;  // "Earth", "Karvex"
    double bodyRadius = 0;  // the frame is a body of this radius; 0: a vessel
    // Axes: the top view shows (u, w) from above the orbit plane, whose
    // normal is n; the side view shows (u, n).
    VECTOR3 u{1, 0, 0}, w{0, 0, 1}, n{0, 1, 0};
    double step = 0;  // seconds a frame, for the titles' times
};

// Axes of the orbit plane of a vessel at rpos, rvel relative to its body;
// the global x-z plane when that plane is not defined (a vessel at rest).
void orbitAxes(const VECTOR3& rpos, const VECTOR3& rvel, TrackView& view);

std::string trackSvg(const std::vector<Track>& tracks, const TrackView& view, uint64_t firstFrame, uint64_t lastFrame);

}  // namespace sim
