// Reads kalo-depth's status output on standard input while it converts, polls the newest
// "frame=" count every half second as the converter screen does, and feeds the screen's own
// TimeLeftEstimator. At the end of the input the real remaining time of every poll is known;
// prints how far the shown estimate was from it once the first 5 % of the pictures were done.
//
//   kalo-depth ... 2>&1 >/dev/null | kalo-time-left-probe TOTAL_FRAMES
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "conversion/time_left_estimator.h"

namespace {

struct Poll {
    double at = 0;            // seconds since the start
    std::int64_t frames = 0;  // newest count seen
    std::uint64_t shown = 0;  // whole seconds the screen would show
};

// The count of a status line ("frame=  123 fps=..."), or -1.
std::int64_t framesOf(const std::string& line) {
    const auto at = line.rfind("frame=");
    if (at == std::string::npos) return -1;
    return std::strtoll(line.c_str() + at + 6, nullptr, 10);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::atoll(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: kalo-time-left-probe TOTAL_FRAMES < kalo-depth's status output\n");
        return 2;
    }
    const std::int64_t total = std::atoll(argv[1]);

    std::mutex mutex;
    std::int64_t newest = -1;
    std::atomic<bool> ended{false};
    // Status lines end in '\r' while running; either ending closes a line.
    std::thread reader([&] {
        std::string line;
        for (int c; (c = std::getchar()) != EOF;) {
            if (c == '\r' || c == '\n') {
                const std::int64_t frames = framesOf(line);
                if (frames >= 0) {
                    std::lock_guard<std::mutex> lock(mutex);
                    newest = frames;
                }
                line.clear();
            } else {
                line.push_back(static_cast<char>(c));
            }
        }
        ended = true;
    });

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto poll = std::chrono::duration<double>(TimeLeftEstimator::pollSeconds);
    TimeLeftEstimator estimator;
    std::vector<Poll> polls;
    auto next = start;
    while (!ended) {
        next += std::chrono::duration_cast<Clock::duration>(poll);
        std::this_thread::sleep_until(next);
        std::int64_t frames;
        {
            std::lock_guard<std::mutex> lock(mutex);
            frames = newest;
        }
        estimator.observe(frames, total + 1);
        const double at = std::chrono::duration<double>(Clock::now() - start).count();
        if (frames >= 0) polls.push_back({at, frames, estimator.secondsLeft()});
    }
    reader.join();
    const double end = std::chrono::duration<double>(Clock::now() - start).count();

    // How a list of shown figures (one per poll) compares with the real remaining time. The
    // shown figure is whole seconds, so an error under a second is no error.
    struct Score {
        int counted = 0, within = 0;
        double worst = 0, worstAt = 0, worstShown = 0;
    };
    const auto score = [&](const std::vector<double>& shown) {
        Score sc;
        for (std::size_t i = 0; i < polls.size(); ++i) {
            const Poll& p = polls[i];
            if (p.frames * 20 < total) continue;
            const double real = end - p.at;
            if (real < 1.0) continue;
            const double error = std::max(0.0, std::abs(shown[i] - real) - 1.0) / real;
            ++sc.counted;
            sc.within += error <= 0.20;
            if (error > sc.worst) {
                sc.worst = error;
                sc.worstAt = real;
                sc.worstShown = shown[i];
            }
        }
        return sc;
    };
    std::vector<double> screen;
    for (const Poll& p : polls) screen.push_back(static_cast<double>(p.shown));
    // For comparison only: the rate over the last 30 s (or since the first picture), which
    // follows a change of the machine's load more slowly.
    std::vector<double> windowed;
    std::size_t from = 0;
    for (std::size_t i = 0; i < polls.size(); ++i) {
        while (from < i && polls[i].at - polls[from].at > 30.0) ++from;
        const double seconds = polls[i].at - polls[from].at;
        const double gained = static_cast<double>(polls[i].frames - polls[from].frames);
        windowed.push_back(gained > 0 && seconds > 0
                               ? std::floor(static_cast<double>(total - polls[i].frames) / (gained / seconds))
                               : 0.0);
    }

    for (std::size_t i = 0; i < polls.size(); i += std::max<std::size_t>(1, polls.size() / 12)) {
        std::printf(
            "time_left: at %6.1f s, %6lld of %lld pictures: shown %5llu s (30 s window %5.0f s), real %6.1f s\n",
            polls[i].at, static_cast<long long>(polls[i].frames), static_cast<long long>(total),
            static_cast<unsigned long long>(polls[i].shown), windowed[i], end - polls[i].at);
    }
    const Score shownScore = score(screen);
    const Score windowScore = score(windowed);
    std::printf(
        "time_left: %d polls after the first 5 %%: %d within 20 %% of the real remaining time (%.1f %%); worst "
        "%.1f %% off (shown %.0f s, real %.1f s) (goal: all within 20 %%)\n",
        shownScore.counted, shownScore.within,
        shownScore.counted ? 100.0 * shownScore.within / shownScore.counted : 0.0, 100 * shownScore.worst,
        shownScore.worstShown, shownScore.worstAt);
    std::printf("time_left: for comparison, the rate of the last 30 s: %.1f %% within 20 %%, worst %.1f %% off\n",
                windowScore.counted ? 100.0 * windowScore.within / windowScore.counted : 0.0, 100 * windowScore.worst);
    return 0;
}
