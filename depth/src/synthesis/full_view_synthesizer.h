#pragma once
// Both views of a picture at its full size, for the layouts that show full views (or mix
// them): the side-by-side machinery (view_maps.h) on the full-resolution grid. The depth row
// of the half-resolution grid is doubled across to W columns, shifts are counted in
// full-resolution columns, luma rows are warped as they are (no squeeze) and 4:2:0 chroma
// at its own half width, through every other map entry halved. Each depth row still serves
// two luma rows and one chroma row: there is no vertical disparity.
#include <array>
#include <cstdint>
#include <vector>

#include "synthesis/depth_grid.h"
#include "kalo/depth/estimator.h"
#include "kalo/depth/filter_options.h"
#include "synthesis/parallax_plan.h"
#include "synthesis/view_maps.h"

namespace kalo::depth {

class FullViewSynthesizer {
public:
    explicit FullViewSynthesizer(const DepthFilterOptions& options) : planner_(options) {}

    // left and right: targets of the picture's size (chroma (w+1)/2 x (h+1)/2). Pictures
    // are given in presentation order: the parallax follows the shot (parallax_plan.h).
    void render(const Yuv420View& picture, const DepthMap& depth, Yuv420Target& left, Yuv420Target& right);
    // The mapping the last picture rendered got.
    const ParallaxMapping& mapping() const { return mapping_; }

private:
    void prepare(int width, int height);
    // Row `row` of `source` through both views' samplers into the same row of each target.
    void warpRow(const PlaneView& source, int row, int columns, const ViewRowSampler& leftSampler,
                 const ViewRowSampler& rightSampler, MutablePlaneView& leftTarget, MutablePlaneView& rightTarget);

    ParallaxPlanner planner_;
    ParallaxMapping mapping_;  // the one the shift tables hold
    bool mappingReady_ = false;
    int width_ = 0;
    int height_ = 0;
    int columns_ = 0;  // the width made even: the sampler reads whole chroma pairs
    std::array<std::int32_t, 256> leftShift_{};
    DepthGrid depthGrid_;
    std::vector<std::uint8_t> barDepth_;  // the grid with the bars moved onto the screen
    ViewMaps maps_;
    std::vector<std::uint8_t> depthRow_;   // one depth row doubled across
    std::vector<std::uint8_t> sourceRow_;  // a plane row with copies of its ends on both sides
    std::vector<std::uint8_t> spareRow_;   // a view row of an odd width, before it is cut to size
};

}  // namespace kalo::depth
