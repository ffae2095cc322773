#include "synthesis/full_view_synthesizer.h"

#include <algorithm>
#include <cstring>

#include "synthesis/stereo_geometry.h"
#include "synthesis/view_warp.h"

namespace kalo::depth {
namespace {

constexpr int kRowPad = 2;  // the samplers read one column beyond each end, and one more

// Every depth value of the half-resolution grid stands for the two full-resolution columns
// it covers. Not interpolated: a value between near and far at an edge would become a
// column of its own inside the uncovered background, a faint copy of the edge.
void doubleAcross(int halfWidth, const std::uint8_t* __restrict half, std::uint8_t* __restrict full) {
    for (int m = 0; m < halfWidth; ++m) {
        full[2 * m] = half[m];
        full[2 * m + 1] = half[m];
    }
}

}  // namespace

void FullViewSynthesizer::prepare(int width, int height) {
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    columns_ = width + (width & 1);
    mappingReady_ = false;  // the shift tables are per column of this size
    depthRow_.assign(static_cast<std::size_t>(columns_), 0);
    sourceRow_.assign(static_cast<std::size_t>(columns_) + 2 * kRowPad, 0);
    spareRow_.assign(static_cast<std::size_t>(columns_), 0);
}

void FullViewSynthesizer::render(const Yuv420View& picture, const DepthMap& depth, Yuv420Target& left,
                                 Yuv420Target& right) {
    const int width = picture.y.width;
    const int height = std::min({picture.y.height, left.y.height, right.y.height});
    if (width < 1 || height < 1) return;
    prepare(width, height);
    const PicturePlan& plan = planner_.plan(picture, depth);
    if (!mappingReady_ || plan.mapping != mapping_) {
        // Shift per view in 1/256 of a full-resolution column (stereo_geometry.h).
        mapping_ = plan.mapping;
        fillViewShifts(mapping_, width, false, leftShift_);
        maps_.reset(columns_, leftShift_);
        mappingReady_ = true;
    }
    const int halfWidth = columns_ / 2;
    const int halfHeight = (height + 1) / 2;
    const std::uint8_t* depthValues = withBarsOnScreen(plan, width, height, depthGrid_.on(depth, halfWidth, halfHeight),
                                                       halfWidth, halfHeight, barDepth_);
    const int chromaRows =
        std::min({picture.u.height, picture.v.height, left.u.height, left.v.height, right.u.height, right.v.height});
    constexpr int kLeft = ViewMaps::kLeft;
    constexpr int kRight = ViewMaps::kRight;
    for (int r = 0; r < halfHeight; ++r) {
        doubleAcross(halfWidth, depthValues + static_cast<std::size_t>(r) * halfWidth, depthRow_.data());
        maps_.update(depthRow_.data());
        for (int y = 2 * r; y < std::min(2 * r + 2, height); ++y)
            warpRow(picture.y, y, columns_, maps_.luma(kLeft), maps_.luma(kRight), left.y, right.y);
        if (r < chromaRows) {
            warpRow(picture.u, r, halfWidth, maps_.chroma(kLeft), maps_.chroma(kRight), left.u, right.u);
            warpRow(picture.v, r, halfWidth, maps_.chroma(kLeft), maps_.chroma(kRight), left.v, right.v);
        }
    }
    if (!plan.paintsEdges) return;
    Yuv420Target* views[2] = {&left, &right};
    for (int view = 0; view < 2; ++view) {
        Yuv420Target painted = *views[view];
        painted.y.height = height;
        painted.u.height = std::min(painted.u.height, chromaRows);
        painted.v.height = std::min(painted.v.height, chromaRows);
        paintEdges(plan.edges, width, view == kLeft, painted);
    }
}

void FullViewSynthesizer::warpRow(const PlaneView& source, int row, int columns, const ViewRowSampler& leftSampler,
                                  const ViewRowSampler& rightSampler, MutablePlaneView& leftTarget,
                                  MutablePlaneView& rightTarget) {
    const int present = std::min(source.width, columns);
    if (present < 1) return;
    std::uint8_t* padded = sourceRow_.data() + kRowPad;
    std::memcpy(padded, source.data + static_cast<std::ptrdiff_t>(row) * source.linesize,
                static_cast<std::size_t>(present));
    std::fill(padded + present, padded + columns + kRowPad, padded[present - 1]);
    std::fill(padded - kRowPad, padded, padded[0]);
    const ViewRowSampler* samplers[2] = {&leftSampler, &rightSampler};
    MutablePlaneView* targets[2] = {&leftTarget, &rightTarget};
    for (int view = 0; view < 2; ++view) {
        MutablePlaneView& target = *targets[view];
        std::uint8_t* out = target.data + static_cast<std::ptrdiff_t>(row) * target.linesize;
        if (target.width >= columns) {
            samplers[view]->sample(padded, out);
        } else {
            // An odd width: the sampler writes whole pairs, the view keeps what it has room for.
            samplers[view]->sample(padded, spareRow_.data());
            std::memcpy(out, spareRow_.data(), static_cast<std::size_t>(std::max(target.width, 0)));
        }
    }
}

}  // namespace kalo::depth
