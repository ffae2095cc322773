#pragma once
// Puts the two full views of a picture (each the picture's size, W x H) into the output
// picture of a layout that shows full views or mixes them (see OutputMode):
//   sbs_full, tb_full  the views are rendered straight into their places in the output;
//                      only an odd size, whose second view would start inside a chroma
//                      sample, takes a copy
//   tb                 each view squeezed to half height by the mean of each row pair
//   anaglyph           the red-cyan mix of both (anaglyph_mixer.h)
//   vr180              both on their half spheres (half_sphere_projection.h)
// Every write stays inside the output, whatever its size.
#include "layouts/anaglyph_mixer.h"
#include "kalo/depth/output_layouts.h"
#include "layouts/half_sphere_projection.h"
#include "primitives/yuv420_buffer.h"

namespace kalo::depth {

class LayoutPacker {
public:
    LayoutPacker(OutputMode mode, int fieldOfView, double displayAspect)
        : mode_(mode), halfSphere_(fieldOfView, displayAspect) {}

    // Where the views of a width x height picture are to be rendered: their places in `out`
    // where the layout shows them as they are, otherwise the packer's own pictures.
    void viewTargets(int width, int height, const Yuv420Target& out, Yuv420Target& left, Yuv420Target& right);

    // Completes `out` from the views rendered where viewTargets said.
    void pack(Yuv420Target& out);

private:
    OutputMode mode_;
    bool inPlace_ = false;
    Yuv420Buffer views_[2];
    AnaglyphMixer anaglyph_;
    HalfSphereProjection halfSphere_;
};

}  // namespace kalo::depth
