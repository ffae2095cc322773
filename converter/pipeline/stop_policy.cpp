#include "converter/pipeline/stop_policy.h"

namespace kalo::converter {

StopPolicy::Orders StopPolicy::take(int requests, bool inputReadToEnd, Clock::time_point now,
                                    const std::function<double()>& secondsToFinish) {
    Orders orders;
    if (requests < 1) return orders;
    if (!stopping_) {
        // Once the whole input was read, letting the last pictures through is the quickest
        // way to a complete file, if they need no more than a moment. A second request
        // stops as usual.
        if (inputReadToEnd && requests < 2) {
            if (afterTheEnd_ == AfterTheEnd::Undecided) {
                stopAskedAt_ = now;
                afterTheEnd_ = secondsToFinish() <= graceSeconds_ ? AfterTheEnd::LetThrough : AfterTheEnd::Stop;
            }
            if (afterTheEnd_ == AfterTheEnd::LetThrough) return orders;
        }
        if (afterTheEnd_ == AfterTheEnd::Undecided) stopAskedAt_ = now;
        stopping_ = true;
        orders.stop = true;
    }
    orders.cutFlushShort = requests >= 2;
    return orders;
}

}  // namespace kalo::converter
