/*
 * Holds one line of text as a texture. The constructor and setText both go through rebuildTexture,
 * which renders the UTF-8 text in the ink colour from textInk and hands the surface to
 * replaceTexture, which sets the texture and the rect size. draw only copies the texture each
 * frame.
 */
#include "widgets/text_base.h"

#include <utility>

#include "widgets/fill_rect.h"
#include "widgets/text_ink.h"

TextBase::TextBase(TTF_Font* font_, SDL_Renderer* renderer_, SDL_Color color_, std::string text_, glm::ivec2 position)
    : font(font_), renderer(renderer_), rect{position.x, position.y, 0, 0}, color(color_), text(std::move(text_)) {
    rebuildTexture();
}

TextBase::~TextBase() {
    if (texture) SDL_DestroyTexture(texture);
}

std::shared_ptr<TextBase> TextBase::create(TTF_Font* font, SDL_Renderer* renderer, SDL_Color color, std::string text,
                                           glm::ivec2 position) {
    return std::shared_ptr<TextBase>(new TextBase(font, renderer, color, std::move(text), position));
}

std::shared_ptr<pureText> pureText::create(TTF_Font* font, SDL_Renderer* renderer, SDL_Color color, std::string text,
                                           glm::ivec2 position) {
    return std::shared_ptr<pureText>(new pureText(font, renderer, color, std::move(text), position));
}

void TextBase::setPosition(glm::ivec2 position) {
    rect.x = position.x;
    rect.y = position.y;
}

void TextBase::setText(const std::string& newText) {
    text = newText;
    rebuildTexture();
}

void TextBase::draw() const { copyTexture(renderer, texture, rect); }

void TextBase::rebuildTexture() {
    // A single space stands in for empty text.
    const char* shown = text.empty() ? " " : text.c_str();
    // With no font there is no surface, and replaceTexture then leaves the text without a texture.
    SDL_Surface* surface = font ? TTF_RenderUTF8_Blended(font, shown, textInk(color)) : nullptr;
    replaceTexture(renderer, surface, texture, rect);
}
