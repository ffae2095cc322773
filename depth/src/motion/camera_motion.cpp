#include "motion/camera_motion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

namespace kalo::depth {
namespace {

constexpr int kSampleStep = 3;      // every third sample each way feeds the fit
constexpr float kTrusted = 0.25f;   // weight from which a sample's flow counts for the fit
constexpr int kFewestSamples = 24;  // fewer than this: no fit
constexpr int kAttempts = 60;       // per kind of motion
// A richer motion must explain this many times the samples of a simpler one to be taken.
constexpr double kRicherMotion = 1.3;
constexpr double kRansacTolerance = 0.1;  // working samples: grain moves the flow by a few hundredths
constexpr float kNoise = 0.08f;           // residuals below this say nothing of their direction
// Lines closer to parallel than this (smaller to larger eigenvalue of their normals' scatter)
// meet at infinity: the camera slides across the picture.
constexpr double kParallelLines = 0.06;
// Rays from an epipole must leave less than this share of a single direction's error.
constexpr double kClearlyRadial = 0.5;
// An epipole farther out than this many picture sizes is a slide too.
constexpr double kFarthestEpipole = 4.0;

}  // namespace

bool CameraMotionFit::solve(const Sample* const* samples, int count, int parameters, double* model) const {
    // Normal equations of the two rows each sample gives (in the fit's own units); the
    // parameters left out are held at 0 by an equation of their own.
    cv::Matx<double, 6, 6> normal = cv::Matx<double, 6, 6>::zeros();
    cv::Vec<double, 6> right = cv::Vec<double, 6>::all(0);
    for (int i = 0; i < count; ++i) {
        const Sample& p = *samples[i];
        const double x = p.x / scale_;
        const double y = p.y / scale_;
        // In the order the motions are let in: shift; the perspective of a tilt and a pan;
        // zoom and roll.
        const double rowX[6] = {1, 0, x * y, -x * x, x, y};
        const double rowY[6] = {0, 1, y * y, -x * y, y, -x};
        for (int a = 0; a < parameters; ++a) {
            for (int b = 0; b < parameters; ++b) normal(a, b) += rowX[a] * rowX[b] + rowY[a] * rowY[b];
            right[a] += rowX[a] * p.dx + rowY[a] * p.dy;
        }
    }
    for (int a = parameters; a < 6; ++a) normal(a, a) = 1;
    cv::Vec<double, 6> solution;
    if (!cv::solve(normal, right, solution, cv::DECOMP_SVD)) return false;
    // Back to samples: each power of the offset takes one factor of the scale.
    model[0] = solution[0];
    model[1] = solution[1];
    model[2] = solution[4] / scale_;
    model[3] = solution[5] / scale_;
    model[4] = solution[2] / (scale_ * scale_);
    model[5] = solution[3] / (scale_ * scale_);
    return std::isfinite(model[2]) && std::isfinite(model[4]) && std::isfinite(model[5]);
}

int CameraMotionFit::countInliers(const double* model, std::vector<const Sample*>* inliers) {
    if (inliers) inliers->clear();
    int count = 0;
    for (const Sample& p : samples_) {
        double dx = 0;
        double dy = 0;
        modelFlow(model, p.x, p.y, dx, dy);
        if (std::fabs(dx - p.dx) > kRansacTolerance || std::fabs(dy - p.dy) > kRansacTolerance) continue;
        ++count;
        if (inliers) inliers->push_back(&p);
    }
    return count;
}

int CameraMotionFit::ransac(int parameters, double* best) {
    // Over triples of samples, drawn from a fixed sequence so that the same pictures always
    // give the same depth.
    const auto count = static_cast<std::uint32_t>(samples_.size());
    std::uint32_t state = 0x9e3779b9u;
    const auto draw = [&state, count]() {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % count);
    };
    std::fill(best, best + 6, 0.0);
    int bestCount = countInliers(best, nullptr);  // a still camera
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const Sample* triple[3] = {&samples_[draw()], &samples_[draw()], &samples_[draw()]};
        double model[6];
        if (!solve(triple, 3, parameters, model)) continue;
        const int found = countInliers(model, nullptr);
        if (found > bestCount) {
            bestCount = found;
            std::copy(model, model + 6, best);
        }
    }
    // Refined on all its inliers, twice.
    for (int round = 0; round < 2; ++round) {
        countInliers(best, &inliers_);
        if (static_cast<int>(inliers_.size()) < kFewestSamples) break;
        double model[6];
        if (!solve(inliers_.data(), static_cast<int>(inliers_.size()), parameters, model)) break;
        std::copy(model, model + 6, best);
    }
    return countInliers(best, nullptr);
}

