/*
 * Re-encodes each text cue of a source stream as mov_text on the output's timeline. open() must
 * succeed first: it opens the stream's decoder and a mov_text encoder that counts in microseconds
 * and shares the decoder's style header. handle() then takes each packet through decoding, the
 * time shift, window clipping and encoding, and hands one packet to the sink. describeOutput()
 * reports the opened encoder's parameters for the output stream.
 */
#include "converter/pipeline/subtitle_text_track.h"

#include <algorithm>
#include <cstring>

#include "converter/console/console_log.h"
#include "media/av_error_text.h"
#include "media/decoder_open.h"

namespace kalo::converter {
namespace {

constexpr size_t kLargestCue = 1 << 20;  // as FFmpeg's own tool allows for one encoded subtitle
constexpr AVRational kMilliseconds{1, 1000};

// Frees the decoded cue on every way out of handle(), early returns included.
struct SubtitleGuard {
    AVSubtitle subtitle{};
    ~SubtitleGuard() { avsubtitle_free(&subtitle); }
};

}  // namespace

bool SubtitleTextTrack::open(const AVStream* stream, const TimeWindow& window, std::int64_t startOffsetUs,
                             std::string& error) {
    stream_ = stream;
    window_ = window;
    startOffsetUs_ = startOffsetUs;
    const std::string name = avcodec_get_name(stream->codecpar->codec_id);
    LibraryErrorCapture capture;
    const DecoderOpenResult opened = openDecoder(stream, 1, decoder_);
    if (!opened.ok()) {
        error = "Cannot read the '" + name + "' subtitles: " + failureText(opened.code, capture.lastError());
        return false;
    }
    const AVCodec* movText = avcodec_find_encoder(AV_CODEC_ID_MOV_TEXT);
    if (!movText) {
        error = "No mov_text encoder available";
        return false;
    }
    encoder_.reset(avcodec_alloc_context3(movText));
    if (!encoder_) {
        error = "Out of memory for the subtitle encoder";
        return false;
    }
    // Microseconds, the unit of an AVSubtitle's pts, so cue times and packet times need no
    // rescaling.
    encoder_->time_base = AV_TIME_BASE_Q;
    // The styles of ASS cues live in the decoder's header; the encoder reads them there.
    if (decoder_->subtitle_header && decoder_->subtitle_header_size > 0) {
        // The encoder gets its own copy of the header, and the extra zeroed byte ends the header
        // text.
        encoder_->subtitle_header = static_cast<uint8_t*>(av_mallocz(decoder_->subtitle_header_size + 1));
        if (!encoder_->subtitle_header) {
            error = "Out of memory for the subtitle encoder";
            return false;
        }
        std::memcpy(encoder_->subtitle_header, decoder_->subtitle_header, decoder_->subtitle_header_size);
        encoder_->subtitle_header_size = decoder_->subtitle_header_size;
    }
    const int ret = avcodec_open2(encoder_.get(), movText, nullptr);
    if (ret < 0) {
        error = "Cannot convert the '" + name + "' subtitles to mov_text: " + failureText(ret, capture.lastError());
        return false;
    }
    // One buffer, reused by every handle() call, receives the encoded cues.
    buffer_.resize(kLargestCue);
    return true;
}

bool SubtitleTextTrack::describeOutput(AVCodecParameters* parameters, AVRational& timeBase) const {
    // Reads the opened encoder, so it is meaningful only after open() has succeeded.
    if (avcodec_parameters_from_context(parameters, encoder_.get()) < 0) return false;
    timeBase = encoder_->time_base;
    return true;
}

bool SubtitleTextTrack::handle(const AVPacket* packet, const PacketSink& sink, std::string& error) {
    SubtitleGuard decoded;
    int got = 0;
    int ret = avcodec_decode_subtitle2(decoder_.get(), &decoded.subtitle, &got, const_cast<AVPacket*>(packet));
    if (ret < 0) {
        // A cue that fails to decode is skipped with a warning and the conversion goes on; only an
        // encoding or memory failure stops it.
        consoleLog().message(AV_LOG_WARNING, "A subtitle could not be read: " + avErrorText(ret) + "; skipping it");
        return true;
    }
    AVSubtitle& cue = decoded.subtitle;
    // Nothing decoded, no time, or no rects: there is nothing to write.
    if (!got || cue.pts == AV_NOPTS_VALUE || cue.num_rects == 0) return true;
    // The cue's own start and end, as the encoder wants them: from pts, start at 0.
    std::int64_t startUs = cue.pts + av_rescale_q(cue.start_display_time, kMilliseconds, AV_TIME_BASE_Q);
    std::int64_t lengthMs = static_cast<std::int64_t>(cue.end_display_time) - cue.start_display_time;
    // Moves the cue onto the output's timeline. A cue at pts 12 s with a 500 ms start delay, in a
    // window that starts at 10 s, starts at 2.5 s.
    startUs -= startOffsetUs_ + window_.startUs;
    // A cue that starts at or after the window's end is dropped.
    if (window_.durationUs && startUs >= *window_.durationUs) return true;
    if (startUs < 0) {
        // Shown when the output starts: what is left of it from there.
        lengthMs += startUs / 1000;
        startUs = 0;
        if (lengthMs <= 0) return true;
    }
    cue.pts = startUs;
    // A negative length becomes 0 instead of wrapping in the unsigned field.
    cue.end_display_time = static_cast<std::uint32_t>(std::max<std::int64_t>(lengthMs, 0));
    cue.start_display_time = 0;
    ret = avcodec_encode_subtitle(encoder_.get(), buffer_.data(), static_cast<int>(buffer_.size()), &cue);
    if (ret < 0) {
        error = "Cannot convert a subtitle to mov_text: " + avErrorText(ret);
        return false;
    }
    PacketPtr out = makePacket();
    if (!out || av_new_packet(out.get(), ret) < 0) {
        error = "Out of memory for a subtitle";
        return false;
    }
    std::memcpy(out->data, buffer_.data(), static_cast<size_t>(ret));
    out->pts = out->dts = startUs;
    // The packet lasts as long as the cue is shown, in microseconds.
    out->duration = av_rescale_q(cue.end_display_time, kMilliseconds, AV_TIME_BASE_Q);
    return sink(out.get(), AV_TIME_BASE_Q);
}

}  // namespace kalo::converter
