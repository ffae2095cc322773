#include "tests/depth/test_picture.h"

#include <algorithm>
#include <cmath>

namespace kalo::depth::test {

Picture::Picture(int w, int h, std::uint8_t luma, std::uint8_t cbValue, std::uint8_t crValue)
    : width(w),
      height(h),
      y(static_cast<std::size_t>(w) * h, luma),
      u(static_cast<std::size_t>((w + 1) / 2) * ((h + 1) / 2), cbValue),
      v(static_cast<std::size_t>((w + 1) / 2) * ((h + 1) / 2), crValue) {}

Yuv420View Picture::view() const {
    return {{y.data(), width, width, height},
            {u.data(), chromaWidth(), chromaWidth(), chromaHeight()},
            {v.data(), chromaWidth(), chromaWidth(), chromaHeight()}};
}

Yuv420Target Picture::target() {
    return {{y.data(), width, width, height},
            {u.data(), chromaWidth(), chromaWidth(), chromaHeight()},
            {v.data(), chromaWidth(), chromaWidth(), chromaHeight()}};
}

namespace {

float hashNoise(int x, int y, unsigned seed) {
    unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xffff) / 65535.0f * 2.0f - 1.0f;
}

float smoothNoise(float x, float y, unsigned seed) {
    const int xi = static_cast<int>(std::floor(x));
    const int yi = static_cast<int>(std::floor(y));
    const float fx = x - xi;
    const float fy = y - yi;
    const float a = hashNoise(xi, yi, seed);
    const float b = hashNoise(xi + 1, yi, seed);
    const float c = hashNoise(xi, yi + 1, seed);
    const float d = hashNoise(xi + 1, yi + 1, seed);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

}  // namespace

void paintTexture(Picture& p, int x0, int y0, int x1, int y1, int mean, int amplitude, int scale, unsigned seed) {
    for (int yy = std::max(y0, 0); yy < std::min(y1, p.height); ++yy) {
        for (int xx = std::max(x0, 0); xx < std::min(x1, p.width); ++xx) {
            const float n = smoothNoise(static_cast<float>(xx) / scale, static_cast<float>(yy) / scale, seed);
            p.luma(xx, yy) = static_cast<std::uint8_t>(std::clamp(mean + static_cast<int>(n * amplitude), 16, 235));
        }
    }
}

void paintBlocks(Picture& p, int x0, int y0, int x1, int y1, int mean, int amplitude, int block, unsigned seed,
                 int shift) {
    for (int yy = std::max(y0, 0); yy < std::min(y1, p.height); ++yy) {
        for (int xx = std::max(x0, 0); xx < std::min(x1, p.width); ++xx) {
            const int tx = xx - shift + 100000 * block;  // floor division for any shift
            const float n = hashNoise(tx / block, yy / block, seed);
            p.luma(xx, yy) = static_cast<std::uint8_t>(std::clamp(mean + static_cast<int>(n * amplitude), 16, 235));
        }
    }
}

void paintColour(Picture& p, int x0, int y0, int x1, int y1, std::uint8_t cbValue, std::uint8_t crValue) {
    for (int yy = std::max(y0, 0) / 2; yy < (std::min(y1, p.height) + 1) / 2; ++yy) {
        for (int xx = std::max(x0, 0) / 2; xx < (std::min(x1, p.width) + 1) / 2; ++xx) {
            p.cb(xx, yy) = cbValue;
            p.cr(xx, yy) = crValue;
        }
    }
}

void paintBlack(Picture& p, int x0, int y0, int x1, int y1) {
    for (int yy = std::max(y0, 0); yy < std::min(y1, p.height); ++yy) {
        for (int xx = std::max(x0, 0); xx < std::min(x1, p.width); ++xx) p.luma(xx, yy) = 16;
    }
    paintColour(p, x0, y0, x1, y1, 128, 128);
}

Scene drawNearObjectScene(Picture& p, int objectX) {
    paintTexture(p, 0, 0, p.width, p.height, 150, 12, 24, 1);  // soft, low contrast
    paintColour(p, 0, 0, p.width, p.height, 150, 115);         // bluish
    const Scene s{objectX, p.height * 2 / 5, objectX + p.width / 4, p.height * 9 / 10};
    paintTexture(p, s.objectX0, s.objectY0, s.objectX1, s.objectY1, 110, 90, 3, 2);  // sharp, strong
    paintColour(p, s.objectX0, s.objectY0, s.objectX1, s.objectY1, 100, 170);        // warm
    return s;
}

namespace {

void fillEllipse(Picture& p, float cx, float cy, float rx, float ry, std::uint8_t value) {
    for (int yy = std::max(0, static_cast<int>(cy - ry)); yy < std::min(p.height, static_cast<int>(cy + ry) + 1); ++yy)
        for (int xx = std::max(0, static_cast<int>(cx - rx)); xx < std::min(p.width, static_cast<int>(cx + rx) + 1);
             ++xx) {
            const float dx = (static_cast<float>(xx) - cx) / rx;
            const float dy = (static_cast<float>(yy) - cy) / ry;
            if (dx * dx + dy * dy <= 1.0f) p.luma(xx, yy) = value;
        }
}

void fillBox(Picture& p, float x0, float y0, float x1, float y1, std::uint8_t value) {
    for (int yy = std::max(0, static_cast<int>(y0)); yy < std::min(p.height, static_cast<int>(y1)); ++yy)
        for (int xx = std::max(0, static_cast<int>(x0)); xx < std::min(p.width, static_cast<int>(x1)); ++xx)
            p.luma(xx, yy) = value;
}

}  // namespace

Person drawPerson(Picture& p, int centreX, int centreY, int faceWidth) {
    const auto cx = static_cast<float>(centreX);
    const auto cy = static_cast<float>(centreY);
    const auto f = static_cast<float>(faceWidth);
    fillBox(p, cx - 1.45f * f, cy + 0.9f * f, cx + 1.45f * f, static_cast<float>(p.height), 70);  // body
    fillBox(p, cx - 0.28f * f, cy + 0.5f * f, cx + 0.28f * f, cy + 1.05f * f, 150);               // neck
    fillEllipse(p, cx, cy - 0.32f * f, 0.62f * f, 0.63f * f, 45);                                 // hair
    fillEllipse(p, cx, cy + 0.08f * f, 0.5f * f, 0.68f * f, 175);                                 // face
    for (const float side : {-1.0f, 1.0f}) {
        const float ex = cx + side * 0.2f * f;
        fillBox(p, ex - 0.13f * f, cy - 0.2f * f, ex + 0.13f * f, cy - 0.15f * f, 60);  // brow
        fillEllipse(p, ex, cy - 0.05f * f, 0.1f * f, 0.05f * f, 50);                    // eye
    }
    fillBox(p, cx - 0.05f * f, cy + 0.05f * f, cx + 0.05f * f, cy + 0.25f * f, 150);  // nose
    fillBox(p, cx - 0.17f * f, cy + 0.38f * f, cx + 0.17f * f, cy + 0.45f * f, 80);   // mouth
    // A small blur, as a lens and a camera's scaling give.
    std::vector<std::uint8_t> copy = p.y;
    for (int yy = 1; yy + 1 < p.height; ++yy)
        for (int xx = 1; xx + 1 < p.width; ++xx) {
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) sum += copy[static_cast<std::size_t>(yy + dy) * p.width + xx + dx];
            p.luma(xx, yy) = static_cast<std::uint8_t>(sum / 9);
        }
    return {static_cast<int>(cx - 0.5f * f),  static_cast<int>(cy - 0.5f * f),  static_cast<int>(cx + 0.5f * f),
            static_cast<int>(cy + 0.75f * f), static_cast<int>(cx - 1.45f * f), static_cast<int>(cy + 0.9f * f),
            static_cast<int>(cx + 1.45f * f)};
}

