#include "converter/pipeline/stream_selection.h"

#include <algorithm>
#include <cctype>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
}

namespace kalo::converter {
namespace {

bool sameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool isoMedia(const AVOutputFormat* container) {
    const std::string name = container && container->name ? container->name : "";
    return name == "mp4" || name == "mov" || name == "ipod";
}

bool matroska(const AVOutputFormat* container) {
    return container && container->name && std::string(container->name) == "matroska";
}

bool textSubtitles(AVCodecID codec) {
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec);
    return descriptor && (descriptor->props & AV_CODEC_PROP_TEXT_SUB) != 0;
}

bool kindMatches(MappedKind wanted, const SourceStream& s) {
    switch (wanted) {
    case MappedKind::Any:
        return true;
    case MappedKind::Video:
        return s.kind == StreamKind::Video;
    case MappedKind::VideoNoPictures:
        return s.kind == StreamKind::Video && !s.coverPicture;
    case MappedKind::Audio:
        return s.kind == StreamKind::Audio;
    case MappedKind::Subtitle:
        return s.kind == StreamKind::Subtitle;
    case MappedKind::Data:
        return s.kind == StreamKind::Data;
    case MappedKind::Attachment:
        return s.kind == StreamKind::Attachment;
    }
    return false;
}

// Kind and tag, without the position.
bool picks(const StreamMap& map, const SourceStream& s) {
    if (s.input != map.input || !kindMatches(map.kind, s)) return false;
    if (map.tagKey.empty()) return true;
    for (const auto& [key, value] : s.tags)
        if (sameText(key, map.tagKey)) return !map.tagValue || value == *map.tagValue;
    return false;
}

bool matches(const StreamMap& map, const std::vector<SourceStream>& sources, size_t at) {
    const SourceStream& s = sources[at];
    if (!picks(map, s)) return false;
    if (!map.index) return true;
    if (map.kind == MappedKind::Any && map.tagKey.empty()) return s.index == *map.index;
    int before = 0;
    for (const SourceStream& other : sources)
        if (other.input == s.input && other.index < s.index && picks(map, other)) ++before;
    return before == *map.index;
}

struct Candidate {
    size_t source;
    bool named;  // a map named it by kind or position
};

std::string kindWord(const SourceStream& s) {
    switch (s.kind) {
    case StreamKind::Video:
        return s.coverPicture ? "attached picture" : "video";
    case StreamKind::Audio:
        return "sound";
    case StreamKind::Subtitle:
        return "subtitles";
    case StreamKind::Data:
        return "data";
    case StreamKind::Attachment:
        return "attachment";
    case StreamKind::Other:
        break;
    }
    return "stream";
}

int countInputs(const std::vector<SourceStream>& sources) {
    int inputs = 0;
    for (const SourceStream& s : sources) inputs = std::max(inputs, s.input + 1);
    return inputs;
}

// The streams the maps choose, in their order; without maps the container's own choice.
bool chooseCandidates(const std::vector<SourceStream>& sources, size_t primaryVideo, const StreamChoices& choices,
                      const AVOutputFormat* container, std::vector<Candidate>& chosen, std::string& error) {
    chosen.clear();
    if (choices.maps.empty()) {
        const int input = sources[primaryVideo].input;
        chosen.push_back({primaryVideo, false});
        for (StreamKind kind : {StreamKind::Audio, StreamKind::Subtitle, StreamKind::Attachment}) {
            if (kind == StreamKind::Attachment && !matroska(container)) continue;
            for (size_t i = 0; i < sources.size(); ++i)
                if (sources[i].input == input && sources[i].kind == kind) chosen.push_back({i, false});
        }
        return true;
    }
    const int inputs = countInputs(sources);
    for (const StreamMap& map : choices.maps) {
        if (!map.filterOutput.empty()) {  // the filter graph's output: the video it converts
            chosen.push_back({primaryVideo, true});
            continue;
        }
        if (map.input >= inputs) {
            error = "Invalid input index " + std::to_string(map.input) + " in -map '" + map.text + "': " +
                    (inputs == 1 ? std::string("there is one input, #0")
                                 : "the inputs are #0 to #" + std::to_string(inputs - 1)) +
                    ".";
            return false;
        }
        if (map.negative) {
            chosen.erase(std::remove_if(chosen.begin(), chosen.end(),
                                        [&](const Candidate& c) { return matches(map, sources, c.source); }),
                         chosen.end());
            continue;
        }
        bool any = false;
        for (size_t i = 0; i < sources.size(); ++i) {
            if (!matches(map, sources, i)) continue;
            chosen.push_back({i, map.namesStreams()});
            any = true;
        }
        if (!any && !map.optional) {
            error = "Stream map '" + map.text + "' matches no streams; a trailing '?' lets it match nothing.";
            return false;
        }
    }
    return true;
}

// The video that is converted: one a map named, else the input's own choice when chosen,
// else the first chosen, else the input's own choice anyway (the picture is always written).
size_t chooseVideo(const std::vector<SourceStream>& sources, size_t primaryVideo,
                   const std::vector<Candidate>& chosen) {
    const auto isVideo = [&](const Candidate& c) {
        return sources[c.source].kind == StreamKind::Video && !sources[c.source].coverPicture;
    };
    for (const Candidate& c : chosen)
        if (isVideo(c) && c.named) return c.source;
    for (const Candidate& c : chosen)
        if (c.source == primaryVideo) return c.source;
    for (const Candidate& c : chosen)
        if (isVideo(c)) return c.source;
    return primaryVideo;
}

// What happens to one chosen stream besides the converted video. Returns false with
// `error` when it must be refused; `plan.line` empty and `why` set when it is left out.
bool planStream(const SourceStream& s, bool named, const StreamChoices& choices, const AVOutputFormat* container,
                OutputStreamPlan& plan, std::string& why, std::string& error) {
    plan.source = s;
    plan.codec = s.codec;
    plan.action = StreamAction::Copy;
    const std::string codecName = avcodec_get_name(s.codec);
    const std::string mp4OrMkv = isoMedia(container) ? "MP4" : "Matroska";
    // Left out with a line, or refused when a map named the stream.
    const auto cannot = [&](const std::string& reason) {
        if (named) {
            error = "Cannot keep " + kindWord(s) + " " + describeStream(s) + ": " + reason + ".";
            return false;
        }
        why = reason;
        return true;
    };
    switch (s.kind) {
    case StreamKind::Audio: {
        if (choices.audio == AudioChoice::Drop) {
            why = "-an";
            return true;
        }
        const bool takes = containerTakes(container, s.kind, s.codec);
        if (choices.audio == AudioChoice::Copy && !takes) {
            error = "The output container cannot hold '" + codecName + "' audio; use -c:a aac";
            return false;
        }
        if (takes && choices.audio != AudioChoice::Aac) {
            plan.line = "Sound: " + describeStream(s) + " copied";
            return true;
        }
        if (!s.decodable)
            return cannot("no decoder for '" + codecName + "' audio to make AAC of it; -an drops the sound");
        plan.action = StreamAction::Encode;
        plan.codec = AV_CODEC_ID_AAC;
        plan.line = "Sound: " + describeStream(s) + " encoded to AAC";
        return true;
    }
    case StreamKind::Subtitle: {
        if (choices.dropSubtitles) {
            why = "-sn";
            return true;
        }
        if (choices.subtitles == SubtitleChoice::MovText) {
            if (!isoMedia(container)) {
                error = "Matroska cannot hold mov_text subtitles; use -c:s copy (it keeps them as they are).";
                return false;
            }
            if (s.codec == AV_CODEC_ID_MOV_TEXT) {
                plan.line = "Subtitles: " + describeStream(s) + " copied (players draw them flat, at the screen)";
                return true;
            }
            if (!textSubtitles(s.codec) || !s.decodable)
                return cannot("'" + codecName + "' subtitles are pictures, and mov_text holds text; an .mkv output " +
                              "keeps them as they are");
            plan.action = StreamAction::Encode;
            plan.codec = AV_CODEC_ID_MOV_TEXT;
            plan.line = "Subtitles: " + describeStream(s) +
                        " converted to mov_text (players draw them flat, at the "
                        "screen)";
            return true;
        }
        if (!containerTakes(container, s.kind, s.codec)) {
            if (isoMedia(container))
                return cannot(
                    "MP4 holds subtitles as mov_text only: -c:s mov_text converts text subtitles, an .mkv "
                    "output keeps them as they are");
            return cannot(mp4OrMkv + " cannot hold '" + codecName + "' subtitles");
        }
        plan.line = "Subtitles: " + describeStream(s) + " copied (players draw them flat, at the screen)";
        return true;
    }
    case StreamKind::Data:
        if (choices.dropData) {
            why = "-dn";
            return true;
        }
        if (!containerTakes(container, s.kind, s.codec)) return cannot(mp4OrMkv + " cannot hold this data");
        plan.line = "Data: " + describeStream(s) + " copied";
        return true;
    case StreamKind::Attachment:
        if (!matroska(container)) return cannot("only Matroska holds attachments");
        plan.line = "Attachment: " + describeStream(s) + " copied";
        return true;
    case StreamKind::Video:
        // Never refused: `-map 0:v` on a file with a second video still converts one.
        why = s.coverPicture ? "a cover picture is not converted" : "one video stream is converted";
        return true;
    case StreamKind::Other:
        break;
    }
    return cannot("a stream of unknown kind cannot be written");
}

}  // namespace

