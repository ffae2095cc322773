#include "bench/depth_quality/clip_maker.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kalo::bench {
namespace {

// Neighbouring samples whose disparity differs by at most this many pixels lie on one
// surface: the picture stretches between them instead of tearing.
constexpr float kSameSurface = 1.0f;
constexpr double kFarGrowth = 0.04;
constexpr double kNearGrowth = 0.30;

constexpr float kUnknown = std::numeric_limits<float>::quiet_NaN();

float percentile(std::vector<float> values, double share) {
    if (values.empty()) return 0;
    const auto k = static_cast<std::ptrdiff_t>(share * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + k, values.end());
    return values[static_cast<std::size_t>(k)];
}

void prepare(const RgbPicture& from, ClipPicture& out) {
    out.picture.width = from.width;
    out.picture.height = from.height;
    out.picture.rgb.resize(from.rgb.size());
    out.nearness.resize(static_cast<std::size_t>(from.width) * from.height);
}

std::uint8_t level(float value) { return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 255.0f))); }

// One row of a picture being made: the colour, true disparity and knownness written to each
// target pixel, nearer writes winning.
struct RowTarget {
    std::vector<float> colour;  // 3 per pixel
    std::vector<float> depth;   // the winning disparity; below 0: nothing written yet
    std::vector<char> known;

    explicit RowTarget(int width) : colour(static_cast<std::size_t>(width) * 3), depth(width), known(width) {}

    void clear() { std::fill(depth.begin(), depth.end(), -1.0f); }

    void put(int x, float disparity, const float* rgb, bool isKnown) {
        if (x < 0 || x >= static_cast<int>(depth.size()) || disparity <= depth[x]) return;
        depth[x] = disparity;
        std::copy_n(rgb, 3, colour.begin() + static_cast<std::ptrdiff_t>(x) * 3);
        known[x] = isKnown;
    }

    // Every run of unwritten pixels between two written ones takes the farther of the two:
    // its truth, and its texture mirrored about it while that stays on the same surface. A
    // run at the end of the row (what comes into view from beyond the picture) takes the
    // texture of the one border it has, but no truth: what lies there was never measured.
    void fillGaps() {
        const int w = static_cast<int>(depth.size());
        for (int x = 0; x < w;) {
            if (depth[x] >= 0) {
                ++x;
                continue;
            }
            int end = x;
            while (end < w && depth[end] < 0) ++end;
            const int left = x - 1;
            const int right = end;
            int side = -1;
            if (left >= 0 && right < w)
                side = depth[left] <= depth[right] ? left : right;
            else if (left >= 0)
                side = left;
            else if (right < w)
                side = right;
            if (side < 0) return;  // nothing written in the whole row
            for (int p = x; p < end; ++p) {
                const int mirror = 2 * side - p;
                const bool useMirror = mirror >= 0 && mirror < w && depth[mirror] >= 0 &&
                                       std::abs(depth[mirror] - depth[side]) <= kSameSurface;
                const int from = useMirror ? mirror : side;
                std::copy_n(colour.begin() + static_cast<std::ptrdiff_t>(from) * 3, 3,
                            colour.begin() + static_cast<std::ptrdiff_t>(p) * 3);
                known[p] = left >= 0 && right < w && known[side];
            }
            // The truth of the gap is the surface it continues, set once the texture is taken.
            for (int p = x; p < end; ++p) depth[p] = depth[side];
            x = end;
        }
    }

    void writeTo(ClipPicture& out, int y) const {
        const int w = static_cast<int>(depth.size());
        for (int x = 0; x < w; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * w + x;
            for (int c = 0; c < 3; ++c)
                out.picture.rgb[at * 3 + c] = level(colour[static_cast<std::size_t>(x) * 3 + c]);
            out.nearness[at] = known[x] && depth[x] >= 0 ? depth[x] : kUnknown;
        }
    }
};

}  // namespace

ClipMaker::ClipMaker(const StereoScene& scene) : scene_(scene) {
    const int w = scene.left.width;
    const int h = scene.left.height;
    std::vector<float> measured;
    for (const float d : scene.disparity)
        if (!std::isnan(d)) measured.push_back(d);
    far_ = percentile(measured, 0.02);
    near_ = std::max(far_ + 1e-3f, percentile(measured, 0.98));

    movable_ = scene.disparity;
    for (int y = 0; y < h; ++y) {
        float* row = movable_.data() + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w;) {
            if (!std::isnan(row[x])) {
                ++x;
                continue;
            }
            int end = x;
            while (end < w && std::isnan(row[end])) ++end;
            const bool hasLeft = x > 0;
            const bool hasRight = end < w;
            float fill = far_;
            if (hasLeft && hasRight)
                fill = std::min(row[x - 1], row[end]);
            else if (hasLeft)
                fill = row[x - 1];
            else if (hasRight)
                fill = row[end];
            std::fill(row + x, row + end, fill);
            x = end;
        }
    }
}

