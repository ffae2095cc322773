/*
 * Loads a whole subtitle track before the conversion. It takes a stream of the source, chosen by
 * number or by its forced or default flag, or the first subtitle stream of a separate file. It
 * opens a reader of its own and decodes every packet of that stream into lines on the output's
 * timeline. Text cues are kept as ASS events with the decoder's style header, and picture cues
 * become bitmaps whose palette is resolved to colours. Lines are then sorted by start and
 * open-ended ones given an end, and the canvas size and aspect come from the video when the
 * subtitles give none.
 */
#include "converter/pipeline/subtitle_track.h"

#include <algorithm>
#include <cctype>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "converter/console/console_log.h"
#include "media/av_error_text.h"
#include "media/av_handles.h"

namespace kalo::converter {
namespace {

// A picture subtitle that says no end (a DVD's may not) is shown until the next one, and no
// longer than this.
constexpr std::int64_t kLongestOpenLineUs = 10'000'000;

// A stream number has at most five digits, so std::stoi below cannot overflow. Any other text that
// is not `auto` is read as a file path.
bool allDigits(const std::string& text) {
    return !text.empty() && text.size() < 6 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Streams come in container order, the order `s:N` counts in.
std::vector<const AVStream*> subtitleStreamsOf(const AVFormatContext* context) {
    std::vector<const AVStream*> streams;
    for (unsigned i = 0; i < context->nb_streams; ++i)
        if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE) streams.push_back(context->streams[i]);
    return streams;
}

std::string describe(const AVStream* stream) {
    std::string text =
        std::string("stream #") + std::to_string(stream->index) + " (" + avcodec_get_name(stream->codecpar->codec_id);
    if (const AVDictionaryEntry* language = av_dict_get(stream->metadata, "language", nullptr, 0))
        text += std::string(", ") + language->value;
    return text + ")";
}

// `auto`: the forced stream (shown even to those who want no subtitles), else the default.
const AVStream* automaticStream(const std::vector<const AVStream*>& streams) {
    // Forced is searched through every stream before default, so a forced stream wins even when a
    // default one comes first.
    for (const int flag : {AV_DISPOSITION_FORCED, AV_DISPOSITION_DEFAULT})
        for (const AVStream* stream : streams)
            if (stream->disposition & flag) return stream;
    return nullptr;
}

std::int64_t toUs(std::int64_t value, AVRational timeBase) { return av_rescale_q(value, timeBase, AV_TIME_BASE_Q); }

void takeBitmap(const AVSubtitleRect& rect, SubtitleLine& line) {
    // Needs both the index plane and the palette; an empty or incomplete rect adds nothing.
    if (rect.w < 1 || rect.h < 1 || !rect.data[0] || !rect.data[1]) return;
    SubtitleBitmap bitmap;
    bitmap.x = rect.x;
    bitmap.y = rect.y;
    bitmap.width = rect.w;
    bitmap.height = rect.h;
    bitmap.rgba.resize(static_cast<std::size_t>(rect.w) * static_cast<std::size_t>(rect.h));
    const auto* palette = reinterpret_cast<const std::uint32_t*>(rect.data[1]);
    for (int y = 0; y < rect.h; ++y) {
        const std::uint8_t* row = rect.data[0] + static_cast<std::ptrdiff_t>(y) * rect.linesize[0];
        for (int x = 0; x < rect.w; ++x) {
            const int index = row[x];
            // An index past the palette's size gives 0, a fully transparent sample.
            bitmap.rgba[static_cast<std::size_t>(y) * rect.w + x] = index < rect.nb_colors ? palette[index] : 0;
        }
    }
    line.bitmaps.push_back(std::move(bitmap));
}

// Reads every packet of `stream` from `context` (the others discarded) through its decoder.
// `shiftUs` takes a time of the stream to the output's timeline.
bool decodeStream(AVFormatContext* context, AVStream* stream, std::int64_t shiftUs, const std::string& name,
                  SubtitleTrack& track, std::string& error) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        error = "Cannot decode the subtitles of " + name + ": FFmpeg has no decoder for " +
                avcodec_get_name(stream->codecpar->codec_id);
        return false;
    }
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder) {
        error = "Out of memory";
        return false;
    }
    int code = avcodec_parameters_to_context(decoder.get(), stream->codecpar);
    // Lets the decoder read packet times in the stream's own units.
    decoder->pkt_timebase = stream->time_base;
    if (code >= 0) code = avcodec_open2(decoder.get(), codec, nullptr);
    if (code < 0) {
        error = "Cannot decode the subtitles of " + name + ": " + avErrorText(code);
        return false;
    }
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(stream->codecpar->codec_id);
    // A codec FFmpeg has no descriptor for is treated as text.
    track.text = !descriptor || (descriptor->props & AV_CODEC_PROP_TEXT_SUB);
    if (track.text && decoder->subtitle_header)
        track.assHeader.assign(reinterpret_cast<const char*>(decoder->subtitle_header),
                               static_cast<std::size_t>(decoder->subtitle_header_size));
    // Text cannot be drawn without the styles in the header, so a text stream that gives none is
    // refused here.
    if (track.text && track.assHeader.empty()) {
        error = "Cannot decode the subtitles of " + name + ": the decoder gives no styles for their text";
        return false;
    }
    // These stay 0 when the decoder gives no canvas; loadSubtitleTrack then uses the video's size.
    track.canvasWidth = decoder->width;
    track.canvasHeight = decoder->height;

    for (unsigned i = 0; i < context->nb_streams; ++i)
        context->streams[i]->discard = context->streams[i] == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    PacketPtr packet = makePacket();
    if (!packet) {
        error = "Out of memory";
        return false;
    }
    int failed = 0;
    for (;;) {
        code = av_read_frame(context, packet.get());
        if (code == AVERROR_EOF) break;
        if (code < 0) {
            error = "Error reading the subtitles of " + name + ": " + avErrorText(code);
            return false;
        }
        // A packet without pts cannot be placed in time and is skipped.
        if (packet->stream_index != stream->index || packet->pts == AV_NOPTS_VALUE) {
            av_packet_unref(packet.get());
            continue;
        }
        AVSubtitle subtitle{};
        int got = 0;
        code = avcodec_decode_subtitle2(decoder.get(), &subtitle, &got, packet.get());
        // Failures are only counted here; they become an error only when not one line was kept.
        if (code < 0) ++failed;
        if (code >= 0 && got) {
            SubtitleLine line;
            // Start: the packet's time shifted onto the output's timeline, plus the cue's start
            // delay in ms. A packet at 10 s shifted by 4 s with a 200 ms delay starts at 6.2 s.
            const std::int64_t packetUs = toUs(packet->pts, stream->time_base) - shiftUs;
            line.startUs = packetUs + subtitle.start_display_time * 1000LL;
            // The end comes from the cue's own end delay when it gives one (neither 0 nor the
            // all-ones value). Otherwise it comes from the packet's duration, and otherwise the
            // line stays open until the pass after sorting.
            if (subtitle.end_display_time > 0 && subtitle.end_display_time != std::numeric_limits<std::uint32_t>::max())
                line.endUs = packetUs + subtitle.end_display_time * 1000LL;
            else if (packet->duration > 0)
                line.endUs = packetUs + toUs(packet->duration, stream->time_base);
            else
                line.endUs = std::numeric_limits<std::int64_t>::max();  // until the next one
            for (unsigned r = 0; r < subtitle.num_rects; ++r) {
                const AVSubtitleRect& rect = *subtitle.rects[r];
                if (rect.type == SUBTITLE_ASS && rect.ass)
                    line.events.emplace_back(rect.ass);
                else if (rect.type == SUBTITLE_BITMAP)
                    takeBitmap(rect, line);
            }
            // A picture subtitle without pictures ends the one before it (DVB, PGS).
            if (!track.text && line.bitmaps.empty() && !track.lines.empty())
                track.lines.back().endUs = std::min(track.lines.back().endUs, line.startUs);
            // A cue with neither text nor pictures is not kept as a line.
            if (!line.events.empty() || !line.bitmaps.empty()) track.lines.push_back(std::move(line));
            avsubtitle_free(&subtitle);
        }
        av_packet_unref(packet.get());
    }
    // stable_sort keeps the decode order of lines that share a start.
    std::stable_sort(track.lines.begin(), track.lines.end(),
                     [](const SubtitleLine& a, const SubtitleLine& b) { return a.startUs < b.startUs; });
    for (std::size_t i = 0; i < track.lines.size(); ++i) {
        SubtitleLine& line = track.lines[i];
        // An open line ends where the next line starts, at most 10 s after its own start. A line
        // at 5 s ends at 8 s if the next one starts there, or at 15 s if the next starts at 20 s.
        if (line.endUs != std::numeric_limits<std::int64_t>::max()) continue;
        const std::int64_t next = i + 1 < track.lines.size() ? track.lines[i + 1].startUs : line.startUs;
        line.endUs = std::min(std::max(next, line.startUs), line.startUs + kLongestOpenLineUs);
    }
    // Damage is an error only when it left no line at all. A track that decodes to nothing without
    // any failure returns true here.
    if (track.lines.empty() && failed > 0) {
        error = "Cannot decode the subtitles of " + name + " (the subtitles are damaged)";
        return false;
    }
    return true;
}

