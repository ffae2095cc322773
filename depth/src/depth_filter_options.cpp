// Option text of the `depth` filter: "key=value" pairs separated by ':', each key one row of
// depthOptionRows() below (its value, its refusal, its help). A later key repeats an earlier
// one and wins, as in FFmpeg's own option strings.
#include "kalo/depth/filter_options.h"

#include <cmath>

#include "kalo/depth/option_numbers.h"
#include "synthesis/stereo_geometry.h"

namespace kalo::depth {
namespace {

// "a, b, c or d"
template <typename Names>
std::string listed(const Names& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += std::string(i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}

std::vector<const char*> layoutNames(bool halfSphereOnly) {
    std::vector<const char*> names;
    for (const OutputLayoutRow& layout : kOutputLayouts)
        if (!halfSphereOnly || layout.views.halfSphere) names.push_back(layout.name);
    return names;
}

bool applyLayout(const DepthOptionRow&, const std::string& value, DepthFilterOptions& options) {
    const OutputLayoutRow* layout = layoutNamed(value);
    if (layout) options.outputMode = layout->mode;
    return layout != nullptr;
}

bool applyScenePrior(const DepthOptionRow&, const std::string& value, DepthFilterOptions& options) {
    if (value == "portrait")
        options.scenePrior = ScenePrior::Portrait;
    else if (value == "landscape")
        options.scenePrior = ScenePrior::Landscape;
    else
        return false;
    return true;
}

bool applyStrength(const DepthOptionRow& row, const std::string& value, DepthFilterOptions& options) {
    if (value == "auto") {
        options.autoStrength = true;
        return true;
    }
    if (!parseWholeNumber(value, row.lowest, row.highest, options.strength)) return false;
    options.autoStrength = false;
    return true;
}

// screen=55: a diagonal in inches, of a 16:9 screen (a television's, a monitor's);
// screen=4m: a width in metres (a projection, a headset's virtual screen).
constexpr double kMinScreenInches = 3;
constexpr double kMaxScreenInches = 1000;
constexpr double kMinScreenMetres = 0.05;
constexpr double kMaxScreenMetres = 50;
constexpr double kMillimetresPerInch = 25.4;

bool applyScreen(const DepthOptionRow&, const std::string& value, DepthFilterOptions& options) {
    double number = 0;
    if (!value.empty() && value.back() == 'm') {
        if (!parseDecimalNumber(value.substr(0, value.size() - 1), kMinScreenMetres, kMaxScreenMetres, number))
            return false;
        options.screenWidthMm = number * 1000.0;
        return true;
    }
    if (!parseDecimalNumber(value, kMinScreenInches, kMaxScreenInches, number)) return false;
    options.screenWidthMm = number * kMillimetresPerInch * 16.0 / std::sqrt(16.0 * 16.0 + 9.0 * 9.0);
    return true;
}

constexpr double kMinDistanceMetres = 0.1;
constexpr double kMaxDistanceMetres = 100;

bool applyDistance(const DepthOptionRow&, const std::string& value, DepthFilterOptions& options) {
    double metres = 0;
    if (!parseDecimalNumber(value, kMinDistanceMetres, kMaxDistanceMetres, metres)) return false;
    options.viewingDistanceMm = metres * 1000.0;
    return true;
}

bool applyConvergence(const DepthOptionRow&, const std::string& value, DepthFilterOptions& options) {
    if (value == "auto") {
        options.autoConvergence = true;
        return true;
    }
    if (!parseDecimalNumber(value, 0.0, 1.0, options.convergence)) return false;
    options.autoConvergence = false;
    return true;
}

bool applyWindow(const DepthOptionRow& row, const std::string& value, DepthFilterOptions& options) {
    int on = 1;
    if (!parseWholeNumber(value, row.lowest, row.highest, on)) return false;
    options.floatingWindow = on == 1;
    return true;
}

bool applyFit(const DepthOptionRow& row, const std::string& value, DepthFilterOptions& options) {
    return parseSizeText(value, row.lowest, row.highest, options.fitWidth, options.fitHeight);
}

bool applyFieldOfView(const DepthOptionRow& row, const std::string& value, DepthFilterOptions& options) {
    return parseWholeNumber(value, row.lowest, row.highest, options.fieldOfView);
}

bool applyInvert(const DepthOptionRow& row, const std::string& value, DepthFilterOptions& options) {
    int invert = 0;
    if (!parseWholeNumber(value, row.lowest, row.highest, invert)) return false;
    options.invertDepth = invert == 1;
    return true;
}

bool applySubtitles(const DepthOptionRow&, const std::string& value, DepthFilterOptions& options) {
    options.subtitles = value;
    return !value.empty();
}

// The key=value pairs of the option text, split at every ':' that is neither quoted nor
// escaped, with the quotes and escapes taken out. False when a quote is left open.
bool splitPairs(const std::string& text, std::vector<std::string>& pairs) {
    std::string pair;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'') {
            quoted = !quoted;  // inside quotes every character stands for itself
        } else if (c == '\\' && !quoted && i + 1 < text.size()) {
            pair += text[++i];
        } else if (c == ':' && !quoted) {
            pairs.push_back(pair);
            pair.clear();
        } else {
            pair += c;
        }
    }
    if (!text.empty()) pairs.push_back(pair);
    return !quoted;
}

const DepthOptionRow* rowOf(const std::string& key) {
    for (const DepthOptionRow& row : depthOptionRows())
        if (key == row.key) return &row;
    return nullptr;
}

}  // namespace

