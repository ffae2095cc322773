#pragma once
// The first thread: reads the source, decodes the video, runs the filters before `depth`
// and queues the resulting YUV 4:2:0 pictures; hands the packets of the other streams the
// output keeps (sound, subtitles, data) to their tracks on the way.
#include <atomic>
#include <cstdint>
#include <string>

#include "converter/cli/converter_options.h"
#include "converter/filters/video_filter_graph.h"
#include "converter/pipeline/kept_streams.h"
#include "converter/pipeline/media_input.h"
#include "converter/pipeline/packet_output.h"
#include "converter/pipeline/pipeline_control.h"
#include "converter/pipeline/pipeline_queues.h"
#include "converter/pipeline/video_decoder.h"

namespace kalo::converter {

struct ReaderStageParts {
    MediaInput& input;
    VideoDecoder& decoder;
    VideoFilterGraph& filters;  // configured; rebuilt if the source's picture size changes
    KeptStreams* kept;          // nullptr: nothing besides the video
    PacketOutput& muxer;        // the output file, or the pieces
    TimeWindow window;
    PipelineControl& control;
    PipelineQueues& queues;
    BoundedQueue<FramePtr>& output;  // where the filtered pictures go
    std::int64_t pictureLimit = 0;   // pictures to hand on at most (1 for a picture output); 0: all

    // A continued job: the earliest picture handed on (relative to the window).
    std::int64_t firstPictureUs = 0;
};

class ReaderStage {
public:
    explicit ReaderStage(ReaderStageParts parts) : p_(parts) {}

    void run();

    // True when the whole requested part of the input was read (not stopped, not failed).
    bool reachedEnd() const { return reachedEnd_.load(); }
    // Pictures handed on to the next stage so far.
    std::int64_t picturesHandedOn() const { return picturesOut_.load(); }

private:
    bool readLoop();
    bool decodeVideo(const AVPacket* packet);
    bool takePicture(AVFrame* frame);
    bool filterPicture(AVFrame* frame);
    bool drainFilters();
    bool rebuildFilters(const AVFrame* frame);
    bool checkComplete();
    bool fail(const std::string& message);

    ReaderStageParts p_;
    std::atomic<bool> reachedEnd_{false};
    bool videoPastEnd_ = false;
    bool limitReached_ = false;  // pictureLimit pictures handed on
    std::atomic<std::int64_t> picturesOut_{0};
    std::int64_t lastVideoEndUs_ = -1;  // relative to the file's start
    std::int64_t lastPacketUs_ = 0;
    FramePtr decoded_;
    FramePtr filtered_;
};

}  // namespace kalo::converter
