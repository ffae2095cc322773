#include "layouts/anaglyph_mixer.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace kalo::depth {
namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

// Dubois' red-cyan projection: anaglyph RGB = left * RGB of the left view + right * RGB of
// the right view.
constexpr Matrix kDuboisLeft = {
    {{0.4561, 0.500484, 0.176381}, {-0.0400822, -0.0378246, -0.0157589}, {-0.0152161, -0.0205971, -0.00546856}}};
constexpr Matrix kDuboisRight = {
    {{-0.0434706, -0.0879388, -0.00155529}, {0.378476, 0.73364, -0.0184503}, {-0.0721527, -0.112961, 1.2264}}};

// BT.709: luma weights, and TV range (Y 16..235, Cb and Cr 16..240 around 128).
constexpr double kKr = 0.2126;
constexpr double kKb = 0.0722;
constexpr double kKg = 1.0 - kKr - kKb;
constexpr double kLumaScale = 219.0;
constexpr double kChromaScale = 224.0;

// RGB (0..1) from Y - 16, Cb - 128 and Cr - 128.
constexpr Matrix kYuvToRgb = {
    {{1.0 / kLumaScale, 0.0, 2.0 * (1.0 - kKr) / kChromaScale},
     {1.0 / kLumaScale, -2.0 * kKb*(1.0 - kKb) / kKg / kChromaScale, -2.0 * kKr*(1.0 - kKr) / kKg / kChromaScale},
     {1.0 / kLumaScale, 2.0 * (1.0 - kKb) / kChromaScale, 0.0}}};

// Per anaglyph channel, what each view's Y - 16, Cb - 128 and Cr - 128 add to it (RGB
// from 0 to 1).
struct Folded {
    float luma[2][3];  // [view][channel]
    float cb[2][3];
    float cr[2][3];
};

Folded fold() {
    Folded f{};
    for (int view = 0; view < 2; ++view) {
        const Matrix& m = view == 0 ? kDuboisLeft : kDuboisRight;
        for (int channel = 0; channel < 3; ++channel) {
            double parts[3] = {0, 0, 0};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) parts[j] += m[channel][i] * kYuvToRgb[i][j];
            f.luma[view][channel] = static_cast<float>(parts[0]);
            f.cb[view][channel] = static_cast<float>(parts[1]);
            f.cr[view][channel] = static_cast<float>(parts[2]);
        }
    }
    return f;
}

const Folded kFolded = fold();

// The loops below are kept apart (one channel at a time, luma last) because together the
// compiler does not vectorise them.

// One chroma row's part of one channel (both views), per chroma sample.
void chromaParts(int columns, const std::uint8_t* __restrict cbLeft, const std::uint8_t* __restrict crLeft,
                 const std::uint8_t* __restrict cbRight, const std::uint8_t* __restrict crRight, int channel,
                 float* __restrict out) {
    const float a = kFolded.cb[0][channel];
    const float b = kFolded.cr[0][channel];
    const float c = kFolded.cb[1][channel];
    const float d = kFolded.cr[1][channel];
    for (int k = 0; k < columns; ++k) {
        out[k] =
            a * (cbLeft[k] - 128.0f) + b * (crLeft[k] - 128.0f) + c * (cbRight[k] - 128.0f) + d * (crRight[k] - 128.0f);
    }
}

// The chroma parts repeated for both luma columns of each sample.
void doubleAcross(int columns, const float* __restrict half, float* __restrict full) {
    for (int k = 0; k < columns; ++k) {
        full[2 * k] = half[k];
        full[2 * k + 1] = half[k];
    }
}

// One channel of one luma row, clipped to 0..1, and added to the row pair's sums.
void channelRow(int columns, const std::uint8_t* __restrict left, const std::uint8_t* __restrict right,
                const float* __restrict chroma, float leftWeight, float rightWeight, float* __restrict channel,
                float* __restrict sum) {
    for (int x = 0; x < columns; ++x) {
        const float v = leftWeight * (left[x] - 16.0f) + rightWeight * (right[x] - 16.0f) + chroma[x];
        channel[x] = std::min(std::max(v, 0.0f), 1.0f);
        sum[x] += channel[x];
    }
}

