#pragma once
// The subtitle tracks of a source as the application offers them (the "3D 格式" menu's
// subtitle group), numbered as the converter's `depth=...:subtitles=N` counts them: from 0
// among the source's subtitle streams. And which one a conversion burns in by default.
#include <string>
#include <vector>

struct AVFormatContext;

namespace kalo {

struct SubtitleTrackInfo {
    int number = 0;        // among the source's subtitle streams, from 0
    std::string language;  // ISO 639-2 as the file tags it ("chi", "eng"); empty when untagged
    std::string title;     // the track's own name, when it has one
    bool isDefault = false;
    bool forced = false;
};

std::vector<SubtitleTrackInfo> subtitleTracksOf(const AVFormatContext* context);

// Opens `utf8Path` far enough to read its streams; none when it cannot be opened.
std::vector<SubtitleTrackInfo> readSubtitleTracks(const std::string& utf8Path);

// The profile's word for the choice: "off", or the chosen track's language ("und" for a
// track without one). Empty: never chosen.
std::string subtitleChoiceWord(const std::vector<SubtitleTrackInfo>& tracks, int chosen);

// The track to burn in for a source with `tracks`, given the kept `choice` word: none (-1)
// for "off" or a source without subtitles; the first track in the kept language when the
// source has one; otherwise its forced, else its default track, else none (a track nobody
// marked to be shown is not burnt in unasked).
int chooseSubtitleTrack(const std::vector<SubtitleTrackInfo>& tracks, const std::string& choice);

}  // namespace kalo