bool loadFromFile(const BurntSubtitleSource& choice, SubtitleTrack& track, std::string& error) {
    AVFormatContext* opened = nullptr;
    int code = avformat_open_input(&opened, choice.which.c_str(), nullptr, nullptr);
    if (code < 0) {
        error = "Cannot read the subtitle file '" + choice.which + "': " + avErrorText(code);
        return false;
    }
    InputContextPtr context(opened);
    code = avformat_find_stream_info(context.get(), nullptr);
    const std::vector<const AVStream*> streams = subtitleStreamsOf(context.get());
    if (code < 0 || streams.empty()) {
        error = "The subtitle file '" + choice.which + "' holds no subtitles";
        return false;
    }
    // Uses the file's first subtitle stream. Its AVStream is taken through the non-const context
    // so that the discard flags can be set on it.
    AVStream* stream = context->streams[streams.front()->index];
    const std::string name = "'" + choice.which + "'";
    track.description = name + " (" + avcodec_get_name(stream->codecpar->codec_id) + ")";
    // A subtitle file's times count from the film's start, as the source's own do.
    if (!decodeStream(context.get(), stream, choice.window.startUs, name, track, error)) return false;
    if (track.lines.empty()) {
        error = "The subtitle file '" + choice.which + "' holds no subtitles";
        return false;
    }
    return true;
}

