#pragma once
// A depth video of the user's own (the second input, [1:v]): read, decoded and turned into
// the depth maps the synthesis takes, by time. Any size, rate and pixel format: grey of 8 or
// 16 bits, or a colour video's luma, taken as it is stored (near bright; `invert` for far
// bright); other formats (RGB ...) are brought to grey first. High bit depths are rounded to
// the 8 bits of a depth map, so 16-bit grey written from our own maps reads back exactly.
#include <cstdint>
#include <memory>
#include <string>

#include "converter/pipeline/media_input.h"
#include "converter/pipeline/video_decoder.h"
#include "kalo/depth/estimator.h"
#include "media/av_handles.h"

struct SwsContext;

namespace kalo::converter {

class DepthVideoReader {
public:
    DepthVideoReader();
    ~DepthVideoReader();
    DepthVideoReader(const DepthVideoReader&) = delete;
    DepthVideoReader& operator=(const DepthVideoReader&) = delete;

    // False with a one-line `error` naming the file (no video stream, no decoder ...).
    bool open(const std::string& path, const AVIOInterruptCB& interrupt, bool invert, std::string& error);

    // Positions reading at or before `startUs` (from the file's start), as the source is.
    void seekTo(std::int64_t startUs) { input_.seekTo(startUs); }

    enum class Take { Depth, Ended, Stopped, Failed };
    // The depth picture whose time span covers `timeUs`, in presentation order: times must
    // not go back. Times count from each video's first picture (the source's and this
    // one's), so that a muxer's offset of the video within its file does not shift the
    // pairing. Ended: the video ended before that time.
    Take depthAt(std::int64_t timeUs, std::shared_ptr<const depth::DepthMap>& depth, std::string& error);

    // How long the file says it is (microseconds, 0 when it does not say), and one
    // picture's duration at its frame rate (0 when unknown).
    std::int64_t declaredDurationUs() const { return input_.declaredDurationUs(); }
    std::int64_t frameDurationUs() const;
    // "640x360 gray16le"
    std::string description() const;
    const std::string& path() const { return input_.path(); }

private:
    struct Picture {
        std::shared_ptr<const depth::DepthMap> depth;
        std::int64_t startUs = 0;
        std::int64_t endUs = 0;
    };
    // The next picture in presentation order; false at the end or on a failure (`error`).
    bool readPicture(Picture& picture, std::string& error);
    bool decodeNext(std::string& error);
    std::shared_ptr<depth::DepthMap> depthOf(const AVFrame* frame, std::string& error);

    MediaInput input_;
    VideoDecoder decoder_;
    PacketPtr packet_;
    FramePtr frame_;
    FramePtr grey_;
    SwsContext* toGrey_ = nullptr;
    bool invert_ = false;
    bool inputEnded_ = false;
    bool decoderEnded_ = false;
    bool interrupted_ = false;
    bool haveCurrent_ = false;
    bool haveNext_ = false;
    bool first_ = true;  // current_ is the video's first picture
    Picture current_;
    Picture next_;
};

}  // namespace kalo::converter