const std::vector<DepthOptionRow>& depthOptionRows() {
    static const std::vector<DepthOptionRow> rows = {
        {"outputmode", DepthOptionKind::Layout, 0, 0, "", "outputmode=LAYOUT",
         "what comes out for pictures of W x H reaching the filter (with\n"
         "fit, W x H is the eye's shape); stereo layouts are marked for\n"
         "players (H.264 frame packing, MP4 st3d, Matroska StereoMode):",
         applyLayout},
        {"mode", DepthOptionKind::Word, 0, 0, "portrait or landscape", "mode=portrait",
         "close-up scene prior; mode=landscape: distant scenes; absent: mixed", applyScenePrior},
        // The unit and range of the strength: stereo_geometry.h; dl=auto: shot_strength.h.
        {"dl", DepthOptionKind::WholeNumber, kMinStrength, kMaxStrength, "auto or a whole number", "dl=N|auto",
         "strength: the largest parallax, in thousandths of the picture\n"
         "width, 0 to 100 (default 25); with screen, within its budget;\n"
         "auto: per shot, as much as the shot's depth and the budget\n"
         "allow (a flat close-up more, a deep landscape less)",
         applyStrength},
        {"fit", DepthOptionKind::Size, 2, 16384, "WIDTHxHEIGHT, each", "fit=WxH",
         "the size each eye is shown at (the output size for sbs): the\n"
         "picture is fitted at its display aspect (sample aspect and\n"
         "rotation taken in) into that shape, with black bars on the screen\n"
         "plane, so that no source is stretched; without it the picture\n"
         "keeps its own shape, which a scale after depth may stretch",
         applyFit},
        // Refused with layouts that have no screen to size (below), where it would silently
        // do nothing.
        {"fov", DepthOptionKind::WholeNumber, kMinFieldOfView, kMaxFieldOfView, "whole degrees", "fov=DEG",
         "vr180 only (refused with other layouts): the degrees the screen\n"
         "spans across, 30 to 170 (default 90); its height follows the\n"
         "picture's display aspect",
         applyFieldOfView},
        // The budget a screen gives: synthesis/comfort_budget.h.
        {"screen", DepthOptionKind::Word, 0, 0,
         "a diagonal in inches from 3 to 1000 (screen=55) or a width in metres from 0.05 to 50 (screen=4m)",
         "screen=SIZE",
         "the screen it is watched on: a diagonal in inches (screen=55, a\n"
         "16:9 screen) or a width in metres (screen=4m); the parallax then\n"
         "stays within its comfort budget: the farthest never beyond the\n"
         "eyes' separation (63 mm) on it, both sides within 1 degree of\n"
         "vergence at the viewing distance",
         applyScreen},
        {"distance", DepthOptionKind::Word, 0, 0, "metres from 0.1 to 100 (distance=2.5)", "distance=METRES",
         "with screen: how far the viewer sits (default: where the screen\n"
         "spans 30 degrees, 1.87 times its width)",
         applyDistance},
        // Where the screen plane lies: synthesis/screen_plane.h.
        {"convergence", DepthOptionKind::Word, 0, 0, "auto or a number from 0 to 1", "convergence=C|auto",
         "the depth on the screen: 0 puts everything behind it, 1 in\n"
         "front (1/3 = 0.333: a third in front); auto (default): the\n"
         "subject (a face, else the centre) at the screen or just behind,\n"
         "following it slowly within a shot, at once at a cut",
         applyConvergence},
        // The floating window: synthesis/floating_window.h.
        {"window", DepthOptionKind::WholeNumber, 0, 1, "a whole number", "window=0|1",
         "the floating window, 0 to 1 (default 1): a black band at the\n"
         "left or right edge keeps the frame in front of what it cuts",
         applyWindow},
        {"invert", DepthOptionKind::WholeNumber, 0, 1, "a whole number", "invert=1",
         "0 to 1: 1 when a depth video of your own ([1:v]) holds far bright\n"
         "and near dark (default 0: near bright, as outputmode=depth writes)",
         applyInvert},
        // Which subtitles exist is the source's business: the converter checks the stream or
        // the file before anything is written.
        {"subtitles", DepthOptionKind::Word, 0, 0, "auto, a subtitle stream's number or a file", "subtitles=N",
         "burn subtitles into both views, each line at a depth of its own just\n"
         "in front of what it covers: N the source's subtitle stream N (0 the\n"
         "first), auto its forced or default one, or a file: subtitles='a.srt'\n"
         "(SRT, ASS/SSA, WebVTT; quote a name that holds ':')",
         applySubtitles},
    };
    return rows;
}

