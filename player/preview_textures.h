#pragma once
// What the preview draws with and where: the streaming texture the render step uploads the
// shown picture (or its 3D view) into, the still's texture, and the rectangles they go to.
// Main thread only, so no lock. The textures are planar YUV; `bt709` scopes their creation,
// upload and drawing for a conditioned source (player/yuv_decoding.h).
#include <SDL.h>

extern "C" {
#include <libavutil/rational.h>
}

#include "player/video_layout.h"

struct AVFrame;

class PreviewTextures {
public:
    PreviewTextures() = default;
    ~PreviewTextures();
    PreviewTextures(const PreviewTextures&) = delete;
    PreviewTextures& operator=(const PreviewTextures&) = delete;

    // --- The streaming texture ----------------------------------------------------------
    // Made anew at `width` x `height` on `renderer` (none without a renderer: nothing is
    // drawn until it is made again).
    void create(SDL_Renderer* renderer, int width, int height, bool bt709);
    // Made anew when the picture to upload has another size; never made where there is none.
    void fit(SDL_Renderer* renderer, int width, int height, bool bt709);
    // Uploads `picture` (planar YUV 4:2:0 of the texture's size) and draws it turned by
    // `rotation` into `target`.
    void draw(SDL_Renderer* renderer, const AVFrame* picture, const SDL_Rect& target, int rotation, bool bt709);
    SDL_Texture* texture() const { return texture_; }
    SDL_Rect textureRect() const { return textureRect_; }

    // --- Where the picture goes -----------------------------------------------------------
    // Fits a picture of `shape` into the area (at the display scale, repaired to 0.7 when
    // outside 0..1) and keeps the area for viewRect.
    void layout(int areaWidth, int areaHeight, DisplaySize shape, int rotation);
    SDL_Rect destRect() const { return destRect_; }
    // The rectangle a picture of `shape` (a 3D view's) is drawn into, in the last layout's area.
    SDL_Rect viewRect(DisplaySize shape, int rotation) const;
    void setDisplayScale(float scale) { displayScale_ = scale; }
    float displayScale() const { return displayScale_; }

    // --- The still ------------------------------------------------------------------------
    // A static texture of `width` x `height`, kept when it has that size already.
    void prepareStill(SDL_Renderer* renderer, int width, int height, bool bt709);
    // Uploads `picture` into the still's texture as it is.
    void updateStill(const AVFrame* picture, bool bt709);
    // Uploads `picture`, the texture made anew at its size when it has another.
    void uploadStill(SDL_Renderer* renderer, const AVFrame* picture, bool bt709);
    SDL_Texture* still() const { return still_; }
    SDL_Rect stillRect() const { return stillRect_; }

    // Destroys both textures.
    void destroy();

private:
    SDL_Texture* texture_ = nullptr;  // streaming YV12
    SDL_Rect textureRect_{0, 0, 0, 0};
    SDL_Texture* still_ = nullptr;  // static YV12
    SDL_Rect stillRect_{0, 0, 0, 0};
    SDL_Rect destRect_{0, 0, 0, 0};
    SDL_Point videoArea_{0, 0};  // the area of the last layout
    float displayScale_ = 0.85f;
};
