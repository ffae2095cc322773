// The synthesizer of each layout: the half-width side-by-side pair (sbs, crosseye) keeps its
// own fast path; every other layout renders both views at full size and packs them.
//
// Overlays (burnt-in subtitles) are drawn into each eye's view with its own half of their
// parallax before the views become the layout: into the full views before the packer
// squeezes, mixes or projects them (so tb halves them, anaglyph colours them per eye, vr180
// puts them on the virtual screen), and into the squeezed halves of the side-by-side pair
// at half width, as the pair's own pictures are squeezed.
#include <memory>

#include "kalo/depth/synthesizer.h"
#include "layouts/colour_and_depth.h"
#include "layouts/layout_packer.h"
#include "overlays/overlay_drawing.h"
#include "synthesis/full_view_synthesizer.h"
#include "synthesis/side_by_side_synthesizer.h"

namespace kalo::depth {
namespace {

class FullViewLayoutSynthesizer final : public StereoSynthesizer {
public:
    FullViewLayoutSynthesizer(const DepthFilterOptions& options, double displayAspect)
        : views_(options), packer_(options.outputMode, options.fieldOfView, displayAspect) {}

    void synthesize(const Yuv420View& picture, const DepthMap& depth, Yuv420Target& out) override {
        synthesizeWithOverlays(picture, depth, {}, out);
    }

    void synthesizeWithOverlays(const Yuv420View& picture, const DepthMap& depth,
                                const std::vector<StereoOverlay>& overlays, Yuv420Target& out) override {
        Yuv420Target left;
        Yuv420Target right;
        packer_.viewTargets(picture.y.width, picture.y.height, out, left, right);
        views_.render(picture, depth, left, right);
        drawOverlays(overlays, views_.mapping(), picture.y.width, Eye::Left, left);
        drawOverlays(overlays, views_.mapping(), picture.y.width, Eye::Right, right);
        packer_.pack(out);
    }

private:
    FullViewSynthesizer views_;
    LayoutPacker packer_;
};

// The half-width pair: each half of the output is one eye's view squeezed across.
class SqueezedPairSynthesizer final : public StereoSynthesizer {
public:
    SqueezedPairSynthesizer(const DepthFilterOptions& options, bool rightViewFirst)
        : rightViewFirst_(rightViewFirst), pair_(createSideBySideSynthesizer(options, rightViewFirst)) {}

    void synthesize(const Yuv420View& picture, const DepthMap& depth, Yuv420Target& out) override {
        pair_->synthesize(picture, depth, out);
    }

    void synthesizeWithOverlays(const Yuv420View& picture, const DepthMap& depth,
                                const std::vector<StereoOverlay>& overlays, Yuv420Target& out) override {
        pair_->synthesize(picture, depth, out);
        if (overlays.empty() || out.y.width < 2) return;
        // The halves as the pair lays them out: the first one rounded down, luma and chroma
        // each on its own.
        const auto half = [](const MutablePlaneView& plane, bool second) {
            MutablePlaneView part = plane;
            const int first = plane.width / 2;
            part.width = second ? plane.width - first : first;
            if (second) part.data += first;
            return part;
        };
        const Yuv420Target firstHalf{half(out.y, false), half(out.u, false), half(out.v, false)};
        const Yuv420Target secondHalf{half(out.y, true), half(out.u, true), half(out.v, true)};
        const int width = picture.y.width;
        const ParallaxMapping& mapping = pair_->mapping();
        drawOverlays(overlays, mapping, width, Eye::Left, rightViewFirst_ ? secondHalf : firstHalf);
        drawOverlays(overlays, mapping, width, Eye::Right, rightViewFirst_ ? firstHalf : secondHalf);
    }

private:
    bool rightViewFirst_;
    std::unique_ptr<SideBySideSynthesizer> pair_;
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
        return std::make_unique<SqueezedPairSynthesizer>(options, true);
    case OutputMode::ColourAndDepth:
        return createColourAndDepthComposer();
    case OutputMode::SideBySide:
    case OutputMode::DepthMap:  // no views to show: the side-by-side pair, for tools that want both
        break;
    }
    return std::make_unique<SqueezedPairSynthesizer>(options, false);
}

}  // namespace kalo::depth
