#include "regions/region_map.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <unordered_map>

namespace kalo::depth {
namespace {

constexpr int kStatisticsRadius = 2;  // the neighbourhood that describes a sample: 5 x 5
// How much each statistic counts, in levels of difference: shading moves the mean luma
// across one surface, so it counts least; the amount of detail across and down tells
// materials apart best.
constexpr float kLumaWeight = 0.3f;
constexpr float kChromaWeight = 1.5f;
constexpr float kDetailWeight = 2.0f;
constexpr int kBucketsPerLevel = 8;
constexpr int kBuckets = 2048;  // differences up to 256 levels
// Felzenszwalb's k, in levels times samples, kept small: the graph step only gathers
// samples into small pieces that respect edges. Its criterion chains along gradual
// changes, so whole surfaces are formed by the mean-based merging after it.
constexpr float kPieceBonus = 60.0f;
constexpr int kPieceShare = 2000;  // pieces under 1/2000 of the samples join a neighbour
// Neighbouring regions whose statistics differ along their border by less than this on
// average (in levels) are one surface: shading changes slowly across a border, a material
// or an outline changes at once.
constexpr float kSameSurface = 10.0f;
constexpr int kBorderReach = 2;      // samples back from a border on each side
constexpr float kWholeShare = 0.5f;  // how much the regions' mean statistics count beside it
// Regions under this share of the picture join the neighbour they differ least from
// (eyes into a face, a stray stripe into its wall): 1/400 of the samples.
constexpr int kMinimumShare = 400;

struct Candidate {
    float difference;
    int a, b;
    // A strict order, so equal differences are taken in the same order every time and the
    // same picture always gives the same regions.
    bool operator>(const Candidate& other) const {
        if (difference != other.difference) return difference > other.difference;
        if (a != other.a) return a > other.a;
        return b > other.b;
    }
};

}  // namespace

float RegionMap::featureDistance(std::size_t a, std::size_t b) const {
    float sum = 0.0f;
    for (const FloatPlane& f : features_) {
        const float d = f.values[a] - f.values[b];
        sum += d * d;
    }
    return std::sqrt(sum);
}

int RegionMap::find(int sample) {
    int root = sample;
    while (parent_[static_cast<std::size_t>(root)] != root) root = parent_[static_cast<std::size_t>(root)];
    while (parent_[static_cast<std::size_t>(sample)] != root) {
        const int next = parent_[static_cast<std::size_t>(sample)];
        parent_[static_cast<std::size_t>(sample)] = root;
        sample = next;
    }
    return root;
}

void RegionMap::join(int a, int b, float difference) {
    if (size_[static_cast<std::size_t>(a)] < size_[static_cast<std::size_t>(b)]) std::swap(a, b);
    parent_[static_cast<std::size_t>(b)] = a;
    size_[static_cast<std::size_t>(a)] += size_[static_cast<std::size_t>(b)];
    spread_[static_cast<std::size_t>(a)] =
        std::max({spread_[static_cast<std::size_t>(a)], spread_[static_cast<std::size_t>(b)], difference});
}

void RegionMap::segment(const RegionPicture& picture, int left, int top, int right, int bottom) {
    const int w = picture.y->width;
    const int h = picture.y->height;
    const std::size_t n = picture.y->values.size();
    if (labels_.width != w || labels_.height != h) labels_.resize(w, h);
    left = std::clamp(left, 0, w);
    right = std::clamp(right, left, w);
    top = std::clamp(top, 0, h);
    bottom = std::clamp(bottom, top, h);

    // Describe each sample by its neighbourhood: local means, and how much the luma changes
    // across and down (stripes and a checkerboard differ in that, not in their mean). The
    // steps are measured at the finer size: fine stripes would alias at this one.
    // Smoothed twice (a tent rather than a box): a pattern whose period is near the size
    // of a sample beats at this size, and a single box lets much of the beat through.
    const struct {
        const FloatPlane* plane;
        float weight;
    } statistics[kFeatureCount] = {{picture.y, kLumaWeight},
                                   {picture.u, kChromaWeight},
                                   {picture.v, kChromaWeight},
                                   {picture.fineAcross, kDetailWeight},
                                   {picture.fineDown, kDetailWeight}};
    for (int f = 0; f < kFeatureCount; ++f) {
        box_.mean(*statistics[f].plane, kStatisticsRadius, smoothed_);
        box_.mean(smoothed_, kStatisticsRadius, features_[f]);
        for (float& value : features_[f].values) value *= statistics[f].weight;
    }

    // Differences between neighbours, bucket-sorted (smallest first).
    edgeBucket_.assign(2 * n, 0);
    bucketStart_.assign(kBuckets + 1, 0);
    int edgeCount = 0;
    // Edge e joins sample e / 2 with its right (e even) or lower (e odd) neighbour.
    auto addEdge = [&](std::size_t edge, std::size_t from, std::size_t to) {
        const int bucket = std::min(kBuckets - 1, static_cast<int>(featureDistance(from, to) * kBucketsPerLevel));
        edgeBucket_[edge] = static_cast<std::uint16_t>(bucket + 1);  // 0: no edge
        ++bucketStart_[static_cast<std::size_t>(bucket) + 1];
        ++edgeCount;
    };
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            if (x + 1 < right) addEdge(2 * i, i, i + 1);
            if (y + 1 < bottom) addEdge(2 * i + 1, i, i + static_cast<std::size_t>(w));
        }
    }
    for (int b = 0; b < kBuckets; ++b)
        bucketStart_[static_cast<std::size_t>(b) + 1] += bucketStart_[static_cast<std::size_t>(b)];
    sortedEdges_.resize(static_cast<std::size_t>(edgeCount));
    {
        std::vector<int>& next = bucketStart_;  // used as insertion cursors, then rebuilt
        for (std::size_t e = 0; e < edgeBucket_.size(); ++e) {
            if (edgeBucket_[e] == 0) continue;
            const std::size_t bucket = edgeBucket_[e] - 1u;
            sortedEdges_[static_cast<std::size_t>(next[bucket]++)] = static_cast<int>(e);
        }
    }

    parent_.resize(n);
    size_.assign(n, 1);
    spread_.assign(n, 0.0f);
    for (std::size_t i = 0; i < n; ++i) parent_[i] = static_cast<int>(i);

    // The regions an edge's two samples belong to now, and its difference.
    auto regionsOf = [&](int edge, int& a, int& b) {
        a = find(edge / 2);
        b = find((edge & 1) ? edge / 2 + w : edge / 2 + 1);
        return static_cast<float>(edgeBucket_[static_cast<std::size_t>(edge)] - 1) / kBucketsPerLevel;
    };
    for (const int edge : sortedEdges_) {
        int a = 0, b = 0;
        const float d = regionsOf(edge, a, b);
        if (a == b) continue;
        const float limitA = spread_[static_cast<std::size_t>(a)] + kPieceBonus / size_[static_cast<std::size_t>(a)];
        const float limitB = spread_[static_cast<std::size_t>(b)] + kPieceBonus / size_[static_cast<std::size_t>(b)];
        if (d <= std::min(limitA, limitB)) join(a, b, d);
    }
    const int area = (right - left) * (bottom - top);
    const int minimum = std::max(4, area / kPieceShare);
    for (const int edge : sortedEdges_) {
        int a = 0, b = 0;
        const float d = regionsOf(edge, a, b);
        if (a != b && (size_[static_cast<std::size_t>(a)] < minimum || size_[static_cast<std::size_t>(b)] < minimum))
            join(a, b, d);
    }

    // Number the regions in the order they are first met.
    std::vector<int>& number = size_;  // reused: root -> label
    std::fill(number.begin(), number.end(), -1);
    count_ = 0;
    for (int y = 0; y < h; ++y) {
        int* out = labels_.row(y);
        for (int x = 0; x < w; ++x) {
            if (y < top || y >= bottom || x < left || x >= right) {
                out[x] = -1;
                continue;
            }
            const int root = find(y * w + x);
            int& label = number[static_cast<std::size_t>(root)];
            if (label < 0) label = count_++;
            out[x] = label;
        }
    }
    pieces_ = labels_;
    pieceCount_ = count_;
    rect_ = Rect{left, top, right, bottom};
    minimum_ = std::max(4, area / kMinimumShare);
    merge(kSameSurface);
}

