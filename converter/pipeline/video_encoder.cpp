/*
 * Drives an FFmpeg video encoder. open() sets the context from the decoded format and the planned
 * settings. encode() holds each picture back until the next one arrives, so its duration is the
 * gap between their timestamps. finish() sends the last held picture and drains the encoder.
 * send() records each picture's duration by pts in durations_ and marks requested key frames;
 * receive() pulls packets, puts the recorded duration on the packet with the same pts, reads the
 * quality side data and hands each packet to the sink. open() must succeed before encode(), and
 * finish() comes last.
 */
#include "converter/pipeline/video_encoder.h"

#include <algorithm>
#include <climits>

extern "C" {
#include <libavutil/intreadwrite.h>
#include <libavutil/opt.h>
}

#include "converter/console/console_log.h"
#include "converter/cli/encoder_params.h"
#include "media/av_error_text.h"

namespace kalo::converter {

bool VideoEncoder::open(const VideoFormat& format, const VideoEncoderSettings& settings, std::string& error) {
    LibraryErrorCapture capture;
    const AVCodec* codec = avcodec_find_encoder_by_name(settings.encoder.c_str());
    if (!codec) {
        error = "The " + settings.encoder + " encoder is not available in this FFmpeg build";
        return false;
    }
    // packet_ is allocated once and reused for every packet receive() takes out.
    context_.reset(avcodec_alloc_context3(codec));
    packet_ = makePacket();
    if (!context_ || !packet_) {
        error = "Cannot allocate the video encoder";
        return false;
    }
    AVCodecContext* c = context_.get();
    c->width = format.width;
    c->height = format.height;
    c->pix_fmt = settings.picture.pixelFormat;
    c->sample_aspect_ratio = format.sampleAspect;
    // Every source reaches the encoder as BT.709 in TV range (source_conditioning.h), or as
    // the picture format made of it: say so in the stream, so that no player has to guess.
    c->color_primaries = settings.picture.primaries;
    c->color_trc = settings.picture.transfer;
    c->colorspace = settings.picture.matrix;
    c->color_range = settings.picture.range;
    c->time_base = format.timeBase;
    if (format.frameRate.num > 0 && format.frameRate.den > 0) {
        c->framerate = format.frameRate;
        // One frame in the time base, the fallback when no gap between pictures is known. Example:
        // 25/1 fps in a 1/12800 time base gives 512.
        nominalDuration_ = av_rescale_q(1, av_inv_q(format.frameRate), format.timeBase);
    }
    c->thread_count = settings.threads;  // 0 lets x264 choose, as FFmpeg's own tool does
    c->bit_rate = settings.bitRate;      // 0: none (quality-based, or a picture)
    c->rc_max_rate = settings.maxBitRate;
    // rc_buffer_size is an int: a larger buffer size is clamped to INT_MAX rather than wrapping.
    c->rc_buffer_size = static_cast<int>(std::min<std::int64_t>(settings.bufferSize, INT_MAX));
    if (settings.keyframeInterval > 0) c->gop_size = settings.keyframeInterval;
    c->codec_tag = settings.codecTag;
    if (settings.globalHeader) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (settings.encoder == "mjpeg") {
        // qscale 2: FFmpeg's best JPEG quality short of the wasteful 1.
        c->flags |= AV_CODEC_FLAG_QSCALE;
        // global_quality is in lambda units, so qscale 2 is written as 2 * FF_QP2LAMBDA.
        c->global_quality = 2 * FF_QP2LAMBDA;
    }

    AVDictionary* options = nullptr;
    // Empty settings are left out of the dictionary, so the encoder keeps its own default for each
    // of them.
    const auto set = [&options](const char* key, const std::string& value) {
        if (!value.empty()) av_dict_set(&options, key, value.c_str(), 0);
    };
    set("profile", settings.profile);
    set("preset", settings.preset);
    set("tune", settings.tune);
    // A key frame asked for (setKeyframeRequest) is an IDR picture: decoding can start there.
    if (settings.encoder == "libx264" || settings.encoder == "libx265") set("forced-idr", "1");
    if (settings.constantRateFactor) set("crf", std::to_string(*settings.constantRateFactor));
    if (settings.constantQuantizer) set("qp", std::to_string(*settings.constantQuantizer));
    // libx265 has no frame-packing SEI (stereo_marking.h); its stereo marking is the container's.
    if (settings.encoder == "libx264")
        set("x264-params", mergeEncoderParams(settings.encoderParams, x264FramePackingParameter(settings.stereo)));
    else if (settings.encoder == "libx265")  // our log level first, so that the user's own wins
        set("x265-params", mergeEncoderParams(x265LogLevelParam(av_log_get_level()), settings.encoderParams));
    const int ret = avcodec_open2(c, codec, &options);
    // Freed whether opening succeeded or not; any options the encoder did not take are still in
    // the dictionary and are dropped with it.
    av_dict_free(&options);
    if (ret < 0) {
        error = "Cannot open the " + settings.encoder + " encoder: " + failureText(ret, capture.lastError());
        return false;
    }
    return true;
}

bool VideoEncoder::encode(FramePtr frame, const PacketSink& sink, std::string& error) {
    // The held picture lasts until this one starts. A gap of zero or less (equal or backward
    // timestamps) falls back to the last good duration, then to one nominal frame. Example: held
    // pts 1000 and new pts 1512 give 512.
    if (held_) {
        std::int64_t duration = frame->pts - held_->pts;
        if (duration <= 0) duration = lastDuration_ > 0 ? lastDuration_ : nominalDuration_;
        lastDuration_ = duration;
        if (!send(held_.get(), duration, sink, error)) return false;
    }
    // The new picture waits until the next encode() or finish() tells how long it lasts.
    held_ = std::move(frame);
    return true;
}

bool VideoEncoder::finish(const PacketSink& sink, const std::function<bool()>& keepGoing, std::string& error) {
    if (held_) {
        // The last picture has no successor. It lasts as long as the one before it; failing that,
        // one nominal frame; then its own packet duration; and 1 if none of these is known.
        std::int64_t duration = lastDuration_ > 0 ? lastDuration_ : nominalDuration_;
        if (duration <= 0) duration = held_->pkt_duration > 0 ? held_->pkt_duration : 1;
        if (!send(held_.get(), duration, sink, error)) return false;
        held_.reset();
    }
    // A null frame puts the encoder into draining mode; AVERROR_EOF here means it was already
    // draining.
    const int ret = avcodec_send_frame(context_.get(), nullptr);
    if (ret < 0 && ret != AVERROR_EOF) {
        error = std::string(context_->codec->name) + " flush failed: " + avErrorText(ret);
        return false;
    }
    // Only this drain loop can be cut short by keepGoing.
    return receive(sink, error, &keepGoing);
}

bool VideoEncoder::send(AVFrame* frame, std::int64_t duration, const PacketSink& sink, std::string& error) {
    // Keyed by pts so that receive() can match the packet that comes out later, possibly after
    // reordering.
    durations_[frame->pts] = duration;
    // Key frames are the encoder's choice, apart from those a piece starts with.
    const bool keyframe = keyframeRequest_ && keyframeRequest_(frame->pts);
    frame->pict_type = keyframe ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    if (context_->flags & AV_CODEC_FLAG_QSCALE) frame->quality = context_->global_quality;  // read per picture
    const int ret = avcodec_send_frame(context_.get(), frame);
    if (ret < 0) {
        error = std::string(context_->codec->name) + " encoding failed: " + avErrorText(ret);
        return false;
    }
    // Packets that are ready now go to the sink at once. With no keepGoing passed, this call runs
    // until the encoder needs more input.
    return receive(sink, error, nullptr);
}

bool VideoEncoder::receive(const PacketSink& sink, std::string& error, const std::function<bool()>* keepGoing) {
    for (;;) {
        if (keepGoing && !(*keepGoing)()) return true;
        const int ret = avcodec_receive_packet(context_.get(), packet_.get());
        // EOF only comes after a drain, so drained_ marks that every delayed picture came out. A
        // keepGoing stop returns earlier and leaves drained_ false.
        if (ret == AVERROR_EOF) drained_ = true;
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return true;
        if (ret < 0) {
            error = std::string(context_->codec->name) + " encoding failed: " + avErrorText(ret);
            return false;
        }
        // A packet whose pts has no recorded duration keeps whatever duration the encoder gave it.
        const auto found = durations_.find(packet_->pts);
        if (found != durations_.end()) {
            packet_->duration = found->second;
            durations_.erase(found);
        }
        size_t size = 0;
        const uint8_t* stats = av_packet_get_side_data(packet_.get(), AV_PKT_DATA_QUALITY_STATS, &size);
        if (stats && size >= 4) {
            // The first four bytes of the quality side data are the lambda, little-endian.
            // Dividing by FF_QP2LAMBDA turns it into the quantizer that lastQuality() reports.
            const auto lambda = static_cast<std::int32_t>(AV_RL32(stats));
            if (lambda >= 0) lastQuality_ = static_cast<double>(lambda) / FF_QP2LAMBDA;
        }
        const bool ok = sink(packet_.get());
        // Unreferenced whether or not the sink succeeded, so packet_ is empty for the next
        // avcodec_receive_packet.
        av_packet_unref(packet_.get());
        if (!ok) return false;
    }
}

}  // namespace kalo::converter
