#pragma once
// Spearman's rank correlation: Pearson's correlation of the values' ranks, tied values
// sharing their mean rank. 1: the same order; 0: no relation; -1: the reverse order.
#include <vector>

namespace kalo::bench {

double rankCorrelation(const std::vector<double>& a, const std::vector<double>& b);

}  // namespace kalo::bench