std::string SourceStream::tag(const std::string& key) const {
    for (const auto& [name, value] : tags)
        if (sameText(name, key)) return value;
    return {};
}

StreamChoices streamChoicesOf(const ConverterOptions& options, bool pictureOutput) {
    StreamChoices choices;
    choices.maps = options.streamMaps;
    choices.audio = options.audio;
    choices.subtitles = options.subtitles;
    choices.dropSubtitles = options.dropSubtitles;
    choices.dropData = options.dropData;
    choices.pictureOutput = pictureOutput;
    return choices;
}

bool containerTakes(const AVOutputFormat* container, StreamKind kind, AVCodecID codec) {
    if (!container) return false;
    if (isoMedia(container)) {
        // MP4 would also take DTS, TrueHD, PCM or Vorbis, which few players read there.
        if (kind == StreamKind::Audio) {
            for (AVCodecID playable : {AV_CODEC_ID_AAC, AV_CODEC_ID_AC3, AV_CODEC_ID_EAC3, AV_CODEC_ID_MP3,
                                       AV_CODEC_ID_OPUS, AV_CODEC_ID_FLAC, AV_CODEC_ID_ALAC})
                if (codec == playable) return true;
            return false;
        }
        if (kind == StreamKind::Subtitle) return codec == AV_CODEC_ID_MOV_TEXT;
        if (kind == StreamKind::Attachment) return false;
    }
    if (kind == StreamKind::Attachment) return matroska(container);
    if (codec == AV_CODEC_ID_NONE) return false;
    return avformat_query_codec(container, codec, FF_COMPLIANCE_NORMAL) == 1;
}

