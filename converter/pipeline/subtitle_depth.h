#pragma once
// The depth each subtitle is burnt in at. A line is shown in front of the nearest thing it
// covers over its whole display time, at one depth from its first picture to its last: a
// line that moved in depth while it is read would pull the eyes with it.
//
// How: lines that overlap in time (a two-speaker exchange, a sign and a line of dialogue)
// form one group and share one depth, so that no line jumps when another appears beside it.
// When a group's first picture comes to the synthesis, the stage holds the pictures that
// follow it (their depth maps are known by then), up to a bounded look-ahead; the group's
// depth is the nearest depth under the box of all its lines over every held picture of its
// display time, plus a margin. The look-ahead (kLookAheadUs, and at most kLookAheadBytes of
// pictures) covers a whole line as most are shown; a longer one is judged on its first
// seconds, which the estimator's smoothing over time keeps close to the rest (a cut resets
// it, and a line seldom spans one).
#include <cstdint>
#include <memory>
#include <vector>

#include "kalo/depth/estimator.h"
#include "kalo/depth/filter_options.h"
#include "kalo/depth/stereo_overlay.h"
#include "converter/pipeline/subtitle_pictures.h"

namespace kalo::converter {

struct TimedDepth {
    std::int64_t timeUs = 0;  // the output's timeline
    const depth::DepthMap* depth = nullptr;
};

class SubtitleDepth {
public:
    static constexpr std::int64_t kLookAheadUs = 3'000'000;
    static constexpr std::int64_t kLookAheadBytes = 256LL << 20;
    // In front of the nearest thing covered by this many steps of the depth map's 256: a
    // few pixels of parallax at the usual strengths, enough that the line reads as standing
    // before it, not so much that it leaves it behind.
    static constexpr int kMarginSteps = 8;

    SubtitleDepth(std::unique_ptr<SubtitlePictures> pictures, int width, int height);

    // The overlays of the picture at upcoming.front(), each at its line's depth. `upcoming`:
    // that picture and the ones held after it, in order. Valid until the next call.
    const std::vector<depth::StereoOverlay>& overlaysFor(const std::vector<TimedDepth>& upcoming);

    // How many pictures of width x height the look-ahead may hold.
    static int lookAheadPictures(int width, int height);

private:
    struct Group {
        std::int64_t startUs = 0;
        std::int64_t endUs = 0;
        std::vector<std::int64_t> lineStartsUs;
        double depth = 0;
        bool planned = false;
    };
    void plan(Group& group, const std::vector<TimedDepth>& upcoming);

    std::unique_ptr<SubtitlePictures> pictures_;
    int width_;
    int height_;
    std::vector<Group> groups_;
    std::size_t current_ = 0;  // the first group not over yet
    std::vector<depth::StereoOverlay> shown_;
};

}  // namespace kalo::converter
