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

std::shared_ptr<FFmpegHelper::FilterImage> FFmpegHelper::FilterImage::build(const std::string& description,
                                                                            const PictureFormat& format, int threads,
                                                                            AVPixelFormat outputFormat) {
    auto image = std::make_shared<FilterImage>();
    image->outFrame = kalo::makeFrame();
    if (!image->outFrame) {
        say("Alloc object failed!\n");
    } else if (!description.empty()) {
        const AVPixelFormat given = outputFormat != AV_PIX_FMT_NONE ? outputFormat : format.pixelFormat;
        if (image->graph.configure(description, format, given, threads) >= 0) {
            image->ready = true;
        } else if (const char* step = failedStepText(image->graph.failedStep())) {
            say(step);
        }
    }
    if (!image->ready) say("Filter create failed!\n");
    return image;
}

// A graph that holds one picture back (bwdif, also with mode=send_frame, answers each
// picture with the one before it) would show nothing for a paused first picture and the
// picture from before a seek for the first one after it. Each picture is therefore sent
// twice: what the first send gives out is the previous picture and is dropped; the second
// gives out this picture, deinterlaced with itself as its following frame. It costs one more
// run of the graph per picture, only for such graphs; no end of stream is ever sent, so the
// graph keeps going.
int FFmpegHelper::FilterImage::filter(AVFrame* picture) {
    av_frame_unref(outFrame.get());
    int result = graph.push(picture, true);
    if (result < 0) return result;
    result = graph.pull(outFrame.get());
    if (delay == Delay::Unknown) delay = result == AVERROR(EAGAIN) ? Delay::OnePicture : Delay::None;
    if (delay == Delay::None) return result;
    while (result >= 0) {
        av_frame_unref(outFrame.get());
        result = graph.pull(outFrame.get());
    }
    if (result != AVERROR(EAGAIN)) return result;
    result = graph.push(picture, true);
    if (result < 0) return result;
    return graph.pull(outFrame.get());
}
