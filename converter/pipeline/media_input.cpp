/*
 * Opens the source through openSource and turns each way opening can fail into a one-line message
 * that starts with the path. It keeps the format context, the chosen video stream and the file's
 * start offset. After open, useVideoStream and readStreams choose what the demuxer delivers,
 * seekTo positions it relative to the file's start, and read returns packets until the end, a
 * failure or an interrupt. The duration and start queries use the same offset, so their times
 * count from the file's start.
 */
#include "converter/pipeline/media_input.h"

#include <algorithm>

extern "C" {
#include <libavutil/time.h>
}

#include "converter/console/console_log.h"
#include "media/av_error_text.h"
#include "media/source_streams.h"
#include "media/stream_rotation.h"

namespace kalo::converter {

bool MediaInput::open(const std::string& path, const AVIOInterruptCB& interrupt, std::string& error) {
    path_ = path;
    // The capture's lastError adds the library's own text to the message for invalid data or
    // missing stream information.
    LibraryErrorCapture capture;
    SourceStreams source;
    int code = 0;
    switch (openSource(path, &interrupt, source, code)) {
    case SourceOpenResult::Opened:
        break;
    case SourceOpenResult::Unreadable:
        error = path + ": " + avErrorText(code);
        if (!capture.lastError().empty() && code == AVERROR_INVALIDDATA) error += " (" + capture.lastError() + ")";
        return false;
    case SourceOpenResult::NoStreamInfo:
        error = path + ": cannot read the stream information: " + failureText(code, capture.lastError());
        return false;
    case SourceOpenResult::NoVideo:
        error = path + ": no video stream found";
        return false;
    case SourceOpenResult::NoPictureSize:
        error = path + ": the video stream has no picture size (damaged file?)";
        return false;
    }
    context_ = std::move(source.context);
    videoStream_ = source.video;
    // A file with no start time counts as starting at 0, so later subtractions of this offset need
    // no check.
    startOffsetUs_ = context_->start_time != AV_NOPTS_VALUE ? context_->start_time : 0;
    return true;
}

bool MediaInput::useVideoStream(int index, std::string& error) {
    AVStream* stream = context_->streams[index];
    if (stream->codecpar->width <= 0 || stream->codecpar->height <= 0) {
        error = path_ + ": video stream #" + std::to_string(index) + " has no picture size (damaged file?)";
        return false;
    }
    videoStream_ = stream;
    return true;
}

void MediaInput::readStreams(const std::vector<int>& indices) {
    for (unsigned i = 0; i < context_->nb_streams; ++i) {
        AVStream* stream = context_->streams[i];
        // The video stream is always read whether or not indices names it; the demuxer discards
        // every stream that is not read.
        const bool read = stream == videoStream_ || std::find(indices.begin(), indices.end(), int(i)) != indices.end();
        stream->discard = read ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
}

void MediaInput::seekTo(std::int64_t startUs) {
    // A start at or before 0 needs no seek. Example: startUs 5000000 in a file starting at 1400000
    // seeks to 6400000 in AV_TIME_BASE units, landing at or before it because max_ts equals the
    // target.
    if (startUs <= 0) return;
    const std::int64_t target = startUs + startOffsetUs_;
    if (avformat_seek_file(context_.get(), -1, INT64_MIN, target, target, 0) < 0)
        consoleLog().message(AV_LOG_WARNING, path_ + ": could not seek; reading from the start instead");
}

MediaInput::Read MediaInput::read(AVPacket* packet, std::string& error) {
    for (;;) {
        const int ret = av_read_frame(context_.get(), packet);
        if (ret >= 0) return Read::Packet;
        const AVIOInterruptCB& interrupt = context_->interrupt_callback;
        // The interrupt is checked on every failed read, so a stop ends reading even when the
        // demuxer reports some other error.
        if (ret == AVERROR_EXIT || (interrupt.callback && interrupt.callback(interrupt.opaque))) {
            error = "interrupted";
            return Read::Interrupted;
        }
        // EAGAIN means no data yet: wait 10 ms and try again.
        if (ret == AVERROR(EAGAIN)) {
            av_usleep(10000);
            continue;
        }
        if (ret == AVERROR_EOF) return Read::End;
        error = avErrorText(ret);
        return Read::Error;
    }
}

std::int64_t MediaInput::declaredDurationUs() const {
    // The stream's own duration comes first, rescaled to microseconds; the container's duration,
    // already in AV_TIME_BASE units, is the fallback.
    if (videoStream_ && videoStream_->duration > 0)
        return av_rescale_q(videoStream_->duration, videoStream_->time_base, AV_TIME_BASE_Q);
    return context_ && context_->duration > 0 ? context_->duration : 0;
}

std::int64_t MediaInput::videoStartUs() const {
    if (!videoStream_ || videoStream_->start_time == AV_NOPTS_VALUE) return 0;
    // Example: a stream start of 1001 in 1/1000 in a file starting at 1000000 µs gives 1001000 −
    // 1000000 = 1000 µs.
    return av_rescale_q(videoStream_->start_time, videoStream_->time_base, AV_TIME_BASE_Q) - startOffsetUs_;
}

int MediaInput::displayRotation() const { return streamRotation(videoStream_); }

}  // namespace kalo::converter
