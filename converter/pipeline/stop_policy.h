#pragma once
// How a run answers stop requests (the README's "What a run leaves behind"). A first request
// stops the pipeline, which still finishes the file with what was converted. Once the whole
// input was read the last pictures are on their way: a first request then lets them through
// when they need no more than a moment (the grace), judged once, when it comes, from the work
// still on its way (finish_estimate.h); otherwise it stops as any first request does. A
// second request stops in any case and cuts the encoder's flush short. (A third ends the
// process in the stop handler itself: platform/stop_requests.h.)
//
// The policy only decides; the job carries its orders out (PipelineControl) and logs them.
#include <chrono>
#include <functional>

namespace kalo::converter {

class StopPolicy {
public:
    using Clock = std::chrono::steady_clock;

    enum class AfterTheEnd { Undecided, LetThrough, Stop };

    struct Orders {
        bool stop = false;           // ask the pipeline to stop now (given once)
        bool cutFlushShort = false;  // drop the encoder's delayed pictures
    };

    explicit StopPolicy(double graceSeconds) : graceSeconds_(graceSeconds) {}

    // `requests`: the stop requests so far; `inputReadToEnd`: the reader has read the whole
    // input; `now`: when this look is taken. `secondsToFinish` estimates the work still on
    // its way; it is asked at most once, for the first request after the input's end.
    Orders take(int requests, bool inputReadToEnd, Clock::time_point now,
                const std::function<double()>& secondsToFinish);

    // What a first request after the input's end decided.
    AfterTheEnd afterTheEnd() const { return afterTheEnd_; }
    // When the request that counts came: the one that stopped the pipeline, or for a stop
    // after the input's end, the first one.
    Clock::time_point stopAskedAt() const { return stopAskedAt_; }

private:
    double graceSeconds_;
    AfterTheEnd afterTheEnd_ = AfterTheEnd::Undecided;
    bool stopping_ = false;
    Clock::time_point stopAskedAt_{};
};

}  // namespace kalo::converter
