#include "cues/defocus_cue.h"

#include <algorithm>

#include "primitives/unit_range.h"

namespace kalo::depth {
namespace {

constexpr float kEdgeRange = 32.0f;     // luma levels: a step clear enough to judge its sharpness; a
                                        // gentle shading (a poster, a cheek) would read as blur
constexpr float kJudgedShare = 0.2f;    // of a region's samples, for its focus to count
constexpr float kSubjectShare = 0.02f;  // of the picture: the smallest sharp subject
constexpr float kSharpSubject = 0.5f;   // focus a subject must reach for anything to be behind it
constexpr float kClearlySofter = 0.2f;  // focus below the subject's where "behind" begins
constexpr float kSurelySofter = 0.5f;   // ... and where it is sure

}  // namespace

void DefocusCue::measure(const RegionMap& regions, const FloatPlane& focus, const FloatPlane& detail,
                         const WorkRect& rect, FloatPlane& behind) {
    const int w = regions.width();
    const int h = regions.height();
    if (behind.width != w || behind.height != h) behind.resize(w, h);
    std::fill(behind.values.begin(), behind.values.end(), 0.0f);
    if (focus.width != w || focus.height != h || detail.width != w || detail.height != h || regions.count() == 0)
        return;

    regions_.assign(static_cast<std::size_t>(regions.count()), Region{});
    const int middle = (rect.top + rect.bottom) / 2;
    for (int y = rect.top; y < rect.bottom; ++y) {
        const int* label = regions.row(y);
        const float* f = focus.row(y);
        const float* d = detail.row(y);
        for (int x = rect.left; x < rect.right; ++x) {
            if (label[x] < 0) continue;
            Region& r = regions_[static_cast<std::size_t>(label[x])];
            ++r.area;
            r.maxY = std::max(r.maxY, y);
            if ((x == rect.left || x == rect.right - 1) && y >= middle) r.onSide = true;
            if (d[x] >= kEdgeRange) {
                r.focusSum += f[x];
                ++r.edged;
            }
        }
    }
    // The subject: the sharpest region of some size whose focus can be judged.
    const int rectArea = std::max(1, (rect.right - rect.left) * (rect.bottom - rect.top));
    float subject = 0.0f;
    for (const Region& r : regions_) {
        if (r.edged < kJudgedShare * static_cast<float>(r.area) ||
            r.area < kSubjectShare * static_cast<float>(rectArea))
            continue;
        subject = std::max(subject, static_cast<float>(r.focusSum / r.edged));
    }
    if (subject < kSharpSubject) return;

    level_.assign(regions_.size(), 0.0f);
    for (std::size_t i = 0; i < regions_.size(); ++i) {
        const Region& r = regions_[i];
        if (r.edged < kJudgedShare * static_cast<float>(r.area) || r.maxY == rect.bottom - 1 || r.onSide) continue;
        const float softer = subject - static_cast<float>(r.focusSum / r.edged);
        level_[i] = clamp01((softer - kClearlySofter) / (kSurelySofter - kClearlySofter));
    }
    for (int y = rect.top; y < rect.bottom; ++y) {
        const int* label = regions.row(y);
        float* b = behind.row(y);
        for (int x = rect.left; x < rect.right; ++x) {
            if (label[x] >= 0) b[x] = level_[static_cast<std::size_t>(label[x])];
        }
    }
}

}  // namespace kalo::depth
