#include "player/depth_view_renderer.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "kalo/depth/face_model.h"
#include "platform/executable_path.h"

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

// One plane turned clockwise by `degrees` (90, 180 or 270) into `to`, whose size is the
// turned one.
void turnPlane(const std::uint8_t* from, int fromLinesize, int width, int height, std::uint8_t* to, int toLinesize,
               int degrees) {
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = from + static_cast<std::ptrdiff_t>(y) * fromLinesize;
        for (int x = 0; x < width; ++x) {
            int tx = x;
            int ty = y;
            if (degrees == 90) {
                tx = height - 1 - y;
                ty = x;
            } else if (degrees == 180) {
                tx = width - 1 - x;
                ty = height - 1 - y;
            } else {  // 270
                tx = y;
                ty = width - 1 - x;
            }
            to[static_cast<std::ptrdiff_t>(ty) * toLinesize + tx] = row[x];
        }
    }
}

// A YUV 4:2:0 picture turned clockwise by `degrees` into `to` (allocated here when its size
// differs); false when out of memory.
bool turnPicture(const AVFrame* from, int degrees, AVFrame* to) {
    const bool sideways = degrees == 90 || degrees == 270;
    const int width = sideways ? from->height : from->width;
    const int height = sideways ? from->width : from->height;
    if (to->width != width || to->height != height || !to->data[0]) {
        av_frame_unref(to);
        to->format = AV_PIX_FMT_YUV420P;
        to->width = width;
        to->height = height;
        if (av_frame_get_buffer(to, 0) < 0) return false;
    }
    turnPlane(from->data[0], from->linesize[0], from->width, from->height, to->data[0], to->linesize[0], degrees);
    const int cw = (from->width + 1) / 2;
    const int ch = (from->height + 1) / 2;
    for (int plane = 1; plane < 3; ++plane)
        turnPlane(from->data[plane], from->linesize[plane], cw, ch, to->data[plane], to->linesize[plane], degrees);
    av_frame_copy_props(to, from);
    to->sample_aspect_ratio =
        sideways ? AVRational{from->sample_aspect_ratio.den, from->sample_aspect_ratio.num} : from->sample_aspect_ratio;
    return true;
}

}  // namespace

DepthViewRenderer::DepthViewRenderer() : converted_(kalo::makeFrame()) {}

DepthViewRenderer::~DepthViewRenderer() {
    sws_freeContext(scaler_);
    sws_freeContext(wholeScaler_);
}

void DepthViewRenderer::restart() { fresh_ = true; }

void DepthViewRenderer::setRotation(int degrees) {
    const int turn = ((degrees % 360) + 360) % 360;
    rotation_ = turn == 90 || turn == 180 || turn == 270 ? turn : 0;
}

void DepthViewRenderer::fitWithin(int width, int height) {
    fitWidth_ = std::max(0, width);
    fitHeight_ = std::max(0, height);
}

// `picture` as planar YUV 4:2:0 of width x height: the picture itself when it is that
// already, else converted into `into` with `scaler`.
const AVFrame* DepthViewRenderer::yuv420Of(const AVFrame* picture, int width, int height, kalo::FramePtr& into,
                                           SwsContext*& scaler, std::string& error) {
    if (isPlanarYuv420(picture->format) && width == picture->width && height == picture->height) return picture;
    if (!into) into = kalo::makeFrame();
    if (!into) {
        error = "out of memory for the depth view";
        return nullptr;
    }
    if (into->width != width || into->height != height || !into->data[0]) {
        av_frame_unref(into.get());
        into->format = AV_PIX_FMT_YUV420P;
        into->width = width;
        into->height = height;
        if (av_frame_get_buffer(into.get(), 0) < 0) {
            error = "out of memory for the depth view";
            return nullptr;
        }
    }
    scaler = sws_getCachedContext(scaler, picture->width, picture->height, static_cast<AVPixelFormat>(picture->format),
                                  width, height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler) {
        error = "cannot convert the picture for the depth view";
        return nullptr;
    }
    sws_scale(scaler, picture->data, picture->linesize, 0, picture->height, into->data, into->linesize);
    av_frame_copy_props(into.get(), picture);
    return into.get();
}

// The picture the views are made of: no larger than the fit.
const AVFrame* DepthViewRenderer::workingPicture(const AVFrame* picture, std::string& error) {
    int width = picture->width;
    int height = picture->height;
    if (fitWidth_ > 0 && fitHeight_ > 0) {
        const AVRational sar = picture->sample_aspect_ratio;
        const double sampleWidth = sar.num > 0 && sar.den > 0 ? static_cast<double>(sar.num) / sar.den : 1.0;
        const double scale =
            std::min(fitWidth_ / (picture->width * sampleWidth), static_cast<double>(fitHeight_) / picture->height);
        // Nearly the size already: a rescale would only soften the picture.
        if (scale < 0.9) {
            width = std::max(2, 2 * static_cast<int>(std::lround(picture->width * scale / 2.0)));
            height = std::max(2, 2 * static_cast<int>(std::lround(picture->height * scale / 2.0)));
        }
    }
    return yuv420Of(picture, width, height, converted_, scaler_, error);
}

