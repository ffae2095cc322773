#pragma once
// Defocus as a sign of distance, used only where it cannot mislead: when part of the picture
// is in sharp focus (the subject), regions clearly softer than it are background behind it.
// A soft region on the bottom edge, or on a side edge in the lower half of the picture, may
// be an out-of-focus foreground instead (a shoulder, a railing, a plant before the lens) and
// is left alone; so is a region without edges, whose softness cannot be judged.
#include <vector>

#include "cues/local_cues.h"
#include "primitives/plane.h"
#include "regions/region_map.h"

namespace kalo::depth {

class DefocusCue {
public:
    // Fills `behind` (the regions' size) with 0 .. 1: how surely each sample is background
    // behind a sharp subject. `focus` and `detail` are LocalCues' planes of the same size.
    void measure(const RegionMap& regions, const FloatPlane& focus, const FloatPlane& detail, const WorkRect& rect,
                 FloatPlane& behind);

private:
    struct Region {
        double focusSum = 0;
        int edged = 0;  // samples with enough detail to judge focus by
        int area = 0;
        int maxY = 0;
        bool onSide = false;
    };
    std::vector<Region> regions_;
    std::vector<float> level_;
};

}  // namespace kalo::depth
