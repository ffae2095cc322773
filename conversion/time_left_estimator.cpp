#include "conversion/time_left_estimator.h"

#include "config/json_base.h"

void TimeLeftEstimator::reset(bool continuing) {
    *this = TimeLeftEstimator();
    firstCountIsBase_ = continuing;
}

void TimeLeftEstimator::observe(std::int64_t frames, std::int64_t totalPlusOne) {
    ++polls_;
    ++pollsSinceChange;
    if (frames < 0 || frames == lastFrames) return;
    if (frames < lastFrames || (frames > 0 && firstCountIsBase_)) {
        firstCountIsBase_ = false;
        lastFrames = frames;
        pollsSinceChange = 0;
        seen_.assign(1, {polls_, frames});
        return;
    }
    // The rate from the oldest change still inside the window (at least the one before
    // this), in frames per poll; the frames left at that rate, in seconds.
    const auto window = static_cast<std::int64_t>(windowSeconds / pollSeconds);
    while (seen_.size() > 1 && polls_ - seen_[1].first >= window) seen_.pop_front();
    const auto& [since, framesThen] = seen_.front();
    const double rate = static_cast<double>(frames - framesThen) / static_cast<double>(polls_ - since);
    estimate = static_cast<float>(static_cast<double>(totalPlusOne - frames) / rate * pollSeconds);
    pollsAtChange = pollsSinceChange;
    lastFrames = frames;
    pollsSinceChange = 0;
    seen_.emplace_back(polls_, frames);
}

std::uint64_t TimeLeftEstimator::secondsLeft() const {
    if (!(estimate > 0.0f)) return 0;   // below zero, zero, or not a number
    constexpr float ceiling = 1.0e12f;  // beyond any real job; keeps the conversion defined
    return static_cast<std::uint64_t>(estimate < ceiling ? estimate : ceiling);
}

std::string timeLeftPhrase(std::uint64_t seconds) {
    if (seconds < 60) {
        return otherText("KALO_LEFT") + std::to_string(seconds) + otherText("KALO_SECONDS");
    }
    if (seconds < 3600) {
        return otherText("KALO_LEFT") + std::to_string(seconds / 60) + otherText("KALO_MINUTES");
    }
    return otherText("KALO_LEFT") + std::to_string(seconds / 3600) + otherText("KALO_HOUR");
}
