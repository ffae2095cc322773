#pragma once
// Which of the sources' streams the output carries, and how: a pure decision from the
// streams as probed, the options (-map, -an/-sn/-dn, -c:a, -c:s) and the container, made
// before anything is written. The converted video always comes first; then the streams the
// maps chose, in their order, or without -map every sound track (MP4 and Matroska), every
// subtitle stream and attachment (Matroska). A stream the container cannot take is left
// out with one line, or refused when a map named it.
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "converter/cli/converter_options.h"

namespace kalo::converter {

enum class StreamKind { Video, Audio, Subtitle, Data, Attachment, Other };

// A source stream as the decision needs it.
struct SourceStream {
    int input = 0;  // which -i
    int index = 0;  // in its file
    StreamKind kind = StreamKind::Other;
    AVCodecID codec = AV_CODEC_ID_NONE;
    bool coverPicture = false;  // an attached picture (a video stream of one picture)
    bool decodable = false;     // a decoder exists (needed to encode it again)
    bool isDefault = false;
    bool forced = false;
    std::string channelLayout;                              // audio: "5.1(side)"
    std::vector<std::pair<std::string, std::string>> tags;  // every tag: language, title, for m:KEY:VALUE

    // The value of tag `key` (named in any case), empty when it has none.
    std::string tag(const std::string& key) const;
};

// What happens to a stream on its way out.
enum class StreamAction {
    Convert,  // the video: decoded, filtered through depth, encoded
    Copy,     // packets as they are
    Encode,   // decoded and encoded again (`codec`)
};

struct OutputStreamPlan {
    SourceStream source;
    StreamAction action = StreamAction::Copy;
    AVCodecID codec = AV_CODEC_ID_NONE;  // what the output carries
    std::string line;                    // what the console says of it
};

struct LeftOutStream {
    SourceStream source;
    std::string line;  // "Left out: ... (why)"
};

struct StreamSelection {
    std::vector<OutputStreamPlan> streams;  // the video first, then the others in output order
    std::vector<LeftOutStream> leftOut;     // every other source stream, in the sources' order
};

struct StreamChoices {
    std::vector<StreamMap> maps;
    AudioChoice audio = AudioChoice::Automatic;
    SubtitleChoice subtitles = SubtitleChoice::Automatic;
    bool dropSubtitles = false;
    bool dropData = false;
    bool pictureOutput = false;  // a .jpg or .png: the video only
};

StreamChoices streamChoicesOf(const ConverterOptions& options, bool pictureOutput);

// `sources`: the streams of every input, input by input in file order. `primaryVideo`: the
// position in `sources` of the video the input would convert by itself. False with a
// one-line `error` for a map that names no input or matches nothing (without '?'), or a
// stream a map named that the container cannot take.
bool selectStreams(const std::vector<SourceStream>& sources, size_t primaryVideo, const StreamChoices& choices,
                   const AVOutputFormat* container, StreamSelection& selection, std::string& error);

// The container holds `codec` in a way players read (audio into MP4: AAC, AC-3, E-AC-3,
// MP3, Opus, FLAC, ALAC; subtitles into MP4: mov_text; Matroska: whatever its muxer takes).
bool containerTakes(const AVOutputFormat* container, StreamKind kind, AVCodecID codec);

// How a stream is named in the console: "stream #0:2 (aac, fra, stereo, default)".
std::string describeStream(const SourceStream& stream);

// The probed stream, as the decision needs it.
SourceStream sourceStreamOf(const AVStream* stream, int input);

}  // namespace kalo::converter
