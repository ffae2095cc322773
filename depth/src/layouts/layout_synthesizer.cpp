// The synthesizer of each layout: the half-width side-by-side pair (sbs, crosseye) keeps its
// own fast path; every other layout renders both views at full size and packs them.
#include <memory>

#include "kalo/depth/synthesizer.h"
#include "synthesis/full_view_synthesizer.h"
#include "layouts/colour_and_depth.h"
#include "layouts/layout_packer.h"
#include "synthesis/side_by_side_synthesizer.h"

namespace kalo::depth {
namespace {

class FullViewLayoutSynthesizer final : public StereoSynthesizer {
public:
    FullViewLayoutSynthesizer(const DepthFilterOptions& options, double displayAspect)
        : views_(options), packer_(options.outputMode, options.fieldOfView, displayAspect) {}

    void synthesize(const Yuv420View& picture, const DepthMap& depth, Yuv420Target& out) override {
        Yuv420Target left;
        Yuv420Target right;
        packer_.viewTargets(picture.y.width, picture.y.height, out, left, right);
        views_.render(picture, depth, left, right);
        packer_.pack(out);
    }

private:
    FullViewSynthesizer views_;
    LayoutPacker packer_;
};

}  // namespace

std::unique_ptr<StereoSynthesizer> createStereoSynthesizer(const DepthFilterOptions& options, int width, int height,
                                                           double displayAspect) {
    (void)width;
    (void)height;  // tables are (re)built from the first picture of each size
    switch (options.outputMode) {
    case OutputMode::SideBySideFull:
    case OutputMode::TopBottom:
    case OutputMode::TopBottomFull:
    case OutputMode::Anaglyph:
    case OutputMode::Vr180:
        return std::make_unique<FullViewLayoutSynthesizer>(options, displayAspect);
    case OutputMode::CrossEye:
        return createSideBySideSynthesizer(options, true);
    case OutputMode::ColourAndDepth:
        return createColourAndDepthComposer();
    case OutputMode::SideBySide:
    case OutputMode::DepthMap:  // no views to show: the side-by-side pair, for tools that want both
        break;
    }
    return createSideBySideSynthesizer(options, false);
}

}  // namespace kalo::depth
