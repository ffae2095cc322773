#pragma once
// Text subtitles (SRT, ASS, WebVTT ...) converted to mov_text, the one kind MP4 players
// read: each cue decoded and encoded again with its times, those within the time window
// kept and moved so that the window starts at 0. Runs on the reader thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "converter/cli/converter_options.h"
#include "media/av_handles.h"

namespace kalo::converter {

class SubtitleTextTrack {
public:
    using PacketSink = std::function<bool(AVPacket* packet, AVRational timeBase)>;

    bool open(const AVStream* stream, const TimeWindow& window, std::int64_t startOffsetUs, std::string& error);

    bool describeOutput(AVCodecParameters* parameters, AVRational& timeBase) const;

    // A cue that does not decode is only reported.
    bool handle(const AVPacket* packet, const PacketSink& sink, std::string& error);

private:
    const AVStream* stream_ = nullptr;
    TimeWindow window_;
    std::int64_t startOffsetUs_ = 0;
    CodecContextPtr decoder_;
    CodecContextPtr encoder_;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace kalo::converter
