#pragma once
// A source stream's packets written as they are (sound the container takes, subtitles,
// data): only those within the time window kept, their timestamps moved so that the
// window starts at 0, in the source stream's own time base.
#include <cstdint>
#include <functional>
#include <string>

#include "converter/cli/converter_options.h"
#include "media/av_handles.h"

namespace kalo::converter {

class StreamCopy {
public:
    // Receives a packet with timestamps in `timeBase`; returns false to stop.
    using PacketSink = std::function<bool(AVPacket* packet, AVRational timeBase)>;

    // `window` is what to keep; `startOffsetUs` makes the file start at 0.
    void open(const AVStream* stream, const TimeWindow& window, std::int64_t startOffsetUs);

    bool handle(const AVPacket* packet, const PacketSink& sink, std::string& error);

    // The stream's parameters for the output, with their time base.
    bool describeOutput(AVCodecParameters* parameters, AVRational& timeBase) const;

    // True once a packet beyond the window's end came.
    bool pastWindowEnd() const { return pastEnd_; }

private:
    const AVStream* stream_ = nullptr;
    TimeWindow window_;
    std::int64_t startOffsetUs_ = 0;
    bool pastEnd_ = false;
};

}  // namespace kalo::converter
