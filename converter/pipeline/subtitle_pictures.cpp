/*
 * Turns the subtitles shown at one time into overlays sized to the pictures that reach the filter.
 * Text goes through the text renderer, and all its coverage images are laid in order onto one
 * canvas around their joint box. Picture subtitles are looked up among the track's lines, and each
 * bitmap is resampled onto a canvas of its own. Both paths build colour in premultiplied floats in
 * Canvas and leave through toOverlay. shown_ is reused between calls, so the reference at()
 * returns changes on the next call.
 */
#include "converter/pipeline/subtitle_pictures.h"

#include <algorithm>
#include <cmath>

namespace kalo::converter {
namespace {

// Straight (not premultiplied) colour and coverage of one overlay being built, as floats
// while images are laid over each other.
struct Canvas {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<float> red, green, blue, alpha;  // premultiplied while building

    // Sets the box on the output picture and clears every plane to zero, so a sample that no image
    // touches stays fully transparent.
    void reset(int left, int top, int w, int h) {
        x = left;
        y = top;
        width = w;
        height = h;
        const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        for (auto* plane : {&red, &green, &blue, &alpha}) plane->assign(n, 0.0f);
    }

    // Lays a colour over one sample with coverage `a` (0..1).
    void over(std::size_t at, float r, float g, float b, float a) {
        // A premultiplied 'over': the new colour is weighted by a and the old one is kept by 1 -
        // a. Alpha builds up the same way, so two layers of 0.5 give 0.75.
        red[at] = r * a + red[at] * (1 - a);
        green[at] = g * a + green[at] * (1 - a);
        blue[at] = b * a + blue[at] * (1 - a);
        alpha[at] = a + alpha[at] * (1 - a);
    }

