#pragma once
// VR180 pictures: each eye an equirectangular half sphere, 180 degrees across and
// 180 degrees high, S x S with S the output's height; the eyes side by side, left eye on
// the left (2S x S). The eye's view hangs on a flat virtual screen straight ahead, spanning
// `fieldOfView` degrees across and as high as the picture's display aspect makes it, with
// black all around.
//
// Where each output sample looks on the screen is worked out once per size, into a table per
// plane: runs of samples per row and eye that see the screen, each with its bilinear source
// position. The screen shows the picture smaller than it is (about 2.8 times at 90 degrees
// for 16:9), so the views are first shrunk by the whole factor nearest to that, by block
// means, and fine detail does not alias.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kalo/depth/picture.h"
#include "primitives/yuv420_buffer.h"

namespace kalo::depth {

class HalfSphereProjection {
public:
    // displayAspect: the picture's width to height as shown; 0 takes its pixels as square.
    HalfSphereProjection(int fieldOfView, double displayAspect)
        : fieldOfView_(fieldOfView), displayAspect_(displayAspect) {}

    // left and right: views of one size, each plane readable one sample beyond its width
    // and height (Yuv420Buffer). out: the eyes, its height the eye's size.
    void project(const Yuv420View& left, const Yuv420View& right, Yuv420Target& out);

private:
    struct Tap {
        std::uint16_t x, y;    // the upper left of the four samples read
        std::uint16_t fx, fy;  // weights of the right and lower ones, 1/256
    };
    struct Run {
        int column;
        int count;
        int eye;
        std::size_t firstTap;
    };
    struct PlaneTable {
        std::vector<std::size_t> rowRuns;  // per row, its first run; one more entry at the end
        std::vector<Run> runs;
        std::vector<Tap> taps;
    };

    void build(int viewWidth, int viewHeight, const Yuv420Target& out);
    void buildPlane(int plane, int outWidth, int outHeight, int sourceWidth, int sourceHeight, int eyeSize,
                    PlaneTable& table) const;
    static void apply(const PlaneTable& table, const PlaneView* eyes[2], MutablePlaneView& out, std::uint8_t black);

    int fieldOfView_;
    double displayAspect_;
    int viewWidth_ = 0;
    int viewHeight_ = 0;
    int outWidth_ = 0;
    int outHeight_ = 0;
    int shrink_ = 1;
    PlaneTable luma_;
    PlaneTable chroma_;
    Yuv420Buffer shrunk_[2];
};

}  // namespace kalo::depth
