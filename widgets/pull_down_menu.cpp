/*
 * Builds the pull-down menu widget: a header made of three image slices spread across the menu
 * rect, and one row per added option whose position comes from a time-paced slide animation.
 * Pointer motion arrives through isInside, which sets the hover state of the header and rows and
 * keeps `blocking` equal to `expanded`. Presses arrive through onPress: on a closed header a press
 * opens the list, and on an open list it closes the list and picks the row under the point. The
 * owner sets `enabled` before each press, and showSelection changes the selection without calling
 * onSelect.
 */
#include "widgets/pull_down_menu.h"

#include <algorithm>
#include <iostream>
#include <utility>

#include "widgets/asset_preload.h"
#include "widgets/fill_rect.h"

namespace {

// A missing slice gives 0, so the layout still works without it and that slice takes no width.
int naturalWidth(SDL_Texture* texture) {
    int width = 0;
    if (texture) SDL_QueryTexture(texture, nullptr, nullptr, &width, nullptr);
    return width;
}

// Blending is turned on so that the alpha modulation in drawSlice can fade the header; a failed
// load returns null, which the constructor reports.
SDL_Texture* loadSlice(SDL_Renderer* renderer, const char* path) {
    SDL_Texture* texture = kalo::loadTexture(renderer, path);
    if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

// The alpha mod stays on the texture, so it is set on every draw: 64 under the pointer, 255
// otherwise.
void drawSlice(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect& rect, Uint8 alpha) {
    if (!texture) return;
    SDL_SetTextureAlphaMod(texture, alpha);
    copyTexture(renderer, texture, rect);
}

}  // namespace

// --- rows --------------------------------------------------------------------------------

PullDownMenu::PullDownOption::PullDownOption(SDL_Renderer* renderer_, glm::ivec2 size, glm::ivec2 menuPosition,
                                             std::string text_, int32_t index_, TTF_Font* font, OptionColors colors_)
    : ButtonBase(renderer_, size, {0, 0}),
      text(std::move(text_)),
      index(index_),
      origin(menuPosition),
      colors(colors_) {
    // The top is the row height plus 15 below the menu's y, and rows sit one pixel apart. For a
    // menu at y 40 with rows 30 high, top = 85 and row 2 stops at 85 + 2 * 31 = 147.
    const float top = float(menuPosition.y + size.y + 15);
    slide = AnimationFactory::create(renderer, {float(menuPosition.x), top},
                                     {float(menuPosition.x), top + float(index * (size.y + 1))}, slideSpeed);
    label = pureText::create(font, renderer, {0, 0, 0, 255}, text, {0, 0});
}

void PullDownMenu::PullDownOption::restartSlide() {
    slide->restart();
    slideStartedAt = SDL_GetTicks();
    slideFrames = 0;
}

void PullDownMenu::PullDownOption::render() {
    // Catches up in whole frames. At 250 ms after a restart, due = 250 * 60 / 1000 = 15, so a slow
    // frame steps several times, and stepping stops once the slide is no longer active.
    const Uint32 due = (SDL_GetTicks() - slideStartedAt) * framesPerSecond / 1000;
    while (slideFrames < due && slide->active) {
        slide->step();
        ++slideFrames;
    }
    rect.x = static_cast<int>(slide->current.x);
    rect.y = static_cast<int>(slide->current.y);

    // Hover takes precedence over selection when a row is both.
    fillRect(renderer, rect, hovered ? colors.hover : selected ? colors.selected : colors.normal);
    label->setPosition({rect.x, rect.y});
    label->draw();
}

// --- menu --------------------------------------------------------------------------------

PullDownMenu::PullDownMenu(SDL_Renderer* renderer_, glm::ivec2 size, glm::ivec2 position, glm::ivec2 optionSize_,
                           TTF_Font* font_)
    : ButtonBase(renderer_, size, position), font(font_), optionSize(optionSize_) {
    // After loading, layoutSlices widens rect if the slices need more room than it gives.
    left = loadSlice(renderer, leftImage);
    middle = loadSlice(renderer, middleImage);
    right = loadSlice(renderer, rightImage);
    if (!left || !middle || !right) std::cout << "Error when load button texture" << std::endl;
    // Starts empty and is inset 5 and 2 pixels from the menu's top-left.
    header = pureText::create(font, renderer, {0, 0, 0, 255}, "", {position.x + 5, position.y + 2});
    layoutSlices();
}

PullDownMenu::~PullDownMenu() {
    for (SDL_Texture* slice : {left, middle, right})
        if (slice) SDL_DestroyTexture(slice);
}

std::shared_ptr<PullDownMenu> PullDownMenu::create(SDL_Renderer* renderer, glm::ivec2 size, glm::ivec2 position,
                                                   glm::ivec2 optionSize, TTF_Font* font) {
    return std::shared_ptr<PullDownMenu>(new PullDownMenu(renderer, size, position, optionSize, font));
}

// With natural widths 10, 4 and 10 and rect.w 100, the middle slice is stretched to 80 at x + 10
// and the right slice sits at x + 90. A rect.w of 20 is widened to 24.
void PullDownMenu::layoutSlices() {
    const int leftWidth = naturalWidth(left);
    const int middleWidth = naturalWidth(middle);
    const int rightWidth = naturalWidth(right);
    rect.w = std::max(rect.w, leftWidth + middleWidth + rightWidth);
    leftRect = {rect.x, rect.y, leftWidth, rect.h};
    middleRect = {rect.x + leftWidth, rect.y, rect.w - leftWidth - rightWidth, rect.h};
    rightRect = {rect.x + rect.w - rightWidth, rect.y, rightWidth, rect.h};
}

void PullDownMenu::addOption(const std::string& text) {
    // The row's index is the count before adding, so rows are numbered in the order added; the
    // slide path is fixed here from the menu position at this moment.
    options.push_back(std::make_shared<PullDownOption>(renderer, optionSize, glm::ivec2{rect.x, rect.y}, text,
                                                       static_cast<int32_t>(options.size()), font, optionColors));
}

void PullDownMenu::showSelection(uint8_t index) {
    // Checked against the real row count, since any uint8_t is accepted.
    if (index >= options.size()) return;
    for (auto& option : options) option->selected = false;
    selectedIndex = index;
    options[index]->selected = true;
    header->setText(options[index]->text);
}

void PullDownMenu::render() {
    // Only a closed header fades: an open list keeps it solid above the rows.
    const Uint8 alpha = hovered && !expanded ? hoverAlpha : 255;
    drawSlice(renderer, left, leftRect, alpha);
    drawSlice(renderer, middle, middleRect, alpha);
    drawSlice(renderer, right, rightRect, alpha);
    header->draw();
    if (!expanded) return;
    for (auto& option : options) option->render();
}

bool PullDownMenu::onPress(glm::ivec2 point) {
    // `active` records whether the press hit the header, whatever branch follows.
    const bool hit = strictlyInside(rect, point);
    active = hit;
    if (!enabled) {
        // The source went away while the list was open: close it rather than leave a list
        // that no press can close and that blocks the hover walk for good.
        expanded = false;
        blocking = false;
        return hit;
    }
    // Every row loses its mark, and each row that accepts the point becomes the selection and is
    // reported; if rows overlap, the last of them wins.
    if (expanded) {
        for (std::size_t i = 0; i < options.size(); ++i) {
            options[i]->selected = false;
            if (options[i]->onPress(point)) {
                selectedIndex = static_cast<uint8_t>(i);
                if (onSelect) onSelect(static_cast<unsigned char>(i));
            }
        }
        // Restores the mark, so a press outside every row keeps the earlier selection; with no
        // rows this is skipped.
        if (selectedIndex < options.size()) {
            options[selectedIndex]->selected = true;
            header->setText(options[selectedIndex]->text);
        }
        // Any press closes an open list and is taken, even one outside the menu.
        expanded = false;
        blocking = false;
        return true;
    }
    if (hit) {
        expanded = true;
        blocking = true;
        // Each opening drops the rows again from the top.
        for (auto& option : options) option->restartSlide();
        return true;
    }
    // A closed menu that was missed leaves the press to other widgets.
    return false;
}

void PullDownMenu::setPosition(glm::ivec2 position) {
    ButtonBase::setPosition(position);
    layoutSlices();
}

void PullDownMenu::resize(glm::ivec2 size) {
    ButtonBase::resize(size);
    layoutSlices();
}

bool PullDownMenu::isInside(glm::ivec2 point) {
    // The header shows hover only while closed; rows update their hover even when hidden, and
    // `blocking` follows `expanded` so an open list keeps holding the pointer.
    hovered = !expanded && strictlyInside(rect, point);
    if (!expanded) active = hovered;
    for (auto& option : options) option->hovered = option->isInside(point);
    blocking = expanded;
    return false;
}
