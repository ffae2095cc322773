/*
 * Turns the parsed command line and the chosen container into VideoEncoderSettings. For picture
 * outputs, planVideoEncoder() hands off to planPicture(), which takes only the JPEG or PNG encoder
 * and rejects any option meant for video encoders. For video, it refuses picture encoders and FFV1
 * in MP4-family containers, copies the rate-control and encoder options across, and checks or
 * picks the codec tag. encodedPictureName() names the result for the summary line from the same
 * settings.
 */
#include "converter/pipeline/video_encoder_plan.h"

#include <utility>
#include <vector>

#include "converter/cli/encoder_option_rules.h"

namespace kalo::converter {
namespace {

// Packs the first four characters into a four-character code, the form the container's tag table
// holds; for example "hvc1".
std::uint32_t tagOf(const std::string& text) { return MKTAG(text[0], text[1], text[2], text[3]); }

// Any encoder other than libx265 counts as H.264 when a tag is checked.
AVCodecID codecOf(const std::string& encoder) { return encoder == "libx265" ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264; }

// The first option given that only video encoders take, or nullptr (a PNG takes a 16-bit
// depth map's -pix_fmt gray16le).
const char* videoOnlyOptionGiven(const ConverterOptions& o, const OutputContainer& container) {
    // Checked in this order, so the error names the first option in the list that was given.
    const std::vector<std::pair<bool, const char*>> options = {
        {!o.profile.empty(), "-profile:v"},
        {o.videoBitRate > 0, "-b:v"},
        {o.constantRateFactor.has_value(), "-crf"},
        {o.constantQuantizer.has_value(), "-qp"},
        {o.maxBitRate > 0, "-maxrate"},
        {o.bufferSize > 0, "-bufsize"},
        {o.keyframeInterval.has_value(), "-g"},
        {!o.tune.empty(), "-tune"},
        {!o.preset.empty(), "-preset"},
        {!o.pixelFormat.empty() && (o.pixelFormat != "gray16le" || container.kind != OutputKind::PngPicture),
         "-pix_fmt"},
        {!o.encoderParams.empty(), o.encoderParamsFor == "libx265" ? "-x265-params" : "-x264-params"},
        {!o.codecTag.empty(), "-tag:v"},
    };
    for (const auto& [given, name] : options)
        if (given) return name;
    return nullptr;
}

bool planPicture(const ConverterOptions& o, const OutputContainer& container, VideoEncoderSettings& settings,
                 std::string& error) {
    const bool jpeg = container.kind == OutputKind::JpegPicture;
    const std::string encoder = jpeg ? "mjpeg" : "png";
    const std::string what = "'" + o.outputPath + "' is one " + (jpeg ? "JPEG" : "PNG") + " picture";
    // An empty -c:v takes the container's own encoder. Example: -c:v libx264 with a .jpg output is
    // refused and the message names -c:v mjpeg.
    if (!o.videoEncoder.empty() && o.videoEncoder != encoder) {
        error = "Option -c:v " + o.videoEncoder + " does not fit the output: " + what + " (-c:v " + encoder + ").";
        return false;
    }
    if (const char* option = videoOnlyOptionGiven(o, container)) {
        error = std::string("Option ") + option + " applies to video outputs only: " + what + ".";
        return false;
    }
    settings.encoder = encoder;
    // Only -pix_fmt gray16le changes the picture's format: it selects the 16-bit depth format.
    // Otherwise the encoder's default is used, never the 10-bit format.
    settings.picture =
        o.pixelFormat == "gray16le" ? depthPictureFormat16(encoder) : encoderPictureFormat(encoder, false);
    return true;
}

}  // namespace

bool planVideoEncoder(const ConverterOptions& o, const OutputContainer& container, VideoEncoderSettings& settings,
                      std::string& error) {
    // For a picture output, the container alone decides the encoder; planPicture() then checks
    // that -c:v agrees with it.
    if (container.picture()) return planPicture(o, container, settings, error);
    const std::string encoder = videoEncoderFor(o);
    if (encoder == "mjpeg" || encoder == "png") {
        error = "Option -c:v " + encoder + " writes one picture: name a ." + (encoder == "png" ? "png" : "jpg") +
                " output.";
        return false;
    }
    if (encoder == "ffv1" && container.isoMedia()) {
        error = "Option -c:v ffv1 writes Matroska: name a .mkv output.";
        return false;
    }
    settings.encoder = encoder;
    // -pix_fmt gray16le selects the 16-bit depth format and yuv420p10le the 10-bit one; any other
    // value leaves the encoder's default picture format.
    settings.picture = o.pixelFormat == "gray16le" ? depthPictureFormat16(encoder)
                                                   : encoderPictureFormat(encoder, o.pixelFormat == "yuv420p10le");
    settings.profile = o.profile;
    settings.preset = o.preset;
    settings.tune = o.tune;
    settings.bitRate = o.videoBitRate;
    settings.constantRateFactor = o.constantRateFactor;
    settings.constantQuantizer = o.constantQuantizer;
    settings.maxBitRate = o.maxBitRate;
    settings.bufferSize = o.bufferSize;
    // -g left unset becomes 0, which keeps the encoder's own key-frame spacing.
    settings.keyframeInterval = o.keyframeInterval.value_or(0);
    settings.encoderParams = o.encoderParams;

    if (!o.codecTag.empty()) {
        if (!container.isoMedia()) {
            error = "Option -tag:v applies to MP4 outputs: Matroska names the codec its own way.";
            return false;
        }
        // The muxer would refuse a tag MP4 does not give this codec, but only once the file
        // exists: say so now.
        const AVCodecID tagged = av_codec_get_id(container.format->codec_tag, tagOf(o.codecTag));
        if (tagged != codecOf(encoder)) {
            error = "Tag '" + o.codecTag + "' (-tag:v) is not one MP4 gives to " +
                    (encoder == "libx265" ? "HEVC" : "H.264") + ".";
            return false;
        }
        settings.codecTag = tagOf(o.codecTag);
    } else if (encoder == "libx265" && container.isoMedia()) {
        // FFmpeg's default tag, hev1, lets the codec setup sit in the stream; Apple's
        // players and the headsets open HEVC only as hvc1 (the setup in the sample entry).
        settings.codecTag = tagOf("hvc1");
    }
    return true;
}

std::string encodedPictureName(const VideoEncoderSettings& settings) {
    if (settings.encoder == "mjpeg") return "JPEG picture";
    if (settings.encoder == "png")
        return isGrey16(settings.picture.pixelFormat) ? "16-bit grey PNG picture" : "PNG picture";
    if (settings.encoder == "ffv1") return isGrey16(settings.picture.pixelFormat) ? "FFV1 16-bit grey" : "FFV1";
    const std::string codec = settings.encoder == "libx265" ? "HEVC" : "H.264";
    // Only 10-bit 4:2:0 gets "10-bit" in the name; every other format gets the plain codec name.
    return settings.picture.pixelFormat == AV_PIX_FMT_YUV420P10LE ? codec + " 10-bit" : codec;
}

}  // namespace kalo::converter
