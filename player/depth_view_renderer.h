#pragma once
// Turns preview pictures into a 3D view with the converter's own depth library: the same
// estimator (with its smoothing over time), the same synthesis of the layouts and the same
// depth-map rendering, fed the picture the preview shows (after the conditioning and the
// colour look): the depth is estimated on the whole picture, as the conversion does, and
// the views are made at the size the window draws them. Not thread-safe: its owner runs
// one picture at a time.
#include <memory>
#include <string>

#include "kalo/depth/synthesizer.h"
#include "media/av_handles.h"

struct AVFrame;
struct SwsContext;

class DepthViewRenderer {
public:
    DepthViewRenderer();
    ~DepthViewRenderer();
    DepthViewRenderer(const DepthViewRenderer&) = delete;
    DepthViewRenderer& operator=(const DepthViewRenderer&) = delete;

    // Renders `picture` (any pixel format; 8-bit YUV 4:2:0 goes in as it is) in the view the
    // `depth` filter options describe into `out`, which gets a new planar YUV 4:2:0 picture
    // of the layout's size (outputSizeOf) with the picture's properties. False with one line
    // in `error` on bad options or a picture that cannot be converted.
    bool render(const AVFrame* picture, const std::string& options, AVFrame* out, std::string& error);
    // The clockwise turn (0, 90, 180, 270) that stands the source's pictures upright, as the
    // preview draws them. The depth work sees the upright picture, as the conversion does,
    // and the view is turned back, so that it is drawn like every other picture.
    void setRotation(int degrees);
    // The views are made no larger than `width` x `height` (as they are seen, in the stored
    // orientation, as the preview draws them): the views of a large source shown in a small
    // window cost what the window shows, not what the source holds. 0 x 0: full size.
    void fitWithin(int width, int height);
    // The next picture starts afresh: the estimator forgets the pictures before it (after a
    // seek nothing of the old place may smear into the new one).
    void restart();

private:
    static const AVFrame* yuv420Of(const AVFrame* picture, int width, int height, kalo::FramePtr& into,
                                   SwsContext*& scaler, std::string& error);
    const AVFrame* workingPicture(const AVFrame* picture, std::string& error);
    bool parseOptions(const std::string& options, std::string& error);
    // The views of `source` with the depth estimated on `whole` (the same picture, maybe
    // larger).
    bool makeView(const AVFrame* source, const AVFrame* whole, AVFrame* out, std::string& error);

    std::string optionText_;
    kalo::depth::DepthFilterOptions options_;
    int rotation_ = 0;
    int fitWidth_ = 0;
    int fitHeight_ = 0;
    kalo::FramePtr upright_;
    kalo::FramePtr uprightWhole_;
    kalo::FramePtr uprightView_;
    int width_ = 0;  // of the views' picture
    int height_ = 0;
    int wholeWidth_ = 0;  // of the estimator's
    int wholeHeight_ = 0;
    bool fresh_ = true;
    std::unique_ptr<kalo::depth::DepthEstimator> estimator_;
    std::unique_ptr<kalo::depth::StereoSynthesizer> synthesizer_;
    kalo::depth::DepthMap map_;
    kalo::FramePtr converted_;
    kalo::FramePtr convertedWhole_;
    SwsContext* scaler_ = nullptr;
    SwsContext* wholeScaler_ = nullptr;
};
