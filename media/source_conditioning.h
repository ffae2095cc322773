#pragma once
// What a source needs before anything else looks at its pictures, in the converter and the
// preview alike: fields woven into frames, high dynamic range mapped to what an SDR screen
// shows, and every other colour signal (matrix, range, primaries, bit depth, chroma) brought
// to the one the output carries, 8-bit BT.709 in TV range. The depth work, the colour looks
// and the encoder then see the same kind of picture whatever came in, and the output's
// colour tags are true.
#include <string>

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavutil/pixfmt.h>
}

namespace kalo {

struct SourceSignal {
    int width = 0;
    int height = 0;
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
    AVFieldOrder fieldOrder = AV_FIELD_UNKNOWN;
};

SourceSignal signalOf(const AVCodecParameters& parameters);

struct SourceConditioning {
    std::string filters;      // FFmpeg filter text; empty when the source needs nothing
    std::string description;  // one line for the log; empty when nothing is done
};

// Untagged sources are read as players read them: SD sizes as BT.601, larger as BT.709,
// TV range unless the pixel format says full range.
SourceConditioning conditionSource(const SourceSignal& source);

}  // namespace kalo
