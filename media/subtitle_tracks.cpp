/*
 * Lists a file's subtitle streams and picks one of them. subtitleTracksOf numbers only the
 * subtitle streams, from 0 in stream order. subtitleChoiceWord turns a number into a language
 * word, "und" for an untagged track and "off" for none. chooseSubtitleTrack maps such a word back
 * to a number, so a saved word finds its track again.
 */
#include "media/subtitle_tracks.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include "media/av_handles.h"

namespace kalo {
namespace {

std::string tag(const AVStream* stream, const char* key) {
    const AVDictionaryEntry* entry = av_dict_get(stream->metadata, key, nullptr, 0);
    // A missing tag reads as an empty string.
    return entry && entry->value ? entry->value : "";
}

}  // namespace

std::vector<SubtitleTrackInfo> subtitleTracksOf(const AVFormatContext* context) {
    std::vector<SubtitleTrackInfo> tracks;
    if (!context) return tracks;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE) continue;
        SubtitleTrackInfo track;
        // The number counts subtitle streams only: with video, audio and then a subtitle stream,
        // the subtitle is number 0.
        track.number = static_cast<int>(tracks.size());
        track.language = tag(stream, "language");
        track.title = tag(stream, "title");
        track.isDefault = (stream->disposition & AV_DISPOSITION_DEFAULT) != 0;
        track.forced = (stream->disposition & AV_DISPOSITION_FORCED) != 0;
        tracks.push_back(std::move(track));
    }
    return tracks;
}

std::vector<SubtitleTrackInfo> readSubtitleTracks(const std::string& utf8Path) {
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, utf8Path.c_str(), nullptr, nullptr) < 0) return {};
    InputContextPtr context(opened);
    // The header names most streams; probing finds those that only packets announce.
    if (context->nb_streams == 0) avformat_find_stream_info(context.get(), nullptr);
    return subtitleTracksOf(context.get());
}

std::string subtitleChoiceWord(const std::vector<SubtitleTrackInfo>& tracks, int chosen) {
    if (chosen < 0 || static_cast<std::size_t>(chosen) >= tracks.size()) return "off";
    const std::string& language = tracks[static_cast<std::size_t>(chosen)].language;
    // "und" stands for an untagged track, the same word chooseSubtitleTrack compares against.
    return language.empty() ? "und" : language;
}

int chooseSubtitleTrack(const std::vector<SubtitleTrackInfo>& tracks, const std::string& choice) {
    if (tracks.empty() || choice == "off") return -1;
    if (!choice.empty()) {
        for (const SubtitleTrackInfo& track : tracks)
            if ((track.language.empty() ? "und" : track.language) == choice) return track.number;
    }
    // When the choice is empty or matches no track, a forced track comes first, then a default
    // one, else -1 for none.
    for (const SubtitleTrackInfo& track : tracks)
        if (track.forced) return track.number;
    for (const SubtitleTrackInfo& track : tracks)
        if (track.isDefault) return track.number;
    return -1;
}

}  // namespace kalo
