#pragma once
// The depth estimate against measured depth on real photographs (stereo_scene.h), judged
// before the rendered scenes. For every scene:
//  - the photograph alone, fed a few times as a still shot;
//  - a truck clip and a forward clip made from it (clip_maker.h), scored after a warm-up;
// each scored by rank correlation with the true nearness on the depth map's own grid and by
// the ordering of pairs across true depth steps (ordering_score.h), beside the plain "lower
// in the picture is nearer" gradient and, on the clips, plain DIS optical flow
// (dis_flow_baseline.h); the clips also by their change from picture to picture (flicker)
// beside the truth's own. Prints a table per part, each with the means over the scenes.
#include <filesystem>

namespace kalo::bench {

struct RealSceneBenchOptions {
    std::filesystem::path folder;      // one subfolder per scene
    std::filesystem::path faceModel;   // as the converter ships it; empty: none
    std::filesystem::path dumpFolder;  // empty: no pictures written
    // Which tables to score; all three unless narrowed (--only), to tune one part quickly.
    bool photographs = true, truck = true, forward = true;
};

// False, with one line on stderr, when the folder holds no scene that can be read.
bool runRealSceneBench(const RealSceneBenchOptions& options);

}  // namespace kalo::bench
