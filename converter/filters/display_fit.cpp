#include "converter/filters/display_fit.h"

#include <algorithm>
#include <cmath>

namespace kalo::converter {
namespace {

int evenAtLeastTwo(double value) { return std::max(2, static_cast<int>(std::lround(value / 2.0)) * 2); }

}  // namespace

DisplayFit fitForDisplay(const VideoFormat& picture, int eyeWidth, int eyeHeight) {
    DisplayFit fit;
    if (picture.width < 2 || picture.height < 2 || eyeWidth < 2 || eyeHeight < 2) return fit;
    const double sampleAspect = picture.sampleAspect.num > 0 && picture.sampleAspect.den > 0
                                    ? static_cast<double>(picture.sampleAspect.num) / picture.sampleAspect.den
                                    : 1.0;
    // The display size keeps every coded pixel: wide samples widen, narrow ones heighten.
    double displayWidth = picture.width;
    double displayHeight = picture.height;
    if (sampleAspect >= 1.0)
        displayWidth *= sampleAspect;
    else
        displayHeight /= sampleAspect;
    const double displayAspect = displayWidth / displayHeight;
    const double eyeAspect = static_cast<double>(eyeWidth) / eyeHeight;
    if (std::fabs(displayAspect / eyeAspect - 1.0) <= 0.005) return fit;

    double canvasWidth = displayWidth;
    double canvasHeight = displayHeight;
    if (displayAspect > eyeAspect)
        canvasHeight = displayWidth / eyeAspect;  // letterbox
    else
        canvasWidth = displayHeight * eyeAspect;  // pillarbox
    const double shrink = std::min(1.0, static_cast<double>(eyeWidth) / canvasWidth);
    fit.canvasWidth = evenAtLeastTwo(canvasWidth * shrink);
    fit.canvasHeight = evenAtLeastTwo(canvasHeight * shrink);
    fit.pictureWidth = std::min(fit.canvasWidth, evenAtLeastTwo(displayWidth * shrink));
    fit.pictureHeight = std::min(fit.canvasHeight, evenAtLeastTwo(displayHeight * shrink));
    // Centred; an odd half of the bar would split a chroma sample, so it goes to the bottom
    // or right bar.
    fit.left = (fit.canvasWidth - fit.pictureWidth) / 4 * 2;
    fit.top = (fit.canvasHeight - fit.pictureHeight) / 4 * 2;
    return fit;
}

std::string displayFitFilters(const DisplayFit& fit) {
    if (!fit.needed()) return {};
    const auto n = [](int value) { return std::to_string(value); };
    return "scale=" + n(fit.pictureWidth) + ":" + n(fit.pictureHeight) + ",setsar=1,pad=" + n(fit.canvasWidth) + ":" +
           n(fit.canvasHeight) + ":" + n(fit.left) + ":" + n(fit.top) + ":black";
}

}  // namespace kalo::converter
