/*
 * Turns the console's status row into progress readings for the converter screen and keeps the
 * last reading, so each poll and the job end build on it. The 500 ms SDL timer only raises
 * progressPollDue; the reading itself happens in the screen's frame loop. beginJob must run before
 * a job's first poll so that no counts or finished state carry over.
 */
#include "conversion/progress_monitor.h"

#include <algorithm>

std::atomic<bool> progressPollDue{false};

ProgressReading ProgressMonitor::beginJob(bool continuing) {
    timeLeft.reset(continuing);
    console.buffer.clear();
    last_ = ProgressReading{};
    return last_;
}

std::string ProgressMonitor::timeLeftText(std::int64_t frames, std::int64_t totalPlusOne) {
    timeLeft.observe(frames, totalPlusOne);
    return timeLeftPhrase(timeLeft.secondsLeft());
}

ProgressReading ProgressMonitor::poll(std::uint64_t totalFrames) {
    console.read();
    const std::int64_t frames = console.readFrameCount();
    ProgressReading reading = readProgress(frames, totalFrames);
    // Once a poll of this job passed 95 % the job stays finished; a later row without a
    // count (a warning line) does not take that back.
    if (reading.finished) {
        // SDL ticks of the poll that passed 95 %.
        reading.finishedAt = SDL_GetTicks();
    } else {
        reading.finished = last_.finished;
        reading.finishedAt = last_.finishedAt;
    }
    // This is the total plus one in signed form, the same denominator readProgress uses: 1000
    // frames give 1001. The cap keeps the +1 from overflowing.
    const std::int64_t totalPlusOne =
        static_cast<std::int64_t>(std::min<std::uint64_t>(totalFrames, INT64_MAX - 1)) + 1;
    const std::string timeText = timeLeftText(frames, totalPlusOne);
    // This is read after timeLeftText has observed this poll's count.
    reading.secondsLeft = timeLeft.secondsLeft();
    reading.text = std::to_string(reading.percent) + "% " + timeText;
    last_ = reading;
    return reading;
}

ProgressReading ProgressMonitor::endJob(JobOutcome outcome) {
    ProgressReading reading = last_;
    reading.text.clear();
    if (outcome == JobOutcome::Completed) {
        reading.progress = 1.0f;
        reading.shown = 1.0f;
        reading.percent = 100;
        reading.finished = true;
        reading.finishedAt = SDL_GetTicks();
    } else {
        // A failed or stopped job loses the finished state even when an earlier poll had passed 95
        // %.
        reading.finished = false;
        reading.finishedAt = 0;
    }
    last_ = reading;
    return reading;
}

namespace {

// Runs on SDL's timer thread, hence the atomic flag. Returning the interval keeps the timer
// repeating.
Uint32 raisePollDue(Uint32 interval, void*) {
    progressPollDue = true;
    return interval;
}

}  // namespace

SDL_TimerID startProgressPollTimer() { return SDL_AddTimer(500, raisePollDue, nullptr); }

void stopProgressPollTimer(SDL_TimerID timer) {
    // A zero id from a failed start is skipped.
    if (timer) SDL_RemoveTimer(timer);
}