void RegionMap::merge(float sameSurface) {
    labels_ = pieces_;
    count_ = pieceCount_;
    mergeSimilarRegions(rect_.top, rect_.bottom, rect_.left, rect_.right, minimum_, sameSurface);
}

void RegionMap::mergeSimilarRegions(int top, int bottom, int left, int right, int minimum, float sameSurface) {
    const int w = labels_.width;
    const int regions = count_;
    area_.assign(static_cast<std::size_t>(regions), 0);
    inner_.assign(static_cast<std::size_t>(regions), Border{});
    sums_.assign(static_cast<std::size_t>(regions) * kFeatureCount, 0.0);
    borders_.clear();
    // How different the two sides of a border look: the statistics a few samples back on
    // each side, so the two windows hardly overlap the border itself.
    const auto across = [this](std::size_t a, std::size_t b) { return featureDistance(a, b); };
    for (int y = top; y < bottom; ++y) {
        const int* r = labels_.row(y);
        const int* below = y + 1 < bottom ? labels_.row(y + 1) : nullptr;
        for (int x = left; x < right; ++x) {
            const int label = r[x];
            ++area_[static_cast<std::size_t>(label)];
            double* sum = sums_.data() + static_cast<std::size_t>(label) * kFeatureCount;
            const std::size_t here = static_cast<std::size_t>(y) * w + x;
            for (int f = 0; f < kFeatureCount; ++f) sum[f] += features_[f].values[here];
            auto border = [&](int other, std::size_t inside, std::size_t outside) {
                if (other == label) {
                    inner_[static_cast<std::size_t>(label)].difference += across(inside, outside);
                    ++inner_[static_cast<std::size_t>(label)].length;
                    return;
                }
                const auto key = static_cast<std::uint64_t>(std::min(label, other)) << 32 |
                                 static_cast<std::uint64_t>(std::max(label, other));
                Border& b = borders_[key];
                b.difference += across(inside, outside);
                ++b.length;
            };
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            if (x + 1 < right) {
                const int back = std::max(x - kBorderReach + 1, left);
                const int ahead = std::min(x + kBorderReach, right - 1);
                border(r[x + 1], i - static_cast<std::size_t>(x - back), i + static_cast<std::size_t>(ahead - x));
            }
            if (below) {
                const int back = std::max(y - kBorderReach + 1, top);
                const int ahead = std::min(y + kBorderReach, bottom - 1);
                border(below[x], static_cast<std::size_t>(back) * w + x, static_cast<std::size_t>(ahead) * w + x);
            }
        }
    }
    neighbours_.assign(static_cast<std::size_t>(regions), {});
    for (const auto& [key, border] : borders_) {
        const int a = static_cast<int>(key >> 32);
        const int b = static_cast<int>(key & 0xFFFFFFFFu);
        neighbours_[static_cast<std::size_t>(a)].push_back(b);
        neighbours_[static_cast<std::size_t>(b)].push_back(a);
    }
    parent_.resize(static_cast<std::size_t>(regions));
    for (int i = 0; i < regions; ++i) parent_[static_cast<std::size_t>(i)] = i;

    auto keyOf = [](int a, int b) {
        return static_cast<std::uint64_t>(std::min(a, b)) << 32 | static_cast<std::uint64_t>(std::max(a, b));
    };
    // Small regions go first whatever their border; then the weakest border, while weak. The
    // regions as wholes must be alike too, or a weak stretch of border would join a smooth
    // ball to the wall behind it.
    auto priority = [&](int a, int b) {
        const Border& border = borders_[keyOf(a, b)];
        const double* sa = sums_.data() + static_cast<std::size_t>(a) * kFeatureCount;
        const double* sb = sums_.data() + static_cast<std::size_t>(b) * kFeatureCount;
        const double na = area_[static_cast<std::size_t>(a)];
        const double nb = area_[static_cast<std::size_t>(b)];
        double sum = 0;
        for (int f = 0; f < kFeatureCount; ++f) {
            const double d = sa[f] / na - sb[f] / nb;
            sum += d * d;
        }
        // A border counts by how much more it differs than the insides of the two regions
        // do at the same distance: pieces of one busy texture differ across their border
        // as much as within themselves, a smooth ball and the busy wall behind it do not.
        const auto innerOf = [&](int label) {
            const Border& inner = inner_[static_cast<std::size_t>(label)];
            return inner.length > 0 ? inner.difference / inner.length : 0.0;
        };
        const double borderMean = border.difference / std::max(1, border.length);
        const double beyondInside = borderMean - std::min(innerOf(a), innerOf(b));
        const float difference =
            std::max(static_cast<float>(beyondInside), kWholeShare * static_cast<float>(std::sqrt(sum)));
        const bool small = area_[static_cast<std::size_t>(a)] < minimum || area_[static_cast<std::size_t>(b)] < minimum;
        return small ? difference - 1000.0f : difference;
    };
    std::priority_queue<Candidate, std::vector<Candidate>, std::greater<>> queue;
    for (const auto& [key, border] : borders_) {
        const int a = static_cast<int>(key >> 32);
        const int b = static_cast<int>(key & 0xFFFFFFFFu);
        queue.push(Candidate{priority(a, b), a, b});
    }
    while (!queue.empty()) {
        const Candidate c = queue.top();
        queue.pop();
        const int a = find(c.a);
        const int b = find(c.b);
        if (a == b) continue;
        const float now = priority(a, b);
        if (now != c.difference || a != c.a || b != c.b) {  // stale: the regions changed since
            queue.push(Candidate{now, a, b});
            continue;
        }
        if (now > sameSurface) break;
        // b joins a; b's borders become a's.
        parent_[static_cast<std::size_t>(b)] = a;
        area_[static_cast<std::size_t>(a)] += area_[static_cast<std::size_t>(b)];
        for (int f = 0; f < kFeatureCount; ++f)
            sums_[static_cast<std::size_t>(a) * kFeatureCount + f] +=
                sums_[static_cast<std::size_t>(b) * kFeatureCount + f];
        // The insides add up; the border just crossed does not become inside: a region that
        // swallowed a different neighbour would otherwise look varied enough to swallow all.
        inner_[static_cast<std::size_t>(a)].difference += inner_[static_cast<std::size_t>(b)].difference;
        inner_[static_cast<std::size_t>(a)].length += inner_[static_cast<std::size_t>(b)].length;
        borders_.erase(keyOf(a, b));
        std::vector<int>& list = neighbours_[static_cast<std::size_t>(a)];
        for (const int n : neighbours_[static_cast<std::size_t>(b)]) {
            const int other = find(n);
            if (other == a) continue;
            const auto old = borders_.find(keyOf(b, n));
            if (old == borders_.end()) continue;
            const Border moved = old->second;
            borders_.erase(old);
            Border& merged = borders_[keyOf(a, other)];
            merged.difference += moved.difference;
            merged.length += moved.length;
            list.push_back(other);
        }
        neighbours_[static_cast<std::size_t>(b)].clear();
        for (int& n : list) n = find(n);
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        list.erase(std::remove(list.begin(), list.end(), a), list.end());
        for (const int n : list) queue.push(Candidate{priority(a, n), a, n});
    }

    // Renumber the surviving regions densely.
    std::vector<int>& number = size_;
    number.assign(static_cast<std::size_t>(regions), -1);
    count_ = 0;
    for (int y = top; y < bottom; ++y) {
        int* r = labels_.row(y);
        for (int x = left; x < right; ++x) {
            int& label = number[static_cast<std::size_t>(find(r[x]))];
            if (label < 0) label = count_++;
            r[x] = label;
        }
    }
}

}  // namespace kalo::depth
