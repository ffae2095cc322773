#include "converter/pipeline/stream_copy.h"

namespace kalo::converter {

void StreamCopy::open(const AVStream* stream, const TimeWindow& window, std::int64_t startOffsetUs) {
    stream_ = stream;
    window_ = window;
    startOffsetUs_ = startOffsetUs;
    pastEnd_ = false;
}

bool StreamCopy::describeOutput(AVCodecParameters* parameters, AVRational& timeBase) const {
    if (avcodec_parameters_copy(parameters, stream_->codecpar) < 0) return false;
    parameters->codec_tag = 0;  // let the muxer pick its own tag for the codec
    timeBase = stream_->time_base;
    return true;
}

bool StreamCopy::handle(const AVPacket* packet, const PacketSink& sink, std::string& error) {
    if (pastEnd_) return true;
    if (packet->pts == AV_NOPTS_VALUE && packet->dts == AV_NOPTS_VALUE) return true;
    const std::int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    const std::int64_t relativeUs =
        av_rescale_q(stamp, stream_->time_base, AV_TIME_BASE_Q) - startOffsetUs_ - window_.startUs;
    if (window_.durationUs && relativeUs >= *window_.durationUs) {
        pastEnd_ = true;
        return true;
    }
    if (window_.startUs > 0 && relativeUs < 0) return true;  // before the requested start
    PacketPtr copy(av_packet_clone(packet));
    if (!copy) {
        error = "Out of memory while copying a packet";
        return false;
    }
    const std::int64_t shift = av_rescale_q(startOffsetUs_ + window_.startUs, AV_TIME_BASE_Q, stream_->time_base);
    if (copy->pts != AV_NOPTS_VALUE) copy->pts -= shift;
    if (copy->dts != AV_NOPTS_VALUE) copy->dts -= shift;
    copy->pos = -1;
    return sink(copy.get(), stream_->time_base);
}

}  // namespace kalo::converter
