/*
 * Implements the common button behaviour: a hit rectangle built from position and size, a press
 * that marks the button active and fires its callback, and a release that clears `active`. Hit
 * tests exclude the rectangle's border, and the setters change position, size and colour
 * independently.
 */
#include "widgets/button_base.h"

#include <utility>

#include "widgets/fill_rect.h"

// For rect {10, 10, 20, 20}, (10, 15) misses (dx 0), (11, 15) hits, and (30, 15) misses (dx equals
// w).
bool strictlyInside(const SDL_Rect& rect, glm::ivec2 point) {
    const int dx = point.x - rect.x;
    const int dy = point.y - rect.y;
    return dx > 0 && dx < rect.w && dy > 0 && dy < rect.h;
}

ButtonBase::ButtonBase(SDL_Renderer* renderer_, glm::ivec2 size, glm::ivec2 position)
    : renderer(renderer_), rect{position.x, position.y, size.x, size.y} {}

ButtonBase::~ButtonBase() { callback = nullptr; }

void ButtonBase::render() { fillRect(renderer, rect, active ? activeColor : color); }

bool ButtonBase::onPress(glm::ivec2 point) {
    // A press anywhere else deselects the button, so owners can pass every press to every button.
    if (!isInside(point)) {
        active = false;
        return false;
    }
    active = true;
    // `active` is set before the callback runs, and an empty callback is skipped.
    if (callback) callback();
    return true;
}

// A release anywhere clears the state, even outside the rectangle.
void ButtonBase::onRelease(glm::ivec2 /*point*/) { active = false; }

void ButtonBase::setColor(SDL_Color newColor) { color = newColor; }

void ButtonBase::setCallback(std::function<void()> newCallback) { callback = std::move(newCallback); }

void ButtonBase::setPosition(glm::ivec2 position) {
    rect.x = position.x;
    rect.y = position.y;
}

void ButtonBase::resize(glm::ivec2 size) {
    rect.w = size.x;
    rect.h = size.y;
}

void ButtonBase::setWindowSize(glm::ivec2 size) { windowSize = size; }

bool ButtonBase::isInside(glm::ivec2 point) { return strictlyInside(rect, point); }

bool ButtonBase::isBlocking() { return blocking; }
