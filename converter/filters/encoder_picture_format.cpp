#include "converter/filters/encoder_picture_format.h"

namespace kalo::converter {
namespace {

// The frames reaching this point may carry no colour tags (an untagged BT.709 source needs
// no conditioning), so zscale is told what they hold rather than left to read it. A
// picture of unknown pixel shape is written square (setsar's "sar" is 1 when unknown):
// JPEG's and PNG's density fields would otherwise hold a zero. zscale cannot take 4:2:0 of
// an odd size (a picture is not trimmed), so the chroma is first brought to every pixel,
// which changes nothing else (both formats are TV range).
const std::string kFromPipeline = "setsar=r=sar,format=yuv444p,zscale=min=709:rin=tv";

}  // namespace

EncoderPictureFormat encoderPictureFormat(const std::string& encoder, bool tenBit) {
    EncoderPictureFormat format;
    if (encoder == "mjpeg") {
        // The JPEG encoder takes yuv420p marked full range as JFIF's own signal; the
        // "yuvj" formats would make libavfilter insert a second, range-changing conversion.
        // Back to 4:2:0 with the range named on both sides, so that no guess of swscale's
        // about plain yuv420p (TV range by its name) can squeeze the full-range picture.
        format.filters = kFromPipeline + ":m=470bg:r=full,scale=in_range=full:out_range=full";
        format.matrix = AVCOL_SPC_BT470BG;
        format.range = AVCOL_RANGE_JPEG;
    } else if (encoder == "png") {
        // setparams: PNG's encoder writes the picture's own tags (sRGB, cHRM, gAMA chunks).
        format.filters = kFromPipeline +
                         ",format=gbrp,setparams=range=pc:color_primaries=bt709:color_trc=iec61966-2-1:colorspace=gbr";
        format.pixelFormat = AV_PIX_FMT_RGB24;
        format.matrix = AVCOL_SPC_RGB;
        format.range = AVCOL_RANGE_JPEG;
        format.transfer = AVCOL_TRC_IEC61966_2_1;
    } else if (tenBit) {
        format.pixelFormat = AV_PIX_FMT_YUV420P10LE;
    }
    return format;
}

EncoderPictureFormat depthPictureFormat16(const std::string& encoder) {
    EncoderPictureFormat format;
    format.pixelFormat = encoder == "png" ? AV_PIX_FMT_GRAY16BE : AV_PIX_FMT_GRAY16LE;
    format.matrix = AVCOL_SPC_UNSPECIFIED;
    format.range = AVCOL_RANGE_JPEG;
    format.primaries = AVCOL_PRI_UNSPECIFIED;
    format.transfer = AVCOL_TRC_UNSPECIFIED;
    return format;
}

bool isGrey16(AVPixelFormat format) { return format == AV_PIX_FMT_GRAY16LE || format == AV_PIX_FMT_GRAY16BE; }

}  // namespace kalo::converter
