/*
 * Wraps the shared filter graph so that every failure comes back as one line naming the filter
 * text. Each call opens a LibraryErrorCapture for its own duration, so the library's last logged
 * message during that call can be folded into the error with the return code. configure also names
 * the build step that failed. pull turns EAGAIN and EOF into NeedMore and End, so the drain loop
 * in the header can stop on them without treating them as errors.
 */
#include "converter/filters/video_filter_graph.h"

#include "converter/console/console_log.h"
#include "media/av_error_text.h"

namespace kalo::converter {
namespace {

const char* failedStepText(FilterGraph::Step step, bool emptyDescription) {
    switch (step) {
    case FilterGraph::Step::Allocate:
        return "Cannot allocate a filter graph";
    case FilterGraph::Step::Source:
        return "Cannot create the picture source";
    case FilterGraph::Step::Sink:
        return "Cannot set up the picture sink";
    case FilterGraph::Step::Parse:
        // An empty description has no filter text that could be invalid, so a failure at the parse
        // step is reported as a failure to link.
        return emptyDescription ? "Cannot link" : "Invalid filter text";
    case FilterGraph::Step::Configure:
        return "Cannot configure";
    case FilterGraph::Step::None:
        break;
    }
    // Reached for Step::None and for any value the switch does not name.
    return "Cannot build the filter graph";
}

}  // namespace

bool VideoFilterGraph::configure(const std::string& description, const VideoFormat& input, std::string& error,
                                 AVPixelFormat outputFormat) {
    LibraryErrorCapture capture;
    const int ret = graph_.configure(description, input, outputFormat);
    if (ret >= 0) return true;
    // An empty description is shown as "(none)" rather than as empty quotes, e.g. "Cannot
    // configure for the filters 'scale=640:-2': ...".
    const std::string shown = description.empty() ? std::string("(none)") : "'" + description + "'";
    error = std::string(failedStepText(graph_.failedStep(), description.empty())) + " for the filters " + shown + ": " +
            failureText(ret, capture.lastError());
    return false;
}

bool VideoFilterGraph::push(AVFrame* frame, std::string& error) {
    LibraryErrorCapture capture;
    const int ret = graph_.push(frame);
    if (ret < 0) {
        error = "Filtering failed in '" + graph_.description() + "': " + failureText(ret, capture.lastError());
        return false;
    }
    return true;
}

VideoFilterGraph::Pull VideoFilterGraph::pull(AVFrame* frame, std::string& error) {
    LibraryErrorCapture capture;
    const int ret = graph_.pull(frame);
    if (ret >= 0) return Pull::Frame;
    // EAGAIN and EOF are states, not failures: `error` is left untouched for them.
    if (ret == AVERROR(EAGAIN)) return Pull::NeedMore;
    if (ret == AVERROR_EOF) return Pull::End;
    error = "Filtering failed in '" + graph_.description() + "': " + failureText(ret, capture.lastError());
    return Pull::Error;
}

}  // namespace kalo::converter
