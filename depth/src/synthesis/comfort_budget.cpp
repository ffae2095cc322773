#include "synthesis/comfort_budget.h"

#include <algorithm>
#include <cmath>

namespace kalo::depth {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLivingRoomFarthest = 0.02;
constexpr double kLivingRoomNearest = 0.01;

double radians(double degrees) { return degrees * kPi / 180.0; }

// The screen parallax (mm) of a point seen at `vergence` radians by eyes focused on a
// screen `distance` away: e * (1 - D / Z), Z the point's distance; negative in front.
double parallaxAtVergence(double vergence, double distance) {
    const double pointDistance = kEyeSeparationMm / 2.0 / std::tan(vergence / 2.0);
    return kEyeSeparationMm * (1.0 - distance / pointDistance);
}

}  // namespace

double viewingDistanceOf(double screenWidthMm, double distanceMm) {
    if (distanceMm > 0) return distanceMm;
    return screenWidthMm / 2.0 / std::tan(radians(kDefaultViewingAngleDegrees / 2.0));
}

ComfortBudget screenBudget(double screenWidthMm, double distanceMm) {
    const double distance = viewingDistanceOf(screenWidthMm, distanceMm);
    const double atScreen = 2.0 * std::atan(kEyeSeparationMm / 2.0 / distance);
    const double zone = radians(kComfortVergenceDegrees);
    // Behind: at most parallel eyes (the separation itself), and within the zone.
    double farthest = kEyeSeparationMm;
    if (atScreen > zone) farthest = std::min(farthest, parallaxAtVergence(atScreen - zone, distance));
    const double nearest = -parallaxAtVergence(atScreen + zone, distance);
    return {farthest / screenWidthMm, nearest / screenWidthMm};
}

std::optional<ComfortBudget> comfortBudgetOf(const DepthFilterOptions& options) {
    if (options.screenWidthMm > 0) return screenBudget(options.screenWidthMm, options.viewingDistanceMm);
    if (options.autoStrength) return ComfortBudget{kLivingRoomFarthest, kLivingRoomNearest};
    return std::nullopt;
}

}  // namespace kalo::depth
