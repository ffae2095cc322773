#pragma once
// Depth from the layout of regions rather than from their texture: most things stand on a
// ground that rises towards the bottom of the picture, so a standing region is as near as
// the place where it meets the ground (its lowest row), all of it at once; the ground
// itself follows its rows, and a region reaching all four edges is the backdrop behind
// everything: far and flat, except below the things that lie on it, where it is a floor
// (a plaza seen from above, a table top) that nears towards the bottom edge. A compact
// region that another, larger one surrounds stands in front of it, whichever of the two
// has more detail, and what rests on another region (a head on its body) stands where its
// support does.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "primitives/plane.h"
#include "regions/region_map.h"

namespace kalo::depth {

class RegionDepth {
public:
    // Fills `nearness` (resized to the map's size) with 0 (far) .. 1 (near) inside
    // [left, right) x [top, bottom), 0 outside.
    void estimate(const RegionMap& regions, int left, int top, int right, int bottom, FloatPlane& nearness);

private:
    struct Region {
        double rowSum = 0, rowSquares = 0;
        int area = 0;
        int minX = 0, maxX = 0, minY = 0, maxY = 0;
        float level = 0;      // nearness of a standing region
        float ground = 0;     // 0..1: how much it follows its rows instead, as the ground does
        float backdrop = 0;   // 0..1: how much it fills the frame, edge to edge, behind the rest
        float onBottom = 0;   // 0..1: how much it reaches the bottom edge
        float feet = 0;       // nearness of its lowest row
        float floorFrom = 1;  // for a backdrop: the nearness of the row below which it is a floor
        float lying = 0;      // 0..1: how much it lies on the backdrop
        // How much nearer than its far, flat part a backdrop is at a row of this nearness: a
        // floor reaches full nearness at the bottom edge, one seen over less than half the
        // height only part of it (so it grows in smoothly as a figure's feet rise).
        float floorAt(float row) const { return std::max(0.0f, row - floorFrom) / std::max(1.0f - floorFrom, 0.5f); }
    };
    std::vector<Region> regions_;
    std::vector<std::uint64_t> borders_;  // (smaller label << 32 | larger label), one per touching pair of samples
    std::vector<std::uint64_t> resting_;  // (upper label << 32 | lower label), one per sample pair
    struct Contact {
        int label = 0;
        int length = 0;
    };
    std::vector<Contact> supports_;  // per region, from firstSupport_[label]
    std::vector<int> firstSupport_;
    std::vector<int> order_;
};

}  // namespace kalo::depth
