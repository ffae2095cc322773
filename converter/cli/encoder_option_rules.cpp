#include "converter/cli/encoder_option_rules.h"

#include <algorithm>
#include <vector>

namespace kalo::converter {
namespace {

struct EncoderVocabulary {
    const char* encoder;
    std::vector<std::string> eightBitProfiles;
    std::vector<std::string> tenBitProfiles;
    std::vector<std::string> tunes;
};

// Debian's libx264 is built for both bit depths (High 10 works); a build for 8 bits only
// refuses 10-bit pictures when the encoder opens, which is still before anything is written.
const std::vector<EncoderVocabulary>& vocabularies() {
    static const std::vector<EncoderVocabulary> table = {
        {"libx264",
         {"baseline", "main", "high"},
         {"high10"},
         {"film", "animation", "grain", "stillimage", "psnr", "ssim", "fastdecode", "zerolatency"}},
        {"libx265", {"main"}, {"main10"}, {"psnr", "ssim", "grain", "zerolatency", "fastdecode", "animation"}},
    };
    return table;
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

std::string joined(const std::vector<std::string>& list) {
    std::string text;
    for (size_t i = 0; i < list.size(); ++i) text += (i == 0 ? "" : i + 1 == list.size() ? " or " : ", ") + list[i];
    return text;
}

const EncoderVocabulary* vocabularyOf(const std::string& encoder) {
    for (const EncoderVocabulary& v : vocabularies())
        if (encoder == v.encoder) return &v;
    return nullptr;
}

bool checkProfile(const ConverterOptions& o, const EncoderVocabulary& v, std::string& error) {
    if (o.profile.empty()) return true;
    const bool tenBit = o.pixelFormat == "yuv420p10le";
    if (contains(tenBit ? v.tenBitProfiles : v.eightBitProfiles, o.profile)) return true;
    if (contains(tenBit ? v.eightBitProfiles : v.tenBitProfiles, o.profile)) {
        error = "Profile '" + o.profile + "' is for " + (tenBit ? "8-bit" : "10-bit") +
                " pictures, but the pixel format is " +
                (tenBit ? "yuv420p10le: use " + joined(v.tenBitProfiles)
                        : "yuv420p: add -pix_fmt yuv420p10le or use " + joined(v.eightBitProfiles)) +
                ".";
        return false;
    }
    std::vector<std::string> all = v.eightBitProfiles;
    all.insert(all.end(), v.tenBitProfiles.begin(), v.tenBitProfiles.end());
    error = "Profile '" + o.profile + "' is not one of " + v.encoder + "'s: expected " + joined(all) + ".";
    return false;
}

}  // namespace

std::string videoEncoderFor(const ConverterOptions& options) {
    if (!options.videoEncoder.empty()) return options.videoEncoder;
    return options.pixelFormat == "gray16le" ? "ffv1" : "libx264";  // 16-bit grey: a lossless one
}

bool isKnownProfile(const std::string& profile) {
    return std::any_of(vocabularies().begin(), vocabularies().end(), [&](const EncoderVocabulary& v) {
        return contains(v.eightBitProfiles, profile) || contains(v.tenBitProfiles, profile);
    });
}

bool isKnownTune(const std::string& tune) {
    return std::any_of(vocabularies().begin(), vocabularies().end(),
                       [&](const EncoderVocabulary& v) { return contains(v.tunes, tune); });
}

bool checkEncoderOptions(const ConverterOptions& o, std::string& error) {
    if (o.constantRateFactor && o.constantQuantizer) {
        error = "Options -crf and -qp contradict each other: choose one way to set the quality.";
        return false;
    }
    const char* quality = o.constantRateFactor ? "-crf" : o.constantQuantizer ? "-qp" : nullptr;
    if (quality && o.videoBitRate > 0) {
        error = std::string("Options ") + quality + " and -b:v contradict each other: " + quality +
                " sets the quality and leaves the bit rate free; choose one.";
        return false;
    }
    if ((o.maxBitRate > 0) != (o.bufferSize > 0)) {
        error = o.maxBitRate > 0 ? "Option -maxrate needs -bufsize (the buffer the peak rate is measured over)."
                                 : "Option -bufsize needs -maxrate (the peak rate it limits).";
        return false;
    }
    if (o.maxBitRate > 0 && o.constantQuantizer) {
        error =
            "Options -qp and -maxrate contradict each other: one quantizer for every picture leaves no "
            "room to limit the rate; use -crf with -maxrate.";
        return false;
    }
    if (o.maxBitRate > 0 && o.videoBitRate > o.maxBitRate) {
        error = "The bit rate (-b:v) is above the peak rate (-maxrate).";
        return false;
    }

    // mjpeg and png are checked against the output, which only they fit.
    const std::string encoder = videoEncoderFor(o);
    if (o.pixelFormat == "gray16le") {
        if (!o.filters.hasDepth || o.depth.outputMode != depth::OutputMode::DepthMap) {
            error = "-pix_fmt gray16le writes the depth map alone: use it with depth=outputmode=depth.";
            return false;
        }
        if (encoder != "ffv1" && encoder != "png") {
            error = "-pix_fmt gray16le needs an encoder of 16-bit grey: -c:v ffv1 (.mkv) or a .png output, not " +
                    encoder + ".";
            return false;
        }
    }
    const EncoderVocabulary* vocabulary = vocabularyOf(encoder);
    if (!vocabulary) return true;
    if (!o.encoderParamsFor.empty() && o.encoderParamsFor != encoder) {
        const std::string option = o.encoderParamsFor == "libx265" ? "-x265-params" : "-x264-params";
        error = "Option " + option + " is for " + o.encoderParamsFor + ", but the video encoder is " + encoder +
                (o.videoEncoder.empty() ? " (choose it with -c:v " + o.encoderParamsFor + ")." : ".");
        return false;
    }
    if (!checkProfile(o, *vocabulary, error)) return false;
    if (!o.tune.empty() && !contains(vocabulary->tunes, o.tune)) {
        error = "Tune '" + o.tune + "' is not one of " + encoder + "'s: expected " + joined(vocabulary->tunes) + ".";
        return false;
    }
    return true;
}

}  // namespace kalo::converter
