#include "converter/filters/filter_plan.h"

#include <algorithm>

#include "converter/filters/display_fit.h"

namespace kalo::converter {
namespace {

// Filters that turn the picture upright, as players would show it.
std::string uprightFilters(int clockwiseDegrees) {
    switch (clockwiseDegrees) {
    case 90:
        return "transpose=clock";
    case 180:
        return "hflip,vflip";
    case 270:
        return "transpose=cclock";
    default:
        return {};
    }
}

std::string joinFilters(const std::string& first, const std::string& second) {
    if (first.empty()) return second;
    if (second.empty()) return first;
    return first + "," + second;
}

bool fitting(const FilterOptions& options) { return options.chain.hasDepth && options.depth.fitWidth > 0; }

std::string n(int value) { return std::to_string(value); }

}  // namespace

FilterStep sourceFilters(const SourceProperties& source, const FilterOptions& options) {
    // Fields, dynamic range and colour signal first, so that the rotation, the user's colour
    // look and the depth work all see whole frames of SDR BT.709.
    const SourceConditioning conditioning = conditionSource(source.signal);
    return {joinFilters(conditioning.filters, joinFilters(uprightFilters(source.rotation), options.chain.before)),
            conditioning.description};
}

FilterStep fittedFilters(const FilterStep& source, const VideoFormat& shaped, const FilterOptions& options) {
    if (!fitting(options)) return {source.filters, {}};
    // The shape of what the filters before depth give, at its display aspect, decides the
    // fit: the rotation and any crop or scale the user asked for come first.
    const DisplayFit fit = fitForDisplay(shaped, options.depth.fitWidth, options.depth.fitHeight);
    if (!fit.needed()) return {source.filters, {}};
    return {joinFilters(source.filters, displayFitFilters(fit)),
            "Fitted " + n(shaped.width) + "x" + n(shaped.height) + " (SAR " + n(std::max(shaped.sampleAspect.num, 1)) +
                ":" + n(std::max(shaped.sampleAspect.den, 1)) + ") at its display aspect into " + n(fit.canvasWidth) +
                "x" + n(fit.canvasHeight) + " with black bars"};
}

VideoFormat depthOutputFormat(const VideoFormat& pictures, const FilterOptions& options) {
    VideoFormat out = pictures;
    if (!options.chain.hasDepth) return out;
    const depth::PictureSize size = depth::outputSizeOf(options.depth.outputMode, pictures.width, pictures.height);
    out.width = size.width;
    out.height = size.height;
    // A 16-bit depth map is made at 16 bits by the depth stage itself.
    if (options.depth.outputMode == depth::OutputMode::DepthMap && isGrey16(options.encoderPicture.pixelFormat))
        out.pixelFormat = AV_PIX_FMT_GRAY16LE;
    if (depth::layoutOf(options.depth.outputMode).views.halfSphere) out.sampleAspect = AVRational{1, 1};
    return out;
}

std::string userFiltersAfterDepth(const FilterOptions& options) {
    return fitting(options) ? joinFilters(options.chain.after, "setsar=1") : options.chain.after;
}

EncoderChain encoderFilters(const std::string& after, const VideoFormat& out, const FilterOptions& options) {
    EncoderChain chain;
    chain.filters = after;
    const int width = out.width & ~1;
    const int height = out.height & ~1;
    // Too small for anything: the encoder says so.
    if (!options.pictureOutput && (width != out.width || height != out.height) && width >= 2 && height >= 2) {
        chain.filters = joinFilters(after, "crop=" + n(width) + ":" + n(height) + ":0:0");
        chain.note = "The output pictures are " + n(out.width) + "x" + n(out.height) +
                     ", but 4:2:0 video needs an even width and height: trimmed by one pixel to " + n(width) + "x" +
                     n(height) + ".";
    }
    chain.filters = joinFilters(chain.filters, options.encoderPicture.filters);
    chain.pixelFormat = options.encoderPicture.pixelFormat;
    return chain;
}

}  // namespace kalo::converter
