#include "regions/region_depth.h"

#include <algorithm>
#include <cmath>

#include "primitives/unit_range.h"

namespace kalo::depth {
namespace {

// For samples spread evenly over rows a..b, mean + sqrt(3) * deviation is b: the lowest
// row, without the stray samples a region's rim may leave further down.
constexpr double kEvenSpread = 1.7320508;
// Every rule is a ramp, not a threshold: a region a sample wider or a row lower than
// another must get nearly the same depth, or the slightest change of the picture (grain,
// compression, a rescale) would throw whole regions between near and far.
constexpr float kWideFrom = 0.35f, kWideTo = 0.65f;             // of the width: a ground is wide
constexpr float kEdgeReach = 0.06f;                             // of the picture: how near an edge counts as on it
constexpr float kTopFrom = 0.1f, kTopTo = 0.3f;                 // a ground's top lies below this much of the height
constexpr float kFigureStep = 0.08f;                            // how far a surrounded region stands in front
constexpr float kSurroundedFrom = 0.45f, kSurroundedTo = 0.7f;  // share of its border one neighbour holds
constexpr float kLargerFrom = 1.5f, kLargerTo = 3.0f;           // how much larger that neighbour is
// A support's width against its load's: a head rests on a neck no wider than itself, a
// wall does not rest on the ball before it.
constexpr float kSupportFrom = 0.3f, kSupportTo = 0.7f;

}  // namespace

void RegionDepth::estimate(const RegionMap& map, int left, int top, int right, int bottom, FloatPlane& nearness) {
    const int w = map.width();
    const int h = map.height();
    if (nearness.width != w || nearness.height != h) nearness.resize(w, h);
    std::fill(nearness.values.begin(), nearness.values.end(), 0.0f);
    const int count = map.count();
    if (count == 0 || right <= left || bottom <= top) return;
    const float rows = static_cast<float>(bottom - top);
    auto rowNearness = [&](double row) { return std::clamp(static_cast<float>((row - top + 0.5) / rows), 0.0f, 1.0f); };

    regions_.assign(static_cast<std::size_t>(count), Region{});
    for (Region& r : regions_) {
        r.minX = w;
        r.minY = h;
        r.maxX = r.maxY = -1;
    }
    borders_.clear();
    resting_.clear();
    for (int y = top; y < bottom; ++y) {
        const int* labels = map.row(y);
        const int* below = y + 1 < bottom ? map.row(y + 1) : nullptr;
        for (int x = left; x < right; ++x) {
            const int label = labels[x];
            Region& r = regions_[static_cast<std::size_t>(label)];
            ++r.area;
            r.rowSum += y;
            r.rowSquares += static_cast<double>(y) * y;
            r.minX = std::min(r.minX, x);
            r.maxX = std::max(r.maxX, x);
            r.minY = std::min(r.minY, y);
            r.maxY = std::max(r.maxY, y);
            auto border = [&](int other) {
                if (other == label) return;
                const auto a = static_cast<std::uint64_t>(std::min(label, other));
                const auto b = static_cast<std::uint64_t>(std::max(label, other));
                borders_.push_back(a << 32 | b);
            };
            if (x + 1 < right) border(labels[x + 1]);
            if (below) {
                border(below[x]);
                if (below[x] != label)
                    resting_.push_back(static_cast<std::uint64_t>(label) << 32 | static_cast<std::uint64_t>(below[x]));
            }
        }
    }

    const float width = static_cast<float>(right - left);
    for (Region& r : regions_) {
        if (r.area == 0) continue;
        const double mean = r.rowSum / r.area;
        const double deviation = std::sqrt(std::max(0.0, r.rowSquares / r.area - mean * mean));
        const double lowest = std::min(static_cast<double>(r.maxY), mean + kEvenSpread * deviation);
        const float span = static_cast<float>(r.maxX - r.minX + 1) / width;
        const float wide = ramp(span, kWideFrom, kWideTo);
        const float onBottom = 1.0f - ramp(static_cast<float>(bottom - 1 - r.maxY) / rows, 0.0f, kEdgeReach);
        const float onTop = 1.0f - ramp(static_cast<float>(r.minY - top) / rows, 0.0f, kEdgeReach);
        const float belowTop = ramp(static_cast<float>(r.minY - top) / rows, kTopFrom, kTopTo);
        r.ground = onBottom * wide * belowTop;
        // A region that reaches all four edges of the picture is what everything else stands
        // before: a wall, a hedge, a backdrop filling the frame. (A close-up face reaching
        // from top to bottom leaves the background beside it.)
        const float onLeft = 1.0f - ramp(static_cast<float>(r.minX - left) / width, 0.0f, kEdgeReach);
        const float onRight = 1.0f - ramp(static_cast<float>(right - 1 - r.maxX) / width, 0.0f, kEdgeReach);
        r.backdrop = onBottom * onTop * onLeft * onRight;
        r.onBottom = onBottom;
        r.feet = rowNearness(lowest);
        r.level = (1.0f - r.backdrop) * r.feet;
        r.floorFrom = 1.0f;
        r.lying = 0.0f;
    }

    // Figure and ground: a region most of whose border one larger region holds stands in
    // front of it. Larger regions are settled first, so a figure on a figure stacks up.
    std::sort(borders_.begin(), borders_.end());
    std::vector<int> borderTotal(static_cast<std::size_t>(count), 0);
    struct Neighbour {
        int label = -1;
        int shared = 0;
    };
    std::vector<Neighbour> mainNeighbour(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < borders_.size();) {
        std::size_t j = i;
        while (j < borders_.size() && borders_[j] == borders_[i]) ++j;
        const int a = static_cast<int>(borders_[i] >> 32);
        const int b = static_cast<int>(borders_[i] & 0xFFFFFFFFu);
        const int shared = static_cast<int>(j - i);
        borderTotal[static_cast<std::size_t>(a)] += shared;
        borderTotal[static_cast<std::size_t>(b)] += shared;
        for (auto [self, other] : {std::pair{a, b}, std::pair{b, a}}) {
            Neighbour& n = mainNeighbour[static_cast<std::size_t>(self)];
            if (shared > n.shared) n = Neighbour{other, shared};
        }
        i = j;
    }
    order_.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) order_[static_cast<std::size_t>(i)] = i;
    std::sort(order_.begin(), order_.end(), [&](int a, int b) {
        return regions_[static_cast<std::size_t>(a)].area > regions_[static_cast<std::size_t>(b)].area;
    });
    auto held = [&](int label) {
        const Neighbour& n = mainNeighbour[static_cast<std::size_t>(label)];
        const int total = borderTotal[static_cast<std::size_t>(label)];
        return ramp(static_cast<float>(n.shared) / static_cast<float>(std::max(total, 1)), kSurroundedFrom,
                    kSurroundedTo);
    };
    auto figureOf = [&](int label) {
        const Region& r = regions_[static_cast<std::size_t>(label)];
        const Region& around = regions_[static_cast<std::size_t>(mainNeighbour[static_cast<std::size_t>(label)].label)];
        return (1.0f - r.ground) * (1.0f - around.ground) * held(label) *
               ramp(static_cast<float>(around.area) / static_cast<float>(r.area), kLargerFrom, kLargerTo);
    };
    // A figure the backdrop holds all round, above the bottom edge, lies on it: a walker on a
    // floor seen from above that fills the frame, a poster on a wall. What lies on it shows
    // where the backdrop is a floor: below the lowest row of the farthest such figure (one
    // held by half counts as if it stood half the picture lower, so the floor grows in
    // smoothly) it nears towards the bottom edge as a ground does; above, wall or floor too
    // far to tell, it stays flat and far. Were it flat all the way down, everything lying on
    // it would come out nearer than its own bottom rows.
    for (int label = 0; label < count; ++label) {
        const Neighbour& n = mainNeighbour[static_cast<std::size_t>(label)];
        if (n.label < 0) continue;
        const Region& r = regions_[static_cast<std::size_t>(label)];
        Region& around = regions_[static_cast<std::size_t>(n.label)];
        const float lies = figureOf(label) * around.backdrop * (1.0f - r.onBottom);
        around.floorFrom = std::min(around.floorFrom, r.feet + (1.0f - lies));
    }
    for (const int label : order_) {
        Region& r = regions_[static_cast<std::size_t>(label)];
        const Neighbour& n = mainNeighbour[static_cast<std::size_t>(label)];
        if (n.label < 0) continue;
        const Region& around = regions_[static_cast<std::size_t>(n.label)];
        const float figure = figureOf(label);
        // A figure lying on the backdrop is as near as the backdrop where it stands, not as
        // near as its lowest row would say. One that the bottom edge cuts stands before it
        // on ground out of the picture.
        const float inFront = std::min(1.0f, around.level + around.backdrop * around.floorAt(r.feet) + kFigureStep);
        const float lies = figure * around.backdrop * (1.0f - r.onBottom);
        const bool behind = inFront <= r.level;
        r.level += (behind ? lies : figure) * (inFront - r.level);
        r.lying = behind ? lies : 0.0f;
        // The pieces of a figure that lies on the backdrop (its rim and its middle, which the
        // picture's grain and the blur of its outline tell apart) lie with it, however alike
        // their sizes: the piece held all round by one that lies is no nearer than it.
        const float withPiece = held(label) * around.lying;
        if (withPiece > 0.0f && around.level < r.level) {
            r.level += withPiece * (around.level - r.level);
            r.lying = std::max(r.lying, withPiece);
        }
    }

