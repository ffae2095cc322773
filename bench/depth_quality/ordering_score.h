#pragma once
// How well a depth map orders the two sides of real depth steps, where a viewer sees depth
// most: sample pairs a few cells apart (3 to 6 cells of a 120-row grid, the estimator's
// working height; across, down and both diagonals) whose true nearness differs by a clear
// step (at least a tenth of the picture's spread of true nearness, its 5th to 95th
// percentile), counted right when the estimate puts the truly nearer one nearer; a tie
// counts half, so that a flat map scores 0.5, as does chance.
#include <vector>

namespace kalo::bench {

struct Ordering {
    double right = 0;  // pairs ordered right, ties as halves
    int pairs = 0;
    double share() const;  // right / pairs; 0.5 without pairs
};

// `estimate` and `truth` cover the same columns x rows grid, larger values nearer; a NaN in
// `truth` marks an unknown cell, which takes part in no pair.
Ordering orderingScore(const std::vector<double>& estimate, const std::vector<double>& truth, int columns, int rows);

}  // namespace kalo::bench
