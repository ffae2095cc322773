#pragma once
// What each picture's parallax is, decided from its depth map before its views are warped:
// the depth on the screen (a given convergence, or screen_plane.h), the strength
// (shot_strength.h, within the budget of comfort_budget.h) and the frame's edges
// (floating_window.h). The relative depth map itself is never changed: comfort is how it
// is mapped to parallax.
//
// Stateful, as the smoothing over a shot needs: one planner per stream of pictures, given
// them in presentation order (a synthesizer owns one). The depth map's sceneCut starts a
// new shot.
#include <cstdint>
#include <optional>
#include <vector>

#include "kalo/depth/estimator.h"
#include "kalo/depth/filter_options.h"
#include "synthesis/depth_histogram.h"
#include "synthesis/floating_window.h"
#include "synthesis/screen_plane.h"
#include "synthesis/shot_strength.h"
#include "synthesis/stereo_geometry.h"

namespace kalo::depth {

struct PicturePlan {
    ParallaxMapping mapping;
    ViewEdges edges;
    bool paintsEdges = false;  // edges has a band to paint
    // The estimator put the bars at kScreenPlaneDepth: with the plane elsewhere their
    // depth is moved to it (withBarsOnScreen), so they stay on the screen in both views.
    bool holdsBars = false;
    ContentRect content;  // picture pixels
};

// The depth grid (`columns` x `rows`, the half-resolution grid of a width x height
// picture) with the plan's bars at its screen depth: `grid` itself when there is nothing
// to hold, else `copy` made so.
const std::uint8_t* withBarsOnScreen(const PicturePlan& plan, int width, int height, const std::uint8_t* grid,
                                     int columns, int rows, std::vector<std::uint8_t>& copy);

class ParallaxPlanner {
public:
    explicit ParallaxPlanner(const DepthFilterOptions& options);

    // The plan of the next picture (valid until the next call).
    const PicturePlan& plan(const Yuv420View& picture, const DepthMap& depth);

private:
    bool autoConvergence_;
    int givenScreenDepth_;
    bool floatingWindow_;
    bool started_ = false;
    ScreenPlane screenPlane_;
    ShotStrength strength_;
    FloatingWindow window_;
    PicturePlan plan_;
};

}  // namespace kalo::depth
