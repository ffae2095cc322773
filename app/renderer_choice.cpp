#include "app/renderer_choice.h"

#include <SDL_opengl.h>

#include <algorithm>
#include <cctype>
#include <iostream>

namespace {

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The GL_RENDERER string of an OpenGL renderer (its context is current right after it was
// made); empty for any other kind of renderer.
std::string openGlRendererOf(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    SDL_zero(info);
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return "";
    if (std::string(info.name).rfind("opengl", 0) != 0) return "";
    using GetString = const GLubyte*(APIENTRY*)(GLenum);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString || !SDL_GL_GetCurrentContext()) return "";
    const GLubyte* name = getString(GL_RENDERER);
    return name ? reinterpret_cast<const char*>(name) : "";
}

}  // namespace

bool isSoftwareRasterizer(const std::string& openGlRenderer) {
    const std::string name = lowerCase(openGlRenderer);
    for (const char* software :
         {"llvmpipe", "softpipe", "software rasterizer", "swrast", "gdi generic", "basic render driver"}) {
        if (name.find(software) != std::string::npos) return true;
    }
    return false;
}

SDL_Renderer* createMainRenderer(SDL_Window* window) {
    const Uint32 accelerated = SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC;
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, accelerated);
    if (!renderer) return nullptr;
    const char* chosenDriver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (chosenDriver && *chosenDriver) return renderer;
    const std::string rasterizer = openGlRendererOf(renderer);
    if (!isSoftwareRasterizer(rasterizer)) return renderer;

    // Nothing was drawn yet, so no shader was compiled: dropping the emulated GPU costs
    // little. Without the hint, SDL would show the software picture through OpenGL again.
    SDL_DestroyRenderer(renderer);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_PRESENTVSYNC);
    if (renderer) {
        std::cout << "No graphics hardware (" << rasterizer << "): the window is drawn in software" << std::endl;
        return renderer;
    }
    return SDL_CreateRenderer(window, -1, accelerated);
}
