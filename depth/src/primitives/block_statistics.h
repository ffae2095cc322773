#pragma once
// Luma statistics per block of the half-resolution picture, gathered in one pass: the mean
// (the working-resolution luma), what the focus cue needs - the steepest step and the
// range of values in the block - and the texture's mean steps for telling regions apart.
#include "primitives/plane.h"

namespace kalo::depth {

struct LumaBlocks {
    FloatPlane mean;
    FloatPlane steepest;  // largest |dx| + |dy| between neighbouring samples
    FloatPlane range;     // largest minus smallest value
    // Mean |dx| and |dy| between neighbouring samples: how much the luma changes across and
    // down at the finer size, which the block means lose (and fine stripes alias in).
    FloatPlane across;
    FloatPlane down;
};

// Blocks of factor x factor samples (smaller at the right and bottom edges).
void measureLumaBlocks(const BytePlane& luma, int factor, LumaBlocks& blocks);

}  // namespace kalo::depth