std::string describeStream(const SourceStream& s) {
    std::string text =
        "stream #" + std::to_string(s.input) + ":" + std::to_string(s.index) + " (" + avcodec_get_name(s.codec);
    if (const std::string language = s.tag("language"); !language.empty() && language != "und") text += ", " + language;
    if (const std::string title = s.tag("title"); !title.empty()) text += ", \"" + title + "\"";
    if (s.kind == StreamKind::Attachment)
        if (const std::string name = s.tag("filename"); !name.empty()) text += ", " + name;
    if (!s.channelLayout.empty()) text += ", " + s.channelLayout;
    if (s.isDefault) text += ", default";
    if (s.forced) text += ", forced";
    return text + ")";
}

SourceStream sourceStreamOf(const AVStream* stream, int input) {
    SourceStream s;
    s.input = input;
    s.index = stream->index;
    const AVCodecParameters* parameters = stream->codecpar;
    switch (parameters->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        s.kind = StreamKind::Video;
        break;
    case AVMEDIA_TYPE_AUDIO:
        s.kind = StreamKind::Audio;
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        s.kind = StreamKind::Subtitle;
        break;
    case AVMEDIA_TYPE_DATA:
        s.kind = StreamKind::Data;
        break;
    case AVMEDIA_TYPE_ATTACHMENT:
        s.kind = StreamKind::Attachment;
        break;
    default:
        s.kind = StreamKind::Other;
        break;
    }
    s.codec = parameters->codec_id;
    s.coverPicture = (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
    s.decodable = avcodec_find_decoder(parameters->codec_id) != nullptr;
    s.isDefault = (stream->disposition & AV_DISPOSITION_DEFAULT) != 0;
    s.forced = (stream->disposition & AV_DISPOSITION_FORCED) != 0;
    if (s.kind == StreamKind::Audio) {
        char layout[64] = "";
        av_channel_layout_describe(&parameters->ch_layout, layout, sizeof layout);
        s.channelLayout = layout;
    }
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = av_dict_get(stream->metadata, "", entry, AV_DICT_IGNORE_SUFFIX)))
        s.tags.emplace_back(entry->key, entry->value);
    return s;
}

