// The reader thread ("packetDistributorThread") and the decoder thread
// ("videoDecodeThread"). They never sleep to poll a handover: pause, pacing and the wait
// for the end of the stream are waits on the engine's wake condition, which a stop, a
// resume or the end signals; the stop of the decoder is a join. Every wait is bounded
// (50 ms for a pause, one frame for pacing, 100 ms in the packet queue), so a flag written
// without a signal is still seen within about 100 ms.
#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "player/ffmpeg_helper.h"

namespace {

constexpr std::uint32_t pausePollMs = 50;
constexpr std::uint32_t endOfInputWaitMs = 100;

// Asks a running thread to stop. A thread that has already stopped keeps its Stopped: a
// plain store here could overwrite it after the thread's last word, and whoever waits for
// Stopped would then wait forever.
void requestStop(std::atomic<ThreadState>& state) {
    ThreadState running = ThreadState::Running;
    state.compare_exchange_strong(running, ThreadState::StopRequested);
}

}  // namespace

bool FFmpegHelper::startReader() {
    readerThread = SDL_CreateThread(readerEntry, "packetDistributorThread", this);
    return readerThread != nullptr;
}

void FFmpegHelper::beginRun() {
    SDL_LockMutex(mutex);
    runEpoch = pictureEpoch;
    SDL_UnlockMutex(mutex);
    runShowedPicture = false;
    sourceCallsStopped = false;
    readerState = ThreadState::Running;
    decoderState = ThreadState::Running;
}

void FFmpegHelper::wakeThreads() {
    SDL_LockMutex(wakeMutex);
    SDL_CondBroadcast(wakeCondition);
    SDL_UnlockMutex(wakeMutex);
}

// Whoever changes what `done` reads and then calls wakeThreads cannot be missed: the
// check and the wait happen under `wakeMutex`, which wakeThreads takes to signal.
template <typename Done>
void FFmpegHelper::waitForWake(std::uint32_t milliseconds, Done done) {
    SDL_LockMutex(wakeMutex);
    if (!done()) SDL_CondWaitTimeout(wakeCondition, wakeMutex, milliseconds);
    SDL_UnlockMutex(wakeMutex);
}

// The reader stops the decoder before it ends, so joining the reader joins both. A reader
// waiting for the source gives up within a few milliseconds, however long the source takes.
void FFmpegHelper::stopThreads() {
    requestStop(readerState);
    requestStop(decoderState);
    sourceCallsStopped = true;
    wakeThreads();
    if (readerThread) {
        SDL_WaitThread(readerThread, nullptr);
        readerThread = nullptr;
    }
}

bool FFmpegHelper::waitForPicture(std::uint32_t limitMs) {
    const Uint32 start = SDL_GetTicks();
    SDL_LockMutex(mutex);
    while (!runShowedPicture && !ended && decoderState != ThreadState::Stopped) {
        const Uint32 elapsed = SDL_GetTicks() - start;
        if (elapsed >= limitMs) break;
        SDL_CondWaitTimeout(pictureShown, mutex, limitMs - elapsed);
    }
    const bool shown = runShowedPicture;
    SDL_UnlockMutex(mutex);
    return shown;
}

int FFmpegHelper::readerEntry(void* engine) { return static_cast<FFmpegHelper*>(engine)->readerLoop(); }

int FFmpegHelper::decoderEntry(void* engine) { return static_cast<FFmpegHelper*>(engine)->decoderLoop(); }

