#pragma once
// Depth from the camera's motion. Dense optical flow (OpenCV's DIS) from each working picture
// back to one a few pictures before (a wider baseline than the previous picture gives); the
// camera's rotation, pan and zoom taken out by a motion model fitted robustly to it
// (camera_motion.h); what remains along the lines of the camera's translation ranks inverse
// depth. That structure is carried from picture to picture along a coarser flow to the
// previous picture and refined by each new measurement, so a still stretch after a move keeps
// what the move revealed; a cut forgets it.
//
// Not everything that moves is parallax: with a still camera nothing is (a walker takes no
// depth from its speed), a pure pan or zoom leaves none, and a sample whose motion leaves the
// line of the translation moves by itself. People walking before a still camera can still
// leave residuals that pass for a slide; unlike parallax, theirs bear no relation to the
// scene's layout as the single picture shows it, and a shot whose parallax keeps bearing none
// is not trusted. Nor is what holds still on the screen while the scene round it moves (a
// title laid over the shot), which would read as farther than anything. Each sample carries a
// confidence, which the estimator weighs against the single-picture cues.
#include <memory>
#include <optional>
#include <vector>

#include "cues/local_cues.h"
#include "motion/camera_motion.h"
#include "primitives/plane.h"

namespace kalo::depth {

class MotionStructure {
public:
    MotionStructure();
    ~MotionStructure();
    MotionStructure(const MotionStructure&) = delete;
    MotionStructure& operator=(const MotionStructure&) = delete;

    // `luma`: the working picture (0..255); `reference`: the single-picture estimate for it
    // (0 far .. 1 near), which says which end of the parallax is near when the shot has no
    // structure yet, and whether the parallax follows the scene's layout at all (one that does
    // not vary says nothing). `restart`: a cut, the first picture or a change of size.
    void measure(const FloatPlane& luma, const FloatPlane& reference, const WorkRect& rect, bool restart);

    // Nearness from the camera's motion (0 far .. 1 near) and how far to trust it per sample
    // (0 .. 1); both the size of the working picture.
    const FloatPlane& nearness() const { return nearness_; }
    const FloatPlane& confidence() const { return confidence_; }
    // The parallax this picture showed, as the spread of inverse depth it measured in working
    // samples of shift; 0 when it claimed none (still camera, pure pan or zoom, a cut).
    float parallax() const { return parallax_; }
    const CameraMotion& cameraMotion() const { return motion_; }

    // Moves a plane of the previous picture (working size) to where its samples are in this
    // one, along the flow the last measure() found. Samples that moved by less than grain
    // does stay exactly where they were, so a still shot is never resampled. False, leaving
    // the plane as it is, when there was no flow (a cut, the first picture, another size).
    bool carryAlong(FloatPlane& plane);

private:
    void buildMaps();
    void measureTexture(const FloatPlane& luma, const WorkRect& rect);
    bool measureParallax(const WorkRect& rect);
    float nearSign(std::optional<double> withReference, const WorkRect& rect);
    void noteRelation(std::optional<double> withReference);
    void keepOnlyOverlays(const WorkRect& rect);
    void measureStillEdges(const WorkRect& rect);
    std::optional<double> correlationWith(const FloatPlane& other, const WorkRect& rect) const;
    bool zoomsAboutItsHeading(const WorkRect& rect, int pictures);
    void carryForward();
    void fuse(const WorkRect& rect, float sign, bool measuredNow);

    struct Flow;
    std::unique_ptr<Flow> flow_;
    CameraMotionFit fitter_;
    CameraMotion motion_;
    FlowField field_;                      // to the previous picture: carries the state along
    FlowField measuredFlow_;               // to the picture a few before: measures the parallax
    FloatPlane stepXX_, stepXY_, stepYY_;  // the luma's structure tensor
    FloatPlane texture_, residualX_, residualY_;
    FloatPlane inverse_, measured_;  // this picture's inverse depth (raw) and its confidence
    FloatPlane overlaid_;            // 0..1: held still on the screen while the scene there moves
    FloatPlane edges_;               // 0..1: how sharp the luma's edge is at each sample
    FloatPlane stillEdges_;          // 0..1: how sharp an edge holds still there
    struct StillPiece {
        bool candidate = false;        // solid, not small, with the moving scene all round it
        int sharp = 0, still = 0;      // its sharp edges, and those of them that hold still
        double change = 0, steps = 0;  // over the still ones: the luma's change since long ago, and its step
        bool heldStill() const;
    };
    std::vector<StillPiece> stillPieces_;  // by label of the still pieces; 0: none
    FloatPlane lastInverse_;               // the last measurement's, carried to this picture
    bool haveLastInverse_ = false;
    // How far the shot's parallax has followed the single-picture layout (0..1), and whether
    // it has been measured since the last restart.
    double relatedness_ = 0;
    bool related_ = false;
    int shotPictures_ = 0;  // since the last restart
    // Confidence accumulates over the pictures of a shot; confidence_ is how far that is trusted.
    FloatPlane nearness_, confidence_, accumulated_, carried_, carriedConfidence_;
    std::vector<float> scratch_;
    float parallax_ = 0;
    FloatPlane moved_;
    bool haveFlow_ = false;
    bool heading_ = false;                   // the epipole is where the model's zoom centres
    float low_ = 0, median_ = 0, high_ = 0;  // of this picture's inverse depth
};

}  // namespace kalo::depth
