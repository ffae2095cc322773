#pragma once
// One sound track of the output: the source's track copied when the container takes its
// codec (stream_selection.h decides), otherwise decoded and encoded to AAC with its
// channels. Runs on the reader thread, as every track does; hands finished packets to a
// sink (the muxer), which interleaves them with the video.
#include <cstdint>
#include <functional>
#include <string>

#include "converter/cli/converter_options.h"
#include "converter/pipeline/stream_copy.h"
#include "media/av_handles.h"

namespace kalo::converter {

class AudioTrack {
public:
    // Receives a packet with timestamps in `timeBase`; returns false to stop.
    using PacketSink = std::function<bool(AVPacket* packet, AVRational timeBase)>;

    // `copy`: the packets as they are, else AAC. `window` is what to keep; `startOffsetUs`
    // makes the file start at 0.
    bool open(const AVStream* stream, bool copy, const TimeWindow& window, std::int64_t startOffsetUs,
              std::string& error);

    bool copying() const { return copying_; }

    // Stream parameters for the output (codec, rate, layout, extradata) and their time base.
    bool describeOutput(AVCodecParameters* parameters, AVRational& timeBase) const;

    // One packet of the source's audio stream. Returns false (with `error`) on a failure
    // that must end the conversion; a packet that fails to decode is only reported.
    bool handle(const AVPacket* packet, const PacketSink& sink, std::string& error);

    // End of the input: drains the decoder and encoder.
    bool finish(const PacketSink& sink, std::string& error);

    // A continued job: the sound is encoded on the same grid of AAC frames as the earlier
    // run's, whose last packet had timestamp `lastStamp` (the encoder's time base), so the
    // packets after it follow on without a gap.
    void continueAfter(std::int64_t lastStamp) { continueAfter_ = lastStamp; }

    // True once everything up to the window's end was read.
    bool pastWindowEnd() const { return copying_ ? copy_.pastWindowEnd() : pastEnd_; }

private:
    bool openEncoder(std::string& error);
    bool decodeAndEncode(const AVPacket* packet, const PacketSink& sink, std::string& error);
    bool encodeFromFifo(bool drain, const PacketSink& sink, std::string& error);
    bool sendToEncoder(AVFrame* frame, const PacketSink& sink, std::string& error);

    const AVStream* stream_ = nullptr;
    bool copying_ = false;
    TimeWindow window_;
    std::int64_t startOffsetUs_ = 0;
    bool pastEnd_ = false;
    StreamCopy copy_;

    CodecContextPtr decoder_;
    CodecContextPtr encoder_;
    ResamplerPtr resampler_;
    AudioFifoPtr fifo_;
    FramePtr decoded_;
    FramePtr chunk_;
    PacketPtr encoded_;
    std::int64_t nextPts_ = AV_NOPTS_VALUE;  // in 1/sample_rate of the encoder
    std::int64_t continueAfter_ = AV_NOPTS_VALUE;
    std::int64_t samplesToSkip_ = 0;  // to reach the earlier run's grid
};

}  // namespace kalo::converter
