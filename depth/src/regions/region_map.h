#pragma once
// Regions of uniform statistics on the working-resolution picture: a patterned wall, a
// shirt, a face or a lawn comes out as one region, not as the pieces of its pattern.
//
// Each sample is described by its neighbourhood rather than by itself - the local means of
// luma and chroma and of the luma steps across and down - so a stripe and the gap beside it
// look alike, and a boundary is where those statistics change. Felzenszwalb and
// Huttenlocher's graph segmentation first gathers the samples into small pieces that keep
// to the edges. The pieces then merge, the weakest border first: two neighbours are one
// surface while their border differs little more than their insides do (pieces of one busy
// texture) and their statistics as wholes are alike; pieces below a minimum size join the
// neighbour they differ least from whatever the difference.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "primitives/box_filter.h"
#include "primitives/plane.h"

namespace kalo::depth {

struct RegionPicture {
    const FloatPlane* y = nullptr;  // 0..255, all of one size
    const FloatPlane* u = nullptr;
    const FloatPlane* v = nullptr;
    // The mean luma steps across and down under each sample at the finer resolution:
    // texture too fine to survive the reduction to this size (stripes, foliage) shows in it.
    const FloatPlane* fineAcross = nullptr;
    const FloatPlane* fineDown = nullptr;
};

class RegionMap {
public:
    // Segments the samples inside [left, right) x [top, bottom); samples outside get
    // label -1. Labels run from 0 to count() - 1.
    void segment(const RegionPicture& picture, int left, int top, int right, int bottom);
    // Merges the segmented picture's pieces again, neighbours joining while their border
    // differs by less than `sameSurface` levels beyond their insides (segment() uses 10):
    // a coarser or finer reading of the same picture.
    void merge(float sameSurface);

    int width() const { return labels_.width; }
    int height() const { return labels_.height; }
    int count() const { return count_; }
    const int* row(int y) const { return labels_.row(y); }

private:
    // How far apart two samples' statistics are, in weighted levels.
    float featureDistance(std::size_t a, std::size_t b) const;
    int find(int sample);
    void join(int a, int b, float difference);
    void mergeSimilarRegions(int top, int bottom, int left, int right, int minimum, float sameSurface);

    BoxFilter box_;
    static constexpr int kFeatureCount = 5;
    FloatPlane smoothed_;
    FloatPlane features_[kFeatureCount];  // local means of y, u, v and of both fine steps
    // Edge e joins sample e / 2 with its right (e even) or lower (e odd) neighbour.
    std::vector<std::uint16_t> edgeBucket_;  // the difference, quantised
    std::vector<int> bucketStart_;
    std::vector<int> sortedEdges_;
    std::vector<int> parent_;
    std::vector<int> size_;
    std::vector<float> spread_;  // largest difference inside the region so far
    struct Border {
        double difference = 0;  // summed over its length
        int length = 0;
    };
    std::vector<int> area_;
    std::vector<Border> inner_;  // differences between samples of one region, as across a border
    std::vector<double> sums_;   // per region and statistic
    std::unordered_map<std::uint64_t, Border> borders_;  // key: smaller label << 32 | larger
    std::vector<std::vector<int>> neighbours_;
    Plane<int> labels_;
    Plane<int> pieces_;  // the graph step's pieces, before merging
    int pieceCount_ = 0;
    struct Rect {
        int left = 0, top = 0, right = 0, bottom = 0;
    } rect_;
    int minimum_ = 0;
    int count_ = 0;
};

}  // namespace kalo::depth
