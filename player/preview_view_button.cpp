#include "player/preview_view_button.h"

#include "config/json_base.h"
#include "widgets/fill_rect.h"
#include "widgets/font_cache.h"

PreviewViewButton::PreviewViewButton(SDL_Renderer* renderer_, glm::ivec2 position, PreviewView view)
    : ButtonBase(renderer_, glm::ivec2(width, height), position) {
    const std::string fontPath = uiConfig ? uiConfig->getString("PARAM_OTHER", "KALO_TITLEBARTEXTFONT") : "";
    if (!fontPath.empty()) font = acquireFont(fontPath, pointSize);
    color = SDL_Color{40, 40, 40, 255};
    activeColor = SDL_Color{90, 90, 90, 255};
    showView(view);
}

PreviewViewButton::~PreviewViewButton() {
    text.reset();  // before the font it was rendered with
    if (font) releaseFont(font);
}

void PreviewViewButton::showView(PreviewView view) {
    shown = view;
    const char* key = previewViewTextKey(view);
    label = uiConfig ? uiConfig->getString("PARAM_PLAYBUTTON", key) : key;
    if (!text) {
        text = pureText::create(font, renderer, SDL_Color{255, 255, 255, 255}, label, {rect.x, rect.y});
    } else {
        text->setText(label);
    }
    placeLabel();
}

void PreviewViewButton::placeLabel() {
    if (text) text->setPosition({rect.x + (rect.w - text->rect.w) / 2, rect.y + (rect.h - text->rect.h) / 2});
}

void PreviewViewButton::setPosition(glm::ivec2 position) {
    ButtonBase::setPosition(position);
    placeLabel();
}

void PreviewViewButton::render() {
    fillRect(renderer, rect, active ? activeColor : color);
    SDL_SetRenderDrawColor(renderer, 160, 160, 160, 255);
    if (hasArea(rect)) SDL_RenderDrawRect(renderer, &rect);
    if (text) text->draw();
}
