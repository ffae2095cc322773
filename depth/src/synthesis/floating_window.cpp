#include "synthesis/floating_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kalo::depth {
namespace {

// What touches the edge: the outermost column of depth samples at each side. (The
// estimator eases depth to the screen over a few percent inside the sides, from the screen
// plane of convergence=1/3 at the outermost column: what it leaves slightly in front
// further in is not cut by the frame.)
constexpr int kBand = 1;
// The nearest thing: the depth that 1 % of the band is nearer than (a stray sample of the
// refinement does not move the frame).
constexpr double kNearestShare = 0.99;
// How fast a band narrows within a shot, pixels of the picture per picture.
constexpr double kNarrowingPerPicture = 0.5;

void fillColumns(MutablePlaneView& plane, int from, int to, std::uint8_t value) {
    from = std::clamp(from, 0, plane.width);
    to = std::clamp(to, from, plane.width);
    if (to <= from) return;
    for (int y = 0; y < plane.height; ++y)
        std::memset(plane.data + static_cast<std::ptrdiff_t>(y) * plane.linesize + from, value,
                    static_cast<std::size_t>(to - from));
}

// Picture columns [from, to) in a plane that shows the picture's `width` at its own width,
// widened outwards to whole samples.
void fillPictureColumns(MutablePlaneView& plane, int width, int from, int to, std::uint8_t value) {
    if (to <= from || width <= 0) return;
    const long long scale = plane.width;
    fillColumns(plane, static_cast<int>(from * scale / width), static_cast<int>((to * scale + width - 1) / width),
                value);
}

}  // namespace

double FloatingWindow::crossedAtEdge(const DepthMap& depth, const ParallaxMapping& mapping, int width,
                                     const DepthRect& band) {
    histogram_.count(depth, band);
    if (histogram_.samples() == 0) return 0;
    return std::max(0.0, parallaxOf(mapping, histogram_.percentile(kNearestShare)) * width);
}

void FloatingWindow::follow(const DepthMap& depth, const ParallaxMapping& mapping, int width, int height,
                            const ContentRect& content, bool cut, ViewEdges& edges) {
    double left = 0;
    double right = 0;
    if (depth.width > 0 && width > 0 && height > 0 && content.right > content.left) {
        // The content in depth-map samples (the letterbox rows are not things at the sides).
        const int mapLeft = content.left * depth.width / width;
        const int mapRight = (content.right * depth.width + width - 1) / width;
        const int mapTop = content.top * depth.height / height;
        const int mapBottom = (content.bottom * depth.height + height - 1) / height;
        left = crossedAtEdge(depth, mapping, width, {mapLeft, mapTop, mapLeft + kBand, mapBottom});
        right = crossedAtEdge(depth, mapping, width, {mapRight - kBand, mapTop, mapRight, mapBottom});
    }
    if (cut) {
        left_ = left;
        right_ = right;
    } else {
        left_ = std::max(left, left_ - kNarrowingPerPicture);
        right_ = std::max(right, right_ - kNarrowingPerPicture);
    }
    const int most = std::max(0, (content.right - content.left) / 4);
    edges.leftWindow = std::min(static_cast<int>(std::ceil(left_)), most);
    edges.rightWindow = std::min(static_cast<int>(std::ceil(right_)), most);
}

void paintEdges(const ViewEdges& edges, int width, bool leftView, Yuv420Target& view) {
    int from = edges.leftBar;
    int to = edges.leftBar + edges.leftWindow;
    if (!leftView) {
        from = width - edges.rightBar - edges.rightWindow;
        to = width - edges.rightBar;
    }
    MutablePlaneView* planes[3] = {&view.y, &view.u, &view.v};
    const std::uint8_t values[3] = {edges.y, edges.u, edges.v};
    for (int p = 0; p < 3; ++p) fillPictureColumns(*planes[p], width, from, to, values[p]);
}

}  // namespace kalo::depth
