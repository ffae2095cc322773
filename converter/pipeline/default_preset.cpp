#include "converter/pipeline/default_preset.h"

namespace kalo::converter {

std::string defaultPreset(int width, int height, AVRational frameRate, std::int64_t bitRate) {
    if (bitRate <= 0 || width <= 0 || height <= 0) return "veryfast";
    const double rate = frameRate.num > 0 && frameRate.den > 0 ? av_q2d(frameRate) : 25.0;
    const double bitsPerPixel = static_cast<double>(bitRate) / (static_cast<double>(width) * height * rate);
    if (bitsPerPixel >= 0.15) return "ultrafast";
    if (bitsPerPixel >= 0.04) return "superfast";
    if (bitsPerPixel >= 0.02) return "veryfast";
    return "faster";
}

std::string defaultHevcPreset() { return "superfast"; }

}  // namespace kalo::converter