void lumaRow(int columns, const float* __restrict r, const float* __restrict g, const float* __restrict b,
             std::uint8_t* __restrict out) {
    constexpr auto wr = static_cast<float>(kKr * kLumaScale);
    constexpr auto wg = static_cast<float>(kKg * kLumaScale);
    constexpr auto wb = static_cast<float>(kKb * kLumaScale);
    for (int x = 0; x < columns; ++x)
        out[x] = static_cast<std::uint8_t>(static_cast<int>(16.5f + wr * r[x] + wg * g[x] + wb * b[x]));
}

// The result's chroma from the mean RGB of each block (`weight`: 1 / samples per block).
void chromaRow(int columns, const float* __restrict sumR, const float* __restrict sumG, const float* __restrict sumB,
               float weight, std::uint8_t* __restrict cb, std::uint8_t* __restrict cr) {
    constexpr auto cbScale = static_cast<float>(kChromaScale / (2.0 * (1.0 - kKb)));
    constexpr auto crScale = static_cast<float>(kChromaScale / (2.0 * (1.0 - kKr)));
    for (int c = 0; c < columns; ++c) {
        const float r = (sumR[2 * c] + sumR[2 * c + 1]) * weight;
        const float g = (sumG[2 * c] + sumG[2 * c + 1]) * weight;
        const float b = (sumB[2 * c] + sumB[2 * c + 1]) * weight;
        const float luma = static_cast<float>(kKr) * r + static_cast<float>(kKg) * g + static_cast<float>(kKb) * b;
        cb[c] = static_cast<std::uint8_t>(static_cast<int>(128.5f + cbScale * (b - luma)));
        cr[c] = static_cast<std::uint8_t>(static_cast<int>(128.5f + crScale * (r - luma)));
    }
}

}  // namespace

void AnaglyphMixer::mix(const Yuv420View& left, const Yuv420View& right, Yuv420Target& out) {
    const int width =
        std::min({left.y.width, right.y.width, out.y.width,
                  2 * std::min({left.u.width, left.v.width, right.u.width, right.v.width, out.u.width, out.v.width})});
    const int height = std::min(
        {left.y.height, right.y.height, out.y.height,
         2 * std::min({left.u.height, left.v.height, right.u.height, right.v.height, out.u.height, out.v.height})});
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    if (width < 1 || height < 1) return;
    // Whole column pairs: an odd last column stands for its pair twice.
    const int columns = 2 * chromaWidth;
    half_.resize(static_cast<std::size_t>(chromaWidth));
    for (int channel = 0; channel < 3; ++channel) {
        chroma_[channel].resize(static_cast<std::size_t>(columns));
        rgb_[channel].resize(static_cast<std::size_t>(columns));
        sum_[channel].resize(static_cast<std::size_t>(columns));
    }
    const auto row = [](const auto& plane, int y) {
        return plane.data + static_cast<std::ptrdiff_t>(y) * plane.linesize;
    };
    for (int r = 0; r < chromaHeight; ++r) {
        for (int channel = 0; channel < 3; ++channel) {
            chromaParts(chromaWidth, row(left.u, r), row(left.v, r), row(right.u, r), row(right.v, r), channel,
                        half_.data());
            doubleAcross(chromaWidth, half_.data(), chroma_[channel].data());
            std::fill(sum_[channel].begin(), sum_[channel].end(), 0.0f);
        }
        const int rows = std::min(2, height - 2 * r);
        for (int y = 2 * r; y < 2 * r + rows; ++y) {
            for (int channel = 0; channel < 3; ++channel) {
                channelRow(width, row(left.y, y), row(right.y, y), chroma_[channel].data(), kFolded.luma[0][channel],
                           kFolded.luma[1][channel], rgb_[channel].data(), sum_[channel].data());
            }
            lumaRow(width, rgb_[0].data(), rgb_[1].data(), rgb_[2].data(), row(out.y, y));
        }
        for (int channel = 0; channel < 3 && width < columns; ++channel)
            sum_[channel][static_cast<std::size_t>(width)] = sum_[channel][static_cast<std::size_t>(width) - 1];
        chromaRow(chromaWidth, sum_[0].data(), sum_[1].data(), sum_[2].data(), 1.0f / (2.0f * rows), row(out.u, r),
                  row(out.v, r));
    }
}

}  // namespace kalo::depth
