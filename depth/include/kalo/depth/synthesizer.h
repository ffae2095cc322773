#pragma once
// The stereo synthesizer's seam: a picture and its depth map in, both views out in a layout.
#include <cstdint>
#include <memory>
#include <vector>

#include "kalo/depth/estimator.h"
#include "kalo/depth/filter_options.h"
#include "kalo/depth/picture.h"
#include "kalo/depth/stereo_overlay.h"

namespace kalo::depth {

// Called once per picture, in presentation order, from a single thread: the screen plane,
// the strength and the floating window follow the shot (a DepthMap's sceneCut starts a new
// one). Writes both views of the picture in the layout of options.outputMode into `out`,
// of outputSizeOf(...) the picture's size.
class StereoSynthesizer {
public:
    virtual ~StereoSynthesizer() = default;
    virtual void synthesize(const Yuv420View& picture, const DepthMap& depth, Yuv420Target& out) = 0;
    // The same with `overlays` (burnt-in subtitles, stereo_overlay.h) drawn into each view at
    // their own depth before the layout packs the views. Every synthesizer that
    // createStereoSynthesizer makes draws them; this default, for synthesizers without views
    // of their own, leaves them out.
    virtual void synthesizeWithOverlays(const Yuv420View& picture, const DepthMap& depth,
                                        const std::vector<StereoOverlay>& overlays, Yuv420Target& out) {
        (void)overlays;
        synthesize(picture, depth, out);
    }
};

// displayAspect: the picture's width to height as shown (vr180 sizes its virtual screen by
// it); 0 takes the pixels as square.
std::unique_ptr<StereoSynthesizer> createStereoSynthesizer(const DepthFilterOptions& options, int width, int height,
                                                           double displayAspect = 0);

// outputmode=depth: the depth map itself as a grey picture of the full size, near bright and
// far dark, each value as it is (what the synthesis takes, so that the picture can be given
// back as a depth video); chroma neutral.
void renderDepthMap(const DepthMap& depth, Yuv420Target& out);

// One plane of 16-bit samples (gray16, in the machine's byte order); linesize in bytes.
struct Gray16Target {
    std::uint16_t* data = nullptr;
    int linesize = 0;
    int width = 0;
    int height = 0;
};

// The same picture at 16 bits: each value v as v * 257 (so 255 is 65535), interpolated
// at that precision.
void renderDepthMap16(const DepthMap& depth, Gray16Target& out);

}  // namespace kalo::depth
