#include "player/playback_clock.h"

#include <cmath>

int PlaybackClock::shown(float fps, std::uint32_t nowMs) {
    ++shown_;
    if (!(fps > 0.0f)) {
        started_ = false;
        return 0;
    }
    const double period = 1000.0 / static_cast<double>(fps);
    if (!started_) {
        started_ = true;
        anchorMs_ = nowMs;
        sinceAnchor_ = 0;
    } else {
        ++sinceAnchor_;
        // Unsigned difference: right across the counter's wrap.
        const double elapsed = static_cast<double>(static_cast<std::uint32_t>(nowMs - anchorMs_));
        if (elapsed > static_cast<double>(sinceAnchor_ + 1) * period) {
            ++late_;
            anchorMs_ = nowMs;
            sinceAnchor_ = 0;
        }
    }
    const double elapsed = static_cast<double>(static_cast<std::uint32_t>(nowMs - anchorMs_));
    const double wait = static_cast<double>(sinceAnchor_ + 1) * period - elapsed;
    // Rounded down: never past the due time; the schedule keeps the fractions.
    return wait > 0.0 ? static_cast<int>(std::floor(wait)) : 0;
}
