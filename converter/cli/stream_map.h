#pragma once
// `-map` as FFmpeg reads it: [-]INPUT[:SPECIFIER][?]. The specifier picks streams of the
// input by position, by kind and by tag: "0" every stream, "0:3" stream #3, "0:a" every
// sound track, "0:a:1" the second one, "0:V" video that is not a cover picture,
// "0:m:language:fra" (or "0:s:m:language:fra") streams so tagged. A leading '-' takes
// streams out of what earlier maps chose; a trailing '?' lets a map match nothing. "[v]"
// names the output of -filter_complex: the converted video.
#include <optional>
#include <string>

namespace kalo::converter {

// The kinds a specifier names, as FFmpeg spells them: v (video), V (video but no cover
// pictures), a, s, d (data), t (attachments).
enum class MappedKind { Any, Video, VideoNoPictures, Audio, Subtitle, Data, Attachment };

struct StreamMap {
    std::string text;  // as written, for messages
    bool negative = false;
    bool optional = false;
    int input = 0;
    MappedKind kind = MappedKind::Any;
    std::string tagKey;                   // m:KEY[:VALUE]; empty: no tag asked for
    std::optional<std::string> tagValue;  // none: the tag only has to be there
    std::optional<int> index;             // among the streams the rest picks (the file's own index for Any)
    std::string filterOutput;             // "[v]": the filter graph's output, the converted video

    // Names its streams by kind or position: what it picks the user asked for by name, so a
    // stream that cannot be written is an error rather than a line.
    bool namesStreams() const { return kind != MappedKind::Any || index.has_value() || !filterOutput.empty(); }
};

// False with a one-line `error` for text that is not such a map.
bool parseStreamMap(const std::string& text, StreamMap& map, std::string& error);

}  // namespace kalo::converter
