#include "motion/motion_structure.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "primitives/opencv_threads.h"
#include "primitives/unit_range.h"

namespace kalo::depth {
namespace {

// In working samples (about 1/9 of a 1080p picture's pixels) and luma levels.
constexpr float kFlatStep = 1.5f;  // luma steps per sample below which the flow is guessed, not seen
constexpr float kSharpStep = 8.0f;
// DIS fills flat areas from their edges, which is mostly right: they keep a little trust.
constexpr float kFlatTrust = 0.6f;
// The spread of inverse depth (as the shift over the baseline between the middle half of the
// samples) below which the camera shows no parallax: flow on a still, grainy picture wanders
// by a few hundredths of a sample, and a pan's or zoom's remainder after the model by little
// more.
constexpr float kNoParallax = 0.15f;
// Parallax lasts: the shifts two successive measurements find along the translation's lines
// agree (their correlation), where grain's do not (the two pairs of pictures share no
// picture, so their grain is unrelated).
constexpr double kLasting = 0.5;
constexpr float kClearParallax = 0.5f;
// A camera's parallax follows the scene's layout, which the single picture shows too: their
// correlation over a shot is rarely below 0.3 (on real photographs slid sideways, a picture's
// lies between 0.07 and 0.94, 0.25 to 0.94 for a shot's median). People walking before a
// still camera leave residuals that follow where and which way each walks, not the layout
// (about 0.06): with little relation the parallax is not trusted.
constexpr float kUnrelated = 0.1f;
constexpr float kRelated = 0.3f;
constexpr double kRelationMemory = 0.7;  // of the shot's relation so far, each picture
constexpr float kMeasured = 0.3f;        // confidence from which a sample counts in the statistics
// Forward motion's parallax is weaker and less sure than a slide's (it vanishes towards the
// heading, and the model's zoom takes up much of it): it is trusted less.
constexpr float kRadialTrust = 0.4f;
constexpr double kZoomShift = 0.03;       // samples at the picture's edge a picture: the camera zooms
constexpr double kFarthestHeading = 3.0;  // half picture sizes from the middle
constexpr double kAlongTheLines = 0.7;    // share of the residuals' energy along the translation's lines
constexpr float kGrainShift = 0.2f;       // flow below this is taken for grain: nothing moved
// What holds still on the screen while the camera's motion moves the scene there: a title, a
// caption or a logo laid over the picture, or something as far as the sky. Against the
// camera's motion both read as farther than anything, and the flow cannot tell them apart, so
// a title sank behind the scene it is written over. A piece of such stillness counts as laid
// over the picture when it is solid, not small, has the moving scene all round it (the
// backdrop a camera turning as it slides holds in place reaches the picture's edge), most of
// its sharp edges hold still and have not moved since kStillBaseline pictures before (the
// farthest of a scene the camera slowly heads for keeps only a scattering still, and they
// creep), and the backdrop does not hold still at the picture's edges too (then a still piece
// inside is that backdrop, seen through a gap). Over such a piece nothing is measured and what
// was carried is let go: the single picture places it.
// Shifts in samples over the measuring baseline: the flow's, and the camera model's.
constexpr float kStillFrom = 0.05f, kStillTo = 0.1f;
constexpr float kSceneMovesFrom = 0.1f, kSceneMovesTo = 0.2f;
constexpr float kStillShareFrom = 0.2f, kStillShareTo = 0.4f;  // of the model's shift
constexpr int kStillReach = 3;                                 // samples around an edge that take its stillness
constexpr float kSomeEdges = 0.05f;           // the mean edge strength around a sample that says anything
constexpr float kSolidShare = 0.5f;           // of the piece's bounding box
constexpr float kSmallestOverlay = 0.025f;    // of the picture: a line of captions, a title
constexpr float kStillBackdropShare = 0.02f;  // of the picture, still at its edges
constexpr float kStillEdge = 0.5f;            // of stillEdges_: an edge that holds still
constexpr float kMostlyStill = 0.25f;         // of a piece's sharp edges
constexpr float kHeldStill = 0.09f;           // samples the edges moved across themselves since kStillBaseline before
// A carried structure's confidence falls by this each picture that measures parallax (so new
// views of the scene take over) and by the second while the camera holds still (so what a
// move revealed stays for the rest of the shot).
constexpr float kDecayMoving = 0.92f;
constexpr float kDecayStill = 0.995f;
constexpr float kMostConfidence = 4.0f;
// Accumulated confidence at which the structure is half trusted: a slide's parallax soon
// outweighs the single-picture cues; a forward move's, which the model's zoom partly takes up,
// less soon.
constexpr float kHalfTrust = 0.01f;
constexpr float kRadialHalfTrust = 0.2f;
constexpr int kSpread = 1;         // samples: measurements spread into their flat neighbourhood
constexpr int kSmallestSide = 32;  // of the working picture, for the flow
constexpr int kSmallestOtherSide = 8;
// Parallax is measured against the picture this many before: one picture's shift is a small
// fraction of a working sample on a slow slide, about what the flow's own error is, and the
// error does not grow with the baseline while the parallax does.
constexpr int kBaseline = 4;
// What holds still on the screen is judged against the picture this many before: the farthest
// of a scene the camera slowly heads for moves too little over kBaseline pictures for the flow
// to tell it from a title, but its edges have moved by then.
constexpr int kStillBaseline = 12;
// The measuring flow is the dearest step; once a shot's structure has built up it is only
// refined, so after the shot's first few pictures parallax is measured on every other one.
constexpr int kMeasureEvery = 2;
constexpr int kEveryPictureAtFirst = 6;
// The measuring flow's settings (OpenCV's DIS, on top of its fast preset): small patches, close
// together, at the working picture's own size, so that a layer's parallax is not spread over
// its neighbours', and two smoothing passes, which fill the flat areas from their edges.
constexpr int kMeasuringPatch = 3;
constexpr int kMeasuringStride = 2;
constexpr int kDescentSteps = 4;
constexpr int kSmoothingPasses = 2;
// The flow that only carries the depth's state from picture to picture needs no such detail:
// OpenCV's ultrafast preset at half the working size.
constexpr int kCarryingScale = 1;

cv::Mat wrap(FloatPlane& plane) { return {plane.height, plane.width, CV_32FC1, plane.values.data()}; }

void ensureSize(FloatPlane& plane, int w, int h) {
    if (plane.width != w || plane.height != h) plane.resize(w, h);
}

float percentileOf(std::vector<float>& values, float fraction) {
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(fraction * static_cast<float>(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

void splitInto(const cv::Mat& shifts, FlowField& into) {
    ensureSize(into.dx, shifts.cols, shifts.rows);
    ensureSize(into.dy, shifts.cols, shifts.rows);
    cv::Mat planes[] = {wrap(into.dx), wrap(into.dy)};
    cv::split(shifts, planes);
}

}  // namespace

struct MotionStructure::Flow {
    cv::Ptr<cv::DISOpticalFlow> carrying, measuring;
    cv::Mat current, field, measuredField, mapX, mapY;
    cv::Mat stillMask, stillLabels, stillStats, stillCentres;  // the still parts, as pieces
    // The pictures before this one since the last restart, newest last: kBaseline for the
    // parallax, kStillBaseline for what holds still.
    std::deque<cv::Mat> before;

    // False when OpenCV refuses the pictures: then nothing is said to move.
    static bool backwards(cv::DISOpticalFlow& dis, const cv::Mat& from, const cv::Mat& to, cv::Mat& shifts) {
        try {
            dis.calc(from, to, shifts);
            return true;
        } catch (const cv::Exception&) {
            return false;
        }
    }
};

MotionStructure::MotionStructure() : flow_(std::make_unique<Flow>()) {
    keepOpenCvOnTheCallingThread();
    flow_->carrying = cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_ULTRAFAST);
    flow_->carrying->setFinestScale(kCarryingScale);
    flow_->measuring = cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_FAST);
    flow_->measuring->setFinestScale(0);
    flow_->measuring->setPatchSize(kMeasuringPatch);
    flow_->measuring->setPatchStride(kMeasuringStride);
    flow_->measuring->setGradientDescentIterations(kDescentSteps);
    flow_->measuring->setVariationalRefinementIterations(kSmoothingPasses);
}

MotionStructure::~MotionStructure() = default;

void MotionStructure::measure(const FloatPlane& luma, const FloatPlane& reference, const WorkRect& rect, bool restart) {
    const int w = luma.width;
    const int h = luma.height;
    for (FloatPlane* plane :
         {&nearness_, &confidence_, &accumulated_, &carried_, &carriedConfidence_, &lastInverse_, &overlaid_})
        ensureSize(*plane, w, h);

    Flow& f = *flow_;
    // Rounded and saturated to 8 bits, which DIS takes.
    cv::Mat(h, w, CV_32FC1, const_cast<float*>(luma.values.data())).convertTo(f.current, CV_8U);
    const cv::Mat* previous = f.before.empty() ? nullptr : &f.before.back();
    // DIS needs room for one level of its pyramid: a side of four patches and a patch.
    const bool usable = !restart && previous != nullptr && previous->rows == h && previous->cols == w &&
                        std::max(w, h) >= kSmallestSide && std::min(w, h) >= kSmallestOtherSide &&
                        rect.right - rect.left >= kSmallestOtherSide && rect.bottom - rect.top >= kSmallestOtherSide &&
                        Flow::backwards(*f.carrying, f.current, *previous, f.field);
    if (!usable) {
        for (FloatPlane* plane : {&nearness_, &confidence_, &accumulated_, &carriedConfidence_, &lastInverse_})
            std::fill(plane->values.begin(), plane->values.end(), 0.0f);
        motion_ = CameraMotion{};
        haveFlow_ = false;
        haveLastInverse_ = false;
        related_ = false;
        relatedness_ = 0;
        parallax_ = 0;
        shotPictures_ = 0;
        f.before.clear();
        f.before.push_back(f.current.clone());
        return;
    }
    splitInto(f.field, field_);
    buildMaps();
    haveFlow_ = true;
    measureTexture(luma, rect);
    carryForward();
    carryAlong(lastInverse_);

    // Against the picture kBaseline before, or the shot's first while it has fewer; every
    // kMeasureEvery pictures. In between the structure is only carried along.
    ++shotPictures_;
    if (shotPictures_ <= kEveryPictureAtFirst || (shotPictures_ - kEveryPictureAtFirst) % kMeasureEvery == 0) {
        parallax_ = 0;
        bool moving = false;
        std::fill(overlaid_.values.begin(), overlaid_.values.end(), 0.0f);
        const int baseline = std::min(static_cast<int>(f.before.size()), kBaseline);
        if (Flow::backwards(*f.measuring, f.current, f.before[f.before.size() - baseline], f.measuredField)) {
            splitInto(f.measuredField, measuredFlow_);
            motion_ = fitter_.fit(measuredFlow_, texture_, rect, residualX_, residualY_);
            heading_ = zoomsAboutItsHeading(rect, baseline);
            if (!heading_) findTranslationLines(residualX_, residualY_, texture_, rect, motion_);
            moving = measureParallax(rect);
        } else {
            motion_ = CameraMotion{};
            haveLastInverse_ = false;
        }
        float sign = 1.0f;
        if (moving) {
            const std::optional<double> withReference = correlationWith(reference, rect);
            noteRelation(withReference);
            sign = nearSign(withReference, rect);
        }
        fuse(rect, sign, true);
    } else {
        fuse(rect, 1.0f, false);
    }
    f.before.push_back(f.current.clone());
    while (static_cast<int>(f.before.size()) > kStillBaseline) f.before.pop_front();
}

// How far the flow can be trusted at each sample: the luma's steps across and down, gathered
// over the sample's neighbourhood (the structure tensor). Along a straight edge the flow is
// only known across it (the aperture problem): `texture_`, from the tensor's weaker direction,
// trusts a sample's flow as a whole; the tensor itself says how well it is known along any one
// direction, which is all the parallax needs.
void MotionStructure::measureTexture(const FloatPlane& luma, const WorkRect& rect) {
    const int w = luma.width;
    const int h = luma.height;
    for (FloatPlane* plane : {&texture_, &stepXX_, &stepXY_, &stepYY_}) {
        ensureSize(*plane, w, h);
        std::fill(plane->values.begin(), plane->values.end(), 0.0f);
    }
    for (int y = std::max(rect.top, 1); y < std::min(rect.bottom, h - 1); ++y) {
        const float* above = luma.row(y - 1);
        const float* here = luma.row(y);
        const float* below = luma.row(y + 1);
        float* xx = stepXX_.row(y);
        float* xy = stepXY_.row(y);
        float* yy = stepYY_.row(y);
        for (int x = std::max(rect.left, 1); x < std::min(rect.right, w - 1); ++x) {
            const float across = 0.5f * (here[x + 1] - here[x - 1]);
            const float down = 0.5f * (below[x] - above[x]);
            xx[x] = across * across;
            xy[x] = across * down;
            yy[x] = down * down;
        }
    }
    for (FloatPlane* plane : {&stepXX_, &stepXY_, &stepYY_})
        cv::blur(wrap(*plane), wrap(*plane), cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    for (std::size_t i = 0; i < texture_.values.size(); ++i) {
        const float xx = stepXX_.values[i];
        const float xy = stepXY_.values[i];
        const float yy = stepYY_.values[i];
        const float weaker = 0.5f * (xx + yy) - std::sqrt(0.25f * (xx - yy) * (xx - yy) + xy * xy);
        texture_.values[i] = ramp(std::sqrt(std::max(weaker, 0.0f)), kFlatStep, kSharpStep);
    }
}

// Where each sample of this picture was in the previous one, for cv::remap.
void MotionStructure::buildMaps() {
    Flow& f = *flow_;
    const int w = field_.dx.width;
    const int h = field_.dx.height;
    f.mapX.create(h, w, CV_32FC1);
    f.mapY.create(h, w, CV_32FC1);
    for (int y = 0; y < h; ++y) {
        const float* dx = field_.dx.row(y);
        const float* dy = field_.dy.row(y);
        auto* mx = f.mapX.ptr<float>(y);
        auto* my = f.mapY.ptr<float>(y);
        for (int x = 0; x < w; ++x) {
            const bool moved = std::fabs(dx[x]) >= kGrainShift || std::fabs(dy[x]) >= kGrainShift;
            mx[x] = static_cast<float>(x) + (moved ? dx[x] : 0.0f);
            my[x] = static_cast<float>(y) + (moved ? dy[x] : 0.0f);
        }
    }
}

bool MotionStructure::carryAlong(FloatPlane& plane) {
    Flow& f = *flow_;
    if (!haveFlow_ || plane.width != f.mapX.cols || plane.height != f.mapX.rows) return false;
    ensureSize(moved_, plane.width, plane.height);
    cv::remap(wrap(plane), wrap(moved_), f.mapX, f.mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    std::swap(plane.values, moved_.values);
    return true;
}

// A camera moving forward (or back) sees the backdrop grow (or shrink) about the point it
// heads for, which the model takes up as a zoom; that point is then the epipole, found far
// more surely from the model than from the few samples the residuals leave.
bool MotionStructure::zoomsAboutItsHeading(const WorkRect& rect, int pictures) {
    if (!motion_.fitted) return false;
    const double* m = motion_.model;
    const double halfSize = std::max(rect.right - rect.left, rect.bottom - rect.top) / 2.0;
    if (std::fabs(m[2]) * halfSize < kZoomShift * pictures) return false;
    // Where the model's shift, zoom and roll leave a sample in place.
    const double det = m[2] * m[2] + m[3] * m[3];
    const double cx = -(m[2] * m[0] - m[3] * m[1]) / det;
    const double cy = -(m[3] * m[0] + m[2] * m[1]) / det;
    if (std::hypot(cx, cy) > kFarthestHeading * halfSize) return false;
    motion_.radial = true;
    motion_.epipoleX = static_cast<float>(motion_.centreX + cx);
    motion_.epipoleY = static_cast<float>(motion_.centreY + cy);
    return true;
}

// The structure so far, moved to where its samples are in this picture. What comes into view
// at the edges has no confidence yet.
void MotionStructure::carryForward() {
    Flow& f = *flow_;
    cv::remap(wrap(nearness_), wrap(carried_), f.mapX, f.mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    cv::remap(wrap(accumulated_), wrap(carriedConfidence_), f.mapX, f.mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
              cv::Scalar(0));
}

bool MotionStructure::measureParallax(const WorkRect& rect) {
    const int w = residualX_.width;
    const int h = residualX_.height;
    ensureSize(inverse_, w, h);
    ensureSize(measured_, w, h);
    std::fill(inverse_.values.begin(), inverse_.values.end(), 0.0f);
    std::fill(measured_.values.begin(), measured_.values.end(), 0.0f);
    ensureSize(edges_, w, h);
    ensureSize(stillEdges_, w, h);
    std::fill(edges_.values.begin(), edges_.values.end(), 0.0f);
    if (!motion_.fitted) {
        haveLastInverse_ = false;
        return false;
    }

    const float size = static_cast<float>(std::max(rect.right - rect.left, rect.bottom - rect.top));
    // Radial parallax grows with the distance from the epipole: per unit of that distance it
    // is tiny near the epipole, so samples there say little.
    const float nearEpipole = 0.15f * size;
    double acrossEnergy = 0;
    double allEnergy = 0;
    double agreement = 0, lastEnergy = 0, thisEnergy = 0;  // with the last measurement
    for (int y = rect.top; y < rect.bottom; ++y) {
        const float* rx = residualX_.row(y);
        const float* ry = residualY_.row(y);
        const float* fx = measuredFlow_.dx.row(y);
        const float* fy = measuredFlow_.dy.row(y);
        const float* texture = texture_.row(y);
        const float* xx = stepXX_.row(y);
        const float* xy = stepXY_.row(y);
        const float* yy = stepYY_.row(y);
        const float* last = lastInverse_.row(y);
        float* inv = inverse_.row(y);
        float* c = measured_.row(y);
        float* edges = edges_.row(y);
        float* still = overlaid_.row(y);
        for (int x = rect.left; x < rect.right; ++x) {
            float lx = 0;
            float ly = 0;
            parallaxLine(motion_, static_cast<float>(x), static_cast<float>(y), lx, ly);
            const float length = std::max(std::hypot(lx, ly), 1e-3f);
            const float along = (rx[x] * lx + ry[x] * ly) / length;
            const float across = std::fabs(rx[x] * ly - ry[x] * lx) / length;
            inv[x] = along / length;
            acrossEnergy += texture[x] * across * across;
            allEnergy += texture[x] * (along * along + across * across);
            agreement += texture[x] * inv[x] * last[x];
            lastEnergy += texture[x] * last[x] * last[x];
            thisEnergy += texture[x] * inv[x] * inv[x];
            // Motion off the translation's line is the sample's own, not parallax.
            const float own = ramp(across, 0.15f + 0.35f * std::fabs(along), 0.3f + 0.7f * std::fabs(along));
            const float epipole = motion_.radial ? kRadialTrust * clamp01(length / nearEpipole) : 1.0f;
            // How well the flow is known along the line: the luma's step in that direction.
            const float step = std::sqrt(
                std::max((lx * lx * xx[x] + 2.0f * lx * ly * xy[x] + ly * ly * yy[x]) / (length * length), 0.0f));
            c[x] = (kFlatTrust + (1.0f - kFlatTrust) * ramp(step, kFlatStep, kSharpStep)) * (1.0f - own) * epipole;
            // Only an edge shows that it holds still: a flat patch's flow is filled in.
            const float edge = ramp(std::sqrt(xx[x] + yy[x]), kFlatStep, kSharpStep);
            edges[x] = edge;
            const float shift = std::hypot(fx[x], fy[x]);
            const float sceneShift = std::hypot(fx[x] - rx[x], fy[x] - ry[x]);
            still[x] = edge * (1.0f - ramp(shift, kStillFrom, kStillTo)) *
                       (1.0f - ramp(shift / std::max(sceneShift, 1e-3f), kStillShareFrom, kStillShareTo)) *
                       ramp(sceneShift, kSceneMovesFrom, kSceneMovesTo);
        }
    }
    // What lies between still edges (a letter's flat inside) is as still as they are: the
    // share of the edges around each sample that hold still.
    const cv::Size around(2 * kStillReach + 1, 2 * kStillReach + 1);
    std::copy(overlaid_.values.begin(), overlaid_.values.end(), stillEdges_.values.begin());
    cv::blur(wrap(overlaid_), wrap(overlaid_), around, cv::Point(-1, -1), cv::BORDER_REPLICATE);
    cv::blur(wrap(edges_), wrap(edges_), around, cv::Point(-1, -1), cv::BORDER_REPLICATE);
    for (std::size_t i = 0; i < overlaid_.values.size(); ++i) {
        const float edges = edges_.values[i];
        overlaid_.values[i] = edges > kSomeEdges ? clamp01(overlaid_.values[i] / edges) : 0.0f;
    }
    keepOnlyOverlays(rect);
    for (std::size_t i = 0; i < overlaid_.values.size(); ++i) measured_.values[i] *= 1.0f - overlaid_.values[i];
    const bool hadLast = haveLastInverse_;
    std::copy(inverse_.values.begin(), inverse_.values.end(), lastInverse_.values.begin());
    haveLastInverse_ = true;

    // The camera's translation lays all parallax along its lines; when most of what remains
    // runs across them, the motion is something else (things moving by themselves, a
    // motion the model does not know) and says nothing of depth.
    if (allEnergy <= 0 || acrossEnergy > (1.0 - kAlongTheLines) * allEnergy) return false;
    // The sign of the lines' direction is arbitrary, so agreement either way counts.
    if (!hadLast || std::fabs(agreement) < kLasting * std::sqrt(lastEnergy * thisEnergy)) return false;
    scratch_.clear();
    for (int y = rect.top; y < rect.bottom; ++y) {
        const float* inv = inverse_.row(y);
        const float* c = measured_.row(y);
        for (int x = rect.left; x < rect.right; ++x)
            if (c[x] >= kMeasured) scratch_.push_back(inv[x]);
    }
    if (scratch_.size() < 16) return false;
    const float q1 = percentileOf(scratch_, 0.25f);
    const float q3 = percentileOf(scratch_, 0.75f);
    median_ = percentileOf(scratch_, 0.5f);
    low_ = percentileOf(scratch_, 0.02f);
    high_ = percentileOf(scratch_, 0.98f);
    // As a shift in samples: radial inverse depth is per sample of distance from the epipole.
    const float typicalLength = motion_.radial ? size / 3.0f : 1.0f;
    parallax_ = (q3 - q1) * typicalLength;
    if (parallax_ < kNoParallax || high_ - low_ <= 0.0f) {
        parallax_ = 0;
        return false;
    }
    return true;
}

// Keeps the stillness of the pieces laid over the picture (see kStillFrom); elsewhere what
// holds still is the backdrop, the farthest of all, and its parallax stays measured.
void MotionStructure::keepOnlyOverlays(const WorkRect& rect) {
    Flow& f = *flow_;
    f.stillMask.create(overlaid_.height, overlaid_.width, CV_8UC1);
    f.stillMask.setTo(0);
    for (int y = rect.top; y < rect.bottom; ++y) {
        const float* o = overlaid_.row(y);
        auto* m = f.stillMask.ptr<std::uint8_t>(y);
        for (int x = rect.left; x < rect.right; ++x) m[x] = o[x] > 0.0f ? 1 : 0;
    }
    const int count =
        cv::connectedComponentsWithStats(f.stillMask, f.stillLabels, f.stillStats, f.stillCentres, 8, CV_32S);
    if (count <= 1) return;
    stillPieces_.assign(static_cast<std::size_t>(count), StillPiece{});
    const int area = (rect.right - rect.left) * (rect.bottom - rect.top);
    int backdrop = 0;  // samples of the still pieces that reach the picture's edge
    bool anyCandidate = false;
    for (int label = 1; label < count; ++label) {
        const int left = f.stillStats.at<int>(label, cv::CC_STAT_LEFT);
        const int top = f.stillStats.at<int>(label, cv::CC_STAT_TOP);
        const int right = left + f.stillStats.at<int>(label, cv::CC_STAT_WIDTH);
        const int bottom = top + f.stillStats.at<int>(label, cv::CC_STAT_HEIGHT);
        const bool inside = left > rect.left && top > rect.top && right < rect.right && bottom < rect.bottom;
        const int samples = f.stillStats.at<int>(label, cv::CC_STAT_AREA);
        const bool large = samples > kSmallestOverlay * static_cast<float>(area);
        const bool solid = samples > kSolidShare * static_cast<float>((right - left) * (bottom - top));
        stillPieces_[static_cast<std::size_t>(label)].candidate = inside && large && solid;
        anyCandidate = anyCandidate || (inside && large && solid);
        if (!inside) backdrop += samples;
    }
    if (backdrop > kStillBackdropShare * static_cast<float>(area)) anyCandidate = false;
    if (anyCandidate) measureStillEdges(rect);
    for (int y = rect.top; y < rect.bottom; ++y) {
        float* o = overlaid_.row(y);
        const int* l = f.stillLabels.ptr<int>(y);
        for (int x = rect.left; x < rect.right; ++x)
            o[x] = anyCandidate && stillPieces_[static_cast<std::size_t>(l[x])].heldStill() ? 1.0f : 0.0f;
    }
}

// Over each candidate piece's sharp edges, in one pass: how many hold still over the measuring
// baseline, and how far those moved across themselves since kStillBaseline pictures before (or
// the shot's start), as the change of the luma over its step.
void MotionStructure::measureStillEdges(const WorkRect& rect) {
    const Flow& f = *flow_;
    const cv::Mat& then = f.before.front();
    for (int y = rect.top; y < rect.bottom; ++y) {
        const int* l = f.stillLabels.ptr<int>(y);
        const auto* now = f.current.ptr<std::uint8_t>(y);
        const auto* old = then.ptr<std::uint8_t>(y);
        const float* xx = stepXX_.row(y);
        const float* yy = stepYY_.row(y);
        const float* stillEdge = stillEdges_.row(y);
        for (int x = rect.left; x < rect.right; ++x) {
            StillPiece& piece = stillPieces_[static_cast<std::size_t>(l[x])];
            if (!piece.candidate) continue;
            const float step = std::sqrt(xx[x] + yy[x]);
            if (step < kSharpStep) continue;
            ++piece.sharp;
            if (stillEdge[x] < kStillEdge) continue;
            ++piece.still;
            piece.change += std::abs(static_cast<int>(now[x]) - static_cast<int>(old[x]));
            piece.steps += step;
        }
    }
}

// A candidate laid over the picture rather than the farthest of the scene: most of its sharp
// edges hold still (the farthest of a scene the camera heads for keeps only a scattering of
// them still), and those edges have not crept since kStillBaseline pictures before.
bool MotionStructure::StillPiece::heldStill() const {
    return candidate && still > 0 && static_cast<float>(still) >= kMostlyStill * static_cast<float>(sharp) &&
           change < kHeldStill * steps;
}

// +1 when larger inverse-depth readings are nearer, -1 when the model's sign runs the other
// way (which depends on which way the camera moves). The shot's own structure decides once it
// has one; before that, the single-picture estimate does (`withReference`: this picture's
// correlation with it).
float MotionStructure::nearSign(std::optional<double> withReference, const WorkRect& rect) {
    // Moving forward the backdrop grows (the model's zoom takes samples of this picture back
    // inwards, m[2] < 0), and what is nearer grows faster, so its residual points further in;
    // moving back, the other way.
    if (heading_) return motion_.model[2] < 0 ? -1.0f : 1.0f;
    double carriedWeight = 0;
    double sumC = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
        const float* cc = carriedConfidence_.row(y);
        for (int x = rect.left; x < rect.right; ++x) {
            carriedWeight += std::min(cc[x], 1.0f);
            sumC += 1.0;
        }
    }
    const bool own = sumC > 0 && carriedWeight / sumC > 0.3;
    const double agreement = (own ? correlationWith(carried_, rect) : withReference).value_or(0.0);
    if (std::fabs(agreement) > 1e-6) return agreement > 0 ? 1.0f : -1.0f;
    // No clue either way: the near side is the long tail (the backdrop takes up the model).
    return (high_ - median_) >= (median_ - low_) ? 1.0f : -1.0f;
}

// How far the shot's parallax follows the scene's layout: a running mean of its correlation
// with the single-picture estimate. A reference that does not vary says nothing either way.
void MotionStructure::noteRelation(std::optional<double> withReference) {
    const double relation = withReference ? std::fabs(*withReference) : 1.0;
    relatedness_ = related_ ? kRelationMemory * relatedness_ + (1.0 - kRelationMemory) * relation : relation;
    related_ = true;
}

// Pearson's correlation of this picture's inverse depth with `other` over the samples it
// measured: 0 when this picture's does not vary, none when `other` does not (it says nothing).
std::optional<double> MotionStructure::correlationWith(const FloatPlane& other, const WorkRect& rect) const {
    double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
        const float* inv = inverse_.row(y);
        const float* c = measured_.row(y);
        const float* r = other.row(y);
        for (int x = rect.left; x < rect.right; ++x) {
            if (c[x] < kMeasured) continue;
            const double a = inv[x];
            const double b = r[x];
            n += 1;
            sx += a;
            sy += b;
            sxx += a * a;
            syy += b * b;
            sxy += a * b;
        }
    }
    if (n < 2) return std::nullopt;
    const double otherSpread = syy - sy * sy / n;
    if (otherSpread <= 1e-12) return std::nullopt;
    const double ownSpread = sxx - sx * sx / n;
    return ownSpread > 1e-12 ? (sxy - sx * sy / n) / std::sqrt(ownSpread * otherSpread) : 0.0;
}

void MotionStructure::fuse(const WorkRect& rect, float sign, bool measuredNow) {
    const int w = nearness_.width;
    const int h = nearness_.height;
    const bool moving = measuredNow && parallax_ > 0;
    if (moving) {
        // This picture's nearness, 0..1 between the robust extremes, weighted by its confidence
        // and spread into flat neighbourhoods (normalised convolution).
        const float from = sign > 0 ? low_ : -high_;
        const float scale = 1.0f / (high_ - low_);
        const float strength =
            ramp(parallax_, kNoParallax, kClearParallax) * ramp(static_cast<float>(relatedness_), kUnrelated, kRelated);
        for (int y = rect.top; y < rect.bottom; ++y) {
            float* inv = inverse_.row(y);
            float* c = measured_.row(y);
            for (int x = rect.left; x < rect.right; ++x) {
                c[x] *= strength;
                inv[x] = clamp01((sign * inv[x] - from) * scale) * c[x];
            }
        }
        const cv::Size window(2 * kSpread + 1, 2 * kSpread + 1);
        cv::blur(wrap(inverse_), wrap(inverse_), window, cv::Point(-1, -1), cv::BORDER_REPLICATE);
        cv::blur(wrap(measured_), wrap(measured_), window, cv::Point(-1, -1), cv::BORDER_REPLICATE);
    }
    const float decay = !measuredNow ? 1.0f : moving ? kDecayMoving : kDecayStill;
    const float halfTrust = motion_.radial ? kRadialHalfTrust : kHalfTrust;
    for (int y = 0; y < h; ++y) {
        const float* carried = carried_.row(y);
        const float* carriedC = carriedConfidence_.row(y);
        const float* weighted = inverse_.row(y);
        const float* c = measured_.row(y);
        const float* overlaid = overlaid_.row(y);
        float* out = nearness_.row(y);
        float* outAccumulated = accumulated_.row(y);
        float* outC = confidence_.row(y);
        const bool inside = y >= rect.top && y < rect.bottom;
        for (int x = 0; x < w; ++x) {
            const float kept = carriedC[x] * decay * (measuredNow ? 1.0f - overlaid[x] : 1.0f);
            const float added = moving && inside && x >= rect.left && x < rect.right ? c[x] : 0.0f;
            const float total = kept + added;
            out[x] = total > 1e-6f ? (kept * carried[x] + (added > 1e-6f ? weighted[x] : 0.0f)) / total : 0.0f;
            outAccumulated[x] = std::min(total, kMostConfidence);
            outC[x] = outAccumulated[x] / (outAccumulated[x] + halfTrust);
        }
    }
}

}  // namespace kalo::depth
