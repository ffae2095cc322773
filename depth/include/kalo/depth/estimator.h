#pragma once
// The depth estimator's seam: one picture in, its depth map out.
//
// The converter's pipeline and the preview own threads, queues and FFmpeg; the depth library
// owns pictures only. They hand every decoded, pre-filtered picture to a DepthEstimator on
// one thread, then the picture and its depth map to a StereoSynthesizer (synthesizer.h).
#include <cstdint>
#include <memory>
#include <vector>

#include "kalo/depth/filter_options.h"
#include "kalo/depth/picture.h"

namespace kalo::depth {

// A rectangle of depth-map samples; right and bottom exclusive.
struct DepthRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Depth at reduced resolution: 0 = farthest, 255 = nearest. The estimator decides its
// own working size; consumers scale as they need.
struct DepthMap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> values;  // width * height, row-major
    bool sceneCut = false;             // true when temporal smoothing was reset here
    // The faces of the people the estimator found (none when it looks for none): the
    // subject that convergence=auto keeps on the screen.
    std::vector<DepthRect> faces;
};

// Stateful: called once per picture, in presentation order, from a single thread.
class DepthEstimator {
public:
    virtual ~DepthEstimator() = default;
    virtual void estimate(const Yuv420View& picture, DepthMap& depth) = 0;
};

// The built-in classical estimator for pictures of the given full size.
std::unique_ptr<DepthEstimator> createClassicalEstimator(const DepthFilterOptions& options, int width, int height);

}  // namespace kalo::depth
