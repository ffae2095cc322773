#pragma once
// The preview's source: the file, read through SourceInput; its video (and audio) stream and
// their decoders; the picture's format, turn and sample shape; the frame grid (count, seek
// points); moving the demuxer; and the reader thread ("packetDistributorThread") that reads
// the video packets into the packet queue.
//
// Threads: everything but the reader's loop runs on the main thread, and open, close,
// reopenDecoders and moveTo only while no reader or decoder runs; while one does, the
// decoder thread alone uses the video decoder. The reader's waits are bounded (the source's
// answers in slices of 10 ms, the packet queue 100 ms, a pause 50 ms, the end of the input
// 100 ms), and a stop makes every wait for the source give up.
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "media/frame_timing.h"
#include "media/video_format.h"
#include "player/media_info.h"
#include "player/packet_queue.h"
#include "player/playback_flags.h"
#include "player/source_input.h"
#include "player/thread_wake.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVPacket;
struct AVStream;

class MediaSource {
public:
    // Results of open.
    static constexpr int openFailed = -1;     // unreadable file, or out of memory
    static constexpr int noVideoStream = -2;  // no stream information, or no video
    static constexpr int decoderFailed = -3;  // a decoder cannot be set up

    MediaSource() = default;
    ~MediaSource();
    MediaSource(const MediaSource&) = delete;
    MediaSource& operator=(const MediaSource&) = delete;

    // Opens `path` (UTF-8) with decoders of `codecThreads` threads (0: one per core).
    // Returns 0 or a result above; what a failed open acquired stays until close.
    int open(const std::string& path, int codecThreads);
    // Frees everything of the file (the reader has stopped).
    void close();
    // Reopens the video decoder, then the audio decoder when there is an audio stream.
    // Returns the last avcodec_open2 result, negative on failure.
    int reopenDecoders(int codecThreads);
    // Moves the demuxer backward to the key frame at or before `ticks` of the video stream
    // (to the first key frame when none is at or before it).
    // The main thread waits for it, bounded by the stall limit.
    void moveTo(std::int64_t ticks);
    // How long a wait that holds the main thread (opening, moving) lets the source go
    // without an answer. Generous: a disk waking from sleep takes seconds to answer its
    // first read. Waits of the reader thread end with a stop instead.
    void setStallMs(std::uint32_t milliseconds) { stallMs_ = milliseconds; }
    // The display strings of the file just opened (kept until the next one is described).
    void describe(const std::string& path);

    // --- The reader thread ---------------------------------------------------------------
    // Starts the reader of the next run; it reads while the decoder plays, rests while
    // playback is paused on a shown picture and stops by itself once playback has ended.
    // Its Stopped comes after the decoder's, so whoever sees it sees both threads done.
    bool startReader(PlaybackFlags& flags, ThreadWake& wake);
    // Asks the reader to stop (a wait for the source gives up within a few milliseconds,
    // however long the source takes) and joins it. The decoder must have been asked to stop
    // first: the reader ends after the decoder has.
    void stopReader(PlaybackFlags& flags, ThreadWake& wake);
    bool readerRunning() const { return reader_ != nullptr; }
    // The reader is waiting for the source right now.
    bool waitingForSource() const { return input_ && input_->waiting(); }

    // --- What the open file is ---------------------------------------------------------------
    AVCodecContext* videoDecoder() const { return videoDecoder_; }
    const std::shared_ptr<PacketQueue>& packets() const { return packets_; }
    int videoIndex() const { return videoIndex_; }
    // The decoder's picture format as opened: the texture's size and what filter graphs are
    // built for (the decoder thread may change the context's own fields later).
    const kalo::VideoFormat& format() const { return format_; }
    // The width of one sample against its height, as FFmpeg judges it from the container
    // and the stream ({0, 1} when neither says; the samples are then square).
    AVRational sampleAspect() const { return sampleAspect_; }
    AVRational streamRate() const;              // the stream's average frame rate
    int rotation() const { return rotation_; }  // clockwise degrees, 0..359
    bool portrait() const { return portrait_; }
    const kalo::FrameTiming& timing() const { return timing_; }
    std::int64_t streamStart() const { return streamStart_; }  // the video stream's first tick
    std::int64_t totalFrames() const { return totalFrames_; }
    const std::set<std::int64_t>& seekPoints() const { return seekPoints_; }  // ticks from the start
    // What the source needs before it looks as the converter's output does (FFmpeg filter
    // text from media/source_conditioning.h); empty for a source shown as decoded.
    const std::string& conditioning() const { return conditioning_; }
    const MediaInfo& info() const { return info_; }

    // What is held, for checking that a failed open or a release freed everything.
    bool holdsDemuxer() const { return demuxer_ != nullptr; }
    bool holdsInput() const { return input_ != nullptr; }
    bool holdsVideoDecoder() const { return videoDecoder_ != nullptr; }
    bool holdsAudioDecoder() const { return audioDecoder_ != nullptr; }
    bool holdsPacket() const { return packet_ != nullptr; }

private:
    // The demuxer's interrupt callback: true once the threads are being stopped.
    static int interrupted(void* source);
    static int readerEntry(void* source);
    int readerLoop();

    std::unique_ptr<SourceInput> input_;
    AVFormatContext* demuxer_ = nullptr;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
    AVCodecContext* videoDecoder_ = nullptr;
    AVCodecContext* audioDecoder_ = nullptr;
    int videoIndex_ = -1;
    kalo::VideoFormat format_;
    AVRational sampleAspect_{0, 1};
    int rotation_ = 0;
    bool portrait_ = false;
    kalo::FrameTiming timing_;
    std::int64_t streamStart_ = 0;
    std::int64_t totalFrames_ = 0;
    std::set<std::int64_t> seekPoints_;
    std::string conditioning_;
    MediaInfo info_;
    std::uint32_t stallMs_ = 10000;
    // Set while the threads are being stopped, cleared before the next run: every wait for
    // the source gives up meanwhile.
    std::atomic<bool> callsStopped_{false};

    // The reader: its packet and queue, and what it shares with the decoder (set by
    // startReader while no thread runs).
    std::shared_ptr<PacketQueue> packets_;
    AVPacket* packet_ = nullptr;
    SDL_Thread* reader_ = nullptr;
    PlaybackFlags* flags_ = nullptr;
    ThreadWake* wake_ = nullptr;
};
