#pragma once
// The two threads around the depth algorithms: depth estimation (stateful, one picture
// after the other) and view synthesis (or the depth-map picture for outputmode=depth).
#include <memory>

#include "kalo/depth/synthesizer.h"
#include "converter/pipeline/picture_pool.h"
#include "converter/pipeline/pipeline_control.h"
#include "converter/pipeline/pipeline_queues.h"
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
    // aspect (the layout's, outputSizeOf).
    SynthesisStage(std::unique_ptr<depth::StereoSynthesizer> synthesizer, const VideoFormat& output,
                   PipelineControl& control, PipelineCounters& counters, PipelineQueues& queues)
        : synthesizer_(std::move(synthesizer)),
          sampleAspect_(output.sampleAspect),
          pool_(output.width, output.height,
                output.pixelFormat == AV_PIX_FMT_GRAY16LE ? AV_PIX_FMT_GRAY16LE : AV_PIX_FMT_YUV420P),
          control_(control),
          counters_(counters),
          queues_(queues) {}

    void run();

private:
    std::unique_ptr<depth::StereoSynthesizer> synthesizer_;
    AVRational sampleAspect_;
    PicturePool pool_;
    PipelineControl& control_;
    PipelineCounters& counters_;
    PipelineQueues& queues_;
};

}  // namespace kalo::converter
