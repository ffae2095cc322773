/*
 * Draws a progress bar on SliderBase's state. A background image or colour covers the whole
 * rectangle, the done part runs from the left edge to the knob's x, and an optional text goes on
 * top. setPosition ignores its argument and rebuilds the bar as a strip barHeight tall at the
 * bottom of designRect before calling relayout.
 */
#include "widgets/final_progress_bar.h"

#include <SDL_image.h>

#include <cstdio>

#include "widgets/asset_preload.h"
#include "widgets/fill_rect.h"

namespace {

// An empty path or null renderer returns null silently; a failed load is logged with SDL_image's
// error.
SDL_Texture* loadImage(SDL_Renderer* renderer, const std::string& path) {
    if (path.empty() || !renderer) return nullptr;
    SDL_Texture* texture = kalo::loadTexture(renderer, path);
    if (!texture) std::printf("image not loaded: %s (%s)\n", path.c_str(), IMG_GetError());
    return texture;
}

}  // namespace

FinalProgressBar::FinalProgressBar(SDL_Renderer* renderer_, SDL_Rect rect_) : SliderBase(renderer_, rect_) {}

void FinalProgressBar::setImages(const std::string& barPath, const std::string& backgroundPath) {
    barImagePath = barPath;
    backgroundImagePath = backgroundPath;
    // Both old textures are freed before loading, so a failed load leaves that part drawn with its
    // colour.
    if (barImage) SDL_DestroyTexture(barImage);
    if (backgroundImage) SDL_DestroyTexture(backgroundImage);
    barImage = loadImage(renderer, barImagePath);
    backgroundImage = loadImage(renderer, backgroundImagePath);
}

// With rect.x = 100 and the knob at x = 250 the done part is 150 wide; a knob at the left edge
// gives zero width, which draws nothing.
SDL_Rect FinalProgressBar::doneRect() const { return SDL_Rect{rect.x, rect.y, knobRect.x - rect.x, rect.h}; }

void FinalProgressBar::render() {
    if (backgroundImage) {
        copyTexture(renderer, backgroundImage, rect);
    } else {
        fillRect(renderer, rect, backgroundColor);
    }
    const SDL_Rect done = doneRect();
    if (barImage) {
        copyTexture(renderer, barImage, done);
    } else {
        fillRect(renderer, done, barColor);
    }
    if (text) text->draw();
}

void FinalProgressBar::setPosition(glm::ivec2 /*unused*/) {
    // If barHeight were 10, a designRect at y = 500 and 40 high would give a bar at y = 530.
    rect = SDL_Rect{designRect.x, designRect.y + designRect.h - barHeight, designRect.w, barHeight};
    // The text keeps its fixed x and follows the bar's top.
    if (text) text->setPosition(glm::ivec2(textX, rect.y));
    relayout();
}
