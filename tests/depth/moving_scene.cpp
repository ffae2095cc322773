#include "tests/depth/moving_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace kalo::depth::test {
namespace {

constexpr double kEyeHeight = 1.5;  // above the ground, metres
constexpr double kFocal = 0.9;      // in picture widths
constexpr double kWallTurn = 0.4;   // metres further per metre to the right

double hashNoise(long x, long y, unsigned seed) {
    auto h = static_cast<std::uint32_t>(x * 374761393L + y * 668265263L + seed * 2246822519UL);
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<double>(h & 0xffff) / 65535.0;
}

// Value noise of about `cell` metres, 0..1, over two surface coordinates.
double surfaceNoise(double s, double t, double cell, unsigned seed) {
    const double fs = s / cell;
    const double ft = t / cell;
    const auto si = static_cast<long>(std::floor(fs));
    const auto ti = static_cast<long>(std::floor(ft));
    const double a = fs - static_cast<double>(si);
    const double b = ft - static_cast<double>(ti);
    const double top = hashNoise(si, ti, seed) * (1 - a) + hashNoise(si + 1, ti, seed) * a;
    const double bottom = hashNoise(si, ti + 1, seed) * (1 - a) + hashNoise(si + 1, ti + 1, seed) * a;
    return top * (1 - b) + bottom * b;
}

double texture(double s, double t, unsigned seed) {
    return 0.6 * surfaceNoise(s, t, 0.35, seed) + 0.4 * surfaceNoise(s, t, 0.09, seed + 7);
}

}  // namespace

MovingScene standardMovingScene() {
    MovingScene scene;
    scene.boxes = {{-1.0, 4.0, 1.0, 1.1, 11}, {1.2, 6.5, 1.3, 2.0, 12}, {-0.3, 9.0, 1.6, 2.6, 13}};
    return scene;
}

RenderedView renderScene(const MovingScene& scene, const SceneCamera& camera, int width, int height) {
    RenderedView view;
    view.width = width;
    view.height = height;
    view.luma.resize(static_cast<std::size_t>(width) * height);
    view.nearness.resize(view.luma.size());
    const double focal = kFocal * width;
    const double c = std::cos(camera.yaw);
    const double s = std::sin(camera.yaw);
    // Four rays a pixel, as a camera's pixel gathers light over its area: texture finer than a
    // pixel blurs rather than aliases into patterns that move against their surface.
    constexpr double kSubsamples[] = {0.25, 0.75};
    for (int v = 0; v < height; ++v) {
        for (int u = 0; u < width; ++u) {
            double light = 0;
            double nearness = 0;
            for (const double su : kSubsamples) {
                for (const double sv : kSubsamples) {
                    // The ray in the camera, turned by the yaw into the world (y down).
                    const double cx = (u + su - width / 2.0) / focal;
                    const double cy = (v + sv - height / 2.0) / focal;
                    const double dx = c * cx + s;
                    const double dz = -s * cx + c;
                    const double dy = cy;
                    // The far wall, turned a little so that its right side lies further away.
                    double nearest = (scene.wallDistance + kWallTurn * camera.x) / (dz - kWallTurn * dx);
                    double value = 40 + 120 * texture(camera.x + dx * nearest, dy * nearest, 1);
                    if (dy > 0) {  // the ground, eye height below
                        const double t = kEyeHeight / dy;
                        if (t < nearest) {
                            nearest = t;
                            value = 60 + 140 * texture(camera.x + dx * t, dz * t, 2);
                        }
                    }
                    for (const Box& box : scene.boxes) {
                        const double t = box.z / dz;  // its front face
                        if (t <= 0 || t >= nearest) continue;
                        const double x = camera.x + dx * t;
                        const double y = dy * t;  // below the eye
                        if (std::fabs(x - box.x) > box.width / 2 || y > kEyeHeight || y < kEyeHeight - box.height)
                            continue;
                        nearest = t;
                        value = 30 + 190 * texture(x, y, box.seed);
                    }
                    light += value / 4;
                    nearness += 1.0 / (nearest * dz) / 4;
                }
            }
            const std::size_t i = static_cast<std::size_t>(v) * width + u;
            view.luma[i] = static_cast<float>(light);
            view.nearness[i] = static_cast<float>(nearness);
        }
    }
    return view;
}

ScreenRect boxOnScreen(const Box& box, const SceneCamera& camera, int width, int height) {
    const double focal = kFocal * width;
    const auto column = [&](double x) {
        return static_cast<int>(std::lround(width / 2.0 + focal * (x - camera.x) / box.z));
    };
    const auto row = [&](double below) { return static_cast<int>(std::lround(height / 2.0 + focal * below / box.z)); };
    return {column(box.x - box.width / 2), row(kEyeHeight - box.height), column(box.x + box.width / 2),
            row(kEyeHeight)};
}

double rankCorrelation(const std::vector<float>& a, const std::vector<float>& b) {
    const auto ranks = [](const std::vector<float>& values) {
        std::vector<std::size_t> order(values.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) { return values[i] < values[j]; });
        std::vector<double> rank(values.size());
        for (std::size_t i = 0; i < order.size();) {
            std::size_t j = i;
            while (j + 1 < order.size() && values[order[j + 1]] == values[order[i]]) ++j;
            for (std::size_t k = i; k <= j; ++k) rank[order[k]] = (i + j) / 2.0;  // ties share their mean rank
            i = j + 1;
        }
        return rank;
    };
    const std::vector<double> ra = ranks(a);
    const std::vector<double> rb = ranks(b);
    const double n = static_cast<double>(a.size());
    const double mean = (n - 1) / 2;
    double sab = 0, saa = 0, sbb = 0;
    for (std::size_t i = 0; i < ra.size(); ++i) {
        sab += (ra[i] - mean) * (rb[i] - mean);
        saa += (ra[i] - mean) * (ra[i] - mean);
        sbb += (rb[i] - mean) * (rb[i] - mean);
    }
    return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0;
}

}  // namespace kalo::depth::test
