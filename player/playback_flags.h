#pragma once
// The flags of one run of the preview's threads (the reader and the decoder, started
// together by an opening, a seek or a replay), which they, the packet queue and the main
// thread share. They are atomics because no lock orders them; each is written where its
// comment says. Playback owns them and lends them to the reader and the picture hand-over.
#include <atomic>

#include "player/thread_state.h"

struct PlaybackFlags {
    std::atomic<bool> ended{false};          // decoder: the stream is fully shown; main clears
    std::atomic<bool> paused{false};         // main: playback waits on the last picture
    std::atomic<bool> seekRequested{false};  // main sets; decoder clears with the first
                                             // picture after the seek
    std::atomic<bool> showedPicture{false};  // decoder: this run has published its first
                                             // picture; main clears before a run
    // Main sets Running before a run and asks for the stop (requestStop), the decoder first;
    // each thread writes its own Stopped last, the reader after the decoder's.
    std::atomic<ThreadState> readerState{ThreadState::Running};
    std::atomic<ThreadState> decoderState{ThreadState::Running};
};

// Asks a running thread to stop. A thread that has already stopped keeps its Stopped: a
// plain store here could overwrite it after the thread's last word, and whoever waits for
// Stopped would then wait forever.
inline void requestStop(std::atomic<ThreadState>& state) {
    ThreadState running = ThreadState::Running;
    state.compare_exchange_strong(running, ThreadState::StopRequested);
}
