#pragma once
// The depth thread when the user gives a depth video of their own ([1:v]): in place of the
// estimator, each source picture takes the depth picture whose time span covers its time
// (depth_video_reader.h), read on this thread from the second input. A depth video that
// runs out before the source is a failure, never a picture paired with the wrong depth.
#include <cstdint>
#include <memory>

#include "converter/pipeline/depth_video_reader.h"
#include "converter/pipeline/pipeline_control.h"
#include "converter/pipeline/pipeline_queues.h"

extern "C" {
#include <libavutil/rational.h>
}

namespace kalo::converter {

class ExternalDepthStage {
public:
    // `pictureTimeBase`: the time base of the pictures in `decoded`; `sourceStartUs`: what
    // to add to their times for the time from the source's first picture (the -ss window's
    // start, less where the video starts in its file).
    ExternalDepthStage(DepthVideoReader& reader, AVRational pictureTimeBase, std::int64_t sourceStartUs,
                       PipelineControl& control, PipelineCounters& counters, PipelineQueues& queues)
        : reader_(reader),
          timeBase_(pictureTimeBase),
          sourceStartUs_(sourceStartUs),
          control_(control),
          counters_(counters),
          queues_(queues) {}

    void run();

private:
    DepthVideoReader& reader_;
    AVRational timeBase_;
    std::int64_t sourceStartUs_;
    PipelineControl& control_;
    PipelineCounters& counters_;
    PipelineQueues& queues_;
};

}  // namespace kalo::converter
