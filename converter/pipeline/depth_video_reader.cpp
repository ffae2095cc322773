#include "converter/pipeline/depth_video_reader.h"

#include <algorithm>

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace kalo::converter {
namespace {

// Times that differ by less than this are the same instant (rounding between time bases).
constexpr std::int64_t kSameInstantUs = 1000;

// Whether the first component (grey, or luma) lies alone in plane 0, one sample per pixel of
// 1 or 2 bytes, as planar grey and YUV formats store it.
bool lumaPlaneIsReadable(const AVPixFmtDescriptor* desc) {
    if (!desc || (desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM |
                                 AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_FLOAT)))
        return false;
    const AVComponentDescriptor& luma = desc->comp[0];
    const int bytes = luma.depth > 8 ? 2 : 1;
    return luma.plane == 0 && luma.step == bytes && luma.offset == 0 && luma.shift == 0 && luma.depth <= 16;
}

}  // namespace

DepthVideoReader::DepthVideoReader() : packet_(makePacket()), frame_(makeFrame()), grey_(makeFrame()) {}

DepthVideoReader::~DepthVideoReader() { sws_freeContext(toGrey_); }

bool DepthVideoReader::open(const std::string& path, const AVIOInterruptCB& interrupt, bool invert,
                            std::string& error) {
    invert_ = invert;
    if (!packet_ || !frame_ || !grey_) {
        error = "Out of memory";
        return false;
    }
    std::string why;
    if (!input_.open(path, interrupt, why)) {
        error = "The depth video (the second input) cannot be used: " + why;
        return false;
    }
    if (!decoder_.open(input_.videoStream(), 1, why)) {
        error = "The depth video '" + path + "' cannot be decoded: " + why;
        return false;
    }
    return true;
}

std::int64_t DepthVideoReader::frameDurationUs() const {
    const AVRational rate = decoder_.format().frameRate;
    return rate.num > 0 && rate.den > 0 ? av_rescale(1000000, rate.den, rate.num) : 0;
}

std::string DepthVideoReader::description() const {
    const AVCodecParameters* parameters = input_.videoStream()->codecpar;
    const char* format = av_get_pix_fmt_name(static_cast<AVPixelFormat>(parameters->format));
    return std::to_string(parameters->width) + "x" + std::to_string(parameters->height) + " " +
           (format ? format : "unknown format");
}

bool DepthVideoReader::decodeNext(std::string& error) {
    for (;;) {
        switch (decoder_.receive(frame_.get(), error)) {
        case VideoDecoder::Receive::Frame:
            return true;
        case VideoDecoder::Receive::Error:
            return false;
        case VideoDecoder::Receive::End:
            decoderEnded_ = true;
            return false;
        case VideoDecoder::Receive::NeedMore:
            break;
        }
        if (inputEnded_) {
            if (!decoder_.send(nullptr, error)) return false;
            continue;
        }
        switch (input_.read(packet_.get(), error)) {
        case MediaInput::Read::Packet:
            break;
        case MediaInput::Read::End:
            inputEnded_ = true;
            continue;
        case MediaInput::Read::Interrupted:
            interrupted_ = true;
            error.clear();
            return false;
        case MediaInput::Read::Error:
            error = "Error reading the depth video '" + input_.path() + "': " + error;
            return false;
        }
        const bool video = packet_->stream_index == input_.videoStream()->index;
        const bool sent = !video || decoder_.send(packet_.get(), error);
        av_packet_unref(packet_.get());
        if (!sent) return false;
    }
}

