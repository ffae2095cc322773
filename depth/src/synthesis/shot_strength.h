#pragma once
// The strength (the parallax of the whole depth range, a share of the picture width) of
// each picture.
//
// dl=N gives N thousandths. dl=auto chooses at each cut the largest strength that puts the
// shot's depth, as far and as near as it reaches, within the comfort budget: a flat
// close-up, which reaches little of the range, gets more; a deep landscape, which spans it
// all, less; never more than kMostAutoStrength, beyond which the uncovered edges of near
// objects grow wider than the filling hides. It stays until the next cut: a strength that
// breathes within a shot is seen as the scene stretching.
//
// With a named screen the budget is also a limit on every picture (the far side's limit is
// the eyes' separation, which no picture may break): a picture whose depth would break it
// gets less at once, and the strength comes back gradually once it fits again.
#include <optional>

#include "synthesis/comfort_budget.h"
#include "synthesis/depth_histogram.h"

namespace kalo::depth {

constexpr int kMostAutoStrength = 50;  // thousandths of the width

// The largest strength that puts depths lowest..highest within `budget` with `screenDepth`
// on the screen, at most `ceiling`.
double strengthWithin(const ComfortBudget& budget, int lowest, int highest, int screenDepth, double ceiling);

class ShotStrength {
public:
    ShotStrength(const DepthFilterOptions& options, std::optional<ComfortBudget> budget);

    // `extent`: the picture's depth values; `cut`: a new shot starts here.
    double follow(const DepthExtent& extent, int screenDepth, bool cut);

private:
    double given_;  // dl's strength, or below 0 for dl=auto
    std::optional<ComfortBudget> budget_;
    bool screenNamed_;
    double shot_ = -1;   // the shot's strength
    double shown_ = -1;  // the last picture's
};

}  // namespace kalo::depth
