/*
 * Turns one audio stream into output packets, either by copying (handed to copy_) or by decoding,
 * resampling to planar float AAC, buffering in a FIFO and encoding in chunks of the encoder's
 * frame size. open comes first, then describeOutput for the output stream, then handle for each
 * packet and finish once at the end. Timestamps are taken relative to the window's start and the
 * source's start offset, and decoding stops for good once a frame starts past the window's
 * duration. When continueAfter_ is set, the first output timestamp is moved forward onto the
 * encoder's frame grid counted from it.
 */
#include "converter/pipeline/audio_track.h"

#include <algorithm>
#include <string>

#include "converter/console/console_log.h"
#include "media/av_error_text.h"
#include "media/decoder_open.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/opt.h>
}

namespace kalo::converter {
namespace {

// 192 kb/s for every re-encoded track, whatever the channel count.
constexpr std::int64_t kAacBitRate = 192000;

bool aacTakesRate(const AVCodec* codec, int rate) {
    // A codec that lists no rates is taken to accept any rate.
    if (!codec->supported_samplerates) return true;
    for (const int* r = codec->supported_samplerates; *r; ++r)
        if (*r == rate) return true;
    return false;
}

// The AAC layout for the source's: the same where AAC has it (mono, stereo, 5.1, 7.1 ...),
// else one of AAC's with as many channels, else stereo (mono stays mono).
void chooseAacLayout(const AVCodec* aac, const AVChannelLayout& source, AVChannelLayout& chosen) {
    // The layout list ends with an entry of zero channels, hence the loop conditions.
    if (aac->ch_layouts) {
        for (const AVChannelLayout* l = aac->ch_layouts; l->nb_channels; ++l) {
            if (av_channel_layout_compare(l, &source) == 0) {
                av_channel_layout_copy(&chosen, l);
                return;
            }
        }
        // The default layout for the count, e.g. for a six-channel source whose exact layout AAC
        // does not list.
        AVChannelLayout usual{};
        av_channel_layout_default(&usual, source.nb_channels);
        for (const AVChannelLayout* l = aac->ch_layouts; l->nb_channels; ++l) {
            if (av_channel_layout_compare(l, &usual) == 0) {
                av_channel_layout_copy(&chosen, l);
                av_channel_layout_uninit(&usual);
                return;
            }
        }
        av_channel_layout_uninit(&usual);
        // 5.1 with side speakers as AAC's 5.1 with back ones: the same six channels.
        for (const AVChannelLayout* l = aac->ch_layouts; l->nb_channels; ++l) {
            if (l->nb_channels == source.nb_channels) {
                av_channel_layout_copy(&chosen, l);
                return;
            }
        }
    }
    // An encoder that names no layouts: AAC's channel configurations are the usual layout
    // for each count up to eight (5.1 with side speakers goes to its back ones, the same
    // six channels); a layout of its own would be written as "unknown".
    if (!aac->ch_layouts && source.nb_channels >= 1 && source.nb_channels <= 8) {
        av_channel_layout_default(&chosen, source.nb_channels);
        return;
    }
    // A listed encoder with no layout of that count, or a count outside 1..8: mono for one
    // channel, stereo for any other count, e.g. ten channels become stereo and the resampler mixes
    // them down.
    av_channel_layout_from_mask(&chosen, source.nb_channels == 1 ? AV_CH_LAYOUT_MONO : AV_CH_LAYOUT_STEREO);
}

}  // namespace

bool AudioTrack::open(const AVStream* stream, bool copy, const TimeWindow& window, std::int64_t startOffsetUs,
                      std::string& error) {
    // Stored on both paths, because copy_ and the decode path both use the window and offset.
    stream_ = stream;
    window_ = window;
    startOffsetUs_ = startOffsetUs;
    copying_ = copy;
    if (copying_) {
        copy_.open(stream, window, startOffsetUs);
        return true;
    }

    const AVCodecID id = stream->codecpar->codec_id;
    LibraryErrorCapture capture;
    const DecoderOpenResult opened = openDecoder(stream, 1, decoder_);
    switch (opened.failed) {
    case DecoderOpenResult::Failed::Nothing:
        break;
    case DecoderOpenResult::Failed::NoDecoder:
        error = std::string("No decoder for the audio codec '") + avcodec_get_name(id) + "'; use -an to drop the audio";
        return false;
    case DecoderOpenResult::Failed::Allocate:
    case DecoderOpenResult::Failed::Parameters:
        error = "Cannot set up the audio decoder";
        return false;
    case DecoderOpenResult::Failed::Open:
        error = std::string("Cannot open the ") + opened.codec->name +
                " audio decoder: " + failureText(opened.code, capture.lastError());
        return false;
    }
    return openEncoder(error);
}

bool AudioTrack::openEncoder(std::string& error) {
    LibraryErrorCapture capture;
    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac) {
        error = "No AAC encoder available";
        return false;
    }
    encoder_.reset(avcodec_alloc_context3(aac));
    // An unknown rate (0) becomes 48000, as does a rate the encoder does not list; the resampler
    // then converts to it.
    const int rate = decoder_->sample_rate > 0 ? decoder_->sample_rate : 48000;
    encoder_->sample_rate = aacTakesRate(aac, rate) ? rate : 48000;
    encoder_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    AVChannelLayout source{};
    // A layout that only counts channels is replaced by the default for that count, so that
    // chooseAacLayout compares a named layout.
    if (decoder_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&source, decoder_->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&source, &decoder_->ch_layout);
    chooseAacLayout(aac, source, encoder_->ch_layout);
    av_channel_layout_uninit(&source);
    encoder_->bit_rate = kAacBitRate;
    // One tick per sample, so a timestamp counts samples and nextPts_ advances by the number of
    // samples encoded.
    encoder_->time_base = AVRational{1, encoder_->sample_rate};
    encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;  // MP4 keeps the codec setup in its header
    const int ret = avcodec_open2(encoder_.get(), aac, nullptr);
    if (ret < 0) {
        error = "Cannot open the AAC encoder: " + failureText(ret, capture.lastError());
        return false;
    }
    // Sized for four frames at first; av_audio_fifo_write enlarges the FIFO when needed.
    // frame_size is only known once the encoder is open.
    fifo_.reset(av_audio_fifo_alloc(encoder_->sample_fmt, encoder_->ch_layout.nb_channels, encoder_->frame_size * 4));
    decoded_ = makeFrame();
    chunk_ = makeFrame();
    encoded_ = makePacket();
    if (!fifo_ || !decoded_ || !chunk_ || !encoded_) {
        error = "Out of memory for the audio encoder";
        return false;
    }
    return true;
}

