#pragma once
// How the depth values of a part of a depth map are spread: the extremes and percentiles
// that the parallax planning reads (the picture's depth extent, a subject's depth, the
// nearest thing at an edge).
#include <array>

#include "kalo/depth/estimator.h"

namespace kalo::depth {

// The farthest and nearest value of a whole map (the screen plane's depth for an empty one).
struct DepthExtent {
    int lowest = 0;
    int highest = 0;
};
DepthExtent extentOf(const DepthMap& depth);

class DepthHistogram {
public:
    // Counts the values of `rect` (clamped to the map), every `rowStep`-th row.
    void count(const DepthMap& depth, DepthRect rect, int rowStep = 1);

    int samples() const { return samples_; }
    // The farthest and nearest value counted (the screen plane's depth when none was).
    int lowest() const;
    int highest() const;
    // The value at or below which `share` (0..1) of the samples lie.
    int percentile(double share) const;

private:
    std::array<int, 256> bins_{};
    int samples_ = 0;
};

}  // namespace kalo::depth
