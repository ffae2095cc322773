#pragma once
// The two threads around the depth algorithms: depth estimation (stateful, one picture
// after the other) and view synthesis (or the depth-map picture for outputmode=depth).
#include <algorithm>
#include <deque>
#include <memory>

#include "kalo/depth/synthesizer.h"
#include "converter/pipeline/picture_pool.h"
#include "converter/pipeline/pipeline_control.h"
#include "converter/pipeline/pipeline_queues.h"
#include "converter/pipeline/shot_starts.h"
#include "converter/pipeline/subtitle_depth.h"
#include "media/video_format.h"

namespace kalo::converter {

class DepthEstimationStage {
public:
    DepthEstimationStage(std::unique_ptr<depth::DepthEstimator> estimator, PipelineControl& control,
                         PipelineCounters& counters, PipelineQueues& queues)
        : estimator_(std::move(estimator)), control_(control), counters_(counters), queues_(queues) {}

    void run();

private:
    std::unique_ptr<depth::DepthEstimator> estimator_;
    PipelineControl& control_;
    PipelineCounters& counters_;
    PipelineQueues& queues_;
};

class SynthesisStage {
public:
    // `synthesizer` null: outputmode=depth, the depth map itself becomes the picture (at 16
    // bits when `output` is gray16le). The pictures made are `output`'s size and sample
    // aspect (the layout's, outputSizeOf). `subtitles`: burnt into the views, when there are
    // any; the stage then holds the pictures of their look-ahead (subtitle_depth.h), whose
    // times are in `timeBase`.
    SynthesisStage(std::unique_ptr<depth::StereoSynthesizer> synthesizer, const VideoFormat& output,
                   PipelineControl& control, PipelineCounters& counters, PipelineQueues& queues,
                   std::unique_ptr<SubtitleDepth> subtitles = nullptr, AVRational timeBase = {1, AV_TIME_BASE},
                   int lookAheadPictures = 1)
        : synthesizer_(std::move(synthesizer)),
          subtitles_(std::move(subtitles)),
          timeBase_(timeBase),
          lookAheadPictures_(subtitles_ ? std::max(lookAheadPictures, 1) : 1),
          sampleAspect_(output.sampleAspect),
          pool_(output.width, output.height,
                output.pixelFormat == AV_PIX_FMT_GRAY16LE ? AV_PIX_FMT_GRAY16LE : AV_PIX_FMT_YUV420P),
          control_(control),
          counters_(counters),
          queues_(queues) {}

    // Notes where the depth's state starts afresh (the first picture, each cut) into `shots`.
    void noteShotStartsIn(ShotStarts& shots) { shots_ = &shots; }

    void run();

private:
    bool synthesizeFirst(std::deque<DepthFrame>& held);
    // Counts the picture made from held's first one, lets that go and passes `out` on.
    bool handOn(std::deque<DepthFrame>& held, FramePtr out, double cpuBefore);
    bool lookAheadFull(const std::deque<DepthFrame>& held) const;
    std::int64_t timeOf(const DepthFrame& item) const;

    std::unique_ptr<depth::StereoSynthesizer> synthesizer_;
    std::unique_ptr<SubtitleDepth> subtitles_;
    ShotStarts* shots_ = nullptr;
    bool started_ = false;
    AVRational timeBase_;
    int lookAheadPictures_;
    AVRational sampleAspect_;
    PicturePool pool_;
    PipelineControl& control_;
    PipelineCounters& counters_;
    PipelineQueues& queues_;
};

}  // namespace kalo::converter