    // BT.709, limited range, as the pictures reaching the filter are tagged.
    depth::StereoOverlay toOverlay() const {
        depth::StereoOverlay overlay;
        overlay.x = x;
        overlay.y = y;
        overlay.width = width;
        overlay.height = height;
        const std::size_t n = alpha.size();
        for (auto* plane : {&overlay.luma, &overlay.cb, &overlay.cr, &overlay.alpha}) plane->assign(n, 0);
        for (std::size_t i = 0; i < n; ++i) {
            const float a = alpha[i];
            // An uncovered sample stays 0 in all four planes, and its alpha of 0 marks it
            // transparent; skipping it also keeps the division below away from zero.
            if (a <= 0.0f) continue;
            // Dividing by alpha undoes the premultiplication and gives straight 0..255 colour
            // again.
            const float r = red[i] / a;
            const float g = green[i] / a;
            const float b = blue[i] / a;
            const float luma = 0.2126f * r + 0.7152f * g + 0.0722f * b;
            const auto byte = [](float value) {
                return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
            };
            // Luma 0..255 is squeezed into 16..235, and the colour differences, scaled by 1.8556
            // and 1.5748, into 16..240 around 128. White (255, 255, 255) gives Y 235 and Cb, Cr
            // 128.
            overlay.luma[i] = byte(16.0f + luma * 219.0f / 255.0f);
            overlay.cb[i] = byte(128.0f + (b - luma) / 1.8556f * 224.0f / 255.0f);
            overlay.cr[i] = byte(128.0f + (r - luma) / 1.5748f * 224.0f / 255.0f);
            overlay.alpha[i] = byte(a * 255.0f);
        }
        return overlay;
    }
};

}  // namespace

SubtitlePictures::SubtitlePictures(SubtitleTrack track, int width, int height)
    : track_(std::move(track)), width_(width), height_(height) {
    // Only text tracks get a renderer; when creating it fails, the reason is kept in textError_
    // for ready().
    if (track_.text) text_ = createTextSubtitleRenderer(track_, width, height, textError_);
}

SubtitlePictures::~SubtitlePictures() = default;

bool SubtitlePictures::ready(std::string& error) const {
    // Picture tracks need no renderer, so they are always ready.
    if (!track_.text || text_) return true;
    error = textError_;
    return false;
}

const std::vector<depth::StereoOverlay>& SubtitlePictures::at(std::int64_t timeUs) {
    if (track_.text)
        renderText(timeUs);
    else
        renderPictures(timeUs);
    return shown_;
}

void SubtitlePictures::renderText(std::int64_t timeUs) {
    // With no renderer, or when render() returns false, shown_ is left untouched and the previous
    // overlays are returned again.
    if (!text_ || !text_->render(timeUs, textImages_)) return;
    shown_.clear();
    // Starts from an inverted box (left at the right edge, right at 0) and widens it to the union
    // of all images, each clipped to the picture. With no images the box stays inverted, and the
    // just-cleared, empty shown_ is returned.
    int left = width_;
    int top = height_;
    int right = 0;
    int bottom = 0;
    for (const TextImage& image : textImages_) {
        left = std::min(left, std::max(image.x, 0));
        top = std::min(top, std::max(image.y, 0));
        right = std::max(right, std::min(image.x + image.width, width_));
        bottom = std::max(bottom, std::min(image.y + image.height, height_));
    }
    if (right <= left || bottom <= top) return;
    Canvas canvas;
    canvas.reset(left, top, right - left, bottom - top);
    for (const TextImage& image : textImages_) {
        // The colour sits in the top three bytes. The lowest byte counts transparency, so 0 there
        // is fully opaque and 255 is invisible.
        const float r = static_cast<float>((image.rgba >> 24) & 0xFF);
        const float g = static_cast<float>((image.rgba >> 16) & 0xFF);
        const float b = static_cast<float>((image.rgba >> 8) & 0xFF);
        const float opacity = static_cast<float>(255 - (image.rgba & 0xFF)) / 255.0f;
        // Images are laid in the renderer's order, each later one over the earlier ones.
        for (int y = std::max(image.y, top); y < std::min(image.y + image.height, bottom); ++y) {
            const std::uint8_t* row = image.coverage + static_cast<std::ptrdiff_t>(y - image.y) * image.stride;
            for (int x = std::max(image.x, left); x < std::min(image.x + image.width, right); ++x) {
                // Each coverage byte is scaled by the image's opacity: coverage 255 at a
                // transparency of 0x80 gives about 0.5.
                const float coverage = row[x - image.x] / 255.0f * opacity;
                if (coverage <= 0.0f) continue;
                canvas.over(static_cast<std::size_t>(y - top) * canvas.width + (x - left), r, g, b, coverage);
            }
        }
    }
    shown_.push_back(canvas.toOverlay());
}

void SubtitlePictures::renderPictures(std::int64_t timeUs) {
    std::vector<std::size_t> lines;
    // The loop stops at the first line that starts after timeUs, which relies on the lines being
    // sorted by start. Of the lines already begun, those not yet ended are shown.
    for (std::size_t i = 0; i < track_.lines.size() && track_.lines[i].startUs <= timeUs; ++i)
        if (timeUs < track_.lines[i].endUs) lines.push_back(i);
    // When the set of lines is the same as last time, the overlays already built are reused, so
    // bitmaps are resampled only when the set changes.
    if (lines == shownLines_) return;
    shownLines_ = lines;
    shown_.clear();
    if (track_.canvasWidth < 1 || track_.canvasHeight < 1) return;
    // The canvas is the source's picture; the pictures reaching the filter are that picture
    // scaled, and when fitted to the eye's shape, centred between black bars at its display
    // aspect: each bitmap goes where its part of the canvas went.
    double areaWidth = width_;
    double areaHeight = height_;
    if (track_.canvasAspect > 0) {
        // When the aspects differ by more than half a percent, the drawing area is narrowed or
        // shortened to the canvas's aspect. A 4:3 canvas on 1920x1080 gives a 1440x1080 area, 240
        // pixels in from each side.
        if (areaWidth / areaHeight > track_.canvasAspect * 1.005)
            areaWidth = areaHeight * track_.canvasAspect;
        else if (areaWidth / areaHeight < track_.canvasAspect / 1.005)
            areaHeight = areaWidth / track_.canvasAspect;
    }
    const double offsetX = (width_ - areaWidth) / 2;
    const double offsetY = (height_ - areaHeight) / 2;
    // Converts canvas units to output pixels: a 720x480 canvas in that area scales by 2 across and
    // 2.25 down.
    const double sx = areaWidth / track_.canvasWidth;
    const double sy = areaHeight / track_.canvasHeight;
    for (const std::size_t index : lines) {
        for (const SubtitleBitmap& bitmap : track_.lines[index].bitmaps) {
            // floor on the near edges and ceil on the far ones make the box cover every pixel the
            // bitmap touches, clipped to the picture.
            const int left = std::clamp(static_cast<int>(std::floor(offsetX + bitmap.x * sx)), 0, width_);
            const int top = std::clamp(static_cast<int>(std::floor(offsetY + bitmap.y * sy)), 0, height_);
            const int right =
                std::clamp(static_cast<int>(std::ceil(offsetX + (bitmap.x + bitmap.width) * sx)), 0, width_);
            const int bottom =
                std::clamp(static_cast<int>(std::ceil(offsetY + (bitmap.y + bitmap.height) * sy)), 0, height_);
            if (right <= left || bottom <= top) continue;
            Canvas canvas;
            canvas.reset(left, top, right - left, bottom - top);
            for (int y = top; y < bottom; ++y) {
                // Nearest sample: the centre of each output pixel is taken back onto the canvas
                // and into the bitmap, clamped to the bitmap's edges so that rounding at the
                // borders never reads outside it.
                const int from =
                    std::clamp(static_cast<int>((y + 0.5 - offsetY) / sy) - bitmap.y, 0, bitmap.height - 1);
                for (int x = left; x < right; ++x) {
                    const int column =
                        std::clamp(static_cast<int>((x + 0.5 - offsetX) / sx) - bitmap.x, 0, bitmap.width - 1);
                    const std::uint32_t argb = bitmap.rgba[static_cast<std::size_t>(from) * bitmap.width + column];
                    // The palette value is 0xAARRGGBB: alpha in the top byte, then red, green and
                    // blue.
                    const float a = static_cast<float>(argb >> 24) / 255.0f;
                    if (a <= 0.0f) continue;
                    canvas.over(static_cast<std::size_t>(y - top) * canvas.width + (x - left),
                                static_cast<float>((argb >> 16) & 0xFF), static_cast<float>((argb >> 8) & 0xFF),
                                static_cast<float>(argb & 0xFF), a);
                }
            }
            shown_.push_back(canvas.toOverlay());
        }
    }
}

}  // namespace kalo::converter
