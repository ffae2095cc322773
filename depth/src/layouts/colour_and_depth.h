#pragma once
// outputmode=rgbd: the picture and its depth map side by side (2W x H).
#include <memory>

#include "kalo/depth/synthesizer.h"

namespace kalo::depth {

std::unique_ptr<StereoSynthesizer> createColourAndDepthComposer();

}  // namespace kalo::depth
