#include "synthesis/depth_histogram.h"

#include <algorithm>
#include <cstdint>

#include "synthesis/stereo_geometry.h"

namespace kalo::depth {

DepthExtent extentOf(const DepthMap& depth) {
    const std::size_t n = std::min(depth.values.size(), static_cast<std::size_t>(std::max(depth.width, 0)) *
                                                            static_cast<std::size_t>(std::max(depth.height, 0)));
    if (n == 0) return {kScreenPlaneDepth, kScreenPlaneDepth};
    const std::uint8_t* __restrict values = depth.values.data();
    std::uint8_t lowest = 255;
    std::uint8_t highest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        lowest = values[i] < lowest ? values[i] : lowest;
        highest = values[i] > highest ? values[i] : highest;
    }
    return {lowest, highest};
}

void DepthHistogram::count(const DepthMap& depth, DepthRect rect, int rowStep) {
    bins_.fill(0);
    samples_ = 0;
    if (depth.values.size() < static_cast<std::size_t>(depth.width) * static_cast<std::size_t>(depth.height)) return;
    rect.x0 = std::clamp(rect.x0, 0, depth.width);
    rect.x1 = std::clamp(rect.x1, rect.x0, depth.width);
    rect.y0 = std::clamp(rect.y0, 0, depth.height);
    rect.y1 = std::clamp(rect.y1, rect.y0, depth.height);
    for (int y = rect.y0; y < rect.y1; y += std::max(rowStep, 1)) {
        const std::uint8_t* row = depth.values.data() + static_cast<std::size_t>(y) * depth.width;
        for (int x = rect.x0; x < rect.x1; ++x) ++bins_[row[x]];
        samples_ += rect.x1 - rect.x0;
    }
}

int DepthHistogram::lowest() const {
    for (int d = 0; d < 256; ++d)
        if (bins_[static_cast<std::size_t>(d)] > 0) return d;
    return kScreenPlaneDepth;
}

int DepthHistogram::highest() const {
    for (int d = 255; d >= 0; --d)
        if (bins_[static_cast<std::size_t>(d)] > 0) return d;
    return kScreenPlaneDepth;
}

int DepthHistogram::percentile(double share) const {
    if (samples_ == 0) return kScreenPlaneDepth;
    const double wanted = std::clamp(share, 0.0, 1.0) * samples_;
    int seen = 0;
    for (int d = 0; d < 256; ++d) {
        seen += bins_[static_cast<std::size_t>(d)];
        if (seen >= wanted && seen > 0) return d;
    }
    return 255;
}

}  // namespace kalo::depth
