#include "player/filter_image.h"

#include <cstdio>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

void say(const char* message) {
    std::fputs(message, stdout);
    std::fflush(stdout);
}

// The preview's line for the step that failed.
const char* failedStepText(kalo::FilterGraph::Step step) {
    switch (step) {
    case kalo::FilterGraph::Step::Allocate:
        return "Alloc object failed!\n";
    case kalo::FilterGraph::Step::Source:
        return "Buffer source create failed!\n";
    case kalo::FilterGraph::Step::Sink:
        return "Buffer sink create failed!\n";
    case kalo::FilterGraph::Step::Parse:
    case kalo::FilterGraph::Step::Configure:
    case kalo::FilterGraph::Step::None:
        break;
    }
    return nullptr;  // the graph text itself: "Filter create failed!" says it
}

}  // namespace

std::shared_ptr<FilterImage> FilterImage::build(const std::string& description, const kalo::VideoFormat& format,
                                                int threads, AVPixelFormat outputFormat) {
    auto image = std::make_shared<FilterImage>();
    image->outFrame_ = kalo::makeFrame();
    if (!image->outFrame_) {
        say("Alloc object failed!\n");
    } else if (!description.empty()) {
        const AVPixelFormat given = outputFormat != AV_PIX_FMT_NONE ? outputFormat : format.pixelFormat;
        if (image->graph_.configure(description, format, given, threads) >= 0) {
            image->ready_ = true;
        } else if (const char* step = failedStepText(image->graph_.failedStep())) {
            say(step);
        }
    }
    if (!image->ready_) say("Filter create failed!\n");
    return image;
}

// A graph that holds one picture back (bwdif, also with mode=send_frame, answers each
// picture with the one before it) would show nothing for a paused first picture and the
// picture from before a seek for the first one after it. Each picture is therefore sent
// twice: what the first send gives out is the previous picture and is dropped; the second
// gives out this picture, deinterlaced with itself as its following frame. It costs one more
// run of the graph per picture, only for such graphs; no end of stream is ever sent, so the
// graph keeps going.
int FilterImage::filter(AVFrame* picture) {
    av_frame_unref(outFrame_.get());
    int result = graph_.push(picture, true);
    if (result < 0) return result;
    result = graph_.pull(outFrame_.get());
    if (delay_ == Delay::Unknown) delay_ = result == AVERROR(EAGAIN) ? Delay::OnePicture : Delay::None;
    if (delay_ == Delay::None) return result;
    while (result >= 0) {
        av_frame_unref(outFrame_.get());
        result = graph_.pull(outFrame_.get());
    }
    if (result != AVERROR(EAGAIN)) return result;
    result = graph_.push(picture, true);
    if (result < 0) return result;
    return graph_.pull(outFrame_.get());
}
