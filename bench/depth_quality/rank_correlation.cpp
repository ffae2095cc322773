#include "bench/depth_quality/rank_correlation.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kalo::bench {
namespace {

std::vector<double> ranksOf(const std::vector<double>& values) {
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) { return values[i] < values[j]; });
    std::vector<double> ranks(values.size());
    for (std::size_t start = 0; start < order.size();) {
        std::size_t end = start + 1;
        while (end < order.size() && values[order[end]] == values[order[start]]) ++end;
        const double mean = (static_cast<double>(start) + static_cast<double>(end - 1)) / 2.0;
        for (std::size_t k = start; k < end; ++k) ranks[order[k]] = mean;
        start = end;
    }
    return ranks;
}

}  // namespace

double rankCorrelation(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size() || a.size() < 2) return 0;
    const std::vector<double> ra = ranksOf(a);
    const std::vector<double> rb = ranksOf(b);
    const double n = static_cast<double>(a.size());
    const double meanA = std::accumulate(ra.begin(), ra.end(), 0.0) / n;
    const double meanB = std::accumulate(rb.begin(), rb.end(), 0.0) / n;
    double covariance = 0, varianceA = 0, varianceB = 0;
    for (std::size_t i = 0; i < ra.size(); ++i) {
        covariance += (ra[i] - meanA) * (rb[i] - meanB);
        varianceA += (ra[i] - meanA) * (ra[i] - meanA);
        varianceB += (rb[i] - meanB) * (rb[i] - meanB);
    }
    // A constant map orders nothing.
    if (varianceA <= 0 || varianceB <= 0) return 0;
    return covariance / std::sqrt(varianceA * varianceB);
}

}  // namespace kalo::bench
