#pragma once
// The wake-up the preview's worker threads wait on: the reader's and the decoder's waits for
// a resume and for the end of the input, the decoder's wait for the conditioning graph and
// its pacing sleep. A stop, a resume, the end of playback and a finished conditioning graph
// call wakeAll. Every wait is bounded, so a flag changed without a wake-up is still seen
// within that bound. The lock is taken only inside these members, never while another lock
// is held, and the conditions checked under it read atomics only.
#include <SDL.h>

#include <cstdint>

class ThreadWake {
public:
    ThreadWake();
    ~ThreadWake();
    ThreadWake(const ThreadWake&) = delete;
    ThreadWake& operator=(const ThreadWake&) = delete;

    void wakeAll();

    // Waits at most `milliseconds` unless `done` holds already. A change to what `done`
    // reads followed by wakeAll is never missed: the check and the wait happen under the
    // lock that wakeAll takes.
    template <typename Done>
    void waitFor(std::uint32_t milliseconds, Done done) {
        SDL_LockMutex(mutex_);
        if (!done()) SDL_CondWaitTimeout(cond_, mutex_, milliseconds);
        SDL_UnlockMutex(mutex_);
    }

    // Sleeps `milliseconds`, or less once `stop` holds after a wake-up.
    template <typename Stop>
    void sleep(int milliseconds, Stop stop) {
        if (milliseconds <= 0) return;
        const Uint32 deadline = SDL_GetTicks() + static_cast<Uint32>(milliseconds);
        SDL_LockMutex(mutex_);
        while (!stop()) {
            const auto left = static_cast<std::int32_t>(deadline - SDL_GetTicks());
            if (left <= 0) break;
            SDL_CondWaitTimeout(cond_, mutex_, static_cast<Uint32>(left));
        }
        SDL_UnlockMutex(mutex_);
    }

private:
    SDL_mutex* mutex_ = nullptr;
    SDL_cond* cond_ = nullptr;
};
