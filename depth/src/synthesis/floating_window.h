#pragma once
// The frame's left and right edges against what stands in front of the screen.
//
// Something in front of the screen that the frame's side cuts off looks wrong: the edge of
// the frame, on the screen, hides a thing nearer than itself. A floating window moves that
// edge forward: a black band down the left edge of the left view (or the right edge of the
// right view) as wide as the parallax of the nearest thing at that edge, so the edge's own
// parallax matches it and the frame stands in front of what it cuts. Within a shot a band
// widens at once and narrows slowly (a frame edge that jitters is worse than a wide one);
// at a cut it takes the new shot's width.
//
// With pillarbox bars the frame's sides are the bars' inner edges: the bands start there.
#include "kalo/depth/estimator.h"
#include "kalo/depth/picture.h"
#include "cues/frame_bars.h"
#include "synthesis/depth_histogram.h"
#include "synthesis/stereo_geometry.h"

namespace kalo::depth {

// What each view's sides are painted with, in pixels of the picture (W wide).
struct ViewEdges {
    int leftBar = 0;                        // both views: columns [0, leftBar)
    int rightBar = 0;                       // both views: columns [W - rightBar, W)
    int leftWindow = 0;                     // left view: [leftBar, leftBar + leftWindow)
    int rightWindow = 0;                    // right view: [W - rightBar - rightWindow, W - rightBar)
    std::uint8_t y = 16, u = 128, v = 128;  // the bars' colour (video black without bars)
};

class FloatingWindow {
public:
    // The window widths (pixels of a width x height picture) for the nearest thing at the
    // sides of `content` (picture pixels) in `depth`, mapped by `mapping`; `cut`: a new
    // shot starts here.
    void follow(const DepthMap& depth, const ParallaxMapping& mapping, int width, int height,
                const ContentRect& content, bool cut, ViewEdges& edges);

private:
    // The crossed parallax (picture pixels, 0 behind the screen) of the nearest in `band`.
    double crossedAtEdge(const DepthMap& depth, const ParallaxMapping& mapping, int width, const DepthRect& band);
    double left_ = 0;
    double right_ = 0;
    DepthHistogram histogram_;
};

// Paints the bands of `edges` into one view: `view` shows a picture `width` wide at its own width
// (a squeezed half shows it at half). `leftView`: the view whose left edge floats.
void paintEdges(const ViewEdges& edges, int width, bool leftView, Yuv420Target& view);

}  // namespace kalo::depth
