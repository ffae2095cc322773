#pragma once
// The options of the `depth` filter, as the converter's filter text and the preview give them.
#include <filesystem>
#include <string>
#include <vector>

#include "kalo/depth/output_layouts.h"

namespace kalo::depth {

enum class ScenePrior { Mixed, Portrait, Landscape };

constexpr int kDefaultFieldOfView = 90;  // vr180: degrees the virtual screen spans across
constexpr int kMinFieldOfView = 30;
constexpr int kMaxFieldOfView = 170;

// Options of the `depth` filter:
// "outputmode=LAYOUT[:mode=portrait|landscape][:dl=N|auto][:fit=WxH][:fov=DEG]
//  [:screen=INCHES|WIDTHm][:distance=METRES][:convergence=C|auto][:window=0|1][:invert=0|1]
//  [:subtitles=WHICH]".
// A value may be quoted ('...') or escape a character with '\\', as FFmpeg's option strings
// do, so that a file name may hold ':'.
struct DepthFilterOptions {
    OutputMode outputMode = OutputMode::SideBySide;
    ScenePrior scenePrior = ScenePrior::Mixed;
    int strength = 25;          // dl: the largest parallax in thousandths of the picture width, 0..100
    bool autoStrength = false;  // dl=auto: each shot the strength its depth and the budget allow
    // screen: the width of the screen the result is watched on, in millimetres (a diagonal
    // is taken as a 16:9 screen's); 0: not named, and dl keeps its plain meaning.
    double screenWidthMm = 0;
    double viewingDistanceMm = 0;  // distance: 0 takes it from the screen's width
    // convergence: where the screen plane lies in the depth range, 0 (everything behind the
    // screen) to 1 (everything in front); autoConvergence keeps the subject on the screen.
    bool autoConvergence = true;
    double convergence = 1.0 / 3.0;
    bool floatingWindow = true;  // window: black edges in front of what the frame's sides cut
    // fit: the size each eye is shown at; the picture is fitted at its display aspect into
    // that shape with black bars before the depth work. 0: no fit (the picture keeps its
    // shape, which the scale after depth may stretch).
    int fitWidth = 0;
    int fitHeight = 0;
    int fieldOfView = kDefaultFieldOfView;  // fov, vr180 only
    // invert=1: a depth video of the user's own holds far bright (near dark); ours and the
    // default hold near bright. Only for depth taken from a video, not the estimate.
    bool invertDepth = false;
    // subtitles: burnt into both views at their own depth (stereo_overlay.h). Empty: none;
    // "auto": the source's forced, else default, subtitle stream; digits: the source's
    // subtitle stream of that number, counted from 0 among its subtitle streams; anything
    // else: a subtitle file. The program that reads the source finds and decodes them.
    std::string subtitles;
    // Not part of the option text: the program running the estimator names the face model
    // it ships (faceModelIn(its folder), face_model.h). Empty or unreadable: people are
    // placed like any other object.
    std::filesystem::path faceModel;
};

// What an option's value is: a layout's name (output_layouts.h), a word of its own, a whole
// number or "WxH" (option_numbers.h).
enum class DepthOptionKind { Layout, Word, WholeNumber, Size };

// One option of the filter, declared once: how its value is read, what a refusal says, and
// its lines in the converter's -h.
struct DepthOptionRow {
    const char* key;
    DepthOptionKind kind;
    int lowest;  // WholeNumber, and each side of a Size: the range
    int highest;
    const char* expected;  // a refusal's "(expected ...)"; a range adds " from LOWEST to HIGHEST"
    const char* usage;     // -h's left column: "dl=N"
    const char* help;      // -h's text beside it, lines separated by '\n'
    // Stores a value of this kind that the range allows; false when the value is not one.
    bool (*apply)(const DepthOptionRow& row, const std::string& value, DepthFilterOptions& options);
};

// Every option, in the order -h lists them.
const std::vector<DepthOptionRow>& depthOptionRows();

// What a refusal of `row`'s value says it expected: "a whole number from 0 to 100".
std::string expectedValueOf(const DepthOptionRow& row);

// Parses the option text of one `depth` filter instance (what follows "depth=", possibly
// empty). Returns false and fills `error` with one line on an unknown key or a bad value.
bool parseDepthFilterOptions(const std::string& text, DepthFilterOptions& options, std::string& error);

}  // namespace kalo::depth
