#pragma once
// One built filter graph of the preview: the shared single-input graph
// (media/filter_graph.h) whose sink returns pictures in the format the texture upload
// takes: the source's own pixel format for a source shown as decoded, planar YUV 4:2:0
// after the source conditioning. Not thread-safe: its owner runs one picture at a time.
#include <memory>
#include <string>

#include "media/av_handles.h"
#include "media/filter_graph.h"
#include "media/video_format.h"

class FilterImage {
public:
    // Builds the graph for pictures of `format`, giving pictures in `outputFormat`
    // (AV_PIX_FMT_NONE: the format they come in), its filters using up to `threads`
    // threads (0: one per core). Failures print their message on standard output and give
    // an image that is not `ready` (an empty description never builds).
    static std::shared_ptr<FilterImage> build(const std::string& description, const kalo::VideoFormat& format,
                                              int threads = 0, AVPixelFormat outputFormat = AV_PIX_FMT_NONE);

    FilterImage() = default;
    FilterImage(const FilterImage&) = delete;
    FilterImage& operator=(const FilterImage&) = delete;

    bool ready() const { return ready_; }
    // Sends `picture` into the graph (the caller keeps its reference) and fetches that
    // picture's filtered form into output(). Returns the FFmpeg result: 0,
    // AVERROR(EAGAIN) when the graph needs more input, another negative value on failure.
    int filter(AVFrame* picture);
    // The picture the last successful filter() gave.
    AVFrame* output() const { return outFrame_.get(); }

private:
    // Whether the graph gives a picture back only once the next one has come in (a
    // deinterlacer looks at the following fields); the first picture decides.
    enum class Delay { Unknown, None, OnePicture };

    kalo::FilterGraph graph_;
    kalo::FramePtr outFrame_;
    bool ready_ = false;
    Delay delay_ = Delay::Unknown;
};
