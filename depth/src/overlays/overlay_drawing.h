#pragma once
// Draws overlays (stereo_overlay.h) into one eye's view. A view shows the picture's columns
// as they are (full views) or squeezed (the half-width side-by-side views): each column of
// the view covers pictureWidth / its width columns of the picture, and each row one row.
// Every write stays inside the view.
#include <vector>

#include "kalo/depth/picture.h"
#include "kalo/depth/stereo_overlay.h"
#include "synthesis/stereo_geometry.h"

namespace kalo::depth {

enum class Eye { Left, Right };

// Draws every overlay into `view`, the eye's picture of a pictureWidth wide source, moved by
// half the parallax its depth gets with `mapping` (the picture's own, so that an overlay
// keeps its place in front of what it covers wherever the screen plane and the strength
// are): to the right in the left eye, to the left in the right eye (crossed, in front of
// the screen, for a positive parallax).
void drawOverlays(const std::vector<StereoOverlay>& overlays, const ParallaxMapping& mapping, int pictureWidth, Eye eye,
                  const Yuv420Target& view);

}  // namespace kalo::depth
