#pragma once
// Where the depth's state begins: the times of the pictures at which the depth estimate and
// the parallax planner started afresh (a scene cut, or the first picture a run saw). A
// picture's depth depends on every picture of its shot before it, so a continued job warms
// up from the start of the shot its kept pieces end in to give the depth the earlier run
// had. The synthesis thread notes them; the piece writer asks which one a closed piece's
// last picture belongs to and forgets the ones no later piece can need.
// Thread-safe. Times in microseconds, relative to the converted window, as the pipeline
// keeps them.
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace kalo::converter {

class ShotStarts {
public:
    // The times of two pictures lie further apart than this; a time rounded to the
    // microsecond in two time bases lies closer to itself.
    static constexpr std::int64_t kSlackUs = 1000;

    // Times come in presentation order; one not after the last noted is ignored.
    void note(std::int64_t us);
    // The latest start at or before `us`; none when none was noted there.
    std::optional<std::int64_t> latestAtOrBefore(std::int64_t us) const;
    // Forgets the starts before the one that `us` belongs to.
    void forgetBefore(std::int64_t us);

private:
    mutable std::mutex mutex_;
    std::deque<std::int64_t> starts_;
};

}  // namespace kalo::converter
