#pragma once
// People: faces found with OpenCV's cascade detector (the frontal-face LBP model Debian ships in
// opencv-data, copied beside the programs as model/face.xml), each with the body under it.
// A person comes out near and whole: head and body at one depth, rounded like a body rather
// than bulging at the eyes and mouth, the body's outline taken from the picture's regions.
#include <filesystem>
#include <memory>
#include <vector>

#include "cues/local_cues.h"
#include "kalo/depth/face_model.h"
#include "primitives/plane.h"
#include "regions/region_map.h"

namespace kalo::depth {

class PeopleFinder {
public:
    // Loads the model; a missing or unreadable one leaves the finder without people (ready()
    // is false) and every picture is then estimated as before.
    explicit PeopleFinder(const std::filesystem::path& model);
    ~PeopleFinder();
    PeopleFinder(const PeopleFinder&) = delete;
    PeopleFinder& operator=(const PeopleFinder&) = delete;

    bool ready() const;

    // `halfLuma`: the picture's luma at half size; `factor`: working samples per half-size
    // sample in each direction; `rect`: the picture inside the bars, in working samples.
    // Faces are looked for every few pictures and at once after a cut (`restart`), each
    // search spread over a few pictures; a face is kept through one search that misses it,
    // so one unlucky picture does not drop it.
    void find(const BytePlane& halfLuma, int factor, const WorkRect& rect, bool restart);
    // How many pictures one search takes.
    static int picturesPerSearch();

    // Between searches each face follows itself: it is looked for in `workLuma` (the
    // working picture, 0..255) near where it was in the previous one. Call once a picture,
    // before find().
    void follow(const FloatPlane& workLuma);

    // Draws the people found into `depth` (0 far .. 1 near, working size): each person is
    // lifted to one level, at least that of a near subject, with a gentle rounding; the
    // body takes the regions that lie mostly inside its expected outline.
    void place(const RegionMap& regions, const WorkRect& rect, FloatPlane& depth);

    struct Face {
        float x = 0, y = 0, width = 0, height = 0;  // in working samples
        bool seen = true;                           // in the search under way
        int missed = 0;                             // whole searches since last seen
    };
    const std::vector<Face>& faces() const { return faces_; }

private:
    struct Detector;
    std::unique_ptr<Detector> detector_;
    std::vector<Face> faces_;
    int sinceSearch_ = 0;
    FloatPlane alpha_, level_;
    std::vector<int> inside_, area_;
};

}  // namespace kalo::depth