std::string expectedValueOf(const DepthOptionRow& row) {
    switch (row.kind) {
    case DepthOptionKind::Layout:
        return listed(layoutNames(false));
    case DepthOptionKind::WholeNumber:
    case DepthOptionKind::Size:
        return std::string(row.expected) + " from " + std::to_string(row.lowest) + " to " + std::to_string(row.highest);
    case DepthOptionKind::Word:
        break;
    }
    return row.expected;
}

bool parseDepthFilterOptions(const std::string& text, DepthFilterOptions& options, std::string& error) {
    DepthFilterOptions parsed;
    bool fieldOfViewGiven = false;
    bool distanceGiven = false;
    if (!text.empty() && text.back() == ':') {
        error = "depth: malformed option text '" + text + "' (ends with ':')";
        return false;
    }
    std::vector<std::string> pairs;
    if (!splitPairs(text, pairs)) {
        error = "depth: malformed option text '" + text + "' (a quote is not closed)";
        return false;
    }
    for (const std::string& pair : pairs) {
        const std::size_t equals = pair.find('=');
        if (pair.empty() || equals == std::string::npos || equals == 0) {
            error = "depth: malformed option '" + pair + "' (expected key=value)";
            return false;
        }
        const std::string key = pair.substr(0, equals);
        const std::string value = pair.substr(equals + 1);
        const DepthOptionRow* row = rowOf(key);
        if (!row) {
            std::string known;
            for (const DepthOptionRow& each : depthOptionRows())
                known += (known.empty() ? "" : ", ") + std::string(each.key);
            error = "depth: unknown option '" + key + "' (known: " + known + ")";
            return false;
        }
        if (!row->apply(*row, value, parsed)) {
            error = "depth: invalid " + key + " '" + value + "' (expected " + expectedValueOf(*row) + ")";
            return false;
        }
        fieldOfViewGiven = fieldOfViewGiven || key == "fov";
        distanceGiven = distanceGiven || key == "distance";
    }
    // Only a half sphere has a screen whose width the field of view sets.
    if (fieldOfViewGiven && !layoutOf(parsed.outputMode).views.halfSphere) {
        std::string layouts;
        for (const char* name : layoutNames(true))
            layouts += (layouts.empty() ? "" : " or ") + std::string("outputmode=") + name;
        error = "depth: fov applies to " + layouts + " only";
        return false;
    }
    // A distance says nothing without the screen it is measured to.
    if (distanceGiven && parsed.screenWidthMm <= 0) {
        error = "depth: distance applies with screen only";
        return false;
    }
    options = parsed;
    return true;
}

}  // namespace kalo::depth
