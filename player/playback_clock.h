#pragma once
// When each shown picture is due at the clip's own rate. Pacing against this schedule,
// rather than sleeping a frame period minus the time measured around one picture, keeps the
// rate whatever is spent between pictures (feeding the decoder, the colour look, the 3D
// view) and does not run fast by the milliseconds a per-picture delay rounds away. A
// picture shown more than a frame period after it was due is counted late and the schedule
// starts again from it, so that a slow stretch is not made up for by rushing what follows.
// Used by the decoder thread only.
#include <cstdint>

class PlaybackClock {
public:
    // The next picture shown starts a new schedule: a new run, a seek, the end of a pause.
    void restart() { started_ = false; }
    // A picture was shown at `nowMs` (any millisecond counter that wraps like SDL_GetTicks);
    // returns the milliseconds to wait until the next picture is due, 0 when it is due
    // already or the rate is unknown (`fps` not above 0).
    int shown(float fps, std::uint32_t nowMs);

    std::uint64_t shownPictures() const { return shown_; }
    std::uint64_t latePictures() const { return late_; }

private:
    bool started_ = false;
    std::uint32_t anchorMs_ = 0;  // when the schedule's first picture was shown
    std::uint64_t sinceAnchor_ = 0;
    std::uint64_t shown_ = 0;
    std::uint64_t late_ = 0;
};
