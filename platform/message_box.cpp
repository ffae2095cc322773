/*
 * Shows message boxes through SDL unless a handler set by setMessageBoxHandler takes them; that
 * handler is copied under the mutex and called outside it. A request without buttons becomes SDL's
 * simple box with one OK button and answers 0. Otherwise each button is mapped to SDL's button
 * data with its id and its Return and Escape default flags, and the pressed button's id is
 * returned. A box that fails to show prints SDL's error to standard output and answers -1.
 */
#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <mutex>

namespace kalo::platform {
namespace {

std::mutex handlerMutex;
MessageBoxHandler scriptedHandler;

// Information, and any value outside the enum, map to SDL's information flag.
Uint32 sdlFlags(MessageBoxKind kind) {
    switch (kind) {
    case MessageBoxKind::Error:
        return SDL_MESSAGEBOX_ERROR;
    case MessageBoxKind::Warning:
        return SDL_MESSAGEBOX_WARNING;
    case MessageBoxKind::Information:
        break;
    }
    return SDL_MESSAGEBOX_INFORMATION;
}

int showWithSdl(const MessageBoxRequest& request) {
    if (request.buttons.empty()) {
        if (SDL_ShowSimpleMessageBox(sdlFlags(request.kind), request.title.c_str(), request.text.c_str(), nullptr) !=
            0) {
            std::printf("Message box failed: %s\n", SDL_GetError());
            return -1;
        }
        return 0;
    }
    std::vector<SDL_MessageBoxButtonData> buttons;
    buttons.reserve(request.buttons.size());
    for (const MessageBoxButton& button : request.buttons) {
        Uint32 flags = 0;
        if (button.returnKeyDefault) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (button.escapeKeyDefault) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        // The button texts point into `request`, which lives until SDL_ShowMessageBox has
        // returned.
        buttons.push_back(SDL_MessageBoxButtonData{flags, button.id, button.text.c_str()});
    }
    SDL_MessageBoxData data;
    SDL_zero(data);
    data.flags = sdlFlags(request.kind);
    data.window = nullptr;
    data.title = request.title.c_str();
    data.message = request.text.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    data.colorScheme = nullptr;
    // Starts at -1, the header's answer for a box closed without pressing a button.
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        std::printf("Message box failed: %s\n", SDL_GetError());
        return -1;
    }
    return pressed;
}

}  // namespace

int showMessageBox(const MessageBoxRequest& request) {
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(handlerMutex);
        handler = scriptedHandler;
    }
    return handler ? handler(request) : showWithSdl(request);
}

// The answer is dropped, since a simple box offers only OK.
void showSimpleMessageBox(MessageBoxKind kind, const std::string& title, const std::string& text) {
    MessageBoxRequest request;
    request.kind = kind;
    request.title = title;
    request.text = text;
    showMessageBox(request);
}

// The replaced handler is moved out and returned, so a test can put it back when it ends.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard<std::mutex> lock(handlerMutex);
    MessageBoxHandler previous = std::move(scriptedHandler);
    scriptedHandler = std::move(handler);
    return previous;
}

}  // namespace kalo::platform
