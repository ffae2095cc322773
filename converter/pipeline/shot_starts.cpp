#include "converter/pipeline/shot_starts.h"

#include <algorithm>

namespace kalo::converter {

void ShotStarts::note(std::int64_t us) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (starts_.empty() || us > starts_.back()) starts_.push_back(us);
}

std::optional<std::int64_t> ShotStarts::latestAtOrBefore(std::int64_t us) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), us);
    if (after == starts_.begin()) return std::nullopt;
    return *std::prev(after);
}

void ShotStarts::forgetBefore(std::int64_t us) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), us);
    if (after == starts_.begin()) return;
    starts_.erase(starts_.begin(), std::prev(after));
}

}  // namespace kalo::converter