bool DepthViewRenderer::render(const AVFrame* picture, const std::string& options, AVFrame* out, std::string& error) {
    av_frame_unref(out);
    if (!picture || !picture->data[0] || picture->width < 2 || picture->height < 2) {
        error = "no picture for the depth view";
        return false;
    }
    const AVFrame* source = workingPicture(picture, error);
    if (!source) return false;
    // The depth is estimated on the whole picture, as the conversion estimates it: what the
    // estimator finds depends on the detail it sees, and the preview is to show the depth
    // the conversion will give. Only the views are made at the window's size.
    const bool fitted = source->width != picture->width || source->height != picture->height;
    const AVFrame* whole =
        fitted ? yuv420Of(picture, picture->width, picture->height, convertedWhole_, wholeScaler_, error) : source;
    if (!whole) return false;
    if (rotation_ == 0) {
        if (!parseOptions(options, error)) return false;
        return makeView(source, whole, out, error);
    }
    if (!upright_) upright_ = kalo::makeFrame();
    if (!uprightWhole_) uprightWhole_ = kalo::makeFrame();
    if (!uprightView_) uprightView_ = kalo::makeFrame();
    if (!upright_ || !uprightWhole_ || !uprightView_ || !turnPicture(source, rotation_, upright_.get())) {
        error = "out of memory for the depth view";
        return false;
    }
    const AVFrame* uprightWhole = upright_.get();
    if (whole != source) {
        if (!turnPicture(whole, rotation_, uprightWhole_.get())) {
            error = "out of memory for the depth view";
            return false;
        }
        uprightWhole = uprightWhole_.get();
    }
    if (!parseOptions(options, error) || !makeView(upright_.get(), uprightWhole, uprightView_.get(), error))
        return false;
    if (!turnPicture(uprightView_.get(), 360 - rotation_, out)) {
        av_frame_unref(out);
        error = "out of memory for the depth view";
        return false;
    }
    return true;
}

bool DepthViewRenderer::parseOptions(const std::string& options, std::string& error) {
    if (options == optionText_ && estimator_) return true;
    kalo::depth::DepthFilterOptions parsed;
    if (!kalo::depth::parseDepthFilterOptions(options, parsed, error)) return false;
    // The estimator depends only on the scene prior; another layout or strength keeps its
    // smoothing going.
    if (parsed.scenePrior != options_.scenePrior) fresh_ = true;
    options_ = parsed;
    options_.faceModel = kalo::depth::faceModelIn(kalo::platform::executableDirectory());
    optionText_ = options;
    synthesizer_.reset();
    return true;
}

bool DepthViewRenderer::makeView(const AVFrame* source, const AVFrame* whole, AVFrame* out, std::string& error) {
    if (source->width != width_ || source->height != height_) {
        width_ = source->width;
        height_ = source->height;
        synthesizer_.reset();
    }
    if (whole->width != wholeWidth_ || whole->height != wholeHeight_) {
        wholeWidth_ = whole->width;
        wholeHeight_ = whole->height;
        fresh_ = true;
    }
    if (fresh_ || !estimator_) {
        estimator_ = kalo::depth::createClassicalEstimator(options_, wholeWidth_, wholeHeight_);
        fresh_ = false;
    }
    const bool views = options_.outputMode != OutputMode::DepthMap;
    if (views && !synthesizer_) {
        const AVRational sar = source->sample_aspect_ratio;
        const double displayAspect =
            static_cast<double>(width_) * std::max(sar.num, 1) / (static_cast<double>(height_) * std::max(sar.den, 1));
        synthesizer_ = kalo::depth::createStereoSynthesizer(options_, width_, height_, displayAspect);
    }
    if (!estimator_ || (views && !synthesizer_)) {
        error = "cannot set up the depth view for " + std::to_string(width_) + "x" + std::to_string(height_);
        return false;
    }

    const kalo::depth::PictureSize size = kalo::depth::outputSizeOf(options_.outputMode, width_, height_);
    av_frame_unref(out);
    out->format = AV_PIX_FMT_YUV420P;
    out->width = size.width;
    out->height = size.height;
    if (av_frame_get_buffer(out, 0) < 0 || av_frame_copy_props(out, source) < 0) {
        av_frame_unref(out);
        error = "out of memory for the depth view";
        return false;
    }
    estimator_->estimate(viewOf(whole), map_);
    kalo::depth::Yuv420Target target = targetOf(out);
    if (views)
        synthesizer_->synthesize(viewOf(source), map_, target);
    else
        kalo::depth::renderDepthMap(map_, target);
    return true;
}
