#pragma once
// Conditioned pictures are BT.709 in TV range whatever their size, but SDL decodes a YUV
// texture of up to 576 lines as BT.601 unless told otherwise: a DVD would show the hues
// its conversion does not have. SDL's choice is one process-wide mode that each renderer
// reads at its own moment (OpenGL when the texture is created, the software renderer when
// it is updated, Direct3D and OpenGL ES when it draws), so the preview's texture is
// created, updated and drawn, the drawing flushed, inside this scope, and the mode is then
// given back for every other texture. The still at 20 % is conditioned too, and treated the
// same way.
#include <SDL.h>

class Bt709Decoding {
public:
    explicit Bt709Decoding(bool wanted, SDL_Renderer* flushedAtEnd = nullptr)
        : active_(wanted), renderer_(flushedAtEnd), previous_(SDL_GetYUVConversionMode()) {
        if (active_) SDL_SetYUVConversionMode(SDL_YUV_CONVERSION_BT709);
    }
    ~Bt709Decoding() {
        if (!active_) return;
        if (renderer_) SDL_RenderFlush(renderer_);
        SDL_SetYUVConversionMode(previous_);
    }
    Bt709Decoding(const Bt709Decoding&) = delete;
    Bt709Decoding& operator=(const Bt709Decoding&) = delete;

private:
    bool active_;
    SDL_Renderer* renderer_;
    SDL_YUV_CONVERSION_MODE previous_;
};
