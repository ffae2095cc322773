#pragma once
// An estimate of the time a job still needs, from the frame counts that the progress polls
// see (one poll every pollSeconds): the frames left at the rate of the last windowSeconds.
// A rate over half a minute follows a lasting change (another program starts, a harder
// scene) within seconds, yet a few slow or fast polls do not make the figure jump: an
// average of each poll's own rate did, by half and more, on a machine with other work.
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

class TimeLeftEstimator {
public:
    static constexpr double pollSeconds = 0.5;
    static constexpr double windowSeconds = 30.0;

    std::int64_t lastFrames = 0;  // frame count at the last poll that saw a change
    float estimate = 0.0f;        // seconds; may fall below zero when the count passes the total
    int pollsAtChange = 0;        // polls the last change took
    int pollsSinceChange = 0;     // polls since the last change

    // Back to the state before a job's first poll. A job that continues an interrupted one
    // starts its count where that one stopped: its first count is the base, not progress.
    void reset(bool continuing = false);

    // One poll's frame count (-1: none read) against the expected total + 1. A count that
    // did not change leaves the estimate as it is; a count that went back (a new count, or a
    // glitch) becomes the new base without touching the estimate.
    void observe(std::int64_t frames, std::int64_t totalPlusOne);

    // Whole seconds left: the estimate truncated, 0 when it is below zero.
    std::uint64_t secondsLeft() const;

private:
    std::int64_t polls_ = 0;                                          // polls seen since the reset
    bool firstCountIsBase_ = false;                                   // a continued job's first count
    std::deque<std::pair<std::int64_t, std::int64_t>> seen_{{0, 0}};  // (poll, frames) at changes
};

// "剩余<n> 秒钟." below a minute, "剩余<n> 分钟." below an hour, else "剩余<n> 小时.", with
// the texts KALO_LEFT, KALO_SECONDS, KALO_MINUTES and KALO_HOUR of the UI document.
std::string timeLeftPhrase(std::uint64_t seconds);
