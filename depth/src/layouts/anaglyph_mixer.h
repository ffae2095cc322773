#pragma once
// Red-cyan anaglyph of a stereo pair: Dubois' least-squares projection for red-cyan glasses
// (the matrices from his anaglyph page), applied to the gamma-encoded BT.709 RGB of each
// view, as anaglyph tools commonly do, and brought back to BT.709 TV-range YUV 4:2:0.
//
// The views' YUV to RGB and the projection are both linear, so they fold into one map from
// the two views' YUV to the anaglyph's RGB: a luma part per pixel and a chroma part per 2x2
// block (the views' own RGB is not clipped on the way, only the result). The result's chroma
// is taken from the mean RGB of each 2x2 block.
#include <vector>

#include "kalo/depth/picture.h"

namespace kalo::depth {

class AnaglyphMixer {
public:
    // left, right and out of one size (out's size wins where they differ).
    void mix(const Yuv420View& left, const Yuv420View& right, Yuv420Target& out);

private:
    std::vector<float> half_;       // per chroma sample, one channel's chroma part
    std::vector<float> chroma_[3];  // per output column, each channel's chroma part
    std::vector<float> rgb_[3];     // per output column, each channel of the row at hand
    std::vector<float> sum_[3];     // per output column, each channel summed over the row pair
};

}  // namespace kalo::depth
