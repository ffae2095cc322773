#pragma once
// A YUV 4:2:0 picture owned by the algorithms, for views that are made before they are
// packed. Every plane keeps one spare column and one spare row beyond its size, so that a
// bilinear read at the last sample (whose far neighbour has weight 0) stays in the buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kalo/depth/picture.h"

namespace kalo::depth {

class Yuv420Buffer {
public:
    void resize(int width, int height) {
        if (width == width_ && height == height_) return;
        width_ = width;
        height_ = height;
        const int chromaWidth = (width + 1) / 2;
        const int chromaHeight = (height + 1) / 2;
        linesize_[0] = width + 1;
        linesize_[1] = chromaWidth + 1;
        const std::size_t luma = static_cast<std::size_t>(linesize_[0]) * (height + 1);
        const std::size_t chroma = static_cast<std::size_t>(linesize_[1]) * (chromaHeight + 1);
        data_.assign(luma + 2 * chroma, 0);
        planes_[0] = {data_.data(), linesize_[0], width, height};
        planes_[1] = {data_.data() + luma, linesize_[1], chromaWidth, chromaHeight};
        planes_[2] = {data_.data() + luma + chroma, linesize_[1], chromaWidth, chromaHeight};
    }

    int width() const { return width_; }
    int height() const { return height_; }
    Yuv420Target target() { return {planes_[0], planes_[1], planes_[2]}; }
    Yuv420View view() const {
        const auto of = [](const MutablePlaneView& p) { return PlaneView{p.data, p.linesize, p.width, p.height}; };
        return {of(planes_[0]), of(planes_[1]), of(planes_[2])};
    }

private:
    int width_ = 0;
    int height_ = 0;
    int linesize_[2] = {0, 0};
    std::vector<std::uint8_t> data_;
    MutablePlaneView planes_[3];
};

}  // namespace kalo::depth
