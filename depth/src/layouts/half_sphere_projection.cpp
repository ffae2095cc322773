#include "layouts/half_sphere_projection.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kalo::depth {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::uint8_t kBlackLuma = 16;
constexpr std::uint8_t kNeutralChroma = 128;

void addRow(int width, const std::uint8_t* __restrict row, std::uint32_t* __restrict sums) {
    for (int x = 0; x < width; ++x) sums[x] += row[x];
}

// out (its own size) = means of factor x factor blocks of `in`; the blocks at the right and
// bottom edges hold what is left of the plane.
void shrinkPlane(const PlaneView& in, int factor, MutablePlaneView& out, std::vector<std::uint32_t>& sums) {
    sums.resize(static_cast<std::size_t>(in.width));
    for (int j = 0; j < out.height; ++j) {
        const int y0 = std::min(j * factor, in.height - 1);
        const int y1 = std::min(y0 + factor, in.height);
        std::fill(sums.begin(), sums.end(), 0U);
        for (int y = y0; y < y1; ++y)
            addRow(in.width, in.data + static_cast<std::ptrdiff_t>(y) * in.linesize, sums.data());
        std::uint8_t* o = out.data + static_cast<std::ptrdiff_t>(j) * out.linesize;
        // Means by multiplying with 2^16 / samples: a division per sample costs more than the rest.
        const auto reciprocal = [](int samples) { return static_cast<std::uint32_t>((65536 + samples / 2) / samples); };
        const std::uint32_t whole = reciprocal(factor * (y1 - y0));
        for (int i = 0; i < out.width; ++i) {
            const int x0 = std::min(i * factor, in.width - 1);
            const int x1 = std::min(x0 + factor, in.width);
            std::uint32_t sum = 0;
            for (int x = x0; x < x1; ++x) sum += sums[static_cast<std::size_t>(x)];
            const std::uint32_t scale = x1 - x0 == factor ? whole : reciprocal((x1 - x0) * (y1 - y0));
            o[i] = static_cast<std::uint8_t>(std::min<std::uint32_t>((sum * scale + 32768) >> 16, 255));
        }
    }
}

}  // namespace

void HalfSphereProjection::project(const Yuv420View& left, const Yuv420View& right, Yuv420Target& out) {
    if (left.y.width < 1 || left.y.height < 1 || out.y.height < 1) return;
    build(left.y.width, left.y.height, out);
    const Yuv420View* views[2] = {&left, &right};
    Yuv420View sources[2];
    std::vector<std::uint32_t> sums;
    for (int eye = 0; eye < 2; ++eye) {
        if (shrink_ == 1) {
            sources[eye] = *views[eye];
            continue;
        }
        Yuv420Target small = shrunk_[eye].target();
        shrinkPlane(views[eye]->y, shrink_, small.y, sums);
        shrinkPlane(views[eye]->u, shrink_, small.u, sums);
        shrinkPlane(views[eye]->v, shrink_, small.v, sums);
        sources[eye] = shrunk_[eye].view();
    }
    const PlaneView* y[2] = {&sources[0].y, &sources[1].y};
    const PlaneView* u[2] = {&sources[0].u, &sources[1].u};
    const PlaneView* v[2] = {&sources[0].v, &sources[1].v};
    apply(luma_, y, out.y, kBlackLuma);
    apply(chroma_, u, out.u, kNeutralChroma);
    apply(chroma_, v, out.v, kNeutralChroma);
}

void HalfSphereProjection::build(int viewWidth, int viewHeight, const Yuv420Target& out) {
    if (viewWidth == viewWidth_ && viewHeight == viewHeight_ && out.y.width == outWidth_ &&
        out.y.height == outHeight_) {
        return;
    }
    viewWidth_ = viewWidth;
    viewHeight_ = viewHeight;
    outWidth_ = out.y.width;
    outHeight_ = out.y.height;
    const int eyeSize = outHeight_;
    // The screen's width in output samples where it is widest (straight ahead), against the
    // view's: the whole factor nearest to the reduction, never below 1 nor leaving less
    // than two samples.
    const double halfWidth = std::tan(fieldOfView_ * kPi / 360.0);
    const double screenSamples = 2.0 * halfWidth * eyeSize / kPi;
    const int most = std::max(1, std::min(viewWidth, viewHeight) / 2);
    shrink_ = std::clamp(static_cast<int>(std::lround(viewWidth / screenSamples)), 1, most);
    const int sourceWidth = (viewWidth + shrink_ - 1) / shrink_;
    const int sourceHeight = (viewHeight + shrink_ - 1) / shrink_;
    if (shrink_ > 1) {
        for (Yuv420Buffer& buffer : shrunk_) buffer.resize(sourceWidth, sourceHeight);
    }
    buildPlane(0, out.y.width, out.y.height, sourceWidth, sourceHeight, eyeSize, luma_);
    buildPlane(1, std::min(out.u.width, out.v.width), std::min(out.u.height, out.v.height), (sourceWidth + 1) / 2,
               (sourceHeight + 1) / 2, eyeSize, chroma_);
}

