// The thumbnail: the still at a fifth of the source, and the still in the chosen view.
//
// The picture at a fifth of the frames is found as an exact seek finds it: the demuxer moves
// to the key frame before it, and the decoder decodes forward without showing anything until
// the picture at (or first after) that frame's time. A short clip with one key frame per few
// hundred pictures would otherwise show its first picture, black for a fade-in. The capture
// stays paused throughout: the restarted decoder shows that picture and then waits, so the
// picture taken is that one and never a later one. The decoding runs on the engine's
// threads; the main thread only starts it and later takes the picture.
#include <algorithm>
#include <cstdio>

extern "C" {
#include <libavutil/frame.h>
}

#include "media/av_handles.h"
#include "player/ffmpeg_helper.h"
#include "player/look_graphs.h"
#include "player/media_source.h"
#include "player/playback.h"
#include "player/preview_textures.h"
#include "player/preview_views.h"
#include "player/shown_pictures.h"

void FFmpegHelper::beginThumbnail(SDL_Renderer* renderer) {
    thumbnail_ = ThumbnailCapture::Failed;
    if (!opened_) return;
    // The still is first taken in 2D, at the source's size; refreshStill turns it into the
    // chosen view afterwards.
    textures_->prepareStill(renderer, decoderWidth(), decoderHeight(), bt709());
    playback_->flags().paused = true;
    seek(0.2f);
    exactSeek_ = true;
    syncPosition();
    thumbnailStartedAt_ = SDL_GetTicks();
    thumbnail_ = ThumbnailCapture::Waiting;
}

// No clock here: the window goes on while the picture is decoded, so a busy machine that
// takes longer only shows the thumbnail later. Only a wait that holds the main thread
// (finishThumbnail with a time) gives up.
bool FFmpegHelper::thumbnailSettled() const {
    if (thumbnail_ != ThumbnailCapture::Waiting) return false;
    const PlaybackFlags& flags = playback_->flags();
    return flags.showedPicture || flags.ended || flags.decoderState == ThreadState::Stopped;
}

FFmpegHelper::ThumbnailCapture FFmpegHelper::finishThumbnail(std::uint32_t waitMs) {
    if (thumbnail_ != ThumbnailCapture::Waiting) return thumbnail_;
    const Uint32 elapsed = SDL_GetTicks() - thumbnailStartedAt_;
    const Uint32 left = elapsed >= thumbnailWaitMs_ ? 0 : thumbnailWaitMs_ - elapsed;
    const bool captured = waitForPicture(std::min<std::uint32_t>(waitMs, left));
    const bool boundPassed = waitMs > 0 && SDL_GetTicks() - thumbnailStartedAt_ >= thumbnailWaitMs_;
    if (!captured && !thumbnailSettled() && !boundPassed) return thumbnail_;

    // The still shows the source as the conversion will see it (fields woven, an HDR
    // source tone-mapped), without the look: a look is the user's choice for the output.
    kalo::FramePtr conditioned = kalo::makeFrame();
    if (captured && conditioned && pictures_->refDecoded(conditioned.get()) && !looks_->condition(conditioned.get())) {
        av_frame_unref(conditioned.get());
    }
    AVFrame* own = conditioned && conditioned->data[0] ? conditioned.get() : nullptr;
    const ViewRequest request = pictures_->viewRequest();
    bool uploaded = false;
    pictures_->withUploadable(captured, own, [&](const AVFrame* upload) {
        textures_->updateStill(upload, bt709());
        // Kept for the still's 3D views.
        views_->keepStill(upload, request);
        uploaded = upload != nullptr;
    });
    if (!uploaded) {
        std::printf("No picture for the thumbnail within %u ms\n", thumbnailWaitMs_);
        std::fflush(stdout);
    }

    // Back to the first frame; the preview shows nothing until that picture is decoded.
    forgetPictureOnRestart_ = true;
    seek(0.0f);
    syncPosition();
    forgetPictureOnRestart_ = false;
    playback_->flags().paused = true;
    thumbnail_ = uploaded && textures_->still() ? ThumbnailCapture::Captured : ThumbnailCapture::Failed;
    return thumbnail_;
}

bool FFmpegHelper::captureThumbnail(SDL_Renderer* renderer) {
    beginThumbnail(renderer);
    return finishThumbnail(thumbnailWaitMs_) == ThumbnailCapture::Captured;
}

SDL_Texture* FFmpegHelper::thumbnailTexture() const { return textures_->still(); }

SDL_Rect FFmpegHelper::stillRect() const { return textures_->stillRect(); }

void FFmpegHelper::refreshStill(SDL_Renderer* renderer) {
    views_->reapJobs(false);
    if (thumbnail_ != ThumbnailCapture::Captured || !renderer) return;
    if (const AVFrame* still = views_->nextStill()) textures_->uploadStill(renderer, still, bt709());
}

bool FFmpegHelper::stillDue() const { return thumbnail_ == ThumbnailCapture::Captured && views_->stillDue(); }
