#include "player/preview_button.h"

#include <algorithm>
#include <cstdio>

#include "config/json_base.h"
#include "player/yuv_decoding.h"
#include "widgets/asset_preload.h"

SDL_Rect thumbnailRect(SDL_Rect button, DisplaySize picture, int rotation) {
    if (!(picture.width > 0.0f && picture.height > 0.0f)) return SDL_Rect{button.x, button.y, 0, 0};
    const float dw = picture.width;
    const float dh = picture.height;
    const int tw = static_cast<int>(dw / dh * static_cast<float>(button.h));
    if (rotation != 90 && rotation != 270) {
        return SDL_Rect{button.x + (button.w - tw) / 2, button.y, tw, button.h};
    }
    const float l = dh / dw;
    const int th = static_cast<int>(static_cast<float>(button.h) * l);
    const int turnedWidth = static_cast<int>(static_cast<float>(tw) * l);
    return SDL_Rect{button.x + (button.w - turnedWidth) / 2, (button.h - th) / 2 + button.y, turnedWidth, th};
}

PreviewButton::PreviewButton(SDL_Renderer* renderer_, glm::ivec2 size, glm::ivec2 position,
                             std::shared_ptr<FFmpegHelper> engine_, const std::string& hoverImagePath,
                             OpenCallback onOpen_)
    : ButtonBase(renderer_, size, position), engine(std::move(engine_)), onOpen(std::move(onOpen_)) {
    hoverImage = renderer && !hoverImagePath.empty() ? kalo::loadTexture(renderer, hoverImagePath) : nullptr;
    int imageWidth = 0;
    int imageHeight = 0;
    if (!hoverImage || SDL_QueryTexture(hoverImage, nullptr, nullptr, &imageWidth, &imageHeight) != 0) {
        std::printf("Cannot read the texture info\n");
        std::fflush(stdout);
    }
    hoverRect =
        SDL_Rect{rect.x + rect.w / 2 - imageWidth / 2, rect.y + rect.h / 2 - imageHeight / 2, imageWidth, imageHeight};
}

PreviewButton::~PreviewButton() {
    if (hoverImage) SDL_DestroyTexture(hoverImage);
}

SDL_Rect stillViewRect(SDL_Rect still, int sourceWidth, int sourceHeight, SDL_Rect view) {
    if (view.w <= 0 || view.h <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return still;
    if (view.w == sourceWidth && view.h == sourceHeight) return still;
    // Each pixel of the view is as wide as the source's are in `still`.
    const double pixelWidth = static_cast<double>(still.w) / sourceWidth;
    const double pixelHeight = static_cast<double>(still.h) / sourceHeight;
    const double width = view.w * pixelWidth;
    const double height = view.h * pixelHeight;
    const double fit = std::min(static_cast<double>(still.w) / width, static_cast<double>(still.h) / height);
    const int w = static_cast<int>(width * fit);
    const int h = static_cast<int>(height * fit);
    return SDL_Rect{still.x + (still.w - w) / 2, still.y + (still.h - h) / 2, w, h};
}

void PreviewButton::render() {
    if (!engine || !engine->opened()) return;
    if (engine->thumbnailSettled()) takeThumbnail(0);
    if (thumbImage) {
        // In the view the preview shows; the texture is re-created when the view's size
        // differs, so it is taken afresh.
        engine->refreshStill(renderer);
        thumbImage = engine->thumbnailTexture();
    }
    if (thumbImage) {
        // The still is conditioned like the preview's pictures (BT.709 whatever its size).
        const Bt709Decoding decoding(!engine->conditioning().empty(), renderer);
        const SDL_Rect drawn =
            stillViewRect(thumbRect, engine->decoderWidth(), engine->decoderHeight(), engine->stillRect());
        SDL_RenderCopyEx(renderer, thumbImage, nullptr, &drawn, engine->rotation(), nullptr, SDL_FLIP_NONE);
    }
    if (hoverShown && hoverImage) SDL_RenderCopy(renderer, hoverImage, nullptr, &hoverRect);
}

bool PreviewButton::onPress(glm::ivec2 point) {
    if (!engine || !engine->opened()) return false;
    if (!strictlyInside(rect, point)) {
        active = false;
        return false;
    }
    active = true;
    takeThumbnail(engine->thumbnailWaitMs());
    if (onOpen) {
        const std::string scene = uiConfig ? uiConfig->getString("PARAM_OTHER", "SCENE_NAME_PLAYER") : "";
        onOpen(scene, glm::ivec2(previewWidth, previewHeight));
    }
    return true;
}

void PreviewButton::setPosition(glm::ivec2 /*position*/) {}

bool PreviewButton::isInside(glm::ivec2 point) {
    if (!engine || !engine->opened()) return false;
    const bool inside = strictlyInside(rect, point);
    active = inside;
    hoverShown = inside;
    return inside;
}

void PreviewButton::makeThumbnail() {
    startThumbnail();
    if (engine) takeThumbnail(engine->thumbnailWaitMs());
}

void PreviewButton::startThumbnail() {
    thumbImage = nullptr;
    if (!engine) return;
    thumbRect = thumbnailRect(rect, engine->pictureShape(), engine->rotation());
    if (engine->opened()) engine->beginThumbnail(renderer);
}

bool PreviewButton::thumbnailDue() const { return engine && (engine->thumbnailSettled() || engine->stillDue()); }

void PreviewButton::takeThumbnail(std::uint32_t waitMs) {
    if (engine->thumbnailCapture() != FFmpegHelper::ThumbnailCapture::Waiting) return;
    const bool captured = engine->finishThumbnail(waitMs) == FFmpegHelper::ThumbnailCapture::Captured;
    // A texture that never received a picture would show whatever its memory held.
    thumbImage = captured ? engine->thumbnailTexture() : nullptr;
}
