#pragma once
// The seam between the converter's pipeline and its 2D-to-3D algorithms.
//
// The pipeline (converter/pipeline) owns threads, queues and FFmpeg; the algorithms
// (converter/depth) own pictures only. The pipeline hands every decoded, pre-filtered
// picture as planar YUV 4:2:0 (8 bit, chroma planes (w+1)/2 x (h+1)/2) to a
// DepthEstimator on one thread, then the picture and its depth map to a
// StereoSynthesizer (or DepthMapRenderer) on another, and encodes what comes out.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kalo::depth {

struct PlaneView {
    const std::uint8_t* data = nullptr;
    int linesize = 0;
    int width = 0;
    int height = 0;
};

struct MutablePlaneView {
    std::uint8_t* data = nullptr;
    int linesize = 0;
    int width = 0;
    int height = 0;
};

// One YUV 4:2:0 picture as the pipeline's frames hold it (an AVFrame's planes).
struct Yuv420View {
    PlaneView y, u, v;
};

struct Yuv420Target {
    MutablePlaneView y, u, v;
};

// The layouts of the `depth` filter's output, for a picture of W x H (outputSizeOf):
//   SideBySide      sbs       both views squeezed to half width, left view on the left (W x H)
//   SideBySideFull  sbs_full  both views at full size side by side (2W x H)
//   TopBottom       tb        both views squeezed to half height, left view on top (W x H)
//   TopBottomFull   tb_full   both views at full size, left view on top (W x 2H)
//   CrossEye        crosseye  as sbs with the right view on the left, for free viewing (W x H)
//   Anaglyph        anaglyph  red-cyan mix of both full views (W x H)
//   Vr180           vr180     each eye an equirectangular half sphere with the view on a flat
//                             screen ahead; eyes side by side (2H x H)
//   DepthMap        depth     the depth map as a grey picture (W x H)
enum class OutputMode { SideBySide, SideBySideFull, TopBottom, TopBottomFull, CrossEye, Anaglyph, Vr180, DepthMap };
enum class ScenePrior { Mixed, Portrait, Landscape };

constexpr int kDefaultFieldOfView = 90;  // vr180: degrees the virtual screen spans across
constexpr int kMinFieldOfView = 30;
constexpr int kMaxFieldOfView = 170;

// Options of the `depth` filter:
// "outputmode=LAYOUT[:mode=portrait|landscape][:dl=N][:fit=WxH][:fov=DEG]".
struct DepthFilterOptions {
    OutputMode outputMode = OutputMode::SideBySide;
    ScenePrior scenePrior = ScenePrior::Mixed;
    int strength = 25;  // dl: see depth_filter_options.cpp for unit and range
    // fit: the size each eye is shown at; the picture is fitted at its display aspect into
    // that shape with black bars before the depth work. 0: no fit (the picture keeps its
    // shape, which the scale after depth may stretch).
    int fitWidth = 0;
    int fitHeight = 0;
    int fieldOfView = kDefaultFieldOfView;  // fov, vr180 only
    // Not part of the option text: the program running the estimator names the face model
    // it ships (faceModelIn(its folder), people_finder.h). Empty or unreadable: people are
    // placed like any other object.
    std::filesystem::path faceModel;
};

// Parses the option text of one `depth` filter instance (what follows "depth=", possibly
// empty). Returns false and fills `error` with one line on an unknown key or a bad value.
bool parseDepthFilterOptions(const std::string& text, DepthFilterOptions& options, std::string& error);

// The size of the filter's output pictures for pictures of width x height reaching it.
struct PictureSize {
    int width = 0;
    int height = 0;
};
PictureSize outputSizeOf(OutputMode mode, int width, int height);

// A few words for the console on what a layout gives ("side by side", "depth map" ...).
const char* outputModeDescription(OutputMode mode);

// Depth at reduced resolution: 0 = farthest, 255 = nearest. The estimator decides its
// own working size; consumers scale as they need.
struct DepthMap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> values;  // width * height, row-major
    bool sceneCut = false;             // true when temporal smoothing was reset here
};

// Stateful: called once per picture, in presentation order, from a single thread.
class DepthEstimator {
public:
    virtual ~DepthEstimator() = default;
    virtual void estimate(const Yuv420View& picture, DepthMap& depth) = 0;
};

// The built-in classical estimator for pictures of the given full size.
std::unique_ptr<DepthEstimator> createClassicalEstimator(const DepthFilterOptions& options, int width, int height);

// Stateless per picture (safe to reuse on one thread). Writes both views of the picture in
// the layout of options.outputMode into `out`, of outputSizeOf(...) the picture's size.
class StereoSynthesizer {
public:
    virtual ~StereoSynthesizer() = default;
    virtual void synthesize(const Yuv420View& picture, const DepthMap& depth, Yuv420Target& out) = 0;
};

// displayAspect: the picture's width to height as shown (vr180 sizes its virtual screen by
// it); 0 takes the pixels as square.
std::unique_ptr<StereoSynthesizer> createStereoSynthesizer(const DepthFilterOptions& options, int width, int height,
                                                           double displayAspect = 0);

// outputmode=depth: the depth map itself as a grey picture of the full size
// (near bright, far dark, the full range used; chroma neutral).
void renderDepthMap(const DepthMap& depth, Yuv420Target& out);

}  // namespace kalo::depth
