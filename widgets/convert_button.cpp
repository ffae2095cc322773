/*
 * Draws the convert and stop buttons: a fill, a label, an optional glyph and, last, a picture
 * covering the rectangle. designRect holds the rectangle from construction or the latest setImage
 * call. resize always scales from that rectangle, so repeated resizes do not compound. setPosition
 * moves the label, the hit rectangle and the glyph together at fixed offsets.
 */
#include "widgets/convert_button.h"

#include "widgets/asset_preload.h"
#include "widgets/design_scale.h"
#include "widgets/fill_rect.h"

namespace {

constexpr float labelOffsetX = 73.0f;
constexpr float labelOffsetY = 18.0f;
constexpr int glyphOffsetX = 35;

// For position (100, 200) the label goes to (173, 218).
glm::ivec2 labelPlace(glm::vec2 position) {
    return {static_cast<int>(position.x + labelOffsetX), static_cast<int>(position.y + labelOffsetY)};
}

}  // namespace

ConvertButton::ConvertButton(SDL_Renderer* renderer_, glm::ivec2 size, glm::ivec2 position)
    : ButtonBase(renderer_, size, position), designRect(rect) {}

ConvertButton::~ConvertButton() {
    if (image) SDL_DestroyTexture(image);
}

void ConvertButton::setText(TTF_Font* font, SDL_Color textColor, glm::vec2 position, const std::string& text) {
    labelFont = font;
    labelPosition = position;
    label = pureText::create(font, renderer, textColor, text, labelPlace(position));
}

void ConvertButton::setImage(const std::string& path) {
    imagePath = path;
    designRect = rect;
    // The old texture is destroyed before loading, so a failed load leaves `image` null and
    // nothing drawn.
    if (image) SDL_DestroyTexture(image);
    image = kalo::loadTexture(renderer, path);
}

void ConvertButton::setGlyph(TTF_Font* font, Uint16 codePoint, SDL_Color glyphColor) {
    // The glyph is placed from the current rectangle; setPosition re-places it later.
    glyph = iconText::create(font, codePoint, renderer, glyphColor, glyphPosition());
}

glm::ivec2 ConvertButton::glyphPosition() const {
    // For rect y = 100 and h = 60, the glyph's top is at 115.
    return {rect.x + glyphOffsetX, static_cast<int>(rect.y + rect.h * 0.25)};
}

void ConvertButton::render() {
    fillRect(renderer, rect, fillColor);
    if (label) label->draw();
    if (glyph) glyph->draw();
    copyTexture(renderer, image, rect);  // over the label and the glyph
}

// Colour changes go to fillColor, which render uses, rather than the base's colour.
void ConvertButton::setColor(SDL_Color newColor) { fillColor = newColor; }

void ConvertButton::setPosition(glm::ivec2 position) {
    labelPosition = position;
    if (label) label->setPosition(labelPlace(position));
    // The base must move the rectangle before glyphPosition reads it.
    ButtonBase::setPosition(position);
    if (glyph) glyph->setPosition(glyphPosition());
}

void ConvertButton::resize(glm::ivec2 windowSize) {
    // Only the size changes; the position, label and glyph stay where they were.
    const glm::ivec2 size = DesignScale::fromConfig().imageButtonSize({designRect.w, designRect.h}, windowSize);
    rect.w = size.x;
    rect.h = size.y;
}
