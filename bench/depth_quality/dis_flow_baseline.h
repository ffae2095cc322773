#pragma once
// A plain motion baseline for the clips: OpenCV's DIS optical flow (fast preset) from the
// previous picture to this one, its magnitude taken as nearness (on a sideways camera move
// nearer surfaces move more). What a depth estimator built on motion alone would give.
#include <memory>
#include <vector>

#include "bench/depth/synthetic_picture.h"

namespace kalo::bench {

class DisFlowBaseline {
public:
    DisFlowBaseline();
    ~DisFlowBaseline();
    DisFlowBaseline(const DisFlowBaseline&) = delete;
    DisFlowBaseline& operator=(const DisFlowBaseline&) = delete;

    // The flow magnitude from the previous picture given to this one (luma), the mean over
    // each cell of a columns x rows grid; empty for the first picture.
    std::vector<double> nearnessOnGrid(const OwnedPicture& picture, int columns, int rows);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kalo::bench
