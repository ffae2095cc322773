/*
 * Chooses each picture's strength from its depth extent. At every cut, the shot's strength is
 * reset from dl, or for dl=auto from the comfort budget. With a named screen, each picture is also
 * held to the budget's limit and recovers gradually afterwards.
 */
#include "synthesis/shot_strength.h"

#include <algorithm>
#include <limits>

namespace kalo::depth {
namespace {

// How fast a strength lowered by the budget comes back: a share of itself per picture.
constexpr double kRecoveryPerPicture = 0.02;

}  // namespace

double strengthWithin(const ComfortBudget& budget, int lowest, int highest, int screenDepth, double ceiling) {
    double strength = ceiling;
    // For example, with screen depth 170, lowest 0 and farthest 0.01, the limit is 0.01*255/170 =
    // 0.015.
    if (lowest < screenDepth) strength = std::min(strength, budget.farthest * 255.0 / (screenDepth - lowest));
    if (highest > screenDepth) strength = std::min(strength, budget.nearest * 255.0 / (highest - screenDepth));
    return std::max(strength, 0.0);
}

ShotStrength::ShotStrength(const DepthFilterOptions& options, std::optional<ComfortBudget> budget)
    : given_(options.autoStrength ? -1.0 : options.strength / 1000.0),
      budget_(budget),
      screenNamed_(options.screenWidthMm > 0) {}

double ShotStrength::follow(const DepthExtent& extent, int screenDepth, bool cut) {
    const int lowest = extent.lowest;
    const int highest = extent.highest;
    if (cut || shot_ < 0) {
        shot_ = given_ >= 0 || !budget_
                    ? std::max(given_, 0.0)
                    : strengthWithin(*budget_, lowest, highest, screenDepth, kMostAutoStrength / 1000.0);
        shown_ = -1;
    }
    // Without a named screen or a budget, the shot's strength holds for every picture of the shot.
    if (!screenNamed_ || !budget_) return shown_ = shot_;
    const double allowed = strengthWithin(*budget_, lowest, highest, screenDepth, shot_);
    // A drop takes effect at once, while a rise grows by at most 2% per picture. The 1e-6 lets a
    // strength of zero grow again.
    if (shown_ < 0 || allowed <= shown_)
        shown_ = allowed;
    else
        shown_ = std::min(allowed, shown_ * (1.0 + kRecoveryPerPicture) + 1e-6);
    return shown_;
}

}  // namespace kalo::depth
