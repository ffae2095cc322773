#pragma once
// What the output keeps of the source besides its pictures and sound: the file's tags
// (title, ...), each kept stream's tags (language, title, ...) and flags (default,
// forced ...), and the chapters within the time window. Not kept: the rotation (the
// picture is written upright), and the figures a muxer measured of the source's streams
// (duration, bit rate, counts), which the conversion changes.
#include <cstdint>
#include <optional>

extern "C" {
#include <libavformat/avformat.h>
}

namespace kalo::converter {

void copyFileTags(const AVFormatContext* from, AVFormatContext* to);

// Into MP4 a track's title goes where its players look for one, the handler name.
void copyStreamTags(const AVStream* from, AVStream* to, const AVOutputFormat* container);

// The chapters of `from` that overlap the part of the source that becomes the output,
// [startUs, startUs + durationUs) in the source's timestamps (AV_TIME_BASE units), moved
// so that it starts at 0 and cut to it. False when out of memory.
bool copyChapters(const AVFormatContext* from, AVFormatContext* to, std::int64_t startUs,
                  std::optional<std::int64_t> durationUs);

}  // namespace kalo::converter