bool selectStreams(const std::vector<SourceStream>& sources, size_t primaryVideo, const StreamChoices& choices,
                   const AVOutputFormat* container, StreamSelection& selection, std::string& error) {
    selection = StreamSelection{};
    std::vector<Candidate> chosen;
    if (!chooseCandidates(sources, primaryVideo, choices, container, chosen, error)) return false;

    const size_t video = chooseVideo(sources, primaryVideo, chosen);
    OutputStreamPlan converted;
    converted.source = sources[video];
    converted.action = StreamAction::Convert;
    const int videos = static_cast<int>(std::count_if(sources.begin(), sources.end(), [&](const SourceStream& s) {
        return s.input == sources[video].input && s.kind == StreamKind::Video && !s.coverPicture;
    }));
    if (videos > 1) converted.line = "Video: " + describeStream(sources[video]) + " converted";
    selection.streams.push_back(converted);

    std::vector<std::string> reasons(sources.size());
    bool videoTaken = false;
    for (const Candidate& c : chosen) {
        if (c.source == video && !videoTaken) {
            videoTaken = true;  // a second map of it is one more video stream, left out
            continue;
        }
        const SourceStream& s = sources[c.source];
        if (choices.pictureOutput) {
            reasons[c.source] = "a picture holds nothing else";
            continue;
        }
        OutputStreamPlan plan;
        std::string why;
        if (!planStream(s, c.named, choices, container, plan, why, error)) return false;
        if (plan.line.empty())
            reasons[c.source] = why;
        else
            selection.streams.push_back(plan);
    }

    for (size_t i = 0; i < sources.size(); ++i) {
        const SourceStream& s = sources[i];
        const bool kept = std::any_of(selection.streams.begin(), selection.streams.end(), [&](const auto& plan) {
            return plan.source.input == s.input && plan.source.index == s.index;
        });
        if (kept) continue;
        std::string why = reasons[i];
        if (why.empty()) {
            if (!choices.maps.empty())
                why = "not mapped";
            else if (s.input != sources[primaryVideo].input)
                why = "without -map, only the converted video's input gives streams";
            else if (s.kind == StreamKind::Data)
                why = "-map " + std::to_string(s.input) + ":d keeps data streams";
            else if (s.kind == StreamKind::Video)
                why = s.coverPicture ? "a cover picture is not converted" : "one video stream is converted";
            else if (s.kind == StreamKind::Attachment)
                why = "only Matroska holds attachments";
            else
                why = "not a kind of stream the output takes";
        }
        selection.leftOut.push_back({s, "Left out: " + kindWord(s) + " " + describeStream(s) + " (" + why + ")"});
    }
    return true;
}

}  // namespace kalo::converter
