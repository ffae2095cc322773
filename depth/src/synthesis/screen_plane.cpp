#include "synthesis/screen_plane.h"

#include <algorithm>
#include <cmath>

#include "synthesis/stereo_geometry.h"

namespace kalo::depth {
namespace {

// Depth steps the plane stands in front of the subject: the subject just behind the
// screen (at dl=25 on a 1920 wide picture one step is 0.19 px of parallax).
constexpr int kBehindMargin = 3;
// Within a shot the plane closes this share of the way to its aim per picture, and at
// most kMostPerPicture steps (at 25 pictures a second, a whole range in about 20 s).
constexpr double kFollowShare = 0.05;
constexpr double kMostPerPicture = 0.5;
// The nearer part of the centre: the depth that a quarter of the central area is nearer
// than.
constexpr double kCentreNearShare = 0.75;

}  // namespace

int ScreenPlane::subjectDepth(const DepthMap& depth) {
    const DepthRect* largest = nullptr;
    for (const DepthRect& face : depth.faces) {
        const long area = static_cast<long>(face.x1 - face.x0) * (face.y1 - face.y0);
        if (!largest || area > static_cast<long>(largest->x1 - largest->x0) * (largest->y1 - largest->y0))
            largest = &face;
    }
    if (largest) {
        histogram_.count(depth, *largest);
        if (histogram_.samples() > 0) return histogram_.percentile(0.5);
    }
    const DepthRect centre{depth.width / 3, depth.height / 4, depth.width - depth.width / 3,
                           depth.height - depth.height / 4};
    histogram_.count(depth, centre, 2);
    return histogram_.percentile(kCentreNearShare);
}

int ScreenPlane::follow(const DepthMap& depth, bool cut) {
    const int mostInFront = screenDepthOf(0.5);
    const double aim = std::clamp(subjectDepth(depth) + kBehindMargin, mostInFront, 255);
    if (cut || plane_ < 0) {
        plane_ = aim;
    } else {
        plane_ += std::clamp((aim - plane_) * kFollowShare, -kMostPerPicture, kMostPerPicture);
    }
    return static_cast<int>(std::lround(plane_));
}

}  // namespace kalo::depth