int FFmpegHelper::readerLoop() {
    const std::shared_ptr<PacketQueue> queue = packetQueue;
    queue->flush();
    decoderThread = SDL_CreateThread(decoderEntry, "videoDecodeThread", this);
    if (!decoderThread) requestStop(readerState);

    auto stopping = [this] { return readerState == ThreadState::StopRequested; };
    while (!stopping()) {
        if (ended) {
            requestStop(readerState);
            break;
        }
        if (runShowedPicture && paused) {
            waitForWake(pausePollMs, [&] { return stopping() || !paused; });
            continue;
        }
        const int result = av_read_frame(formatContext, packet);
        // A read given up for the stop is no end of the input.
        if (result == AVERROR_EXIT && stopping()) break;
        // A read error of a damaged file ends the input like the end of the file does;
        // retrying it would only repeat the error.
        const bool endOfInput = result < 0 && result != AVERROR(EAGAIN);
        readEof = endOfInput;
        if (result >= 0) {
            if (packet->stream_index == videoIndex) queue->push(*this, packet);
            av_packet_unref(packet);  // other streams, or a packet a seek made stale
        }
        waitFirstPacket = false;
        if (endOfInput) {
            queue->setEndOfFile();
            // Nothing more to read: wait for the decoder's end (or a stop).
            waitForWake(endOfInputWaitMs, [&] { return stopping() || ended; });
        } else if (result == AVERROR(EAGAIN)) {
            SDL_Delay(1);  // the demuxer asks to be called again; nothing to wait for
        }
    }

    queue->flush();
    if (decoderThread) {
        requestStop(decoderState);
        queue->signal();  // a pop waiting on the empty queue returns at once
        wakeThreads();
        SDL_WaitThread(decoderThread, nullptr);
        decoderThread = nullptr;
    }
    readerState = ThreadState::Stopped;
    return 0;
}

int FFmpegHelper::decoderLoop() {
    const std::shared_ptr<PacketQueue> queue = packetQueue;
    AVPacket* pending = av_packet_alloc();
    AVFrame* decoded = av_frame_alloc();
    AVFrame* scratch = av_frame_alloc();  // the filtered form of `decoded`
    AVFrame* passed = av_frame_alloc();   // the last picture an exact seek passed over
    auto stopping = [this] { return decoderState == ThreadState::StopRequested; };
    playbackClock.restart();  // a new run (an opening, a seek, a replay) starts on time

    // No wait for the reader's first packet: an empty queue's pop waits on the queue's
    // condition, which the reader's first push signals.
    while (pending && decoded && scratch && passed && videoDecoder) {
        if (stopping() || ended) break;
        if (!waitWhilePaused()) break;

        const PacketQueue::PopResult got = queue->pop(*this, pending);
        if (got == PacketQueue::PopResult::Retry) continue;
        if (stopping()) break;
        if (got == PacketQueue::PopResult::Empty) {
            if (!queue->endOfFile()) {
                // The reader is stopping; it asks this thread to stop next.
                waitForWake(pausePollMs, stopping);
                continue;
            }
            // End of the stream: show every picture the decoder still holds, then end.
            avcodec_send_packet(videoDecoder, nullptr);
            if (receivePictures(decoded, scratch, passed) == DecodeStep::Stop) break;
            // An exact seek that found no picture at or after its frame shows the last one.
            if (!runShowedPicture && passed->data[0] && !showPicture(passed, scratch)) break;
            markEnded();
            break;
        }

        int result = avcodec_send_packet(videoDecoder, pending);
        if (result == AVERROR(EAGAIN)) {
            if (receivePictures(decoded, scratch, passed) == DecodeStep::Stop) break;
            result = avcodec_send_packet(videoDecoder, pending);
        }
        av_packet_unref(pending);
        if (result < 0) continue;  // a packet the decoder refuses is skipped
        if (receivePictures(decoded, scratch, passed) == DecodeStep::Stop) break;
    }

    queue->signal();
    av_frame_free(&passed);
    av_frame_free(&scratch);
    av_frame_free(&decoded);
    av_packet_free(&pending);
    SDL_LockMutex(mutex);
    decoderState = ThreadState::Stopped;
    SDL_CondBroadcast(pictureShown);  // nobody waits for a picture that will not come
    SDL_UnlockMutex(mutex);
    wakeThreads();
    return 0;
}

