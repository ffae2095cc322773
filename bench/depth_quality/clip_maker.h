#pragma once
// Clips with exact depth for every picture, made from one real photograph and its measured
// disparity, so that the estimator's motion cues meet real texture:
//  - truck: the camera slides sideways. Each pixel moves left by a fraction of its own
//    disparity (the pair is rectified, so at fraction 1 the camera stands where the right
//    camera stood), less that of the farthest surfaces, which thus stay in place (the
//    camera turns as it slides; a plain slide would bring as much unseen picture in at the
//    side). Nearer samples cover farther ones, and the strips they uncover are filled from
//    the background side (its texture mirrored into the gap).
//  - forward: the camera moves towards the scene. Each pixel moves away from the picture's
//    centre by a growth that rises with its nearness (the farthest surfaces grow by 4 %,
//    the nearest by 30 % at the end of the clip); nearer samples cover farther ones.
// The true nearness travels with its pixel (on the forward move it grows with the
// approach); samples whose disparity was never measured stay unknown.
#include <vector>

#include "bench/depth_quality/stereo_scene.h"

namespace kalo::bench {

struct ClipPicture {
    RgbPicture picture;
    std::vector<float> nearness;  // width * height: the true disparity in pixels, NaN where unknown
};

class ClipMaker {
public:
    // Keeps a reference to `scene`, which must outlive the maker.
    explicit ClipMaker(const StereoScene& scene);

    // 0: the left view itself; 1: the camera moved by the pair's whole baseline.
    void truck(double fraction, ClipPicture& out) const;

    // 0: the left view itself; 1: the end of the forward move.
    void forward(double progress, ClipPicture& out) const;

private:
    float growth(float disparity, double progress) const;

    const StereoScene& scene_;
    // The disparity with its unknown samples filled from the farther side (along the row),
    // so that every pixel can move; the truth keeps them unknown.
    std::vector<float> movable_;
    float far_ = 0;   // 2nd percentile of the measured disparity
    float near_ = 1;  // 98th percentile
};

}  // namespace kalo::bench
