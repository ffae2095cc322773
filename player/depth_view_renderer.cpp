#include "player/depth_view_renderer.h"

#include <algorithm>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

using kalo::depth::OutputMode;

// The planes of a YUV 4:2:0 picture as the depth library takes them (the converter's own
// reading of its frames).
kalo::depth::Yuv420View viewOf(const AVFrame* frame) {
    const int cw = (frame->width + 1) / 2;
    const int ch = (frame->height + 1) / 2;
    return {{frame->data[0], frame->linesize[0], frame->width, frame->height},
            {frame->data[1], frame->linesize[1], cw, ch},
            {frame->data[2], frame->linesize[2], cw, ch}};
}

kalo::depth::Yuv420Target targetOf(AVFrame* frame) {
    const int cw = (frame->width + 1) / 2;
    const int ch = (frame->height + 1) / 2;
    return {{frame->data[0], frame->linesize[0], frame->width, frame->height},
            {frame->data[1], frame->linesize[1], cw, ch},
            {frame->data[2], frame->linesize[2], cw, ch}};
}

bool isPlanarYuv420(int format) { return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P; }

}  // namespace

DepthViewRenderer::DepthViewRenderer() : converted_(kalo::makeFrame()) {}

DepthViewRenderer::~DepthViewRenderer() { sws_freeContext(scaler_); }

void DepthViewRenderer::restart() { fresh_ = true; }

const AVFrame* DepthViewRenderer::yuv420Of(const AVFrame* picture, std::string& error) {
    if (isPlanarYuv420(picture->format)) return picture;
    // Only a source shown as decoded without a conditioning graph gets here (one that is
    // not set up yet, or failed): the view still comes, in the texture's format.
    if (!converted_) {
        error = "out of memory for the depth view";
        return nullptr;
    }
    if (converted_->width != picture->width || converted_->height != picture->height || !converted_->data[0]) {
        av_frame_unref(converted_.get());
        converted_->format = AV_PIX_FMT_YUV420P;
        converted_->width = picture->width;
        converted_->height = picture->height;
        if (av_frame_get_buffer(converted_.get(), 0) < 0) {
            error = "out of memory for the depth view";
            return nullptr;
        }
    }
    scaler_ = sws_getCachedContext(scaler_, picture->width, picture->height,
                                   static_cast<AVPixelFormat>(picture->format), picture->width, picture->height,
                                   AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_) {
        error = "cannot convert the picture for the depth view";
        return nullptr;
    }
    sws_scale(scaler_, picture->data, picture->linesize, 0, picture->height, converted_->data, converted_->linesize);
    return converted_.get();
}

bool DepthViewRenderer::render(const AVFrame* picture, const std::string& options, AVFrame* out, std::string& error) {
    av_frame_unref(out);
    if (!picture || !picture->data[0] || picture->width < 2 || picture->height < 2) {
        error = "no picture for the depth view";
        return false;
    }
    if (options != optionText_ || !estimator_) {
        kalo::depth::DepthFilterOptions parsed;
        if (!kalo::depth::parseDepthFilterOptions(options, parsed, error)) return false;
        // The estimator depends only on the scene prior; another layout or strength keeps
        // its smoothing going.
        if (parsed.scenePrior != options_.scenePrior) fresh_ = true;
        options_ = parsed;
        optionText_ = options;
        synthesizer_.reset();
    }
    if (picture->width != width_ || picture->height != height_) {
        width_ = picture->width;
        height_ = picture->height;
        fresh_ = true;
        synthesizer_.reset();
    }
    if (fresh_ || !estimator_) {
        estimator_ = kalo::depth::createClassicalEstimator(options_, width_, height_);
        fresh_ = false;
    }
    const bool views = options_.outputMode != OutputMode::DepthMap;
    if (views && !synthesizer_) {
        const AVRational sar = picture->sample_aspect_ratio;
        const double displayAspect =
            static_cast<double>(width_) * std::max(sar.num, 1) / (static_cast<double>(height_) * std::max(sar.den, 1));
        synthesizer_ = kalo::depth::createStereoSynthesizer(options_, width_, height_, displayAspect);
    }
    if (!estimator_ || (views && !synthesizer_)) {
        error = "cannot set up the depth view for " + std::to_string(width_) + "x" + std::to_string(height_);
        return false;
    }

    const AVFrame* source = yuv420Of(picture, error);
    if (!source) return false;
    const kalo::depth::PictureSize size = kalo::depth::outputSizeOf(options_.outputMode, width_, height_);
    out->format = AV_PIX_FMT_YUV420P;
    out->width = size.width;
    out->height = size.height;
    if (av_frame_get_buffer(out, 0) < 0 || av_frame_copy_props(out, picture) < 0) {
        av_frame_unref(out);
        error = "out of memory for the depth view";
        return false;
    }
    estimator_->estimate(viewOf(source), map_);
    kalo::depth::Yuv420Target target = targetOf(out);
    if (views)
        synthesizer_->synthesize(viewOf(source), map_, target);
    else
        kalo::depth::renderDepthMap(map_, target);
    return true;
}
