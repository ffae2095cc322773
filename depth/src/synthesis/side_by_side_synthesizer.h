#pragma once
// The half-width side-by-side layouts (sbs, and crosseye with the right view on the left):
// both views synthesised on the half-resolution grid and squeezed on the fly, the fast path
// of the most common output.
#include <memory>

#include "kalo/depth/synthesizer.h"

namespace kalo::depth {

std::unique_ptr<StereoSynthesizer> createSideBySideSynthesizer(const DepthFilterOptions& options, bool rightViewFirst);

}  // namespace kalo::depth
