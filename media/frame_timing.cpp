/*
 * Converts between frame numbers and time-base ticks through one ratio, frames per tick = (tb.num
 * * fr.num) / (tb.den * fr.den). Every conversion returns 0 when the timing is invalid.
 * countFrames takes the frame count from the stream's count and duration, or from the container
 * duration. buildSeekPoints lays the seek grid out in ticks, and seekPointAtOrBefore looks a tick
 * up in it.
 */
#include "media/frame_timing.h"

#include <iterator>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

namespace kalo {
namespace {

bool positive(AVRational value) { return value.num > 0 && value.den > 0; }

// tb.num * fr.num and tb.den * fr.den: products of two positive int32 values, which fit an
// int64; av_rescale_rnd then multiplies in 128 bits.
std::int64_t framesPerTickNumerator(const FrameTiming& t) { return std::int64_t(t.timeBase.num) * t.frameRate.num; }
std::int64_t framesPerTickDenominator(const FrameTiming& t) { return std::int64_t(t.timeBase.den) * t.frameRate.den; }

std::int64_t framesToTicksRounded(const FrameTiming& t, std::int64_t frames, AVRounding rounding) {
    if (!t.valid()) return 0;
    // Example: time base 1/90000, rate 30000/1001 gives 90090000/30000, so one frame is 3003
    // ticks.
    return av_rescale_rnd(frames, framesPerTickDenominator(t), framesPerTickNumerator(t), rounding);
}

std::int64_t ticksToFramesRounded(const FrameTiming& t, std::int64_t ticks, AVRounding rounding) {
    if (!t.valid()) return 0;
    return av_rescale_rnd(ticks, framesPerTickNumerator(t), framesPerTickDenominator(t), rounding);
}

}  // namespace

FrameTiming FrameTiming::of(AVRational timeBase, AVRational realFrameRate, AVRational averageFrameRate) {
    FrameTiming timing;
    timing.timeBase = timeBase;
    timing.frameRate = positive(realFrameRate) ? realFrameRate : averageFrameRate;
    return timing;
}

bool FrameTiming::valid() const { return positive(timeBase) && positive(frameRate); }

std::int64_t FrameTiming::ticksPerFrame() const { return framesToTicksRounded(*this, 1, AV_ROUND_ZERO); }

// Rounded up, so that converting the result back with ticksToFrames gives `frame` again
// whenever a frame lasts at least one tick.
std::int64_t FrameTiming::framesToTicks(std::int64_t frame) const {
    // Example: time base 1/1000 at 30/1. Frame 1 starts at 33.33 ticks, rounded up to 34, and 34
    // ticks back to frames gives 1.02, truncated to 1. Rounding down to 33 would give 0.99, that
    // is frame 0.
    return framesToTicksRounded(*this, frame, AV_ROUND_UP);
}

std::int64_t FrameTiming::ticksToFrames(std::int64_t ticks) const {
    return ticksToFramesRounded(*this, ticks, AV_ROUND_ZERO);
}

std::int64_t FrameTiming::nearestFrame(std::int64_t ticks) const {
    // AV_ROUND_NEAR_INF takes halves away from zero: at 1/1000 and 30/1, tick 50 is 1.5 frames and
    // gives 2.
    return ticksToFramesRounded(*this, ticks, AV_ROUND_NEAR_INF);
}

FrameCount countFrames(const FrameTiming& timing, std::int64_t streamFrames, std::int64_t streamDuration,
                       std::int64_t containerMicroseconds) {
    FrameCount count;
    if (!timing.valid()) {
        // Without a usable clock only the stream's own count is known, and no grid.
        count.totalFrames = streamFrames > 0 ? streamFrames : 0;
        return count;
    }
    if (streamFrames > 0) {
        // The duration wins over the count for the total. Example: 900900 ticks at 1/90000 and
        // 30000/1001 is 300 frames.
        count.totalFrames = streamDuration > 0 ? timing.ticksToFrames(streamDuration) : streamFrames;
        count.gridFrames = streamFrames;
        return count;
    }
    if (containerMicroseconds >= 1000) {  // at least one millisecond
        const AVRational rate = timing.frameRate;
        count.totalFrames =
            av_rescale_rnd(containerMicroseconds, rate.num, std::int64_t(rate.den) * AV_TIME_BASE, AV_ROUND_ZERO);
        count.gridFrames = count.totalFrames;
    }
    return count;
}

std::set<std::int64_t> buildSeekPoints(const FrameTiming& timing, std::int64_t gridFrames) {
    std::set<std::int64_t> points;
    if (!timing.valid()) return points;
    // Points go at frames 0, 30, 60 and so on, and a gridFrames of 0 or less gives none. The set
    // keeps one copy when frames share a tick. At time base 1/1 and rate 1000/1, frames 30 and 60
    // both round up to tick 1.
    for (std::int64_t frame = 0; frame < gridFrames; frame += seekPointSpacing) {
        points.insert(timing.framesToTicks(frame));
    }
    return points;
}

std::int64_t seekPointAtOrBefore(const std::set<std::int64_t>& points, std::int64_t ticks) {
    // Example: points {0, 3003, 6006} and ticks 5000. upper_bound finds 6006, and the point before
    // it is 3003.
    auto above = points.upper_bound(ticks);
    if (above == points.begin()) return *above;
    return *std::prev(above);
}

}  // namespace kalo
