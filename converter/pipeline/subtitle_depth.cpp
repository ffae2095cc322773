#include "converter/pipeline/subtitle_depth.h"

#include <algorithm>
#include <cstdio>

#include "converter/console/console_log.h"

namespace kalo::converter {

SubtitleDepth::SubtitleDepth(std::unique_ptr<SubtitlePictures> pictures, int width, int height)
    : pictures_(std::move(pictures)), width_(width), height_(height) {
    for (const SubtitleLine& line : pictures_->track().lines) {
        if (line.endUs <= line.startUs) continue;
        if (groups_.empty() || line.startUs >= groups_.back().endUs) {
            Group group;
            group.startUs = line.startUs;
            group.endUs = line.endUs;
            groups_.push_back(group);
        }
        Group& group = groups_.back();
        group.endUs = std::max(group.endUs, line.endUs);
        group.lineStartsUs.push_back(line.startUs);
    }
}

int SubtitleDepth::lookAheadPictures(int width, int height) {
    const long long bytes = std::max(1LL, static_cast<long long>(width) * height * 3 / 2);
    return static_cast<int>(std::clamp(kLookAheadBytes / bytes, 4LL, 1000LL));
}

void SubtitleDepth::plan(Group& group, const std::vector<TimedDepth>& upcoming) {
    group.planned = true;
    // The box of all the group's lines: what is shown at each line's start (libass may move
    // an earlier line aside for a later one).
    int left = width_;
    int top = height_;
    int right = 0;
    int bottom = 0;
    for (const std::int64_t startUs : group.lineStartsUs) {
        for (const depth::StereoOverlay& overlay : pictures_->at(std::max(startUs, upcoming.front().timeUs))) {
            left = std::min(left, overlay.x);
            top = std::min(top, overlay.y);
            right = std::max(right, overlay.x + overlay.width);
            bottom = std::max(bottom, overlay.y + overlay.height);
        }
    }
    int nearest = -1;
    if (right > left && bottom > top) {
        for (const TimedDepth& picture : upcoming) {
            if (picture.timeUs >= group.endUs) break;
            if (picture.depth)
                nearest = std::max(nearest, depth::nearestDepthUnder(*picture.depth, width_, height_, left, top,
                                                                     right - left, bottom - top));
        }
    }
    // Nothing under it known (a line off the picture): the nearest the map can hold.
    group.depth = (nearest >= 0 ? nearest : 255) + kMarginSteps;
    char line[160];
    std::snprintf(line, sizeof line, "Subtitles from %.2f s to %.2f s: nearest depth under them %d, drawn at %.0f",
                  group.startUs / 1e6, group.endUs / 1e6, nearest, group.depth);
    consoleLog().message(kLogVerbose, line);
}

const std::vector<depth::StereoOverlay>& SubtitleDepth::overlaysFor(const std::vector<TimedDepth>& upcoming) {
    shown_.clear();
    if (upcoming.empty()) return shown_;
    const std::int64_t now = upcoming.front().timeUs;
    while (current_ < groups_.size() && groups_[current_].endUs <= now) ++current_;
    if (current_ == groups_.size() || groups_[current_].startUs > now) return shown_;
    Group& group = groups_[current_];
    if (!group.planned) plan(group, upcoming);
    shown_ = pictures_->at(now);
    for (depth::StereoOverlay& overlay : shown_) overlay.depth = group.depth;
    return shown_;
}

}  // namespace kalo::converter
