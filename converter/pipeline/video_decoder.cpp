/*
 * Wraps an FFmpeg video decoder for one stream. open() sets the decoder up and turns each way
 * opening can fail into a one-line error; send() then feeds packets and receive() pulls frames in
 * FFmpeg's send/receive loop. Decoding errors other than running out of memory are counted in
 * failedPackets_, logged as warnings, and decoding goes on. receive() gives every frame a
 * timestamp, deriving one from the previous frame's timestamp and duration when the decoder has
 * none. format() reports the decoded picture's size, pixel format and timing once the decoder is
 * open.
 */
#include "converter/pipeline/video_decoder.h"

#include "converter/console/console_log.h"
#include "media/av_error_text.h"
#include "media/decoder_open.h"

namespace kalo::converter {

bool VideoDecoder::open(const AVStream* stream, int threads, std::string& error) {
    // Lives through the whole call so that capture.lastError() holds what the library logged while
    // opening, which an Open failure adds to its text.
    LibraryErrorCapture capture;
    stream_ = stream;
    // threads 0: as many as the machine has
    const DecoderOpenResult opened = openDecoder(stream, threads, context_);
    switch (opened.failed) {
    case DecoderOpenResult::Failed::Nothing:
        return true;
    case DecoderOpenResult::Failed::NoDecoder:
        error = std::string("No decoder for the video codec '") + avcodec_get_name(stream->codecpar->codec_id) + "'";
        break;
    case DecoderOpenResult::Failed::Allocate:
        error = "Cannot allocate the video decoder";
        break;
    case DecoderOpenResult::Failed::Parameters:
        error = "Cannot set up the video decoder: " + avErrorText(opened.code);
        break;
    case DecoderOpenResult::Failed::Open:
        error = std::string("Cannot open the ") + opened.codec->name +
                " decoder: " + failureText(opened.code, capture.lastError());
        break;
    }
    return false;
}

bool VideoDecoder::send(const AVPacket* packet, std::string& error) {
    const int ret = avcodec_send_packet(context_.get(), packet);
    // A decoder already at its end (AVERROR_EOF) is not treated as an error: the packet is simply
    // not taken.
    if (ret >= 0 || ret == AVERROR_EOF) return true;
    if (ret == AVERROR(ENOMEM)) {
        error = "Out of memory while decoding";
        return false;
    }
    // A damaged packet is dropped and counted, and decoding carries on with the next one.
    ++failedPackets_;
    consoleLog().message(AV_LOG_WARNING, "Error while decoding the video: " + avErrorText(ret) + "; skipping a packet");
    return true;
}

VideoDecoder::Receive VideoDecoder::receive(AVFrame* frame, std::string& error) {
    const int ret = avcodec_receive_frame(context_.get(), frame);
    if (ret == AVERROR(EAGAIN)) return Receive::NeedMore;
    if (ret == AVERROR_EOF) return Receive::End;
    if (ret < 0) {
        if (ret == AVERROR(ENOMEM)) {
            error = "Out of memory while decoding";
            return Receive::Error;
        }
        ++failedPackets_;
        consoleLog().message(AV_LOG_WARNING, "Error while decoding the video: " + avErrorText(ret));
        return Receive::NeedMore;
    }
    std::int64_t pts = frame->best_effort_timestamp;
    // With no timestamp, the frame follows the previous one. Example: previous pts 3000 with
    // duration 1000 gives 4000. A first frame with no timestamp gets 0.
    if (pts == AV_NOPTS_VALUE) pts = lastPts_ == AV_NOPTS_VALUE ? 0 : lastPts_ + lastDuration_;
    // Keeps the duration used for the next missing timestamp: the packet's own when it has one,
    // otherwise the gap from the previous timestamp, but only when that gap moves forward.
    if (frame->pkt_duration > 0)
        lastDuration_ = frame->pkt_duration;
    else if (lastPts_ != AV_NOPTS_VALUE && pts > lastPts_)
        lastDuration_ = pts - lastPts_;
    frame->pts = pts;
    lastPts_ = pts;
    return Receive::Frame;
}

VideoFormat VideoDecoder::format() const {
    VideoFormat format;
    format.width = context_->width;
    format.height = context_->height;
    format.pixelFormat = context_->pix_fmt;
    format.timeBase = stream_->time_base;
    format.sampleAspect = context_->sample_aspect_ratio;
    // av_guess_frame_rate takes a non-const AVStream pointer, hence the cast; no format context or
    // frame is given.
    format.frameRate = av_guess_frame_rate(nullptr, const_cast<AVStream*>(stream_), nullptr);
    return format;
}

}  // namespace kalo::converter
