// Option text of the `depth` filter: "key=value" pairs separated by ':'.
//   outputmode=LAYOUT           sbs (default), sbs_full, tb, tb_full, crosseye, anaglyph,
//                               vr180 or depth: see OutputMode in kalo/depth/output_layouts.h
//   mode=portrait|landscape     close-up or distant scene prior; absent: mixed scenes
//   dl=N                        strength, the largest parallax: see stereo_geometry.h for the
//                               unit (thousandths of the picture width) and range 0..100
//   fit=WxH                     the size each eye is shown at (the output size for
//                               sbs): the picture is fitted into that shape at its display
//                               aspect, with black bars on the screen plane
//   fov=DEG                     vr180 only: the degrees the virtual screen spans across,
//                               30..170 (default 90); refused with other layouts, where it
//                               would silently do nothing
// A later key repeats an earlier one and wins, as in FFmpeg's own option strings.
#include "kalo/depth/estimator.h"
#include "synthesis/stereo_geometry.h"

namespace kalo::depth {
namespace {

struct LayoutName {
    const char* name;
    OutputMode mode;
    const char* description;
};
constexpr LayoutName kLayouts[] = {
    {"sbs", OutputMode::SideBySide, "side by side"},
    {"sbs_full", OutputMode::SideBySideFull, "side by side, full width"},
    {"tb", OutputMode::TopBottom, "top-bottom"},
    {"tb_full", OutputMode::TopBottomFull, "top-bottom, full height"},
    {"crosseye", OutputMode::CrossEye, "cross-eyed (right view on the left)"},
    {"anaglyph", OutputMode::Anaglyph, "red-cyan anaglyph"},
    {"vr180", OutputMode::Vr180, "VR180 (half spheres side by side)"},
    {"depth", OutputMode::DepthMap, "depth map"},
};

// A whole number of at most three digits within [low, high].
bool parseSmallNumber(const std::string& value, int low, int high, int& result) {
    if (value.empty() || value.size() > 3) return false;
    int number = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    if (number < low || number > high) return false;
    result = number;
    return true;
}

// "WxH", each a whole number from 2 to 16384.
bool parseFitSize(const std::string& value, int& width, int& height) {
    const std::size_t cross = value.find('x');
    if (cross == std::string::npos) return false;
    const auto number = [](const std::string& text, int& out) {
        if (text.empty() || text.size() > 5) return false;
        int n = 0;
        for (char c : text) {
            if (c < '0' || c > '9') return false;
            n = n * 10 + (c - '0');
        }
        if (n < 2 || n > 16384) return false;
        out = n;
        return true;
    };
    return number(value.substr(0, cross), width) && number(value.substr(cross + 1), height);
}

bool applyOption(const std::string& key, const std::string& value, DepthFilterOptions& options, std::string& error) {
    if (key == "outputmode") {
        for (const LayoutName& layout : kLayouts) {
            if (value == layout.name) {
                options.outputMode = layout.mode;
                return true;
            }
        }
        error = "depth: invalid outputmode '" + value +
                "' (expected sbs, sbs_full, tb, tb_full, crosseye, anaglyph, vr180 or depth)";
        return false;
    }
    if (key == "mode") {
        if (value == "portrait") {
            options.scenePrior = ScenePrior::Portrait;
        } else if (value == "landscape") {
            options.scenePrior = ScenePrior::Landscape;
        } else {
            error = "depth: invalid mode '" + value + "' (expected portrait or landscape)";
            return false;
        }
        return true;
    }
    if (key == "dl") {
        if (!parseSmallNumber(value, kMinStrength, kMaxStrength, options.strength)) {
            error = "depth: invalid dl '" + value + "' (expected a whole number from " + std::to_string(kMinStrength) +
                    " to " + std::to_string(kMaxStrength) + ")";
            return false;
        }
        return true;
    }
    if (key == "fit") {
        if (!parseFitSize(value, options.fitWidth, options.fitHeight)) {
            error = "depth: invalid fit '" + value + "' (expected WIDTHxHEIGHT, each from 2 to 16384)";
            return false;
        }
        return true;
    }
    if (key == "fov") {
        if (!parseSmallNumber(value, kMinFieldOfView, kMaxFieldOfView, options.fieldOfView)) {
            error = "depth: invalid fov '" + value + "' (expected whole degrees from " +
                    std::to_string(kMinFieldOfView) + " to " + std::to_string(kMaxFieldOfView) + ")";
            return false;
        }
        return true;
    }
    error = "depth: unknown option '" + key + "' (known: outputmode, mode, dl, fit, fov)";
    return false;
}

}  // namespace

const char* outputModeDescription(OutputMode mode) {
    for (const LayoutName& layout : kLayouts) {
        if (layout.mode == mode) return layout.description;
    }
    return "";
}

bool parseDepthFilterOptions(const std::string& text, DepthFilterOptions& options, std::string& error) {
    DepthFilterOptions parsed;
    bool fieldOfViewGiven = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(':', start);
        if (end == std::string::npos) end = text.size();
        const std::string pair = text.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        if (pair.empty() || equals == std::string::npos || equals == 0) {
            error = "depth: malformed option '" + pair + "' (expected key=value)";
            return false;
        }
        const std::string key = pair.substr(0, equals);
        if (!applyOption(key, pair.substr(equals + 1), parsed, error)) return false;
        fieldOfViewGiven = fieldOfViewGiven || key == "fov";
        start = end + 1;
        if (end + 1 == text.size()) {
            error = "depth: malformed option text '" + text + "' (ends with ':')";
            return false;
        }
    }
    if (fieldOfViewGiven && parsed.outputMode != OutputMode::Vr180) {
        error = "depth: fov applies to outputmode=vr180 only";
        return false;
    }
    options = parsed;
    return true;
}

}  // namespace kalo::depth
