#include "layouts/layout_packer.h"

#include <algorithm>
#include <cstring>

namespace kalo::depth {
namespace {

// The part of `plane` from (x, y), at most width x height, clipped to the plane.
MutablePlaneView partOf(const MutablePlaneView& plane, int x, int y, int width, int height) {
    MutablePlaneView part;
    part.linesize = plane.linesize;
    part.width = std::max(std::min(width, plane.width - x), 0);
    part.height = std::max(std::min(height, plane.height - y), 0);
    part.data = part.width > 0 && part.height > 0 ? plane.data + static_cast<std::ptrdiff_t>(y) * plane.linesize + x
                                                  : plane.data;
    return part;
}

// The place of a width x height view at (x, y) of the output, chroma at half of each.
Yuv420Target placeOf(const Yuv420Target& out, int x, int y, int width, int height) {
    return {partOf(out.y, x, y, width, height), partOf(out.u, x / 2, y / 2, (width + 1) / 2, (height + 1) / 2),
            partOf(out.v, x / 2, y / 2, (width + 1) / 2, (height + 1) / 2)};
}

void copyPlane(const PlaneView& from, const MutablePlaneView& to) {
    const int width = std::min(from.width, to.width);
    for (int y = 0; y < std::min(from.height, to.height) && width > 0; ++y) {
        std::memcpy(to.data + static_cast<std::ptrdiff_t>(y) * to.linesize,
                    from.data + static_cast<std::ptrdiff_t>(y) * from.linesize, static_cast<std::size_t>(width));
    }
}

void copyPicture(const Yuv420View& from, const Yuv420Target& to) {
    copyPlane(from.y, to.y);
    copyPlane(from.u, to.u);
    copyPlane(from.v, to.v);
}

void meanOfRows(int width, const std::uint8_t* __restrict a, const std::uint8_t* __restrict b,
                std::uint8_t* __restrict out) {
    for (int x = 0; x < width; ++x) out[x] = static_cast<std::uint8_t>((a[x] + b[x] + 1) >> 1);
}

// `from` squeezed into rows [first, first + rows) of `to`: each row the mean of the two
// source rows around its centre (for an even height exactly the row pairs).
void squeezeRows(const PlaneView& from, const MutablePlaneView& to, int first, int rows) {
    const int width = std::min(from.width, to.width);
    rows = std::min(rows, to.height - first);
    if (width < 1 || from.height < 1) return;
    for (int k = 0; k < rows; ++k) {
        const int a = std::clamp(((2 * k + 1) * from.height - rows) / (2 * rows), 0, from.height - 1);
        const int b = std::min(a + 1, from.height - 1);
        meanOfRows(width, from.data + static_cast<std::ptrdiff_t>(a) * from.linesize,
                   from.data + static_cast<std::ptrdiff_t>(b) * from.linesize,
                   to.data + static_cast<std::ptrdiff_t>(first + k) * to.linesize);
    }
}

}  // namespace

void LayoutPacker::viewTargets(int width, int height, const Yuv420Target& out, Yuv420Target& left,
                               Yuv420Target& right) {
    // A second view at an even offset starts on a chroma sample of its own.
    inPlace_ = (mode_ == OutputMode::SideBySideFull && width % 2 == 0) ||
               (mode_ == OutputMode::TopBottomFull && height % 2 == 0);
    if (inPlace_) {
        const bool across = mode_ == OutputMode::SideBySideFull;
        left = placeOf(out, 0, 0, width, height);
        right = placeOf(out, across ? width : 0, across ? 0 : height, width, height);
        return;
    }
    for (Yuv420Buffer& view : views_) view.resize(width, height);
    left = views_[0].target();
    right = views_[1].target();
}

void LayoutPacker::pack(Yuv420Target& out) {
    if (inPlace_) return;
    const Yuv420View left = views_[0].view();
    const Yuv420View right = views_[1].view();
    const int width = views_[0].width();
    const int height = views_[0].height();
    switch (mode_) {
    case OutputMode::SideBySideFull:
        copyPicture(left, placeOf(out, 0, 0, width, height));
        copyPicture(right, placeOf(out, width, 0, width, height));
        break;
    case OutputMode::TopBottomFull:
        copyPicture(left, placeOf(out, 0, 0, width, height));
        copyPicture(right, placeOf(out, 0, height, width, height));
        break;
    case OutputMode::TopBottom: {
        const int top = out.y.height / 2;
        squeezeRows(left.y, out.y, 0, top);
        squeezeRows(right.y, out.y, top, out.y.height - top);
        const int chromaTop = top / 2;
        for (const auto& [from, to] : {std::pair{left.u, out.u}, std::pair{left.v, out.v}})
            squeezeRows(from, to, 0, chromaTop);
        for (const auto& [from, to] : {std::pair{right.u, out.u}, std::pair{right.v, out.v}})
            squeezeRows(from, to, chromaTop, to.height - chromaTop);
        break;
    }
    case OutputMode::Anaglyph:
        anaglyph_.mix(left, right, out);
        break;
    case OutputMode::Vr180:
        halfSphere_.project(left, right, out);
        break;
    case OutputMode::SideBySide:
    case OutputMode::CrossEye:
    case OutputMode::DepthMap:
    case OutputMode::ColourAndDepth:
        break;  // not packed from full views
    }
}

}  // namespace kalo::depth
