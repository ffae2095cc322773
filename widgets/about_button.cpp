/*
 * Defines the list-entry button that slides from a start point into place, and the About button
 * built on it that opens a modal information box when pressed. While its slide is active,
 * listOfComButton::render steps it each frame and writes the truncated point into the hit
 * rectangle. AboutButton keeps the fill and label but skips the slide. A press inside it rebuilds
 * the text from the version constants and the configured rights notice before showing the box.
 */
#include "widgets/about_button.h"

#include <sstream>

#include "config/json_base.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "widgets/fill_rect.h"

// AnimationFactory::create leaves the slide inactive, with current at (0, 0), so the entry stays
// at `position` until an owner calls restart on `slide`.
listOfComButton::listOfComButton(SDL_Renderer* renderer_, glm::ivec2 size, glm::ivec2 position, glm::ivec2 startPoint)
    : ButtonBase(renderer_, size, position),
      slide(AnimationFactory::create(renderer_, {float(startPoint.x), float(startPoint.y)},
                                     {float(position.x), float(position.y)}, slideSpeed)) {}

void listOfComButton::render() {
    if (!visible) return;
    // Moving the hit rectangle itself, not only the drawing, keeps presses aimed at where the
    // entry is drawn in mid-slide.
    if (slide->active) {
        const glm::vec2 point = slide->step();
        rect.x = static_cast<int>(point.x);
        rect.y = static_cast<int>(point.y);
    }
    fillRect(renderer, rect, active ? selectedFillColor : fillColor);
    if (label) {
        // The label is moved every frame, so it follows the rectangle through the slide.
        label->setPosition({rect.x, rect.y});
        label->draw();
    }
}

// The base sets `active` and fires the callback only for a point strictly inside the rectangle.
bool listOfComButton::onPress(glm::ivec2 point) { return ButtonBase::onPress(point); }

const std::type_info& listOfComButton::typeId() const { return typeid(listOfComButton*); }

// Both texts are read from the configuration once, here; later changes to it are not seen.
AboutButton::AboutButton(SDL_Renderer* renderer_, glm::ivec2 size, glm::ivec2 position, glm::ivec2 startPoint)
    : listOfComButton(renderer_, size, position, startPoint),
      closeLabel(otherText("KALO_CLOSE")),
      aboutTitle(otherText("KALO_ABOUT_TITLE")) {}

std::shared_ptr<AboutButton> AboutButton::create(SDL_Renderer* renderer, glm::ivec2 size, glm::ivec2 position,
                                                 glm::ivec2 startPoint) {
    return std::shared_ptr<AboutButton>(new AboutButton(renderer, size, position, startPoint));
}

void AboutButton::showAbout() {
    // The version belongs to the program, not to the configuration.
    std::wostringstream version;
    // With the constants 1, 2 and 0 this gives "1.2.0".
    version << versionMajor << L'.' << versionMinor << L'.' << versionPatch;
    const std::wstring message = L"版本信息: " + version.str() + L"\n" + L"版权信息: " +
                                 uiConfig->getWString("PARAM_OTHER", "KALO_COPYRIGHT") + L"\n";
    // The text is kept in a member as UTF-8 before it is copied into the request.
    aboutText = kalo::wideToUtf8(message);

    kalo::platform::MessageBoxRequest request;
    request.kind = kalo::platform::MessageBoxKind::Information;
    request.title = aboutTitle;
    request.text = aboutText;
    request.buttons.push_back({closeButtonId, closeLabel, false, false});
    // The answer does not matter: the close button and the window's close control both just
    // end the box. A box that could not be shown has been reported by the box itself.
    kalo::platform::showMessageBox(request);
}

// Unlike the base, this neither steps the slide nor moves the label, so the label draws wherever
// its owner put it.
void AboutButton::render() {
    if (!visible) return;
    fillRect(renderer, rect, fillColor);
    if (label) label->draw();
}

// Instead of firing a callback, the press opens the box; `active` stays true until onRelease
// clears it.
bool AboutButton::onPress(glm::ivec2 point) {
    if (!isInside(point)) {
        active = false;
        return false;
    }
    active = true;
    showAbout();
    return true;
}

const std::type_info& AboutButton::typeId() const { return typeid(AboutButton*); }
