// outputmode=rgbd: the picture as it is on the left and its depth map (as outputmode=depth
// draws it) on the right, for displays that make their own views and for converting again.
#include <algorithm>
#include <cstring>
#include <memory>

#include "layouts/colour_and_depth.h"

namespace kalo::depth {
namespace {

void copyPlane(const PlaneView& from, const MutablePlaneView& to) {
    const int width = std::min(from.width, to.width);
    for (int y = 0; y < std::min(from.height, to.height); ++y) {
        std::memcpy(to.data + static_cast<std::ptrdiff_t>(y) * to.linesize,
                    from.data + static_cast<std::ptrdiff_t>(y) * from.linesize,
                    static_cast<std::size_t>(std::max(width, 0)));
    }
}

// Columns [first, first + width) of `plane`.
MutablePlaneView columnsOf(const MutablePlaneView& plane, int first, int width) {
    return {plane.data + first, plane.linesize, std::max(std::min(width, plane.width - first), 0), plane.height};
}

class ColourAndDepthComposer final : public StereoSynthesizer {
public:
    void synthesize(const Yuv420View& picture, const DepthMap& depth, Yuv420Target& out) override {
        const int width = picture.y.width;
        const int chromaWidth = (width + 1) / 2;
        copyPlane(picture.y, columnsOf(out.y, 0, width));
        copyPlane(picture.u, columnsOf(out.u, 0, chromaWidth));
        copyPlane(picture.v, columnsOf(out.v, 0, chromaWidth));
        // An odd width puts the map's first chroma column under the picture's last: the
        // map's (neutral) wins, the picture's last column keeps its luma.
        Yuv420Target map{columnsOf(out.y, width, width), columnsOf(out.u, width / 2, out.u.width - width / 2),
                         columnsOf(out.v, width / 2, out.v.width - width / 2)};
        renderDepthMap(depth, map);
    }
};

}  // namespace

std::unique_ptr<StereoSynthesizer> createColourAndDepthComposer() { return std::make_unique<ColourAndDepthComposer>(); }

}  // namespace kalo::depth
