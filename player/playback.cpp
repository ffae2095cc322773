#include "player/playback.h"

#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

constexpr std::uint32_t pausePollMs = 50;

std::int64_t stampOf(const AVFrame* picture) {
    return picture->pts != AV_NOPTS_VALUE ? picture->pts : picture->best_effort_timestamp;
}

}  // namespace

Playback::~Playback() {
    requestStop();
    join();
}

bool Playback::start(const Run& run) {
    run_ = run;
    thread_ = SDL_CreateThread(entry, "videoDecodeThread", this);
    return thread_ != nullptr;
}

void Playback::requestStop() {
    ::requestStop(flags_.decoderState);
    wake_.wakeAll();
}

void Playback::join() {
    if (thread_) {
        if (run_.packets) run_.packets->signal();  // a pop waiting on the empty queue returns at once
        SDL_WaitThread(thread_, nullptr);
        thread_ = nullptr;
    }
    run_ = Run{};  // nothing of the source is held past its run
}

void Playback::setPaused(bool paused) {
    flags_.paused = paused;
    wake_.wakeAll();
}

void Playback::forgetLateness() {
    clock_ = PlaybackClock{};
    pacedPictures_ = 0;
    latePictures_ = 0;
}

int Playback::entry(void* playback) { return static_cast<Playback*>(playback)->loop(); }

// No wait for the reader's first packet: an empty queue's pop waits on the queue's
// condition, which the reader's first push signals.
int Playback::loop() {
    PacketQueue& queue = *run_.packets;
    AVCodecContext* const decoder = run_.decoder;
    AVPacket* pending = av_packet_alloc();
    AVFrame* decoded = av_frame_alloc();
    AVFrame* scratch = av_frame_alloc();  // the filtered form of `decoded`
    AVFrame* passed = av_frame_alloc();   // the last picture an exact seek passed over
    clock_.restart();                     // a new run (an opening, a seek, a replay) starts on time

    while (pending && decoded && scratch && passed && decoder) {
        if (stopping() || flags_.ended) break;
        if (!waitWhilePaused()) break;

        const PacketQueue::PopResult got = queue.pop(flags_, pending);
        if (got == PacketQueue::PopResult::Retry) continue;
        if (stopping()) break;
        if (got == PacketQueue::PopResult::Empty) {
            if (!queue.endOfFile()) {
                // The reader is stopping before the end of the input: so is this thread.
                wake_.waitFor(pausePollMs, [this] { return stopping(); });
                continue;
            }
            // End of the stream: show every picture the decoder still holds, then end.
            avcodec_send_packet(decoder, nullptr);
            if (receivePictures(decoded, scratch, passed) == DecodeStep::Stop) break;
            // An exact seek that found no picture at or after its frame shows the last one.
            if (!flags_.showedPicture && passed->data[0] && !run_.sink->show(passed, scratch, frameNumberOf(passed))) {
                break;
            }
            markEnded();
            break;
        }

        int result = avcodec_send_packet(decoder, pending);
        if (result == AVERROR(EAGAIN)) {
            if (receivePictures(decoded, scratch, passed) == DecodeStep::Stop) break;
            result = avcodec_send_packet(decoder, pending);
        }
        av_packet_unref(pending);
        if (result < 0) continue;  // a packet the decoder refuses is skipped
        if (receivePictures(decoded, scratch, passed) == DecodeStep::Stop) break;
    }

    queue.signal();
    av_frame_free(&passed);
    av_frame_free(&scratch);
    av_frame_free(&decoded);
    av_packet_free(&pending);
    flags_.decoderState = ThreadState::Stopped;
    run_.sink->stopped();
    wake_.wakeAll();
    return 0;
}

// Decoding errors are reported and skipped: the next packets usually decode again (a
// damaged stretch of a file), and the end of the stream still ends playback.
Playback::DecodeStep Playback::receivePictures(AVFrame* decoded, AVFrame* scratch, AVFrame* passed) {
    for (;;) {
        const int result = avcodec_receive_frame(run_.decoder, decoded);
        if (result == AVERROR(EAGAIN)) return DecodeStep::NeedInput;
        if (result == AVERROR_EOF) return DecodeStep::Drained;
        if (result < 0) {
            std::fputs("Error during decoding\n", stderr);
            return DecodeStep::NeedInput;
        }
        if (passOver(decoded, passed)) {
            // Not shown, so not paced either: the picture asked for comes as soon as it can.
            if (stopping()) return DecodeStep::Stop;
            continue;
        }
        // A seek has moved on from this run: nothing it decodes may be shown any more, and
        // the threads are about to be restarted.
        if (!run_.sink->show(decoded, scratch, frameNumberOf(decoded))) return DecodeStep::Stop;
        if (pacing_) pace();
        if (stopping()) return DecodeStep::Stop;
        if (!waitWhilePaused()) return DecodeStep::Stop;
    }
}

// Until an exact seek's run has shown its first picture, pictures before the frame it asked
// for are decoded (they lead from the key frame to it) but not shown.
bool Playback::passOver(AVFrame* decoded, AVFrame* passed) {
    if (run_.firstShownFrame < 0 || flags_.showedPicture) return false;
    const std::int64_t stamp = stampOf(decoded);
    if (stamp == AV_NOPTS_VALUE) return false;  // no time to judge it by: shown
    if (stamp >= run_.streamStart && run_.timing.nearestFrame(stamp - run_.streamStart) >= run_.firstShownFrame) {
        return false;
    }
    av_frame_unref(passed);
    av_frame_move_ref(passed, decoded);
    return true;
}

std::int64_t Playback::frameNumberOf(const AVFrame* picture) const {
    const std::int64_t stamp = stampOf(picture);
    if (stamp == AV_NOPTS_VALUE || stamp < run_.streamStart) return -1;
    return run_.timing.nearestFrame(stamp - run_.streamStart) + 1;
}

void Playback::pace() {
    AVRational rate = run_.decoder->framerate;
    if (rate.num == 0) rate = run_.streamRate;
    const float fps = rate.den != 0 ? static_cast<float>(rate.num) / static_cast<float>(rate.den) : 0.0f;
    const int wait = clock_.shown(fps, SDL_GetTicks());
    latePictures_ = clock_.latePictures();
    pacedPictures_ = clock_.shownPictures();
    wake_.sleep(wait, [this] { return stopping(); });
}

void Playback::markEnded() {
    // How well the preview kept the clip's rate, for whoever watches the console.
    if (run_.sink->end() && pacing_ && pacedPictures_ > 0) {
        std::printf("Preview reached the end: %llu pictures shown, %llu of them late\n",
                    static_cast<unsigned long long>(pacedPictures_.load()),
                    static_cast<unsigned long long>(latePictures_.load()));
        std::fflush(stdout);
    }
    wake_.wakeAll();  // the reader waits for the end
}

// Until this run has shown a picture the decoder works even while paused: the picture of
// a new file, a seek or a replay must appear.
bool Playback::waitWhilePaused() {
    // After a pause the pictures are due from the moment playback goes on.
    if (flags_.showedPicture && flags_.paused) clock_.restart();
    while (flags_.showedPicture && flags_.paused && !stopping()) {
        wake_.waitFor(pausePollMs, [this] { return stopping() || !flags_.paused; });
    }
    return !stopping();
}
