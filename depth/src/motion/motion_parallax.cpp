#include "motion/motion_parallax.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/video/tracking.hpp>

#include "primitives/opencv_threads.h"
#include "primitives/unit_range.h"

namespace kalo::depth {
namespace {

// In working samples (about 1/9 of a 1080p picture's pixels). Flow on a still, grainy
// picture wanders by a few hundredths of a sample; below kStill nothing is said to move.
constexpr float kStill = 0.12f;
constexpr float kClear = 0.6f;          // a shift this far beyond the backdrop's is surely motion
constexpr float kBackdropRows = 0.25f;  // the top quarter of the picture gives the camera's motion
constexpr float kMaxShift = 32.0f;      // for the percentile's histogram
constexpr int kSmallestSide = 32;       // of the working picture, for the flow
constexpr int kSmallestOtherSide = 8;

float median(std::vector<float>& values) {
    if (values.empty()) return 0.0f;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

}  // namespace

struct MotionParallax::Flow {
    cv::Ptr<cv::DISOpticalFlow> dis;
    cv::Mat previous, current, field;
    std::vector<float> xs, ys;

    // False when OpenCV refuses the pictures: then nothing is said to move.
    bool flowBetween(const cv::Mat& from, const cv::Mat& to, cv::Mat& shifts) {
        try {
            dis->calc(from, to, shifts);
            return true;
        } catch (const cv::Exception&) {
            return false;
        }
    }
};

MotionParallax::MotionParallax() : flow_(std::make_unique<Flow>()) {
    keepOpenCvOnTheCallingThread();
    // The fast preset stops at a quarter of the working picture's samples: the flow of a
    // layer is what counts here, not its edges (the regions and the guided refinement
    // place those), and it costs about 0.3 ms at 210 x 120.
    flow_->dis = cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_FAST);
}

MotionParallax::~MotionParallax() = default;

void MotionParallax::measure(const FloatPlane& luma, const WorkRect& rect, bool restart, FloatPlane& nearness) {
    const int w = luma.width;
    const int h = luma.height;
    if (nearness.width != w || nearness.height != h) nearness.resize(w, h);
    std::fill(nearness.values.begin(), nearness.values.end(), 0.0f);

    Flow& f = *flow_;
    // Rounded and saturated to 8 bits, which DIS takes.
    cv::Mat(h, w, CV_32FC1, const_cast<float*>(luma.values.data())).convertTo(f.current, CV_8U);
    // DIS needs room for one level of its pyramid: a side of four patches and a patch.
    const bool usable = !restart && f.previous.rows == h && f.previous.cols == w && std::max(w, h) >= kSmallestSide &&
                        std::min(w, h) >= kSmallestOtherSide && rect.right - rect.left >= kSmallestOtherSide &&
                        rect.bottom - rect.top >= kSmallestOtherSide && f.flowBetween(f.previous, f.current, f.field);
    if (usable) {
        // The camera's motion: the median shift of the top rows.
        const int bandBottom =
            rect.top + std::max(1, static_cast<int>(static_cast<float>(rect.bottom - rect.top) * kBackdropRows));
        f.xs.clear();
        f.ys.clear();
        for (int y = rect.top; y < bandBottom; ++y) {
            const auto* v = f.field.ptr<cv::Vec2f>(y);
            for (int x = rect.left; x < rect.right; ++x) {
                f.xs.push_back(v[x][0]);
                f.ys.push_back(v[x][1]);
            }
        }
        const float cameraX = median(f.xs);
        const float cameraY = median(f.ys);

        if (residual_.width != w || residual_.height != h) residual_.resize(w, h);
        std::fill(residual_.values.begin(), residual_.values.end(), 0.0f);
        for (int y = rect.top; y < rect.bottom; ++y) {
            const auto* v = f.field.ptr<cv::Vec2f>(y);
            float* r = residual_.row(y);
            for (int x = rect.left; x < rect.right; ++x) r[x] = std::hypot(v[x][0] - cameraX, v[x][1] - cameraY);
        }
        // Scaled by the fastest few per cent, so the nearest moving layer reaches 1 whatever
        // the speed of the move, and faded out when even those hardly move.
        const float fastest = planePercentile(residual_, rect, 0.98f, kMaxShift);
        const float sure = clamp01((fastest - kStill) * (1.0f / (kClear - kStill)));
        if (sure > 0.0f) {
            const float scale = sure / (std::max(fastest, kClear) - kStill);
            for (int y = rect.top; y < rect.bottom; ++y) {
                const float* r = residual_.row(y);
                float* n = nearness.row(y);
                for (int x = rect.left; x < rect.right; ++x) n[x] = std::min((r[x] - kStill) * scale, sure);
                for (int x = rect.left; x < rect.right; ++x) n[x] = std::max(n[x], 0.0f);
            }
        }
    }
    std::swap(f.previous, f.current);
}

}  // namespace kalo::depth
