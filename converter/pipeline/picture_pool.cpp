/*
 * Keeps one FFmpeg buffer pool per plane, sized once from the picture's dimensions, and assembles
 * frames from their buffers.
 */
#include "converter/pipeline/picture_pool.h"

namespace kalo::converter {
namespace {

constexpr int kAlign = 64;  // rows start on cache lines; wide vector loads stay in bounds

// Rounds up to a multiple of 64: a width of 100 gives 128, and its 50-pixel chroma rows give 64.
int alignUp(int value) { return (value + kAlign - 1) / kAlign * kAlign; }

}  // namespace

PicturePool::PicturePool(int width, int height, AVPixelFormat format)
    : width_(width), height_(height), format_(format), planes_(format == AV_PIX_FMT_GRAY16LE ? 1 : 3) {
    const int chromaWidth = (width + 1) / 2;
    // Odd sizes round up: 1080 rows give 540 chroma rows, and 1081 give 541.
    const int chromaHeight = (height + 1) / 2;
    linesize_[0] = alignUp(format == AV_PIX_FMT_GRAY16LE ? 2 * width : width);
    linesize_[1] = linesize_[2] = alignUp(chromaWidth);
    planeHeight_[0] = height;
    planeHeight_[1] = planeHeight_[2] = chromaHeight;
    for (int i = 0; i < planes_; ++i)
        pools_[i] = av_buffer_pool_init(static_cast<size_t>(linesize_[i]) * planeHeight_[i] + kAlign, nullptr);
}

PicturePool::~PicturePool() {
    for (AVBufferPool*& pool : pools_) av_buffer_pool_uninit(&pool);
}

FramePtr PicturePool::take() {
    FramePtr frame = makeFrame();
    if (!frame) return frame;
    frame->format = format_;
    frame->width = width_;
    frame->height = height_;
    for (int i = 0; i < planes_; ++i) {
        // A pool whose creation failed in the constructor shows up here, as an empty picture.
        if (!pools_[i]) return FramePtr();
        frame->buf[i] = av_buffer_pool_get(pools_[i]);
        if (!frame->buf[i]) return FramePtr();
        frame->data[i] = frame->buf[i]->data;
        frame->linesize[i] = linesize_[i];
    }
    // FFmpeg reads planes through extended_data; for video it points at data.
    frame->extended_data = frame->data;
    return frame;
}

}  // namespace kalo::converter
