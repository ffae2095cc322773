#pragma once
// libx264 or libx265 (or, for a picture, the JPEG or PNG encoder) as the command line
// configures it, plus what the output needs: the picture format and colour tags,
// global headers for MP4, the frame-packing SEI of the stereo layout (stereo_marking.h),
// and exact durations for every packet (one picture is held back until the next one tells
// how long it lasts), so the source's timing survives variable frame rates.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "converter/filters/encoder_picture_format.h"
#include "converter/filters/video_filter_graph.h"
#include "converter/pipeline/stereo_marking.h"
#include "media/av_handles.h"

namespace kalo::converter {

struct VideoEncoderSettings {
    std::string encoder = "libx264";           // libx264, libx265, or mjpeg / png for a picture
    EncoderPictureFormat picture;              // what the encoder is given (encoder_picture_format.h)
    std::string profile;                       // empty: encoder default
    std::string preset;                        // empty: encoder default
    std::string tune;                          // empty: none
    std::int64_t bitRate = 0;                  // 0: encoder default
    std::optional<double> constantRateFactor;  // set: quality-based rate control
    std::optional<int> constantQuantizer;      // set: one quantizer
    std::int64_t maxBitRate = 0;               // with bufferSize: the peak rate (VBV)
    std::int64_t bufferSize = 0;
    int keyframeInterval = 0;    // 0: encoder default
    std::string encoderParams;   // the user's x264-params / x265-params, merged with the stereo marking's
    std::uint32_t codecTag = 0;  // 0: the container's default
    int threads = 0;             // 0: automatic
    StereoMarking stereo;        // the frame-packing SEI of the layout (stereo_marking.h)
    bool globalHeader = true;    // the container wants the codec setup out of band
};

class VideoEncoder {
public:
    // Receives a packet with timestamps and duration in the encoder's time base.
    using PacketSink = std::function<bool(AVPacket* packet)>;

    bool open(const VideoFormat& format, const VideoEncoderSettings& settings, std::string& error);

    const AVCodecContext* context() const { return context_.get(); }

    // Takes the picture (timestamps in the format's time base).
    bool encode(FramePtr frame, const PacketSink& sink, std::string& error);

    // Sends the held picture and drains the encoder. `keepGoing` is asked between packets;
    // when it says no, the remaining delayed pictures are abandoned (a stopped job).
    bool finish(const PacketSink& sink, const std::function<bool()>& keepGoing, std::string& error);

    // Asked for each picture before it is encoded (pts in the encoder's time base): true
    // makes it a key frame that nothing before it refers to (where a piece starts).
    void setKeyframeRequest(std::function<bool(std::int64_t pts)> request) { keyframeRequest_ = std::move(request); }

    // True once finish() has taken every delayed picture out of the encoder.
    bool drained() const { return drained_; }

    double lastQuality() const { return lastQuality_; }

private:
    bool send(AVFrame* frame, std::int64_t duration, const PacketSink& sink, std::string& error);
    bool receive(const PacketSink& sink, std::string& error, const std::function<bool()>* keepGoing);

    CodecContextPtr context_;
    PacketPtr packet_;
    FramePtr held_;
    std::int64_t lastDuration_ = 0;
    std::int64_t nominalDuration_ = 0;
    std::map<std::int64_t, std::int64_t> durations_;  // pts -> duration of pictures in flight
    double lastQuality_ = -1;
    bool drained_ = false;
    std::function<bool(std::int64_t pts)> keyframeRequest_;
};

}  // namespace kalo::converter