// Only valid after open succeeded; the parameters come from the opened encoder, including the
// global header.
bool AudioTrack::describeOutput(AVCodecParameters* parameters, AVRational& timeBase) const {
    if (copying_) return copy_.describeOutput(parameters, timeBase);
    if (avcodec_parameters_from_context(parameters, encoder_.get()) < 0) return false;
    timeBase = encoder_->time_base;
    return true;
}

bool AudioTrack::handle(const AVPacket* packet, const PacketSink& sink, std::string& error) {
    if (copying_) return copy_.handle(packet, sink, error);
    // Once a frame has started past the window's end, the remaining packets are dropped without
    // being decoded.
    if (pastEnd_) return true;
    return decodeAndEncode(packet, sink, error);
}

bool AudioTrack::decodeAndEncode(const AVPacket* packet, const PacketSink& sink, std::string& error) {
    // A null packet (from finish) flushes the decoder; EOF is accepted so that a repeated flush
    // does no harm. Other send errors skip the packet with a warning instead of failing the job.
    int ret = avcodec_send_packet(decoder_.get(), packet);
    if (ret < 0 && ret != AVERROR_EOF) {
        consoleLog().message(AV_LOG_WARNING,
                             "Error while decoding the audio: " + avErrorText(ret) + "; skipping a packet");
        return true;
    }
    for (;;) {
        ret = avcodec_receive_frame(decoder_.get(), decoded_.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return true;
        if (ret < 0) {
            consoleLog().message(AV_LOG_WARNING, "Error while decoding the audio: " + avErrorText(ret));
            return true;
        }
        const std::int64_t pts = decoded_->best_effort_timestamp;
        const int sampleRate = decoded_->sample_rate > 0 ? decoded_->sample_rate : encoder_->sample_rate;
        std::int64_t startUs = 0;
        // E.g. pts 90000 in 1/90000 is 1,000,000 µs; with offset 0 and a window start of 500,000
        // µs, startUs is 500,000. A frame without pts counts as starting at 0.
        if (pts != AV_NOPTS_VALUE)
            startUs = av_rescale_q(pts, stream_->time_base, AV_TIME_BASE_Q) - startOffsetUs_ - window_.startUs;
        // E.g. 1024 samples at 48000 Hz last 21,333 µs.
        const std::int64_t endUs = startUs + av_rescale(decoded_->nb_samples, AV_TIME_BASE, sampleRate);
        // A frame that starts inside the window but runs past its end is kept whole.
        if (window_.durationUs && startUs >= *window_.durationUs) {
            pastEnd_ = true;
            av_frame_unref(decoded_.get());
            return true;
        }
        // Frames that end at or before the window's start are dropped; a frame that straddles the
        // start is kept whole, with a negative startUs.
        if (window_.startUs > 0 && endUs <= 0) {
            av_frame_unref(decoded_.get());
            continue;
        }
        // Only the first kept frame sets the timestamp. Later ones continue from the count of
        // samples, so gaps in the source's timestamps are not carried over.
        if (nextPts_ == AV_NOPTS_VALUE) {
            nextPts_ = av_rescale_q(startUs, AV_TIME_BASE_Q, encoder_->time_base);
            if (continueAfter_ != AV_NOPTS_VALUE) {
                const std::int64_t frame = encoder_->frame_size > 0 ? encoder_->frame_size : 1024;
                // The double modulo keeps the skip between 0 and frame-1 for either sign of the
                // difference. E.g. continueAfter_ 10,000, nextPts_ 9,500, frame 1024: skip 500,
                // start 10,000; nextPts_ 10,300: skip 724, start 11,024.
                samplesToSkip_ = ((continueAfter_ - nextPts_) % frame + frame) % frame;
                nextPts_ += samplesToSkip_;
            }
        }

        // A layout that only counts channels ("2 channels") means the usual one for that count;
        // the resampler compares layouts frame by frame, so name it the same way every time.
        if (decoded_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            // Read before the uninit, which clears the count.
            const int channels = decoded_->ch_layout.nb_channels;
            av_channel_layout_uninit(&decoded_->ch_layout);
            av_channel_layout_default(&decoded_->ch_layout, channels);
        }
        // Built from the first frame, the only point where the input's format and rate are known.
        if (!resampler_) {
            SwrContext* raw = nullptr;
            ret = swr_alloc_set_opts2(&raw, &encoder_->ch_layout, encoder_->sample_fmt, encoder_->sample_rate,
                                      &decoded_->ch_layout, static_cast<AVSampleFormat>(decoded_->format), sampleRate,
                                      0, nullptr);
            if (ret >= 0) ret = swr_init(raw);
            resampler_.reset(raw);
            if (ret < 0) {
                error = "Cannot convert the audio for AAC: " + avErrorText(ret);
                return false;
            }
        }
        // The target layout, format and rate are set so that swr_convert_frame allocates the
        // output for them.
        FramePtr converted = makeFrame();
        av_channel_layout_copy(&converted->ch_layout, &encoder_->ch_layout);
        converted->format = encoder_->sample_fmt;
        converted->sample_rate = encoder_->sample_rate;
        ret = swr_convert_frame(resampler_.get(), converted.get(), decoded_.get());
        // Emptied here so that decoded_ can take the next frame received.
        av_frame_unref(decoded_.get());
        if (ret < 0) {
            error = "Cannot convert the audio for AAC: " + avErrorText(ret);
            return false;
        }
        // A write shorter than asked means the FIFO could not grow.
        if (converted->nb_samples > 0 &&
            av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(converted->extended_data),
                                converted->nb_samples) < converted->nb_samples) {
            error = "Out of memory while buffering audio";
            return false;
        }
        // Skipped samples come straight off the FIFO; a skip longer than the buffered audio
        // carries over to the next frames.
        if (samplesToSkip_ > 0) {
            const int skipped =
                static_cast<int>(std::min<std::int64_t>(samplesToSkip_, av_audio_fifo_size(fifo_.get())));
            av_audio_fifo_drain(fifo_.get(), skipped);
            samplesToSkip_ -= skipped;
        }
        // Only whole frames are encoded here; the rest waits in the FIFO.
        if (!encodeFromFifo(false, sink, error)) return false;
    }
}

