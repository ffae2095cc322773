#pragma once
// The view button at the right end of the preview's control strip: shows the name of the
// view the preview is in ("2D", "红蓝 3D", "左右 3D", "深度图", from "PARAM_PLAYBUTTON") and
// hands a press inside to its callback, which moves on to the next view.
#include <SDL.h>
#include <SDL_ttf.h>

#include <glm/vec2.hpp>
#include <memory>
#include <string>

#include "player/preview_view.h"
#include "widgets/button_base.h"
#include "widgets/text_base.h"

class PreviewViewButton : public ButtonBase {
public:
    static constexpr int width = 96;
    static constexpr int height = 30;
    static constexpr int pointSize = 14;

    PreviewViewButton(SDL_Renderer* renderer, glm::ivec2 position, PreviewView view);
    ~PreviewViewButton() override;

    void render() override;
    void setPosition(glm::ivec2 position) override;
    // The label follows the view.
    void showView(PreviewView view);

    PreviewView shown = PreviewView::Flat;
    std::string label;  // UTF-8, what the button says now

private:
    void placeLabel();

    TTF_Font* font = nullptr;  // from the font cache
    std::shared_ptr<pureText> text;
};
