#include "bench/depth_quality/rgb_to_yuv420.h"

#include <algorithm>
#include <cmath>

namespace kalo::bench {
namespace {

constexpr double kRed = 0.2126, kGreen = 0.7152, kBlue = 0.0722;

std::uint8_t level(double value) { return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 255.0))); }

}  // namespace

void rgbToYuv420(const RgbPicture& picture, OwnedPicture& out) {
    const int w = picture.width;
    const int h = picture.height;
    if (out.width != w || out.height != h) out = OwnedPicture(w, h);
    auto at = [&](int x, int y, int channel) {
        return picture.rgb[(static_cast<std::size_t>(y) * w + x) * 3 + channel] / 255.0;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.y[static_cast<std::size_t>(y) * w + x] =
                level(16 + 219 * (kRed * at(x, y, 0) + kGreen * at(x, y, 1) + kBlue * at(x, y, 2)));
    const int cw = (w + 1) / 2;
    const int ch = (h + 1) / 2;
    for (int y = 0; y < ch; ++y) {
        for (int x = 0; x < cw; ++x) {
            double r = 0, g = 0, b = 0;
            int n = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    if (2 * x + dx < w && 2 * y + dy < h) {
                        r += at(2 * x + dx, 2 * y + dy, 0);
                        g += at(2 * x + dx, 2 * y + dy, 1);
                        b += at(2 * x + dx, 2 * y + dy, 2);
                        ++n;
                    }
            r /= n;
            g /= n;
            b /= n;
            const double luma = kRed * r + kGreen * g + kBlue * b;
            out.u[static_cast<std::size_t>(y) * cw + x] = level(128 + 224 * (b - luma) / 1.8556);
            out.v[static_cast<std::size_t>(y) * cw + x] = level(128 + 224 * (r - luma) / 1.5748);
        }
    }
}

}  // namespace kalo::bench