bool AudioTrack::encodeFromFifo(bool drain, const PacketSink& sink, std::string& error) {
    // An encoder that reports no frame size is fed 1024 samples at a time.
    const int frameSize = encoder_->frame_size > 0 ? encoder_->frame_size : 1024;
    // With drain set, the last partial frame goes too, e.g. 300 leftover samples make one
    // 300-sample chunk.
    while (av_audio_fifo_size(fifo_.get()) >= frameSize || (drain && av_audio_fifo_size(fifo_.get()) > 0)) {
        const int samples = std::min(frameSize, av_audio_fifo_size(fifo_.get()));
        // Unreferenced first so that av_frame_get_buffer gives fresh buffers, since the encoder
        // may still hold the previous ones.
        av_frame_unref(chunk_.get());
        chunk_->nb_samples = samples;
        chunk_->format = encoder_->sample_fmt;
        chunk_->sample_rate = encoder_->sample_rate;
        av_channel_layout_copy(&chunk_->ch_layout, &encoder_->ch_layout);
        if (av_frame_get_buffer(chunk_.get(), 0) < 0) {
            error = "Out of memory for audio";
            return false;
        }
        av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(chunk_->data), samples);
        // Consecutive 1024-sample chunks starting at 0 get pts 0, 1024, 2048.
        chunk_->pts = nextPts_;
        nextPts_ += samples;
        if (!sendToEncoder(chunk_.get(), sink, error)) return false;
    }
    return true;
}

