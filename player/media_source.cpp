// Opening the source, its decoders and frame grid, moving in it and closing it.
#include "player/media_source.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "media/decoder_open.h"
#include "media/source_conditioning.h"
#include "media/source_streams.h"
#include "media/stream_rotation.h"
#include "player/video_layout.h"

namespace {

// Frees *context and opens a fresh decoder for `stream`. Returns avcodec_open2's result,
// or a negative error when no decoder exists or memory runs out.
int openDecoder(const AVStream* stream, AVCodecContext** context, int threads) {
    avcodec_free_context(context);
    kalo::CodecContextPtr opened;
    const kalo::DecoderOpenResult result = kalo::openDecoder(stream, threads, opened);
    *context = opened.release();
    return result.code;
}

}  // namespace

MediaSource::~MediaSource() { close(); }

int MediaSource::open(const std::string& path, int codecThreads) {
    callsStopped_ = false;
    const AVIOInterruptCB interrupt{&MediaSource::interrupted, this};
    // The main thread waits for the opening and the probing: nothing can stop them, so the
    // patience bounds them.
    input_ = SourceInput::open(path, interrupt, stallMs_);
    if (!input_) return openFailed;
    kalo::SourceStreams source;
    int code = 0;
    switch (kalo::openSource(path, &interrupt, source, code, input_->context())) {
    case kalo::SourceOpenResult::Opened:
        break;
    case kalo::SourceOpenResult::Unreadable:
        return openFailed;
    case kalo::SourceOpenResult::NoStreamInfo:
    case kalo::SourceOpenResult::NoVideo:
    case kalo::SourceOpenResult::NoPictureSize:
        return noVideoStream;
    }
    demuxer_ = source.context.release();
    videoStream_ = source.video;
    videoIndex_ = videoStream_->index;
    audioStream_ = source.audio;

    if (reopenDecoders(codecThreads) < 0) return decoderFailed;
    packet_ = av_packet_alloc();
    if (!packet_) return openFailed;

    format_.width = videoDecoder_->width;
    format_.height = videoDecoder_->height;
    format_.pixelFormat = videoDecoder_->pix_fmt;
    format_.timeBase = videoStream_->time_base;
    format_.sampleAspect = videoDecoder_->sample_aspect_ratio;
    sampleAspect_ = av_guess_sample_aspect_ratio(demuxer_, videoStream_, nullptr);

    conditioning_ = kalo::conditionSource(kalo::signalOf(*videoStream_->codecpar)).filters;

    rotation_ = kalo::streamRotation(videoStream_);
    portrait_ = kalo::isPortrait(videoStream_->codecpar->width, videoStream_->codecpar->height, rotation_);

    timing_ = kalo::FrameTiming::of(videoStream_->time_base, videoStream_->r_frame_rate, videoStream_->avg_frame_rate);
    streamStart_ = videoStream_->start_time != AV_NOPTS_VALUE ? videoStream_->start_time : 0;
    const std::int64_t streamDuration = videoStream_->duration != AV_NOPTS_VALUE ? videoStream_->duration : -1;
    const kalo::FrameCount count =
        kalo::countFrames(timing_, videoStream_->nb_frames, streamDuration, demuxer_->duration);
    totalFrames_ = count.totalFrames;
    seekPoints_ = kalo::buildSeekPoints(timing_, count.gridFrames);

    packets_ = std::make_shared<PacketQueue>(PacketQueue::defaultCapacity);
    // From here on the reader thread reads, and a stop ends its waits.
    input_->setPatience(0);
    return 0;
}

void MediaSource::describe(const std::string& path) {
    info_ = describeMedia(path, demuxer_ ? demuxer_->duration : 0, format_.width, format_.height);
}

// The display strings stay: they describe the last source opened until another one is.
void MediaSource::close() {
    packets_.reset();
    avformat_close_input(&demuxer_);
    input_.reset();  // after the demuxer that reads through it
    avcodec_free_context(&videoDecoder_);
    avcodec_free_context(&audioDecoder_);
    av_packet_free(&packet_);
    videoStream_ = nullptr;
    audioStream_ = nullptr;
    videoIndex_ = -1;
    format_ = kalo::VideoFormat{};
    sampleAspect_ = AVRational{0, 1};
    rotation_ = 0;
    totalFrames_ = 0;
    seekPoints_.clear();
    conditioning_.clear();
}

int MediaSource::reopenDecoders(int codecThreads) {
    if (!videoStream_) return AVERROR(EINVAL);
    const int videoResult = openDecoder(videoStream_, &videoDecoder_, codecThreads);
    if (videoResult < 0) return videoResult;
    if (!audioStream_) return videoResult;
    return openDecoder(audioStream_, &audioDecoder_, 1);
}

void MediaSource::moveTo(std::int64_t ticks) {
    callsStopped_ = false;
    if (input_) input_->setPatience(stallMs_);
    // Without a key frame at or before `ticks` (a place before the stream's first one) the
    // nearest one is taken: a failed move would leave the demuxer wherever the last run
    // stopped reading, in the middle of a group of pictures.
    if (av_seek_frame(demuxer_, videoIndex_, ticks, AVSEEK_FLAG_BACKWARD) < 0) {
        avformat_seek_file(demuxer_, videoIndex_, INT64_MIN, ticks, INT64_MAX, 0);
    }
    if (input_) input_->setPatience(0);
}

AVRational MediaSource::streamRate() const { return videoStream_ ? videoStream_->avg_frame_rate : AVRational{0, 1}; }

int MediaSource::interrupted(void* source) { return static_cast<MediaSource*>(source)->callsStopped_ ? 1 : 0; }
