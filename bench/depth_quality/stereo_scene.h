#pragma once
// A real photograph with measured depth: the left view of a stereo pair and its ground-truth
// disparity, as bench/fetch_stereo_data.sh writes them (one folder per scene: left.ppm,
// disparity.pgm or .pfm, scene.txt). Disparity is proportional to inverse depth, so it
// ranks nearness directly: the larger, the nearer.
#include <filesystem>
#include <string>
#include <vector>

#include "bench/depth_quality/portable_map.h"

namespace kalo::bench {

struct StereoScene {
    std::string name;
    int year = 0;
    std::string source;  // the dataset and files it came from
    RgbPicture left;     // even width and height (4:2:0 pictures need them)
    // left.width * left.height: the disparity in pixels of `left`, NaN where unknown.
    std::vector<float> disparity;
};

// The scenes held back as an independent check of an estimator tuned on the others: the
// Middlebury 2003 scenes (Cones, Teddy) and the 2006 scene Aloe. They are never read or
// scored. Matches any case and any suffix ("teddy", "Teddy-2views", "AloeL").
bool isHeldBackScene(const std::string& name);

// The scene folders in `folder`: its subfolders, hidden ones left out, sorted by name.
std::vector<std::filesystem::path> sceneFoldersIn(const std::filesystem::path& folder);

// Reads one scene folder; false with one line in `error` when it cannot be used (held-back
// scenes included: their files are not opened).
bool readStereoScene(const std::filesystem::path& folder, StereoScene& scene, std::string& error);

}  // namespace kalo::bench