// A null frame flushes the encoder; the loop then hands every pending packet to the sink.
bool AudioTrack::sendToEncoder(AVFrame* frame, const PacketSink& sink, std::string& error) {
    int ret = avcodec_send_frame(encoder_.get(), frame);
    if (ret < 0 && ret != AVERROR_EOF) {
        error = "AAC encoding failed: " + avErrorText(ret);
        return false;
    }
    for (;;) {
        ret = avcodec_receive_packet(encoder_.get(), encoded_.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return true;
        if (ret < 0) {
            error = "AAC encoding failed: " + avErrorText(ret);
            return false;
        }
        // The sink returning false stops encoding; the packet is unreferenced in either case.
        const bool ok = sink(encoded_.get(), encoder_->time_base);
        av_packet_unref(encoded_.get());
        if (!ok) return false;
    }
}

// Flushes in pipeline order: the decoder (skipped past the window's end, since its remaining
// frames lie beyond it), then the resampler's delayed samples, then the FIFO's partial frame, then
// the encoder.
bool AudioTrack::finish(const PacketSink& sink, std::string& error) {
    if (copying_) return true;
    if (!pastEnd_) {
        if (!decodeAndEncode(nullptr, sink, error)) return false;
    }
    if (resampler_) {
        FramePtr tail = makeFrame();
        av_channel_layout_copy(&tail->ch_layout, &encoder_->ch_layout);
        tail->format = encoder_->sample_fmt;
        tail->sample_rate = encoder_->sample_rate;
        // With null input, swr_convert_frame returns the samples it still holds.
        if (swr_convert_frame(resampler_.get(), tail.get(), nullptr) >= 0 && tail->nb_samples > 0)
            av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(tail->extended_data), tail->nb_samples);
    }
    // Unset nextPts_ means no frame was ever kept, so there is nothing to encode, but the encoder
    // is still flushed.
    if (nextPts_ != AV_NOPTS_VALUE && !encodeFromFifo(true, sink, error)) return false;
    return sendToEncoder(nullptr, sink, error);
}

}  // namespace kalo::converter
