#include "synthesis/depth_grid.h"

#include <algorithm>

#include "primitives/resample.h"
#include "synthesis/stereo_geometry.h"

namespace kalo::depth {

const std::uint8_t* DepthGrid::on(const DepthMap& depth, int columns, int rows) {
    if (depth.width == columns && depth.height == rows &&
        depth.values.size() >= static_cast<std::size_t>(columns) * rows) {
        return depth.values.data();
    }
    if (resized_.width != columns || resized_.height != rows) resized_.resize(columns, rows);
    if (depth.width <= 0 || depth.height <= 0 ||
        depth.values.size() < static_cast<std::size_t>(depth.width) * depth.height) {
        std::fill(resized_.values.begin(), resized_.values.end(), static_cast<std::uint8_t>(kScreenPlaneDepth));
        return resized_.values.data();
    }
    FloatPlane source;
    source.resize(depth.width, depth.height);
    std::copy(depth.values.begin(), depth.values.begin() + static_cast<std::ptrdiff_t>(source.values.size()),
              source.values.begin());
    FloatPlane scaled;
    scaled.resize(columns, rows);
    resizeLinear(source, scaled);
    for (std::size_t i = 0; i < scaled.values.size(); ++i) {
        resized_.values[i] = static_cast<std::uint8_t>(std::min(std::max(scaled.values[i] + 0.5f, 0.0f), 255.0f));
    }
    return resized_.values.data();
}

}  // namespace kalo::depth