double meanDepth(const DepthMap& depth, int pictureWidth, int pictureHeight, int x0, int y0, int x1, int y1) {
    const int mx0 = x0 * depth.width / pictureWidth;
    const int mx1 = std::max(mx0 + 1, x1 * depth.width / pictureWidth);
    const int my0 = y0 * depth.height / pictureHeight;
    const int my1 = std::max(my0 + 1, y1 * depth.height / pictureHeight);
    double sum = 0;
    int count = 0;
    for (int yy = my0; yy < my1; ++yy) {
        for (int xx = mx0; xx < mx1; ++xx) {
            sum += depth.values[static_cast<std::size_t>(yy) * depth.width + xx];
            ++count;
        }
    }
    return count ? sum / count : 0.0;
}

DepthFilterOptions onFixedScreenPlane() {
    DepthFilterOptions options;
    options.autoConvergence = false;
    options.convergence = 1.0 / 3.0;
    return options;
}

DepthMap boxDepth(int width, int height, std::uint8_t far, std::uint8_t near, int x0, int y0, int x1, int y1) {
    DepthMap depth;
    depth.width = (width + 1) / 2;
    depth.height = (height + 1) / 2;
    depth.values.assign(static_cast<std::size_t>(depth.width) * depth.height, far);
    for (int y = y0 / 2; y < std::min(y1 / 2, depth.height); ++y)
        for (int x = x0 / 2; x < std::min(x1 / 2, depth.width); ++x)
            depth.values[static_cast<std::size_t>(y) * depth.width + x] = near;
    return depth;
}

}  // namespace kalo::depth::test