void ClipMaker::truck(double fraction, ClipPicture& out) const {
    const int w = scene_.left.width;
    const int h = scene_.left.height;
    prepare(scene_.left, out);
    RowTarget row(w);
    for (int y = 0; y < h; ++y) {
        row.clear();
        const std::size_t base = static_cast<std::size_t>(y) * w;
        auto rgbAt = [&](int x, float* rgb) {
            for (int c = 0; c < 3; ++c) rgb[c] = scene_.left.rgb[(base + x) * 3 + c];
        };
        for (int x = 0; x < w; ++x) {
            const float d = movable_[base + x];
            const bool isKnown = !std::isnan(scene_.disparity[base + x]);
            const double a = x - fraction * (d - far_);
            float rgb[3];
            rgbAt(x, rgb);
            row.put(static_cast<int>(std::lround(a)), d, rgb, isKnown);
            if (x + 1 >= w) continue;
            // On one surface the picture stretches between neighbours, sampled in between.
            const float d1 = movable_[base + x + 1];
            if (std::abs(d1 - d) > kSameSurface) continue;
            const bool bothKnown = isKnown && !std::isnan(scene_.disparity[base + x + 1]);
            const double b = x + 1 - fraction * (d1 - far_);
            float rgb1[3];
            rgbAt(x + 1, rgb1);
            const int first = static_cast<int>(std::ceil(std::min(a, b)));
            const int last = static_cast<int>(std::floor(std::max(a, b)));
            for (int t = first; t <= last; ++t) {
                const auto s = static_cast<float>(b != a ? (t - a) / (b - a) : 0.0);
                const float mixed[3] = {rgb[0] + s * (rgb1[0] - rgb[0]), rgb[1] + s * (rgb1[1] - rgb[1]),
                                        rgb[2] + s * (rgb1[2] - rgb[2])};
                row.put(t, d + s * (d1 - d), mixed, bothKnown);
            }
        }
        row.fillGaps();
        row.writeTo(out, y);
    }
}

float ClipMaker::growth(float disparity, double progress) const {
    const double u = std::clamp((disparity - far_) / (near_ - far_), 0.0f, 1.0f);
    return static_cast<float>(1.0 + progress * (kFarGrowth + (kNearGrowth - kFarGrowth) * u));
}

void ClipMaker::forward(double progress, ClipPicture& out) const {
    const int w = scene_.left.width;
    const int h = scene_.left.height;
    prepare(scene_.left, out);
    const double cx = (w - 1) / 2.0;
    const double cy = (h - 1) / 2.0;
    // First where every source pixel lands (the square it covers, grown about the centre),
    // nearer ones winning; then each target pixel samples the source through the growth of
    // the surface that won it, so that textures stay smooth.
    std::vector<float> winner(static_cast<std::size_t>(w) * h, -1.0f);
    std::vector<char> winnerKnown(winner.size(), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * w + x;
            const float d = movable_[at];
            const double g = growth(d, progress);
            const int x0 = std::max(0, static_cast<int>(std::ceil(cx + g * (x - 0.5 - cx))));
            const int x1 = std::min(w - 1, static_cast<int>(std::ceil(cx + g * (x + 0.5 - cx))) - 1);
            const int y0 = std::max(0, static_cast<int>(std::ceil(cy + g * (y - 0.5 - cy))));
            const int y1 = std::min(h - 1, static_cast<int>(std::ceil(cy + g * (y + 0.5 - cy))) - 1);
            for (int ty = y0; ty <= y1; ++ty)
                for (int tx = x0; tx <= x1; ++tx) {
                    const std::size_t t = static_cast<std::size_t>(ty) * w + tx;
                    if (d > winner[t]) {
                        winner[t] = d;
                        winnerKnown[t] = !std::isnan(scene_.disparity[at]);
                    }
                }
        }
    }
    auto sample = [&](double x, double y, int c) {
        x = std::clamp(x, 0.0, w - 1.0);
        y = std::clamp(y, 0.0, h - 1.0);
        const int x0 = std::min(w - 2, static_cast<int>(x));
        const int y0 = std::min(h - 2, static_cast<int>(y));
        const double fx = x - x0, fy = y - y0;
        auto at = [&](int xx, int yy) { return scene_.left.rgb[(static_cast<std::size_t>(yy) * w + xx) * 3 + c]; };
        return static_cast<float>((1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
                                  fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1)));
    };
    RowTarget row(w);
    for (int y = 0; y < h; ++y) {
        row.clear();
        for (int x = 0; x < w; ++x) {
            const std::size_t t = static_cast<std::size_t>(y) * w + x;
            if (winner[t] < 0) continue;
            const double g = growth(winner[t], progress);
            const double sx = cx + (x - cx) / g;
            const double sy = cy + (y - cy) / g;
            const float rgb[3] = {sample(sx, sy, 0), sample(sx, sy, 1), sample(sx, sy, 2)};
            // Approaching a surface by the share that makes it grow by g raises its nearness
            // (inverse distance) by the same factor.
            row.put(x, winner[t] * static_cast<float>(g), rgb, winnerKnown[t] != 0);
        }
        row.fillGaps();
        row.writeTo(out, y);
    }
}

}  // namespace kalo::bench
