#pragma once
// convergence=auto: where the screen plane lies, picture by picture. The subject - the
// largest face the people finder found, else the nearer part of the picture's centre, where
// a subject is framed - is kept at the screen or just behind it, so the eyes rest on the
// screen where they look and the subject never fights the frame. Within a shot the plane
// follows the subject slowly (a jumping plane is seen as the whole scene lurching in
// depth); at a cut it goes straight to the new subject. It never brings more than half
// the depth range in front of the screen, where the frame's edges would cut too much.
#include "kalo/depth/estimator.h"
#include "synthesis/depth_histogram.h"

namespace kalo::depth {

class ScreenPlane {
public:
    // The depth on the screen for this picture; `cut`: a new shot starts here.
    int follow(const DepthMap& depth, bool cut);

    // The depth of the subject of `depth` (what follow() aims at, less its margin).
    int subjectDepth(const DepthMap& depth);

private:
    double plane_ = -1;  // below 0: no picture yet
    DepthHistogram histogram_;
};

}  // namespace kalo::depth