bool loadFromSource(const BurntSubtitleSource& choice, SubtitleTrack& track, std::string& error) {
    const std::vector<const AVStream*> streams = subtitleStreamsOf(choice.source);
    const AVStream* chosen = nullptr;
    // With `auto` and no forced or default stream, nothing is burnt in: the track stays empty and
    // true is returned, with the reason in the log.
    if (choice.which == "auto") {
        chosen = automaticStream(streams);
        if (!chosen) {
            consoleLog().message(kLogInfo, streams.empty() ? "Subtitles: the source has none"
                                                           : "Subtitles: the source marks none forced or default; "
                                                             "none burnt in (subtitles=N chooses one)");
            return true;
        }
    } else {
        const int number = std::stoi(choice.which);
        // allDigits has ruled out a sign, so only the upper bound needs checking; the error names
        // the valid range, 0 to 2 for three streams.
        if (number >= static_cast<int>(streams.size())) {
            error = "depth: subtitles=" + choice.which + ": '" + choice.sourcePath + "' has " +
                    (streams.empty()
                         ? std::string("no subtitle stream")
                         : std::to_string(streams.size()) + " subtitle stream" + (streams.size() == 1 ? "" : "s") +
                               " (0 to " + std::to_string(streams.size() - 1) + ")");
            return false;
        }
        chosen = streams[static_cast<std::size_t>(number)];
    }
    // A reader of its own: the conversion's reader stays where the pictures are.
    AVFormatContext* opened = nullptr;
    // A separate reader keeps decoding the subtitles from moving the conversion's reader. The
    // stream is found again by its index, which is checked against the new context.
    int code = avformat_open_input(&opened, choice.sourcePath.c_str(), nullptr, nullptr);
    if (code < 0) {
        error = "Cannot read the subtitles of '" + choice.sourcePath + "': " + avErrorText(code);
        return false;
    }
    InputContextPtr context(opened);
    code = avformat_find_stream_info(context.get(), nullptr);
    if (code < 0 || static_cast<unsigned>(chosen->index) >= context->nb_streams) {
        error = "Cannot read the subtitles of '" + choice.sourcePath + "'";
        return false;
    }
    track.description = describe(chosen);
    // Source times are shifted by the source's start offset as well as by the window's start.
    return decodeStream(context.get(), context->streams[chosen->index],
                        choice.sourceStartOffsetUs + choice.window.startUs, track.description, track, error);
}

}  // namespace

bool loadSubtitleTrack(const BurntSubtitleSource& choice, SubtitleTrack& track, std::string& error) {
    // Cleared first, so nothing from an earlier track is left over, even on failure.
    track = SubtitleTrack{};
    const bool fromSource = choice.which == "auto" || allDigits(choice.which);
    if (fromSource ? !loadFromSource(choice, track, error) : !loadFromFile(choice, track, error)) return false;
    // Subtitles that give no canvas are placed on the video's own picture.
    if (track.canvasWidth < 1 || track.canvasHeight < 1) {
        track.canvasWidth = choice.videoWidth;
        track.canvasHeight = choice.videoHeight;
    }
    // A canvas of the video's own size is the video as shown (a DVD's 720x480 is 16:9 or
    // 4:3 by its sample aspect).
    if (track.canvasWidth == choice.videoWidth && track.canvasHeight == choice.videoHeight)
        track.canvasAspect = choice.videoDisplayAspect;
    // An empty description means `auto` found no stream, so no line count is logged.
    if (!track.description.empty())
        consoleLog().message(kLogInfo, "Subtitles: " + track.description + ", " + std::to_string(track.lines.size()) +
                                           " lines, burnt into both views in 3D");
    return true;
}

}  // namespace kalo::converter