// Decoding errors are reported and skipped: the next packets usually decode again (a
// damaged stretch of a file), and the end of the stream still ends playback.
FFmpegHelper::DecodeStep FFmpegHelper::receivePictures(AVFrame* decoded, AVFrame* scratch, AVFrame* passed) {
    for (;;) {
        const int result = avcodec_receive_frame(videoDecoder, decoded);
        if (result == AVERROR(EAGAIN)) return DecodeStep::NeedInput;
        if (result == AVERROR_EOF) return DecodeStep::Drained;
        if (result < 0) {
            std::fputs("Error during decoding\n", stderr);
            return DecodeStep::NeedInput;
        }
        if (passOver(decoded, passed)) {
            // Not shown, so not paced either: the picture asked for comes as soon as it can.
            if (decoderState == ThreadState::StopRequested) return DecodeStep::Stop;
            continue;
        }
        // A seek has moved on from this run: nothing it decodes may be shown any more, and
        // the threads are about to be restarted.
        if (!showPicture(decoded, scratch)) return DecodeStep::Stop;
        if (pacing) {
            AVRational rate = videoDecoder->framerate;
            if (rate.num == 0) rate = videoStream->avg_frame_rate;
            const float fps = rate.den != 0 ? static_cast<float>(rate.num) / static_cast<float>(rate.den) : 0.0f;
            const int wait = playbackClock.shown(fps, SDL_GetTicks());
            latePictures = playbackClock.latePictures();
            pacedPictures = playbackClock.shownPictures();
            sleepUnlessStopped(wait);
        }
        if (decoderState == ThreadState::StopRequested) return DecodeStep::Stop;
        if (!waitWhilePaused()) return DecodeStep::Stop;
    }
}

// Until an exact seek's run has shown its first picture, pictures before the frame it asked
// for are decoded (they lead from the key frame to it) but not shown.
bool FFmpegHelper::passOver(AVFrame* decoded, AVFrame* passed) {
    if (firstShownFrame < 0 || runShowedPicture) return false;
    const std::int64_t stamp = decoded->pts != AV_NOPTS_VALUE ? decoded->pts : decoded->best_effort_timestamp;
    if (stamp == AV_NOPTS_VALUE) return false;  // no time to judge it by: shown
    if (stamp >= streamStart && timing.nearestFrame(stamp - streamStart) >= firstShownFrame) return false;
    av_frame_unref(passed);
    av_frame_move_ref(passed, decoded);
    return true;
}