CameraMotion CameraMotionFit::fit(const FlowField& flow, const FloatPlane& weight, const WorkRect& rect,
                                  FloatPlane& residualX, FloatPlane& residualY) {
    const int w = flow.dx.width;
    const int h = flow.dx.height;
    if (residualX.width != w || residualX.height != h) residualX.resize(w, h);
    if (residualY.width != w || residualY.height != h) residualY.resize(w, h);
    std::fill(residualX.values.begin(), residualX.values.end(), 0.0f);
    std::fill(residualY.values.begin(), residualY.values.end(), 0.0f);

    CameraMotion motion;
    motion.centreX = static_cast<float>(rect.left + rect.right) / 2.0f;
    motion.centreY = static_cast<float>(rect.top + rect.bottom) / 2.0f;
    scale_ = std::max(1.0, std::max(rect.right - rect.left, rect.bottom - rect.top) / 2.0);
    samples_.clear();
    for (int y = rect.top; y < rect.bottom; y += kSampleStep) {
        const float* fx = flow.dx.row(y);
        const float* fy = flow.dy.row(y);
        const float* t = weight.row(y);
        for (int x = rect.left; x < rect.right; x += kSampleStep) {
            if (t[x] < kTrusted) continue;
            samples_.push_back(
                {static_cast<float>(x) - motion.centreX, static_cast<float>(y) - motion.centreY, fx[x], fy[x]});
        }
    }
    const int count = static_cast<int>(samples_.size());
    if (count < kFewestSamples) return motion;

    // The simplest motion that explains the backdrop about as well as the richer ones: a zoom
    // or a roll also explains part of the parallax of a receding floor or wall, which would
    // then be lost, so they are let in only when the camera clearly zooms or rolls.
    double best[6] = {0, 0, 0, 0, 0, 0};
    int bestCount = 0;
    for (const int parameters : {2, 4, 6}) {
        double model[6];
        const int found = ransac(parameters, model);
        if (found > bestCount * kRicherMotion) {
            bestCount = found;
            std::copy(model, model + 6, best);
        }
    }
    if (bestCount < kFewestSamples) return motion;
    std::copy(best, best + 6, motion.model);
    motion.fitted = true;
    const double* m = motion.model;

    // What the model leaves at each sample.
    for (int y = rect.top; y < rect.bottom; ++y) {
        const float* fx = flow.dx.row(y);
        const float* fy = flow.dy.row(y);
        float* rx = residualX.row(y);
        float* ry = residualY.row(y);
        for (int x = rect.left; x < rect.right; ++x) {
            double modelX = 0;
            double modelY = 0;
            modelFlow(m, x - motion.centreX, y - motion.centreY, modelX, modelY);
            rx[x] = static_cast<float>(fx[x] - modelX);
            ry[x] = static_cast<float>(fy[x] - modelY);
        }
    }
    return motion;
}

namespace {

// Calls visit(x, y, trust, nx, ny) for each trusted residual long enough to have a direction,
// with (nx, ny) the unit normal of the line it draws through its sample.
template <typename Visit>
void forEachResidualLine(const FloatPlane& residualX, const FloatPlane& residualY, const FloatPlane& weight,
                         const WorkRect& rect, Visit visit) {
    for (int y = rect.top; y < rect.bottom; ++y) {
        const float* t = weight.row(y);
        const float* rx = residualX.row(y);
        const float* ry = residualY.row(y);
        for (int x = rect.left; x < rect.right; ++x) {
            const float length = std::hypot(rx[x], ry[x]);
            if (t[x] < kTrusted || length < kNoise) continue;
            visit(x, y, static_cast<double>(t[x]), -ry[x] / length, rx[x] / length);
        }
    }
}

}  // namespace

void findTranslationLines(const FloatPlane& residualX, const FloatPlane& residualY, const FloatPlane& weight,
                          const WorkRect& rect, CameraMotion& motion) {
    motion.radial = false;
    // Each trusted residual is a line through its sample along its direction; where the lines
    // meet is the epipole.
    // Each sample counts alike whatever its length (unit normals): a few long residuals (flow
    // lost where the picture is all stripes) must not outvote the rest.
    double a00 = 0, a01 = 0, a11 = 0, b0 = 0, b1 = 0;
    forEachResidualLine(residualX, residualY, weight, rect, [&](int x, int y, double k, double nx, double ny) {
        a00 += k * nx * nx;
        a01 += k * nx * ny;
        a11 += k * ny * ny;
        const double along = nx * x + ny * y;
        b0 += k * nx * along;
        b1 += k * ny * along;
    });
    const double trace = a00 + a11;
    if (trace <= 0) return;
    const double gap = std::sqrt((a00 - a11) * (a00 - a11) + 4 * a01 * a01);
    const double larger = (trace + gap) / 2;
    const double smaller = (trace - gap) / 2;
    // The lines' common direction: the eigenvector of the smaller eigenvalue of the normals'
    // scatter (normals all point across it).
    double dx = a01;
    double dy = smaller - a00;
    if (std::fabs(dx) + std::fabs(dy) < 1e-12) {
        dx = a00 <= a11 ? 1 : 0;
        dy = a00 <= a11 ? 0 : 1;
    }
    const double norm = std::hypot(dx, dy);
    motion.directionX = static_cast<float>(dx / norm);
    motion.directionY = static_cast<float>(dy / norm);
    if (smaller < kParallelLines * larger) return;

    const double det = a00 * a11 - a01 * a01;
    const double ex = (a11 * b0 - a01 * b1) / det;
    const double ey = (a00 * b1 - a01 * b0) / det;
    const double centreX = (rect.left + rect.right) / 2.0;
    const double centreY = (rect.top + rect.bottom) / 2.0;
    const double size = std::max(rect.right - rect.left, rect.bottom - rect.top);
    if (std::hypot(ex - centreX, ey - centreY) > kFarthestEpipole * size) return;
    // Rays from the epipole must explain the directions clearly better than one direction
    // does (whose error is the smaller eigenvalue): grain turns a slide's lines a little.
    double radialError = 0;
    forEachResidualLine(residualX, residualY, weight, rect, [&](int x, int y, double k, double nx, double ny) {
        const double ox = x - ex;
        const double oy = y - ey;
        const double across = nx * ox + ny * oy;
        radialError += k * across * across / std::max(ox * ox + oy * oy, 1.0);
    });
    if (radialError > kClearlyRadial * smaller) return;
    motion.radial = true;
    motion.epipoleX = static_cast<float>(ex);
    motion.epipoleY = static_cast<float>(ey);
}

}  // namespace kalo::depth
