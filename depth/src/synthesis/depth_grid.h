#pragma once
// The depth map on the synthesis grid, the half-resolution grid of the picture (the grid of
// its 4:2:0 chroma): as it is when the estimator made it there, otherwise resized (a depth
// model may work at any size); no depth at all puts everything on the screen plane.
#include <cstdint>

#include "kalo/depth/estimator.h"
#include "primitives/plane.h"

namespace kalo::depth {

class DepthGrid {
public:
    // columns x rows values, row-major; valid until the next call.
    const std::uint8_t* on(const DepthMap& depth, int columns, int rows);

private:
    BytePlane resized_;
};

}  // namespace kalo::depth
