// How a run answers stop requests, poll by poll: a first request stops, a second also cuts
// the encoder's flush short, and a first request once the whole input was read lets the last
// pictures through when they need no more than the grace, judged once.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "converter/pipeline/stop_policy.h"

namespace kalo::converter {
namespace {

using AfterTheEnd = StopPolicy::AfterTheEnd;

struct Poll {
    int requests;
    bool inputReadToEnd;
    bool stop;  // the orders expected
    bool cutFlushShort;
};

struct Case {
    const char* name;
    double secondsToFinish;  // the estimate of the work on its way
    std::vector<Poll> polls;
    int estimates;            // times the estimate is asked for
    AfterTheEnd afterTheEnd;  // at the end
    int stopAskedAtPoll;      // the poll whose time counts for the stop; -1: none
};

TEST(StopPolicy, EachRequestIsAnsweredAsARunPromises) {
    constexpr double kGrace = 0.3;
    const std::vector<Case> cases = {
        {"no request", 0.0, {{0, false, false, false}, {0, true, false, false}}, 0, AfterTheEnd::Undecided, -1},
        {"a first request mid-run stops, once",
         5.0,
         {{0, false, false, false}, {1, false, true, false}, {1, false, false, false}, {1, true, false, false}},
         0,
         AfterTheEnd::Undecided,
         1},
        {"a second request cuts the flush short",
         5.0,
         {{1, false, true, false}, {2, false, false, true}, {2, false, false, true}},
         0,
         AfterTheEnd::Undecided,
         0},
        {"two at once stop and cut without weighing the last pictures",
         0.0,
         {{2, true, true, true}},
         0,
         AfterTheEnd::Undecided,
         0},
        {"after the input's end, a moment's work is let through",
         0.1,
         {{0, true, false, false}, {1, true, false, false}, {1, true, false, false}},
         1,
         AfterTheEnd::LetThrough,
         1},
        {"exactly the grace is let through", kGrace, {{1, true, false, false}}, 1, AfterTheEnd::LetThrough, 0},
        {"after the input's end, longer work stops as mid-run",
         1.0,
         {{1, true, true, false}, {1, true, false, false}},
         1,
         AfterTheEnd::Stop,
         0},
        {"let through, then a second request stops, timed from the first",
         0.1,
         {{1, true, false, false}, {1, true, false, false}, {2, true, true, true}},
         1,
         AfterTheEnd::LetThrough,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StopPolicy policy(kGrace);
        int estimates = 0;
        const StopPolicy::Clock::time_point start{};
        for (std::size_t i = 0; i < c.polls.size(); ++i) {
            const Poll& poll = c.polls[i];
            SCOPED_TRACE("poll " + std::to_string(i));
            const StopPolicy::Orders orders =
                policy.take(poll.requests, poll.inputReadToEnd, start + std::chrono::seconds(i), [&] {
                    ++estimates;
                    return c.secondsToFinish;
                });
            EXPECT_EQ(orders.stop, poll.stop);
            EXPECT_EQ(orders.cutFlushShort, poll.cutFlushShort);
        }
        EXPECT_EQ(estimates, c.estimates);
        EXPECT_EQ(policy.afterTheEnd(), c.afterTheEnd);
        if (c.stopAskedAtPoll >= 0) {
            EXPECT_EQ(policy.stopAskedAt(), start + std::chrono::seconds(c.stopAskedAtPoll));
        }
    }
}

}  // namespace
}  // namespace kalo::converter
