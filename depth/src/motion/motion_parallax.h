#pragma once
// Depth from motion: dense optical flow (OpenCV's DIS) between the previous and the current
// working picture. The camera's own motion is taken to be that of the top of the picture,
// which in almost every shot is the far backdrop (sky, a wall, the far side of a room); what
// shifts more than that, relative to it, is nearer. Under a sideways camera move a near
// layer outruns a far one; with a still camera a subject that moves by itself stands out
// from its still surroundings; a camera that follows a walking subject sees the backdrop
// stream past the subject, which holds still against it and so is again the one that
// differs from the top.
#include <memory>

#include "cues/local_cues.h"
#include "primitives/plane.h"

namespace kalo::depth {

class MotionParallax {
public:
    MotionParallax();
    ~MotionParallax();
    MotionParallax(const MotionParallax&) = delete;
    MotionParallax& operator=(const MotionParallax&) = delete;

    // `luma`: the working picture (0..255). Fills `nearness` (0 far .. 1 near, the size of
    // `luma`) from the flow since the previous call; all 0 when `restart` (a scene cut, the
    // first picture, a change of size) or when nothing moves against the backdrop.
    void measure(const FloatPlane& luma, const WorkRect& rect, bool restart, FloatPlane& nearness);

private:
    struct Flow;
    std::unique_ptr<Flow> flow_;
    FloatPlane residual_;
};

}  // namespace kalo::depth
