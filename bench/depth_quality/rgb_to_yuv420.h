#pragma once
// A photograph (gamma-encoded 8-bit RGB) as the converter's pipeline hands pictures to the
// depth estimator: BT.709, TV range, 4:2:0 (each chroma sample the mean of its 2 x 2 pixels).
#include "bench/depth/synthetic_picture.h"
#include "bench/depth_quality/portable_map.h"

namespace kalo::bench {

// `out` takes the picture's size.
void rgbToYuv420(const RgbPicture& picture, OwnedPicture& out);

}  // namespace kalo::bench
