#include "player/video_layout.h"

#include <cstdint>

DisplaySize displaySize(int pictureWidth, int pictureHeight, AVRational sampleAspect) {
    AVRational sample{1, 1};
    if (sampleAspect.num > 0 && sampleAspect.den > 0) {
        av_reduce(&sample.num, &sample.den, sampleAspect.num, sampleAspect.den, 1 << 20);
    }
    // Square samples give the coded size itself, so the rectangles come out exactly as the
    // coded ratio gives them.
    return DisplaySize{static_cast<float>(static_cast<std::int64_t>(pictureWidth) * sample.num),
                       static_cast<float>(static_cast<std::int64_t>(pictureHeight) * sample.den)};
}

// Float arithmetic with truncating conversions throughout, so that sizes come out the same
// on every platform for the same window.
SDL_Rect computeVideoRect(int areaWidth, int areaHeight, float scale, DisplaySize picture, int rotation) {
    const float W = static_cast<float>(areaWidth);
    const float H = static_cast<float>(areaHeight);
    const float r = picture.height > 0.0f && picture.width > 0.0f ? picture.width / picture.height : 1.0f;
    if (rotation != 90 && rotation != 270) {
        int w = static_cast<int>(W * scale);
        int h = static_cast<int>(static_cast<float>(w) / r);
        if (h > static_cast<int>(H * scale)) {
            h = static_cast<int>(H * scale);
            w = static_cast<int>(static_cast<float>(h) * r);
        }
        return SDL_Rect{(areaWidth - w) / 2, (areaHeight - h) / 2, w, h};
    }
    // Turned a quarter: the rectangle's height `a` becomes the on-screen width.
    int a = static_cast<int>(W * scale);
    int b = static_cast<int>(static_cast<float>(a) / (1.0f / r));
    if (b > static_cast<int>(H * scale)) {
        b = static_cast<int>(H * scale);
        a = static_cast<int>(static_cast<float>(b) * (1.0f / r));
    }
    return SDL_Rect{areaWidth / 2 - b / 2, areaHeight / 2 - a / 2, b, a};
}
