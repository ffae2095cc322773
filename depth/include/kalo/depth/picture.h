#pragma once
// Pictures as the depth library takes and gives them: planar YUV 4:2:0, 8 bit, chroma planes
// (w+1)/2 x (h+1)/2, as an AVFrame's planes hold them. The library never owns these memories.
#include <cstdint>

namespace kalo::depth {

struct PlaneView {
    const std::uint8_t* data = nullptr;
    int linesize = 0;
    int width = 0;
    int height = 0;
};

struct MutablePlaneView {
    std::uint8_t* data = nullptr;
    int linesize = 0;
    int width = 0;
    int height = 0;
};

// One YUV 4:2:0 picture as the pipeline's frames hold it (an AVFrame's planes).
struct Yuv420View {
    PlaneView y, u, v;
};

struct Yuv420Target {
    MutablePlaneView y, u, v;
};

struct PictureSize {
    int width = 0;
    int height = 0;
};

}  // namespace kalo::depth
