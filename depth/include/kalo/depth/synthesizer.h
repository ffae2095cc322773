#pragma once
// The stereo synthesizer's seam: a picture and its depth map in, both views out in a layout.
#include <memory>

#include "kalo/depth/estimator.h"
#include "kalo/depth/filter_options.h"
#include "kalo/depth/picture.h"

namespace kalo::depth {

// Called once per picture, in presentation order, from a single thread: the screen plane,
// the strength and the floating window follow the shot (a DepthMap's sceneCut starts a new
// one). Writes both views of the picture in the layout of options.outputMode into `out`,
// of outputSizeOf(...) the picture's size.
class StereoSynthesizer {
public:
    virtual ~StereoSynthesizer() = default;
    virtual void synthesize(const Yuv420View& picture, const DepthMap& depth, Yuv420Target& out) = 0;
};

// displayAspect: the picture's width to height as shown (vr180 sizes its virtual screen by
// it); 0 takes the pixels as square.
std::unique_ptr<StereoSynthesizer> createStereoSynthesizer(const DepthFilterOptions& options, int width, int height,
                                                           double displayAspect = 0);

// outputmode=depth: the depth map itself as a grey picture of the full size
// (near bright, far dark, the full range used; chroma neutral).
void renderDepthMap(const DepthMap& depth, Yuv420Target& out);

}  // namespace kalo::depth
