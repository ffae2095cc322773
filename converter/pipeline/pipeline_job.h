#pragma once
// One conversion from start to end: everything that can fail is checked and set up before
// the output is touched (prepare), then the pipeline's threads run while this thread
// prints the status line and watches for stop requests (run).
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "converter/cli/converter_options.h"
#include "converter/pipeline/stop_policy.h"

namespace kalo::converter {

enum class PipelineResult { Completed, Stopped, Failed };

struct PipelineOutcome {
    PipelineResult result = PipelineResult::Failed;
    std::string message;  // one line: why it failed, or what a stop left behind
};

class PipelineJob {
public:
    // `stopRequests` tells how many stop requests arrived so far; it is asked from FFmpeg's
    // interrupt callbacks too, on any thread.
    PipelineJob(const ConverterOptions& options, std::function<int()> stopRequests);
    ~PipelineJob();

    // Opens the input, builds the filters, the depth stage and the encoder, and creates the
    // temporary output file. Returns false with a one-line `error`; the output path is then
    // untouched. A stop request ends a blocking open or read of the input here too; the
    // caller tells that case by the request count.
    bool prepare(std::string& error);

    // Runs the pipeline to its end.
    PipelineOutcome run();

private:
    using Clock = std::chrono::steady_clock;
    struct Parts;

    // The steps of prepare(), in order; each false with a one-line `error`.
    bool openSource(std::string& error);           // the input, the output's name and kind, the decoder
    bool selectSourceStreams(std::string& error);  // what the output keeps of the input (stream_selection.h)
    bool buildFilters(std::string& error);         // the filter graphs around the depth stage (filter_plan.h)
    bool setUpDepth(std::string& error);           // the estimator and synthesizer for the pictures reaching them
    bool setUpSubtitles(bool views, std::string& error);  // subtitles=: read, checked, drawn (subtitle_depth.h)
    bool openEncoder(std::string& error);                 // the video encoder and the sound
    bool openOutput(std::string& error);                  // the temporary output file and its muxer
    bool planPieces(std::string& error);                  // the work folder: pieces kept from before, or none
    void reportOutput() const;                            // the "Output:" line and the streams taken

    // The steps of run().
    void takeStopRequests(StopPolicy& policy, bool inputReadToEnd, std::int64_t picturesRead);
    void printStatus(Clock::time_point start) const;
    PipelineOutcome finish(bool completed, Clock::time_point start);
    bool joinPieces(bool completed, std::string& error);  // the pieces into the output file

    const ConverterOptions& options_;
    std::function<int()> stopRequests_;
    std::unique_ptr<Parts> parts_;
};

}  // namespace kalo::converter
