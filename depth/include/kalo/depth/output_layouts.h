#pragma once
// The layouts the depth library writes its stereo pairs in.
#include "kalo/depth/picture.h"

namespace kalo::depth {

// The layouts of the `depth` filter's output, for a picture of W x H (outputSizeOf):
//   SideBySide      sbs       both views squeezed to half width, left view on the left (W x H)
//   SideBySideFull  sbs_full  both views at full size side by side (2W x H)
//   TopBottom       tb        both views squeezed to half height, left view on top (W x H)
//   TopBottomFull   tb_full   both views at full size, left view on top (W x 2H)
//   CrossEye        crosseye  as sbs with the right view on the left, for free viewing (W x H)
//   Anaglyph        anaglyph  red-cyan mix of both full views (W x H)
//   Vr180           vr180     each eye an equirectangular half sphere with the view on a flat
//                             screen ahead; eyes side by side (2H x H)
//   DepthMap        depth     the depth map as a grey picture (W x H)
enum class OutputMode { SideBySide, SideBySideFull, TopBottom, TopBottomFull, CrossEye, Anaglyph, Vr180, DepthMap };

// The size of the filter's output pictures for pictures of width x height reaching it.
PictureSize outputSizeOf(OutputMode mode, int width, int height);

// A few words for the console on what a layout gives ("side by side", "depth map" ...).
const char* outputModeDescription(OutputMode mode);

}  // namespace kalo::depth
