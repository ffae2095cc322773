#pragma once
// The half-width side-by-side layouts (sbs, and crosseye with the right view on the left):
// both views synthesised on the half-resolution grid and squeezed on the fly, the fast path
// of the most common output.
#include <memory>

#include "kalo/depth/synthesizer.h"
#include "synthesis/stereo_geometry.h"

namespace kalo::depth {

class SideBySideSynthesizer : public StereoSynthesizer {
public:
    // The mapping the last picture synthesized got (what anything drawn over it must follow).
    virtual const ParallaxMapping& mapping() const = 0;
};

std::unique_ptr<SideBySideSynthesizer> createSideBySideSynthesizer(const DepthFilterOptions& options,
                                                                   bool rightViewFirst);

}  // namespace kalo::depth
