#pragma once
// How the output tells players the layout of its pictures: the H.264 frame-packing SEI that
// libx264 writes, and the stream side data from which the muxers write MP4's `st3d` (and
// `sv3d` for VR180) and Matroska's StereoMode (and Projection). Read from each layout's row
// (kalo/depth/output_layouts.h: how the views lie, the right view first, the half sphere):
//
//   layout            SEI arrangement   stereo 3D                     sphere
//   sbs, sbs_full     3 (side by side)  side by side                  -
//   tb, tb_full       4 (top-bottom)    top-bottom                    -
//   crosseye          none (1)          side by side, inverted (2)    -
//   vr180             3 (side by side)  side by side                  equirectangular, 180 of 360 degrees across
//   anaglyph, depth   none              none                          -
// (1) libx264 writes every arrangement as "left view first" and has no way to say the
//     right view comes first, so a cross-eyed picture gets no SEI rather than a wrong one.
// (2) Matroska says it (StereoMode "right_left"); MP4's st3d cannot, and FFmpeg's MP4
//     muxer leaves the box out with a warning, so MP4 gets no stereo box for it.
// libx265 (3.5) has no frame-packing SEI at all: HEVC output relies on the container.
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

#include "kalo/depth/output_layouts.h"

namespace kalo::converter {

struct StereoMarking {
    int framePackingArrangement = 0;  // H.264 SEI frame_packing_arrangement_type; 0: none
    bool stereo = false;              // stream side data AV_PKT_DATA_STEREO3D:
    int stereoType = 0;               //   its AVStereo3DType
    int stereoFlags = 0;              //   and AV_STEREO3D_FLAG_*
    bool halfSphere = false;          // AV_PKT_DATA_SPHERICAL: equirectangular, 180 degrees across
};

// The marking of a `depth` output layout (pictures without the depth filter get none).
StereoMarking stereoMarkingOf(depth::OutputMode layout);

// libx264's x264-params entry that writes the frame-packing SEI ("frame-packing=3"), empty
// when the layout has none; the caller merges it with any other x264 parameters.
std::string x264FramePackingParameter(const StereoMarking& marking);

// Adds the marking's side data to the output's video stream, as far as `container` can
// carry it. False with `error` (one line) when memory runs out.
bool addStereoSideData(AVStream* stream, const StereoMarking& marking, const AVOutputFormat* container,
                       std::string& error);

}  // namespace kalo::converter