void HalfSphereProjection::buildPlane(int plane, int outWidth, int outHeight, int sourceWidth, int sourceHeight,
                                      int eyeSize, PlaneTable& table) const {
    const double sampleSize = plane == 0 ? 1.0 : 2.0;               // an output sample, in luma pixels
    const double sourceSample = sampleSize * shrink_;               // a source sample, in view pixels
    const double halfWidth = std::tan(fieldOfView_ * kPi / 360.0);  // the screen at distance 1
    const double aspect = displayAspect_ > 0 ? displayAspect_ : static_cast<double>(viewWidth_) / viewHeight_;
    const double halfHeight = halfWidth / aspect;
    const double size = eyeSize;

    // Per column: its eye, and where its meridian crosses the screen's plane (x = tan of the
    // longitude; a height y on the sphere becomes tan(latitude) / cos(longitude) there).
    std::vector<int> eyeOf(static_cast<std::size_t>(outWidth));
    std::vector<double> across(static_cast<std::size_t>(outWidth));
    std::vector<double> stretch(static_cast<std::size_t>(outWidth));
    for (int column = 0; column < outWidth; ++column) {
        const double x = (column + 0.5) * sampleSize;
        const int eye = x >= size ? 1 : 0;
        const double longitude = ((x - eye * size) / size - 0.5) * kPi;
        const auto c = static_cast<std::size_t>(column);
        eyeOf[c] = eye;
        const double cosine = std::cos(longitude);
        across[c] = cosine > 1e-9 ? std::tan(longitude) : std::numeric_limits<double>::infinity();
        stretch[c] = cosine > 1e-9 ? 1.0 / cosine : std::numeric_limits<double>::infinity();
    }

    table.rowRuns.assign(static_cast<std::size_t>(outHeight) + 1, 0);
    table.runs.clear();
    table.taps.clear();
    const auto tapAt = [&](double at, int samples, std::uint16_t& whole, std::uint16_t& part) {
        const double p = std::clamp(at / sourceSample - 0.5, 0.0, samples - 1.0);
        int i = static_cast<int>(p);
        int f = static_cast<int>(std::lround((p - i) * 256.0));
        if (f == 256) {
            ++i;
            f = 0;
        }
        whole = static_cast<std::uint16_t>(i);
        part = static_cast<std::uint16_t>(f);
    };
    for (int row = 0; row < outHeight; ++row) {
        table.rowRuns[static_cast<std::size_t>(row)] = table.runs.size();
        const double latitude = (0.5 - (row + 0.5) * sampleSize / size) * kPi;
        const double up = std::abs(latitude) < kPi / 2 ? std::tan(latitude) : std::numeric_limits<double>::infinity();
        Run* run = nullptr;
        for (int column = 0; column < outWidth; ++column) {
            const auto c = static_cast<std::size_t>(column);
            const double x = across[c];
            const double y = up * stretch[c];
            if (!(std::abs(x) <= halfWidth && std::abs(y) <= halfHeight)) {
                run = nullptr;
                continue;
            }
            if (!run || run->eye != eyeOf[c]) {
                table.runs.push_back(Run{column, 0, eyeOf[c], table.taps.size()});
                run = &table.runs.back();
            }
            Tap tap{};
            tapAt((x / halfWidth + 1.0) / 2.0 * viewWidth_, sourceWidth, tap.x, tap.fx);
            tapAt((1.0 - y / halfHeight) / 2.0 * viewHeight_, sourceHeight, tap.y, tap.fy);
            table.taps.push_back(tap);
            ++run->count;
        }
    }
    table.rowRuns[static_cast<std::size_t>(outHeight)] = table.runs.size();
}

void HalfSphereProjection::apply(const PlaneTable& table, const PlaneView* eyes[2], MutablePlaneView& out,
                                 std::uint8_t black) {
    const int rows = std::min(out.height, static_cast<int>(table.rowRuns.size()) - 1);
    for (int row = 0; row < rows; ++row) {
        std::uint8_t* o = out.data + static_cast<std::ptrdiff_t>(row) * out.linesize;
        std::memset(o, black, static_cast<std::size_t>(std::max(out.width, 0)));
        const std::size_t end = table.rowRuns[static_cast<std::size_t>(row) + 1];
        for (std::size_t r = table.rowRuns[static_cast<std::size_t>(row)]; r < end; ++r) {
            const Run& run = table.runs[r];
            const PlaneView& source = *eyes[run.eye];
            const Tap* taps = table.taps.data() + run.firstTap;
            const int count = std::min(run.count, out.width - run.column);
            std::uint8_t* dst = o + run.column;
            const std::ptrdiff_t line = source.linesize;
            for (int k = 0; k < count; ++k) {
                const Tap& t = taps[k];
                const std::uint8_t* p = source.data + t.y * line + t.x;
                const int top = p[0] * (256 - t.fx) + p[1] * t.fx;
                const int bottom = p[line] * (256 - t.fx) + p[line + 1] * t.fx;
                dst[k] = static_cast<std::uint8_t>((top * (256 - t.fy) + bottom * t.fy + 32768) >> 16);
            }
        }
    }
}

}  // namespace kalo::depth
