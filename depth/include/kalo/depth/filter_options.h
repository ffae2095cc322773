#pragma once
// The options of the `depth` filter, as the converter's filter text and the preview give them.
#include <filesystem>
#include <string>

#include "kalo/depth/output_layouts.h"

namespace kalo::depth {

enum class ScenePrior { Mixed, Portrait, Landscape };

constexpr int kDefaultFieldOfView = 90;  // vr180: degrees the virtual screen spans across
constexpr int kMinFieldOfView = 30;
constexpr int kMaxFieldOfView = 170;

// Options of the `depth` filter:
// "outputmode=LAYOUT[:mode=portrait|landscape][:dl=N][:fit=WxH][:fov=DEG]".
struct DepthFilterOptions {
    OutputMode outputMode = OutputMode::SideBySide;
    ScenePrior scenePrior = ScenePrior::Mixed;
    int strength = 25;  // dl: the largest parallax in thousandths of the picture width, 0..100
    // fit: the size each eye is shown at; the picture is fitted at its display aspect into
    // that shape with black bars before the depth work. 0: no fit (the picture keeps its
    // shape, which the scale after depth may stretch).
    int fitWidth = 0;
    int fitHeight = 0;
    int fieldOfView = kDefaultFieldOfView;  // fov, vr180 only
    // Not part of the option text: the program running the estimator names the face model
    // it ships (faceModelIn(its folder), face_model.h). Empty or unreadable: people are
    // placed like any other object.
    std::filesystem::path faceModel;
};

// Parses the option text of one `depth` filter instance (what follows "depth=", possibly
// empty). Returns false and fills `error` with one line on an unknown key or a bad value.
bool parseDepthFilterOptions(const std::string& text, DepthFilterOptions& options, std::string& error);

}  // namespace kalo::depth
