#include "bench/depth_quality/ordering_score.h"

#include <algorithm>
#include <cmath>

namespace kalo::bench {
namespace {

constexpr int kReferenceRows = 120;
constexpr int kNearestStep = 3;
constexpr int kFarthestStep = 6;
constexpr double kClearStep = 0.10;

double percentile(std::vector<double> values, double share) {
    const auto k = static_cast<std::ptrdiff_t>(share * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + k, values.end());
    return values[static_cast<std::size_t>(k)];
}

}  // namespace

double Ordering::share() const { return pairs > 0 ? right / pairs : 0.5; }

Ordering orderingScore(const std::vector<double>& estimate, const std::vector<double>& truth, int columns, int rows) {
    Ordering score;
    std::vector<double> known;
    for (const double t : truth)
        if (!std::isnan(t)) known.push_back(t);
    if (known.size() < 2 || estimate.size() != truth.size()) return score;
    const double margin = kClearStep * (percentile(known, 0.95) - percentile(known, 0.05));
    if (margin <= 0) return score;
    const int directions[4][2] = {{1, 0}, {0, 1}, {1, 1}, {-1, 1}};
    for (int cells = kNearestStep; cells <= kFarthestStep; ++cells) {
        const int distance =
            std::max(1, static_cast<int>(std::lround(static_cast<double>(cells) * rows / kReferenceRows)));
        for (const auto& direction : directions) {
            const int dx = direction[0] * distance;
            const int dy = direction[1] * distance;
            for (int y = 0; y + dy < rows; ++y) {
                for (int x = std::max(0, -dx); x < columns && x + dx < columns; ++x) {
                    const std::size_t a = static_cast<std::size_t>(y) * columns + x;
                    const std::size_t b = static_cast<std::size_t>(y + dy) * columns + x + dx;
                    const double difference = truth[a] - truth[b];
                    // NaN (unknown) fails this comparison too.
                    if (!(std::abs(difference) >= margin)) continue;
                    ++score.pairs;
                    const double guess = estimate[a] - estimate[b];
                    if (guess == 0)
                        score.right += 0.5;
                    else if ((guess > 0) == (difference > 0))
                        score.right += 1;
                }
            }
        }
    }
    return score;
}

}  // namespace kalo::bench