std::shared_ptr<depth::DepthMap> DepthVideoReader::depthOf(const AVFrame* frame, std::string& error) {
    auto map = std::make_shared<depth::DepthMap>();
    map->width = frame->width;
    map->height = frame->height;
    map->values.resize(static_cast<std::size_t>(frame->width) * frame->height);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    const AVFrame* source = frame;
    int bits = 8;
    bool bigEndian = false;
    if (lumaPlaneIsReadable(desc)) {
        bits = desc->comp[0].depth;
        bigEndian = (desc->flags & AV_PIX_FMT_FLAG_BE) != 0;
    } else {
        // RGB, packed YUV ...: brought to 8-bit grey.
        toGrey_ =
            sws_getCachedContext(toGrey_, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                 frame->width, frame->height, AV_PIX_FMT_GRAY8, SWS_POINT, nullptr, nullptr, nullptr);
        av_frame_unref(grey_.get());
        grey_->format = AV_PIX_FMT_GRAY8;
        grey_->width = frame->width;
        grey_->height = frame->height;
        if (!toGrey_ || av_frame_get_buffer(grey_.get(), 0) < 0 ||
            sws_scale(toGrey_, frame->data, frame->linesize, 0, frame->height, grey_->data, grey_->linesize) < 0) {
            error = "The depth video's pictures (" + description() + ") cannot be read as grey";
            return nullptr;
        }
        source = grey_.get();
    }
    // Grey of more bits spans the same range (16-bit 65535 is 8-bit 255: a value times
    // 257), YUV's luma of more bits is the 8-bit value shifted up (times 4 at 10 bits).
    const bool grey = desc && desc->nb_components == 1;
    const int shift = bits - 8;
    const int half = shift > 0 ? 1 << (shift - 1) : 0;
    const int top = (1 << bits) - 1;
    const auto eightBits = [&](int value) {
        return grey ? (value * 255 + top / 2) / top : std::min((value + half) >> shift, 255);
    };
    for (int y = 0; y < frame->height; ++y) {
        const std::uint8_t* row = source->data[0] + static_cast<std::ptrdiff_t>(y) * source->linesize[0];
        std::uint8_t* out = map->values.data() + static_cast<std::size_t>(y) * frame->width;
        if (bits <= 8) {
            std::copy(row, row + frame->width, out);
        } else {
            for (int x = 0; x < frame->width; ++x) {
                const int high = row[2 * x + (bigEndian ? 0 : 1)];
                const int low = row[2 * x + (bigEndian ? 1 : 0)];
                out[x] = static_cast<std::uint8_t>(eightBits(high << 8 | low));
            }
        }
        if (invert_)
            for (int x = 0; x < frame->width; ++x) out[x] = static_cast<std::uint8_t>(255 - out[x]);
    }
    return map;
}

bool DepthVideoReader::readPicture(Picture& picture, std::string& error) {
    error.clear();
    if (decoderEnded_ || !decodeNext(error)) return false;
    const AVRational timeBase = input_.videoStream()->time_base;
    picture.startUs =
        av_rescale_q(frame_->pts, timeBase, AV_TIME_BASE_Q) - input_.startOffsetUs() - input_.videoStartUs();
    const std::int64_t durationUs =
        frame_->pkt_duration > 0 ? av_rescale_q(frame_->pkt_duration, timeBase, AV_TIME_BASE_Q) : frameDurationUs();
    picture.endUs = picture.startUs + std::max<std::int64_t>(durationUs, 1);
    picture.depth = depthOf(frame_.get(), error);
    av_frame_unref(frame_.get());
    return picture.depth != nullptr;
}

DepthVideoReader::Take DepthVideoReader::depthAt(std::int64_t timeUs, std::shared_ptr<const depth::DepthMap>& depth,
                                                 std::string& error) {
    const auto failed = [&] { return interrupted_ ? Take::Stopped : error.empty() ? Take::Ended : Take::Failed; };
    if (!haveCurrent_) {
        if (!readPicture(current_, error)) return failed();
        haveCurrent_ = true;
    }
    // Forward to the last picture that starts at or before the time.
    for (;;) {
        if (!haveNext_) {
            if (readPicture(next_, error)) {
                haveNext_ = true;
            } else if (!error.empty() || interrupted_) {
                return failed();
            }
        }
        if (!haveNext_ || next_.startUs > timeUs + kSameInstantUs) break;
        current_ = std::move(next_);
        haveNext_ = false;
        first_ = false;
    }
    // A picture's span reaches to the next one's start; the last one's is its own duration.
    // The first one's reaches back to the file's start by up to its own duration (a video
    // whose first picture is stamped a little late, as muxers shift them).
    const std::int64_t endUs = haveNext_ ? next_.startUs : current_.endUs;
    const std::int64_t startUs =
        first_ ? current_.startUs - std::max<std::int64_t>(current_.endUs - current_.startUs, kSameInstantUs)
               : current_.startUs - kSameInstantUs;
    if (timeUs >= endUs + kSameInstantUs || timeUs < startUs) {
        error.clear();
        return Take::Ended;
    }
    depth = current_.depth;
    return Take::Depth;
}

}  // namespace kalo::converter
