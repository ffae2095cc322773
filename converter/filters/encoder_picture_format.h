#pragma once
// What the encoder is given, and the one place where the pipeline's pictures are made so.
// Every picture leaves the depth stage (and the filters after it) as 8-bit 4:2:0 BT.709
// in TV range; the filters here, appended after the user's filters after `depth`, bring it
// to what each output stores:
//
//   output                          pixel format    conversion
//   8-bit video (the default)       yuv420p         none
//   10-bit video (yuv420p10le)      yuv420p10le     the graph's sink: each value times 4,
//                                                   exact in TV range (16 -> 64, 235 -> 940)
//   JPEG picture                    yuv420p, full   zscale: BT.601 matrix, full range, as
//                                   range           JFIF readers take every JPEG
//   PNG picture                     rgb24           zscale: RGB from the BT.709 matrix
//
// The pictures' primaries and tone curve stay as they are: BT.709 video is shown as sRGB,
// so a JPEG or PNG tagged sRGB (PNG's sRGB chunk) looks as the video does, and a JPEG
// converted from a JPEG keeps its colours.
#include <string>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace kalo::converter {

struct EncoderPictureFormat {
    AVPixelFormat pixelFormat = AV_PIX_FMT_YUV420P;
    std::string filters;  // FFmpeg filter text; empty when the pictures need nothing
    AVColorSpace matrix = AVCOL_SPC_BT709;
    AVColorRange range = AVCOL_RANGE_MPEG;
    AVColorPrimaries primaries = AVCOL_PRI_BT709;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_BT709;
};

// `encoder` is libx264, libx265, ffv1, mjpeg or png; `tenBit` asks for yuv420p10le video.
EncoderPictureFormat encoderPictureFormat(const std::string& encoder, bool tenBit);

// A depth map of 16-bit grey, full range (outputmode=depth -pix_fmt gray16le): the depth
// stage makes gray16le pictures itself, which ffv1 takes as they are and png in its own
// byte order (gray16be).
EncoderPictureFormat depthPictureFormat16(const std::string& encoder);

// Whether `format` is 16-bit grey (a depth map written at 16 bits).
bool isGrey16(AVPixelFormat format);

}  // namespace kalo::converter
