/*
 * Works out each picture's parallax plan. The screen depth is either the given one or the one the
 * screen plane follows, and the strength is then chosen for that depth. When the plane is off
 * kScreenPlaneDepth or the floating window is on, the plan also gets the content rectangle, the
 * bar widths with their colour, and the window's bands. withBarsOnScreen uses the plan to put the
 * bars' grid samples at the plan's screen depth, working in a private copy. The planner keeps its
 * smoothing state between calls, so pictures must reach it in presentation order.
 */
#include "synthesis/parallax_plan.h"

#include <algorithm>

#include "cues/frame_bars.h"

namespace kalo::depth {

ParallaxPlanner::ParallaxPlanner(const DepthFilterOptions& options)
    : autoConvergence_(options.autoConvergence),
      givenScreenDepth_(screenDepthOf(options.convergence)),
      floatingWindow_(options.floatingWindow),
      strength_(options, comfortBudgetOf(options)) {}

const std::uint8_t* withBarsOnScreen(const PicturePlan& plan, int width, int height, const std::uint8_t* grid,
                                     int columns, int rows, std::vector<std::uint8_t>& copy) {
    // With no bars to hold, or an empty picture, the grid itself is returned and `copy` is left
    // untouched.
    if (!plan.holdsBars || width <= 0 || height <= 0) return grid;
    copy.assign(grid, grid + static_cast<std::ptrdiff_t>(columns) * rows);
    // The bars on the grid as the estimator finds them (each grid sample covers two pixels).
    const int left = std::min(plan.content.left * columns / width, columns);
    const int right = std::clamp((plan.content.right * columns + width - 1) / width, left, columns);
    const int top = std::min(plan.content.top * rows / height, rows);
    const int bottom = std::clamp((plan.content.bottom * rows + height - 1) / height, top, rows);
    const auto screen = static_cast<std::uint8_t>(plan.mapping.screenDepth);
    for (int y = 0; y < rows; ++y) {
        std::uint8_t* row = copy.data() + static_cast<std::ptrdiff_t>(y) * columns;
        // Whole rows above or below the content are bar.
        if (y < top || y >= bottom) {
            std::fill(row, row + columns, screen);
            continue;
        }
        std::fill(row, row + left, screen);
        std::fill(row + right, row + columns, screen);
    }
    return copy.data();
}

const PicturePlan& ParallaxPlanner::plan(const Yuv420View& picture, const DepthMap& depth) {
    // The first picture counts as a cut, so smoothing starts from it rather than from defaults.
    const bool cut = !started_ || depth.sceneCut;
    started_ = true;
    const DepthExtent extent = extentOf(depth);
    const int screenDepth = autoConvergence_ ? screenPlane_.follow(depth, cut) : givenScreenDepth_;
    plan_.mapping = {strength_.follow(extent, screenDepth, cut), screenDepth};
    plan_.edges = ViewEdges{};
    plan_.paintsEdges = false;
    plan_.holdsBars = false;
    // The estimator already puts bars at kScreenPlaneDepth, so they only need moving when the
    // plane lies elsewhere.
    const bool holdBars = screenDepth != kScreenPlaneDepth;
    if (!holdBars && !floatingWindow_) return plan_;
    const int width = picture.y.width;
    plan_.content = detectContent(picture.y);
    const ContentRect& content = plan_.content;
    plan_.holdsBars =
        holdBars && (content.left > 0 || content.top > 0 || content.right < width || content.bottom < picture.y.height);
    if (content.left > 0 || content.right < width) {
        // The bands start at the bars and take their colour.
        plan_.edges.leftBar = content.left;
        plan_.edges.rightBar = width - content.right;
        // The colour is read at the middle row: from the first column if there is a left bar, else
        // from the last.
        const int x = content.left > 0 ? 0 : width - 1;
        const int y = picture.y.height / 2;
        plan_.edges.y = picture.y.data[static_cast<std::ptrdiff_t>(y) * picture.y.linesize + x];
        if (picture.u.width > 0 && picture.v.width > 0 && picture.u.height > 0) {
            // Chroma indices are clamped to the plane, for odd sizes.
            const int cx = std::min(x / 2, picture.u.width - 1);
            const int cy = std::min(y / 2, picture.u.height - 1);
            plan_.edges.u = picture.u.data[static_cast<std::ptrdiff_t>(cy) * picture.u.linesize + cx];
            plan_.edges.v = picture.v.data[static_cast<std::ptrdiff_t>(cy) * picture.v.linesize + cx];
        }
    }
    if (floatingWindow_) window_.follow(depth, plan_.mapping, width, picture.y.height, content, cut, plan_.edges);
    // Only the window's bands count as something to paint; bar widths alone do not.
    plan_.paintsEdges = plan_.edges.leftWindow > 0 || plan_.edges.rightWindow > 0;
    return plan_;
}

}  // namespace kalo::depth
