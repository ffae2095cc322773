// Where an overlay meets the picture's depth: the nearest depth under a box.
#include <algorithm>

#include "kalo/depth/stereo_overlay.h"

namespace kalo::depth {

int nearestDepthUnder(const DepthMap& depth, int pictureWidth, int pictureHeight, int x, int y, int width, int height) {
    if (depth.width < 1 || depth.height < 1 || pictureWidth < 1 || pictureHeight < 1) return -1;
    if (depth.values.size() < static_cast<std::size_t>(depth.width) * static_cast<std::size_t>(depth.height)) return -1;
    // Every map cell the box touches, however little.
    const int firstColumn = std::max(static_cast<int>(static_cast<long long>(x) * depth.width / pictureWidth), 0);
    const int endColumn =
        std::min(static_cast<int>((static_cast<long long>(x + width) * depth.width + pictureWidth - 1) / pictureWidth),
                 depth.width);
    const int firstRow = std::max(static_cast<int>(static_cast<long long>(y) * depth.height / pictureHeight), 0);
    const int endRow = std::min(
        static_cast<int>((static_cast<long long>(y + height) * depth.height + pictureHeight - 1) / pictureHeight),
        depth.height);
    int nearest = -1;
    for (int row = firstRow; row < endRow; ++row)
        for (int column = firstColumn; column < endColumn; ++column)
            nearest = std::max<int>(nearest, depth.values[static_cast<std::size_t>(row) * depth.width + column]);
    return nearest;
}

}  // namespace kalo::depth
