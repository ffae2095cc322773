// The reader thread ("packetDistributorThread"). It never sleeps to poll a hand-over: its
// rest while paused and its wait for the end of playback are waits on the run's wake-up,
// which a stop, a resume or the end signals.
#include <SDL.h>

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
}

#include "player/media_source.h"

namespace {

constexpr std::uint32_t pausePollMs = 50;
constexpr std::uint32_t endOfInputWaitMs = 100;

}  // namespace

bool MediaSource::startReader(PlaybackFlags& flags, ThreadWake& wake) {
    flags_ = &flags;
    wake_ = &wake;
    callsStopped_ = false;
    reader_ = SDL_CreateThread(readerEntry, "packetDistributorThread", this);
    return reader_ != nullptr;
}

void MediaSource::stopReader(PlaybackFlags& flags, ThreadWake& wake) {
    requestStop(flags.readerState);
    callsStopped_ = true;
    wake.wakeAll();
    if (!reader_) return;
    SDL_WaitThread(reader_, nullptr);
    reader_ = nullptr;
}

int MediaSource::readerEntry(void* source) { return static_cast<MediaSource*>(source)->readerLoop(); }

int MediaSource::readerLoop() {
    PlaybackFlags& flags = *flags_;
    ThreadWake& wake = *wake_;
    PacketQueue& queue = *packets_;
    queue.flush();

    auto stopping = [&flags] { return flags.readerState == ThreadState::StopRequested; };
    while (!stopping()) {
        if (flags.ended) {
            requestStop(flags.readerState);
            break;
        }
        if (flags.showedPicture && flags.paused) {
            wake.waitFor(pausePollMs, [&] { return stopping() || !flags.paused; });
            continue;
        }
        const int result = av_read_frame(demuxer_, packet_);
        // A read given up for the stop is no end of the input.
        if (result == AVERROR_EXIT && stopping()) break;
        // A read error of a damaged file ends the input like the end of the file does;
        // retrying it would only repeat the error.
        const bool endOfInput = result < 0 && result != AVERROR(EAGAIN);
        if (result >= 0) {
            // Every packet of the run is needed: a seek restarts this thread on a flushed
            // queue, so nothing read here belongs to an old place. The queue refuses a packet
            // while a seek waits for its first picture and the decoder is behind (an exact
            // seek decodes every packet from its key frame on before it shows anything); the
            // packet is offered again until taken, as a picture decoded without it would
            // carry the blocks of whatever the decoder held in its place.
            bool queued = false;
            const bool video = packet_->stream_index == videoIndex_;
            while (video && !queued && !stopping()) queued = queue.push(flags, packet_) == 0;
            av_packet_unref(packet_);  // other streams, or a packet left by a stop
        }
        if (endOfInput) {
            queue.setEndOfFile();
            // Nothing more to read: wait for the decoder's end (or a stop).
            wake.waitFor(endOfInputWaitMs, [&] { return stopping() || flags.ended; });
        } else if (result == AVERROR(EAGAIN)) {
            SDL_Delay(1);  // the demuxer asks to be called again; nothing to wait for
        }
    }

    queue.flush();
    queue.signal();  // a pop waiting on the empty queue returns at once
    // The decoder has been asked to stop, or has ended (or never started): its last word
    // comes within about 100 ms. Waiting for it keeps the run's end in one order: whoever
    // sees the reader stopped sees the decoder stopped too.
    auto decoderStopped = [&flags] { return flags.decoderState == ThreadState::Stopped; };
    while (!decoderStopped()) wake.waitFor(pausePollMs, decoderStopped);
    flags.readerState = ThreadState::Stopped;
    return 0;
}
