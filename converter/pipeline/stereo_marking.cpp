#include "converter/pipeline/stereo_marking.h"

#include <cstring>

extern "C" {
#include <libavutil/spherical.h>
#include <libavutil/stereo3d.h>
}

namespace kalo::converter {
namespace {

constexpr int kSideBySideArrangement = 3;
constexpr int kTopBottomArrangement = 4;
// The bounds of a tile of the full sphere, in 0.32 fixed point of the whole frame: a quarter
// of the 360 degrees cut away on each side leaves the 180 in front.
constexpr std::uint32_t kQuarterTurn = 0x40000000;

bool attach(AVStream* stream, AVPacketSideDataType type, void* data, std::size_t size, std::string& error) {
    if (av_stream_add_side_data(stream, type, static_cast<std::uint8_t*>(data), size) < 0) {
        av_free(data);
        error = "Cannot mark the video stream's stereo layout";
        return false;
    }
    return true;
}

}  // namespace

StereoMarking stereoMarkingOf(depth::OutputMode layout) {
    const depth::OutputLayoutRow& row = depth::layoutOf(layout);
    StereoMarking m;
    if (row.views.packing == depth::ViewPacking::None) return m;
    m.stereo = true;
    m.stereoType = row.views.packing == depth::ViewPacking::TopBottom ? AV_STEREO3D_TOPBOTTOM : AV_STEREO3D_SIDEBYSIDE;
    m.stereoFlags = row.views.rightFirst ? AV_STEREO3D_FLAG_INVERT : 0;
    // libx264 can only say "left view first".
    if (!row.views.rightFirst)
        m.framePackingArrangement =
            row.views.packing == depth::ViewPacking::TopBottom ? kTopBottomArrangement : kSideBySideArrangement;
    m.halfSphere = row.views.halfSphere;
    return m;
}

std::string x264FramePackingParameter(const StereoMarking& marking) {
    if (marking.framePackingArrangement == 0) return {};
    return "frame-packing=" + std::to_string(marking.framePackingArrangement);
}

bool addStereoSideData(AVStream* stream, const StereoMarking& marking, const AVOutputFormat* container,
                       std::string& error) {
    const bool matroska = container && container->name && std::strstr(container->name, "matroska") != nullptr;
    // Only Matroska can say that the right view comes first.
    if (marking.stereo && (marking.stereoFlags == 0 || matroska)) {
        AVStereo3D* stereo = av_stereo3d_alloc();
        if (!stereo) {
            error = "Out of memory";
            return false;
        }
        stereo->type = static_cast<AVStereo3DType>(marking.stereoType);
        stereo->flags = marking.stereoFlags;
        if (!attach(stream, AV_PKT_DATA_STEREO3D, stereo, sizeof(*stereo), error)) return false;
    }
    if (marking.halfSphere) {
        std::size_t size = 0;
        AVSphericalMapping* sphere = av_spherical_alloc(&size);
        if (!sphere) {
            error = "Out of memory";
            return false;
        }
        // A tile of the sphere: Matroska writes the bounds only for the tiled projection (MP4
        // for both), and readers of either report it so.
        sphere->projection = AV_SPHERICAL_EQUIRECTANGULAR_TILE;
        sphere->bound_left = kQuarterTurn;
        sphere->bound_right = kQuarterTurn;
        if (!attach(stream, AV_PKT_DATA_SPHERICAL, sphere, size, error)) return false;
    }
    return true;
}

}  // namespace kalo::converter
