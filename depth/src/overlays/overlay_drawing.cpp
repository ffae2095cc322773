#include "overlays/overlay_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kalo::depth {
namespace {

// One plane of the view: each of its columns covers `columnsPerSample` picture columns and
// each of its rows `rowsPerSample` picture rows. The overlay's samples under one view sample
// are averaged (its coverage, and its colour weighted by coverage), so a squeezed view or a
// chroma plane gets the same soft edges a full view's luma gets.
void drawPlane(const StereoOverlay& overlay, const std::vector<std::uint8_t>& colour, double left,
               double columnsPerSample, int rowsPerSample, const MutablePlaneView& plane) {
    if (plane.width < 1 || plane.height < 1 || overlay.width < 1 || overlay.height < 1) return;
    const int firstColumn = std::max(static_cast<int>(std::floor(left / columnsPerSample)), 0);
    const int endColumn = std::min(static_cast<int>(std::ceil((left + overlay.width) / columnsPerSample)), plane.width);
    const int firstRow = std::max(overlay.y / rowsPerSample, 0);
    const int endRow = std::min((overlay.y + overlay.height + rowsPerSample - 1) / rowsPerSample, plane.height);
    for (int row = firstRow; row < endRow; ++row) {
        const int fromRow = std::max(row * rowsPerSample - overlay.y, 0);
        const int toRow = std::min((row + 1) * rowsPerSample - overlay.y, overlay.height);
        if (fromRow >= toRow) continue;
        std::uint8_t* out = plane.data + static_cast<std::ptrdiff_t>(row) * plane.linesize;
        for (int column = firstColumn; column < endColumn; ++column) {
            int fromColumn = static_cast<int>(std::floor(column * columnsPerSample - left));
            int toColumn = static_cast<int>(std::floor((column + 1) * columnsPerSample - left));
            toColumn = std::max(toColumn, fromColumn + 1);
            fromColumn = std::max(fromColumn, 0);
            toColumn = std::min(toColumn, overlay.width);
            if (fromColumn >= toColumn) continue;
            std::uint32_t coverage = 0;
            std::uint32_t weighted = 0;
            for (int y = fromRow; y < toRow; ++y) {
                const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(overlay.width);
                for (int x = fromColumn; x < toColumn; ++x) {
                    const std::uint32_t a = overlay.alpha[at + static_cast<std::size_t>(x)];
                    coverage += a;
                    weighted += a * colour[at + static_cast<std::size_t>(x)];
                }
            }
            if (coverage == 0) continue;
            const std::uint32_t count = static_cast<std::uint32_t>((toRow - fromRow) * (toColumn - fromColumn));
            const std::uint32_t whole = 255u * count;
            const std::uint32_t mixed = out[column] * (whole - coverage) + weighted;
            out[column] = static_cast<std::uint8_t>(std::min<std::uint32_t>((mixed + whole / 2) / whole, 255u));
        }
    }
}

}  // namespace

void drawOverlays(const std::vector<StereoOverlay>& overlays, const ParallaxMapping& mapping, int pictureWidth, Eye eye,
                  const Yuv420Target& view) {
    if (pictureWidth < 1 || view.y.width < 1) return;
    for (const StereoOverlay& overlay : overlays) {
        const std::size_t samples = static_cast<std::size_t>(std::max(overlay.width, 0)) *
                                    static_cast<std::size_t>(std::max(overlay.height, 0));
        if (overlay.luma.size() < samples || overlay.cb.size() < samples || overlay.cr.size() < samples ||
            overlay.alpha.size() < samples)
            continue;
        const double half = parallaxOf(mapping, overlay.depth) * pictureWidth / 2.0;
        const double left = overlay.x + (eye == Eye::Left ? half : -half);
        drawPlane(overlay, overlay.luma, left, static_cast<double>(pictureWidth) / view.y.width, 1, view.y);
        if (view.u.width > 0) {
            const double chromaColumns = static_cast<double>(pictureWidth) / view.u.width;
            drawPlane(overlay, overlay.cb, left, chromaColumns, 2, view.u);
            drawPlane(overlay, overlay.cr, left, chromaColumns, 2, view.v);
        }
    }
}

}  // namespace kalo::depth
