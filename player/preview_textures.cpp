#include "player/preview_textures.h"

extern "C" {
#include <libavutil/frame.h>
}

#include "player/yuv_decoding.h"

namespace {

SDL_Texture* makeTexture(SDL_Renderer* renderer, SDL_TextureAccess access, int width, int height, bool bt709) {
    const Bt709Decoding decoding(bt709);
    return SDL_CreateTexture(renderer, SDL_PIXELFORMAT_YV12, access, width, height);
}

void upload(SDL_Texture* texture, const SDL_Rect& rect, const AVFrame* picture) {
    SDL_UpdateYUVTexture(texture, &rect, picture->data[0], picture->linesize[0], picture->data[1], picture->linesize[1],
                         picture->data[2], picture->linesize[2]);
}

}  // namespace

PreviewTextures::~PreviewTextures() { destroy(); }

void PreviewTextures::create(SDL_Renderer* renderer, int width, int height, bool bt709) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = renderer ? makeTexture(renderer, SDL_TEXTUREACCESS_STREAMING, width, height, bt709) : nullptr;
    textureRect_ = SDL_Rect{0, 0, width, height};
}

// No texture yet: nothing is drawn until the window creates one.
void PreviewTextures::fit(SDL_Renderer* renderer, int width, int height, bool bt709) {
    if (!texture_ || (textureRect_.w == width && textureRect_.h == height)) return;
    SDL_DestroyTexture(texture_);
    texture_ = makeTexture(renderer, SDL_TEXTUREACCESS_STREAMING, width, height, bt709);
    textureRect_ = SDL_Rect{0, 0, width, height};
}

void PreviewTextures::draw(SDL_Renderer* renderer, const AVFrame* picture, const SDL_Rect& target, int rotation,
                           bool bt709) {
    if (!picture || !texture_) return;
    const Bt709Decoding decoding(bt709, renderer);
    upload(texture_, textureRect_, picture);
    SDL_RenderCopyEx(renderer, texture_, nullptr, &target, rotation, nullptr, SDL_FLIP_NONE);
}

void PreviewTextures::layout(int areaWidth, int areaHeight, DisplaySize shape, int rotation) {
    videoArea_ = SDL_Point{areaWidth, areaHeight};
    if (!(displayScale_ >= 0.0f && displayScale_ <= 1.0f)) displayScale_ = 0.7f;
    destRect_ = computeVideoRect(areaWidth, areaHeight, displayScale_, shape, rotation);
}

SDL_Rect PreviewTextures::viewRect(DisplaySize shape, int rotation) const {
    return computeVideoRect(videoArea_.x, videoArea_.y, displayScale_, shape, rotation);
}

void PreviewTextures::prepareStill(SDL_Renderer* renderer, int width, int height, bool bt709) {
    const bool sized = stillRect_.w == width && stillRect_.h == height;
    if (still_ && !sized) {
        SDL_DestroyTexture(still_);
        still_ = nullptr;
    }
    if (still_ || !renderer) return;
    still_ = makeTexture(renderer, SDL_TEXTUREACCESS_STATIC, width, height, bt709);
    stillRect_ = SDL_Rect{0, 0, width, height};
}

void PreviewTextures::updateStill(const AVFrame* picture, bool bt709) {
    if (!picture || !still_) return;
    const Bt709Decoding decoding(bt709);
    upload(still_, stillRect_, picture);
}

void PreviewTextures::uploadStill(SDL_Renderer* renderer, const AVFrame* picture, bool bt709) {
    if (!picture || !picture->data[0]) return;
    const Bt709Decoding decoding(bt709);
    if (!still_ || stillRect_.w != picture->width || stillRect_.h != picture->height) {
        if (still_) SDL_DestroyTexture(still_);
        still_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_YV12, SDL_TEXTUREACCESS_STATIC, picture->width,
                                   picture->height);
        stillRect_ = SDL_Rect{0, 0, picture->width, picture->height};
    }
    if (!still_) return;
    upload(still_, stillRect_, picture);
}

void PreviewTextures::destroy() {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    if (still_) SDL_DestroyTexture(still_);
    still_ = nullptr;
    stillRect_ = SDL_Rect{0, 0, 0, 0};
}