// The filter runs before `mutex` is taken: the render step on the main thread only ever
// waits for the hand-over, never for a filter graph.
bool FFmpegHelper::showPicture(AVFrame* decoded, AVFrame* scratch) {
    if (beforePicturePublished) beforePicturePublished();
    if (!waitForConditioning()) {
        av_frame_unref(decoded);
        return false;
    }
    const int index = activeFilter;
    const std::uint64_t selection = filterSelection;
    const bool filtered = runFilter(decoded, index, scratch, "Filter frame error!\n");

    // The 3D view of the picture as it will be shown (after the look), made here with the
    // picture so that the main thread only uploads it.
    SDL_LockMutex(mutex);
    const std::string options = viewOptions;
    const std::uint64_t optionsSerial = viewSerial;
    SDL_UnlockMutex(mutex);
    bool viewed = false;
    if (!options.empty()) viewed = renderDecoderView(filtered ? scratch : decoded, options, decoderViewFrame);

    SDL_LockMutex(mutex);
    if (runEpoch != pictureEpoch) {
        SDL_UnlockMutex(mutex);
        av_frame_unref(decoded);
        av_frame_unref(scratch);
        av_frame_unref(decoderViewFrame);
        return false;
    }
    av_frame_unref(frame);
    av_frame_move_ref(frame, decoded);
    if (filtered && selection == filterSelection) {
        av_frame_unref(filteredFrame);
        av_frame_move_ref(filteredFrame, scratch);
        refilter = false;
    } else if (showsFiltered(index)) {
        // No filtered form for this picture (graph still building, or the selection moved
        // on): an older picture's filtered form must not stand in for it.
        av_frame_unref(filteredFrame);
    }
    av_frame_unref(scratch);
    ++pictureSerial;
    if (!options.empty() && optionsSerial == viewSerial) {
        // A view that failed shows the picture in 2D rather than an older picture's view.
        av_frame_unref(viewFrame);
        if (viewed) av_frame_move_ref(viewFrame, decoderViewFrame);
        viewMadeForPicture = pictureSerial;
        viewMadeForOptions = optionsSerial;
    }
    av_frame_unref(decoderViewFrame);
    // Convert here rather than in the render step when the picture needs it, so that the
    // main thread only uploads.
    const bool showFiltered = showsFiltered(activeFilter) && filteredFrame->data[0];
    if (viewOptions.empty()) uploadablePicture(showFiltered ? filteredFrame : frame);
    const std::int64_t stamp = frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
    // Position first, then the flags that announce the picture: whoever sees them sees the
    // picture's own position.
    if (stamp != AV_NOPTS_VALUE && stamp >= streamStart) {
        position = timing.nearestFrame(stamp - streamStart) + 1;
    }
    pictureReady = true;
    runShowedPicture = true;
    thumbPending = false;
    seekRequested = false;  // the first picture after a seek is here
    SDL_CondBroadcast(pictureShown);
    SDL_UnlockMutex(mutex);
    return true;
}

// The build takes milliseconds and starts with the file's opening, before the first
// packet is read: the wait is short, and a stop ends it.
bool FFmpegHelper::waitForConditioning() {
    auto stopping = [this] { return decoderState == ThreadState::StopRequested; };
    while (conditioningBuilding && !stopping()) {
        waitForWake(pausePollMs, [&] { return stopping() || !conditioningBuilding; });
    }
    return !stopping();
}

void FFmpegHelper::markEnded() {
    SDL_LockMutex(mutex);
    // A run a seek has left behind does not end the playback the seek is starting.
    if (runEpoch == pictureEpoch) {
        ended = true;
        seekRequested = false;
        // How well the preview kept the clip's rate, for whoever watches the console.
        if (pacing && pacedPictures > 0) {
            std::printf("Preview reached the end: %llu pictures shown, %llu of them late\n",
                        static_cast<unsigned long long>(pacedPictures.load()),
                        static_cast<unsigned long long>(latePictures.load()));
            std::fflush(stdout);
        }
    }
    SDL_CondBroadcast(pictureShown);
    SDL_UnlockMutex(mutex);
    wakeThreads();  // the reader waits for the end
}

// Until this run has shown a picture the decoder works even while paused: the picture of
// a new file, a seek or a replay must appear.
bool FFmpegHelper::waitWhilePaused() {
    auto stopping = [this] { return decoderState == ThreadState::StopRequested; };
    // After a pause the pictures are due from the moment playback goes on.
    if (runShowedPicture && paused) playbackClock.restart();
    while (runShowedPicture && paused && !stopping()) {
        waitForWake(pausePollMs, [&] { return stopping() || !paused; });
    }
    return !stopping();
}

void FFmpegHelper::sleepUnlessStopped(int milliseconds) {
    if (milliseconds <= 0) return;
    const Uint32 deadline = SDL_GetTicks() + static_cast<Uint32>(milliseconds);
    SDL_LockMutex(wakeMutex);
    while (decoderState != ThreadState::StopRequested) {
        const auto left = static_cast<std::int32_t>(deadline - SDL_GetTicks());
        if (left <= 0) break;
        SDL_CondWaitTimeout(wakeCondition, wakeMutex, static_cast<Uint32>(left));
    }
    SDL_UnlockMutex(wakeMutex);
}
