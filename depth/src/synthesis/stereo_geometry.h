#pragma once
// How depth values become parallax on the viewer's screen.
//
// Unit of `dl` (DepthFilterOptions::strength): the largest total parallax, in thousandths
// of the picture width, between the nearest (depth 255) and the farthest (depth 0) point.
// Valid range 0..100; 0 gives a flat picture at screen depth. dl=25 is 2.5 % of the width
// (48 px on a 1920 wide picture, about 30 mm on a 55-inch television) and dl=27 is 2.7 %.
// A named screen (comfort_budget.h) may lower it, and dl=auto chooses it per shot
// (shot_strength.h).
//
// The screen plane (zero parallax) lies at a depth chosen per picture (screen_plane.h);
// kScreenPlaneDepth is where it lay before it could move, convergence=1/3: two thirds of
// the range behind the screen, one third in front of it. The estimator gives letterbox and
// pillarbox bars, and whatever it cannot say anything about, this depth.
#include <array>
#include <cmath>
#include <cstdint>

namespace kalo::depth {

constexpr int kMinStrength = 0;
constexpr int kMaxStrength = 100;
constexpr int kScreenPlaneDepth = 170;

// The depth that lies on the screen for `convergence` (0: the nearest, 255; 1: the
// farthest, 0), in whole depth steps: convergence=1/3 (0.333) is kScreenPlaneDepth.
inline int screenDepthOf(double convergence) {
    const long depth = std::lround(255.0 * (1.0 - convergence));
    return static_cast<int>(depth < 0 ? 0 : depth > 255 ? 255 : depth);
}

// One picture's mapping: the total parallax from depth 0 to depth 255 as a share of the
// picture width, and the depth on the screen. Parallax is positive (crossed) in front of
// the screen: range * (depth - screenDepth) / 255.
struct ParallaxMapping {
    double range = 0.025;
    int screenDepth = kScreenPlaneDepth;
    bool operator==(const ParallaxMapping& o) const { return range == o.range && screenDepth == o.screenDepth; }
    bool operator!=(const ParallaxMapping& o) const { return !(*this == o); }
};

inline double parallaxOf(const ParallaxMapping& mapping, double depth) {
    return mapping.range * (depth - mapping.screenDepth) / 255.0;
}

// Each view carries half the parallax: the left view moves a point by +d/2, the right by
// -d/2. Fills the left view's shift per depth value in 1/256 of a column of a grid that
// has a column per pixel of a picture `width` wide, or per two (`halfGrid`); the right
// view's is its negative.
inline void fillViewShifts(const ParallaxMapping& mapping, int width, bool halfGrid,
                           std::array<std::int32_t, 256>& leftShift) {
    double columnsPerStep = mapping.range * width / 255.0 / 2.0;
    if (halfGrid) columnsPerStep /= 2.0;
    for (int d = 0; d < 256; ++d) {
        const double columns = columnsPerStep * (d - mapping.screenDepth);
        leftShift[static_cast<std::size_t>(d)] =
            static_cast<std::int32_t>(columns * 256.0 + (columns >= 0 ? 0.5 : -0.5));
    }
}

}  // namespace kalo::depth