    // What rests on something stands where it does: a head on its body, the upper half of
    // a ball on its shaded lower half, a poster on its wall. The supports are the regions a
    // region's lower outline sits on; one much narrower than its load is not one. Regions
    // lower down are settled first.
    // Each region's supports, as runs of (upper, lower) keys: sorted, a region's lower
    // neighbours lie together, each with the length of their contact.
    std::sort(resting_.begin(), resting_.end());
    supports_.clear();
    firstSupport_.assign(static_cast<std::size_t>(count) + 1, 0);
    for (std::size_t i = 0; i < resting_.size();) {
        std::size_t j = i;
        while (j < resting_.size() && resting_[j] == resting_[i]) ++j;
        const int upper = static_cast<int>(resting_[i] >> 32);
        supports_.push_back(Contact{static_cast<int>(resting_[i] & 0xFFFFFFFFu), static_cast<int>(j - i)});
        ++firstSupport_[static_cast<std::size_t>(upper) + 1];
        i = j;
    }
    for (int i = 0; i < count; ++i)
        firstSupport_[static_cast<std::size_t>(i) + 1] += firstSupport_[static_cast<std::size_t>(i)];
    std::sort(order_.begin(), order_.end(), [&](int a, int b) {
        return regions_[static_cast<std::size_t>(a)].maxY > regions_[static_cast<std::size_t>(b)].maxY;
    });
    for (const int label : order_) {
        Region& r = regions_[static_cast<std::size_t>(label)];
        const int begin = firstSupport_[static_cast<std::size_t>(label)];
        const int end = firstSupport_[static_cast<std::size_t>(label) + 1];
        int contact = 0;
        for (int i = begin; i < end; ++i) contact += supports_[static_cast<std::size_t>(i)].length;
        // Each support lifts by its share of the contact: no one of them is picked, so a few
        // samples more or less along an outline move the depth by as little.
        float lift = 0.0f;
        for (int i = begin; i < end; ++i) {
            const Contact& c = supports_[static_cast<std::size_t>(i)];
            const Region& under = regions_[static_cast<std::size_t>(c.label)];
            if (under.level <= r.level) continue;
            const float share = static_cast<float>(c.length) / static_cast<float>(contact);
            const float resting =
                share * (1.0f - under.ground) *
                ramp(static_cast<float>(under.maxX - under.minX + 1) / static_cast<float>(r.maxX - r.minX + 1),
                     kSupportFrom, kSupportTo);
            lift += resting * (under.level - r.level);
        }
        r.level += (1.0f - r.ground) * lift;
    }

    for (int y = top; y < bottom; ++y) {
        const int* labels = map.row(y);
        float* out = nearness.row(y);
        const float rowLevel = rowNearness(y);
        for (int x = left; x < right; ++x) {
            const Region& r = regions_[static_cast<std::size_t>(labels[x])];
            out[x] = r.level + r.ground * (rowLevel - r.level) + r.backdrop * r.floorAt(rowLevel);
        }
    }
}

}  // namespace kalo::depth
