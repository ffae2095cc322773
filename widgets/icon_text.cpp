/*
 * Renders one icon-font code unit into an owned texture at construction and again on each setFont
 * call, keeping the position. replaceTexture sizes the rectangle to the texture, or to 0 x 0 with
 * no font or a failed render, and draw then shows nothing.
 */
#include "widgets/icon_text.h"

#include "widgets/fill_rect.h"
#include "widgets/text_ink.h"

iconText::iconText(TTF_Font* font_, Uint16 codePoint_, SDL_Renderer* renderer_, SDL_Color color_, glm::ivec2 position)
    : codePoint(codePoint_), font(font_), renderer(renderer_), rect{position.x, position.y, 0, 0}, color(color_) {
    rebuildTexture();
}

iconText::~iconText() {
    if (texture) SDL_DestroyTexture(texture);
}

std::shared_ptr<iconText> iconText::create(TTF_Font* font, Uint16 codePoint, SDL_Renderer* renderer, SDL_Color color,
                                           glm::ivec2 position) {
    return std::shared_ptr<iconText>(new iconText(font, codePoint, renderer, color, position));
}

void iconText::setPosition(glm::ivec2 position) {
    rect.x = position.x;
    rect.y = position.y;
}

void iconText::setFont(TTF_Font* newFont) {
    font = newFont;
    rebuildTexture();
}

void iconText::draw() const { copyTexture(renderer, texture, rect); }

void iconText::rebuildTexture() {
    // TTF_RenderUNICODE_Blended takes a zero-terminated UTF-16 string, here one unit long.
    const Uint16 glyph[2] = {codePoint, 0};
    // A null font skips rendering, so replaceTexture clears the old texture and size.
    SDL_Surface* surface = font ? TTF_RenderUNICODE_Blended(font, glyph, textInk(color)) : nullptr;
    replaceTexture(renderer, surface, texture, rect);
}
