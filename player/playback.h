#pragma once
// The decoder thread ("videoDecodeThread") and the schedule of the pictures it shows. It
// takes packets from the packet queue, decodes them, passes over the pictures before an
// exact seek's frame, hands every other picture to its PictureSink and then keeps the
// clip's own rate (pacing); once the run has shown a picture it waits while paused. It
// counts the pictures that came more than a frame period late. Playback also owns the run's
// PlaybackFlags and the ThreadWake that the reader and the decoder wait on.
//
// Threads: start, requestStop, join and the setters run on the main thread; the decoder
// never sleeps to poll a hand-over: pause and pacing are bounded waits on the wake-up (50 ms
// for a pause, one frame for pacing), and the queue's waits end within 100 ms, so a stop is
// seen within about 100 ms.
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>

extern "C" {
#include <libavutil/rational.h>
}

#include "media/frame_timing.h"
#include "player/packet_queue.h"
#include "player/playback_clock.h"
#include "player/playback_flags.h"
#include "player/thread_wake.h"

struct AVCodecContext;
struct AVFrame;

class Playback {
public:
    // What the decoder thread does with the pictures it decodes (on that thread).
    class PictureSink {
    public:
        virtual ~PictureSink() = default;
        // Shows `decoded` at one-based frame `position` (-1: unknown), with `scratch` for
        // its filtered form. False (picture dropped) when a seek made this run stale.
        virtual bool show(AVFrame* decoded, AVFrame* scratch, std::int64_t position) = 0;
        // The stream is fully shown. True when this run is still the current one.
        virtual bool end() = 0;
        // The decoder has stopped: nobody may wait for a picture from it any more.
        virtual void stopped() = 0;
    };

    // What one run of the decoder thread works with; it does not change while it runs.
    struct Run {
        PictureSink* sink = nullptr;
        AVCodecContext* decoder = nullptr;
        std::shared_ptr<PacketQueue> packets;
        AVRational streamRate{0, 1};  // the rate when the decoder knows none
        kalo::FrameTiming timing;
        std::int64_t streamStart = 0;  // the video stream's first tick
        // The run shows nothing before this frame (-1: from the first picture decoded).
        std::int64_t firstShownFrame = -1;
    };

    Playback() = default;
    ~Playback();
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    // Starts the decoder thread for `run`. False when no thread could be made.
    bool start(const Run& run);
    // Asks the decoder to stop and wakes it; join waits for it.
    void requestStop();
    void join();

    PlaybackFlags& flags() { return flags_; }
    const PlaybackFlags& flags() const { return flags_; }
    ThreadWake& wake() { return wake_; }

    // Stores the pause and wakes the threads, so that a resume starts at once.
    void setPaused(bool paused);
    // Off: the decoder does not sleep between pictures (used to measure decoding speed).
    void setPacing(bool on) { pacing_ = on; }
    bool pacing() const { return pacing_; }
    // Pictures shown with pacing on, and those of them that came more than a frame period
    // after they were due (each one a picture the viewer missed).
    std::uint64_t pacedPictures() const { return pacedPictures_; }
    std::uint64_t latePictures() const { return latePictures_; }
    // The next source's lateness is its own (no thread running).
    void forgetLateness();

private:
    enum class DecodeStep {
        NeedInput,  // the decoder wants the next packet
        Drained,    // the decoder has given its last picture
        Stop,       // a stop was requested
    };

    static int entry(void* playback);
    int loop();
    bool stopping() const { return flags_.decoderState == ThreadState::StopRequested; }
    // Takes every picture the decoder has ready and shows each in turn, paced (the ones an
    // exact seek passes over are kept in `passed` instead).
    DecodeStep receivePictures(AVFrame* decoded, AVFrame* scratch, AVFrame* passed);
    // Whether `decoded` comes before the frame an exact seek asked for; then it is moved
    // into `passed`.
    bool passOver(AVFrame* decoded, AVFrame* passed);
    std::int64_t frameNumberOf(const AVFrame* picture) const;
    void pace();
    void markEnded();
    bool waitWhilePaused();

    PlaybackFlags flags_;
    ThreadWake wake_;
    SDL_Thread* thread_ = nullptr;
    Run run_;              // set by start while no thread runs
    PlaybackClock clock_;  // the decoder thread's schedule of its pictures
    std::atomic<bool> pacing_{true};
    std::atomic<std::uint64_t> pacedPictures_{0};
    std::atomic<std::uint64_t> latePictures_{0};
};
