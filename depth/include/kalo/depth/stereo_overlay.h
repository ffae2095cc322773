#pragma once
// Pictures drawn over both views at a depth of their own: burnt-in subtitles. A subtitle drawn
// flat over a scene that comes out of the screen sits behind what it covers, which the eyes
// cannot fuse; drawn into each view with a parallax of its own it floats in front of it.
//
// An overlay is given at the picture's own size (the picture that reaches the synthesizer)
// and drawn into each eye's view before the layout packs them, so every layout squeezes,
// mixes or projects it with the picture it covers.
#include <cstdint>
#include <vector>

#include "kalo/depth/estimator.h"
#include "kalo/depth/filter_options.h"

namespace kalo::depth {

struct StereoOverlay {
    // The overlay's box in picture pixels; the vectors hold width * height samples, row-major,
    // at the full (luma) resolution: colour as BT.709 limited-range Y'CbCr and coverage.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> luma, cb, cr, alpha;
    // Its depth on the depth map's scale (0 far .. 255 near; above 255 nearer than anything
    // the map can hold), turned into parallax the way the picture's own depth is.
    double depth = 0;
};

// The nearest depth of `depth` under the box (x, y, width, height) of a picture of
// pictureWidth x pictureHeight, read at the map's own resolution; -1 when the box misses
// the picture.
int nearestDepthUnder(const DepthMap& depth, int pictureWidth, int pictureHeight, int x, int y, int width, int height);

}  // namespace kalo::depth
