#pragma once
// The camera's own motion between two pictures, told apart from the parallax its translation
// leaves. Where each sample of the current picture was in the previous one (the optical flow)
// is, for a still scene, the camera's rotation, pan and zoom - the same for every distance -
// plus its translation divided by each sample's distance. The flow of a turning, zooming camera
// is, to first order, a shift, a scale, a roll and two perspective terms (a pan bends the rows
// it moves along); that six-parameter motion, fitted robustly to the flow (RANSAC), takes up
// the first, and with it the part of the translation that one depth layer (usually the
// dominant backdrop) shares. Unlike a full homography it has no shear, so the parallax of a
// ground plane is not mistaken for the camera's own motion. What remains at a
// sample lies along one line through a point, the epipole: a fixed direction when the camera
// slides across the picture, rays from the point it heads for when it moves forward or back.
// How far along that line, for a unit of the line's own length, ranks inverse depth.
#include <vector>

#include "cues/local_cues.h"
#include "primitives/plane.h"

namespace kalo::depth {

// For each sample of the current picture, how far it moved since the previous picture
// (previous position minus current, in working samples).
struct FlowField {
    FloatPlane dx, dy;
};

struct CameraMotion {
    bool fitted = false;  // false: too few samples, or OpenCV found no motion
    // The backdrop's flow at (x, y), with (cx, cy) = (x, y) less the middle of the picture:
    //   dx = m[0] + m[2] cx + m[3] cy + m[4] cx cy - m[5] cx^2
    //   dy = m[1] + m[2] cy - m[3] cx + m[4] cy^2 - m[5] cx cy
    // (shift, zoom, roll, and the tilt's and pan's perspective).
    double model[6] = {0, 0, 0, 0, 0, 0};
    float centreX = 0, centreY = 0;
    // What remains after the model, at each sample (residualX, residualY), and how its
    // translation is laid out: across the picture along (directionX, directionY), or (when
    // `radial`) out of or into the epipole.
    bool radial = false;
    float directionX = 1, directionY = 0;
    float epipoleX = 0, epipoleY = 0;
};

class CameraMotionFit {
public:
    // `weight`: how far each sample's flow can be trusted (its texture), 0 .. 1. Fits the
    // camera's own motion and fills the residual planes with what it leaves inside `rect` (0
    // outside); the translation's lines are left to findTranslationLines().
    CameraMotion fit(const FlowField& flow, const FloatPlane& weight, const WorkRect& rect, FloatPlane& residualX,
                     FloatPlane& residualY);

private:
    struct Sample {
        float x, y, dx, dy;  // about the middle of the picture
    };
    // `parameters`: 2 (shift), 4 (and the perspective of a pan or tilt) or 6 (and zoom and roll).
    bool solve(const Sample* const* samples, int count, int parameters, double* model) const;
    int ransac(int parameters, double* model);
    int countInliers(const double* model, std::vector<const Sample*>* inliers);
    std::vector<Sample> samples_;
    std::vector<const Sample*> inliers_;
    double scale_ = 1;  // half the picture's larger side: the fit's unit of offset
};

// The model's flow at a sample offset (cx, cy) from the middle of the picture.
inline void modelFlow(const double* m, double cx, double cy, double& dx, double& dy) {
    dx = m[0] + m[2] * cx + m[3] * cy + m[4] * cx * cy - m[5] * cx * cx;
    dy = m[1] + m[2] * cy - m[3] * cx + m[4] * cy * cy - m[5] * cx * cy;
}

// Lays out the translation's parallax in a residual field (that of one picture, or summed
// over a few): one direction across the picture, or rays from an epipole.
void findTranslationLines(const FloatPlane& residualX, const FloatPlane& residualY, const FloatPlane& weight,
                          const WorkRect& rect, CameraMotion& motion);

// The line through (x, y) along which the translation's parallax lies there, scaled so that
// (residual . line) / |line|^2 ranks inverse depth up to an offset and a scale.
inline void parallaxLine(const CameraMotion& motion, float x, float y, float& lineX, float& lineY) {
    if (motion.radial) {
        lineX = x - motion.epipoleX;
        lineY = y - motion.epipoleY;
    } else {
        lineX = motion.directionX;
        lineY = motion.directionY;
    }
}

}  // namespace kalo::depth
