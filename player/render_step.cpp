// Presentation and playback control on the main thread: the render step, the position
// step that applies seeks, seek, replay, pause and the thumbnail capture.
#include <algorithm>
#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "media/av_handles.h"
#include "player/ffmpeg_helper.h"
#include "player/yuv_decoding.h"

namespace {

bool isUploadableFormat(int format) { return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P; }

// A picture of its own, with the pixels of `source`.
int copyPicture(AVFrame* copy, const AVFrame* source) {
    av_frame_unref(copy);
    copy->format = source->format;
    copy->width = source->width;
    copy->height = source->height;
    int result = av_frame_get_buffer(copy, 0);
    if (result >= 0) result = av_frame_copy(copy, source);
    if (result >= 0) result = av_frame_copy_props(copy, source);
    return result;
}

}  // namespace

void FFmpegHelper::renderFrame(SDL_Renderer** renderer, SDL_Rect*, SDL_Texture*) {
    if (!renderer || !*renderer || !opened) return;
    if (!ended) {
        syncPosition();
    } else if (endedCallback) {
        endedCallback();
    }

    // A new look on a picture that will not be decoded again (paused, or the end) is
    // applied here; while the decoder plays, its next picture comes filtered within a frame.
    const bool decoderPlaying = !paused && !ended && decoderState == ThreadState::Running;
    if (showsFiltered(activeFilter) && !decoderPlaying) refilterCurrentPicture("error of create filter image\n");
    // The same for the 3D view, whose depth work then runs on a thread of its own.
    if (shownView != PreviewView::Flat && !decoderPlaying) refreshPausedView();
    reapViewJobs(false);

    SDL_LockMutex(mutex);
    // A 3D view is shown from its first picture on; until then (just chosen) the picture in
    // 2D. The texture takes the size of what is shown: a full-size layout is larger.
    const bool inView = shownView != PreviewView::Flat && viewFrame->data[0];
    AVFrame* upload = nullptr;
    SDL_Rect target = destRect;
    if (inView) {
        fitTexture(*renderer, viewFrame->width, viewFrame->height);
        upload = viewFrame;
        target = viewRect(viewFrame->width, viewFrame->height);
    } else if (frame && frame->data[0]) {
        fitTexture(*renderer, sourceFormat.width, sourceFormat.height);
        AVFrame* picture = frame;
        if (showsFiltered(activeFilter) && filteredFrame->data[0]) picture = filteredFrame;
        upload = uploadablePicture(picture);
    }
    if (upload && texture) {
        const Bt709Decoding decoding(!conditioning.empty(), *renderer);
        SDL_UpdateYUVTexture(texture, &textureRect, upload->data[0], upload->linesize[0], upload->data[1],
                             upload->linesize[1], upload->data[2], upload->linesize[2]);
        SDL_RenderCopyEx(*renderer, texture, nullptr, &target, rotation, nullptr, SDL_FLIP_NONE);
    }
    SDL_UnlockMutex(mutex);
}

// The texture takes planar YUV 4:2:0 of the source's size; anything else (another pixel
// format, a size change in the middle of a damaged stream, bottom-up rows) is converted first.
AVFrame* FFmpegHelper::uploadablePicture(AVFrame* picture) {
    if (!picture || !picture->data[0]) return nullptr;
    const int width = sourceFormat.width;
    const int height = sourceFormat.height;
    if (width <= 0 || height <= 0) return nullptr;
    if (isUploadableFormat(picture->format) && picture->width == width && picture->height == height &&
        picture->linesize[0] > 0 && picture->linesize[1] > 0 && picture->linesize[2] > 0) {
        return picture;
    }
    if (!convertedFrame) return nullptr;
    if (convertedSource == picture && convertedSerial == pictureSerial && convertedFrame->data[0] &&
        convertedFrame->width == width && convertedFrame->height == height) {
        return convertedFrame;
    }
    if (!convertedFrame->data[0] || convertedFrame->width != width || convertedFrame->height != height) {
        av_frame_unref(convertedFrame);
        convertedFrame->format = AV_PIX_FMT_YUV420P;
        convertedFrame->width = width;
        convertedFrame->height = height;
        if (av_frame_get_buffer(convertedFrame, 0) < 0) return nullptr;
    }
    scaler = sws_getCachedContext(scaler, picture->width, picture->height, static_cast<AVPixelFormat>(picture->format),
                                  width, height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler) return nullptr;
    sws_scale(scaler, picture->data, picture->linesize, 0, picture->height, convertedFrame->data,
              convertedFrame->linesize);
    convertedSource = picture;
    convertedSerial = pictureSerial;
    return convertedFrame;
}

// A seek is applied here, on the main thread, with the old threads joined before anything
// of the new place is written; its landing point is reported even while paused, so the
// slider never keeps showing the place the seek left.
void FFmpegHelper::syncPosition() {
    bool seekApplied = false;
    std::int64_t reported = 0;
    if (seekPending) {
        seekPending = false;
        seekApplied = true;
        if (!seekPoints.empty() && videoIndex != -1) {
            if (exactSeek) {
                reported = seekTarget;
            } else {
                const std::int64_t point = kalo::seekPointAtOrBefore(seekPoints, timing.framesToTicks(seekTarget));
                reported = timing.ticksToFrames(point);
            }
            restartAt(reported, exactSeek);
            exactSeek = false;
        } else {
            // Nowhere to move: only the position changed.
            reported = position;
            seekRequested = false;
        }
    } else {
        reported = position;
    }
    const bool quietWhilePaused = !seekApplied && opened && !seekRequested && paused;
    if (!quietWhilePaused && progressCallback && totalFrames > 0) {
        progressCallback(static_cast<float>(reported) / static_cast<float>(totalFrames));
    }
}

void FFmpegHelper::restartAt(std::int64_t frameNumber, bool exact) {
    stopThreads();
    reopenDecoders();  // a decoder that fails to reopen shows nothing more; nothing crashes
    // The depth of the new place owes nothing to the old one.
    restartViewSmoothing();
    SDL_LockMutex(mutex);
    if (clearPictureOnRestart) {
        clearPictureOnRestart = false;
        av_frame_unref(frame);
        av_frame_unref(filteredFrame);
        av_frame_unref(viewFrame);
        pictureReady = false;
        ++pictureSerial;
    }
    // No thread runs now: nothing can overwrite the seek's position.
    position = frameNumber;
    SDL_UnlockMutex(mutex);
    firstShownFrame = exact ? frameNumber : -1;
    // An end reached while the seek was waiting must not swallow it.
    ended = false;
    waitFirstPacket = true;
    seekRequested = true;
    beginRun();
    // Ask for the frame after the point, searching backward: the key frame at or before
    // the point itself.
    moveSource(streamStart + timing.framesToTicks(frameNumber + 1));
    startReader();
}

void FFmpegHelper::seek(float fraction) {
    if (!opened) return;
    exactSeek = false;
    if (ended) {
        const bool wasPaused = paused;
        replay();
        paused = wasPaused;
    }
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    seekTarget = static_cast<std::int64_t>(static_cast<float>(totalFrames) * fraction);
    SDL_LockMutex(mutex);
    // From here on the running threads belong to the old place: the picture they may still
    // finish is dropped, and `position` is the seek's until the restarted threads show the
    // new place. Without seek points the threads are not restarted and keep playing.
    if (!seekPoints.empty()) ++pictureEpoch;
    position = seekTarget;
    SDL_UnlockMutex(mutex);
    seekPending = true;
    seekRequested = true;
}

void FFmpegHelper::replay() {
    if (!opened) return;
    if (!ended) {
        paused = false;
        wakeThreads();
        return;
    }
    // The threads stop by themselves at the end; join them before touching the demuxer.
    stopThreads();
    if (reopenDecoders() < 0) return;
    restartViewSmoothing();
    SDL_LockMutex(mutex);
    ++pictureEpoch;
    SDL_UnlockMutex(mutex);
    ended = false;
    paused = false;
    waitFirstPacket = true;
    firstShownFrame = -1;
    beginRun();
    if (videoIndex != -1) {
        moveSource(streamStart);
    }
    startReader();
}

bool FFmpegHelper::togglePause() {
    const bool nowPaused = !paused;
    paused = nowPaused;
    wakeThreads();
    return nowPaused;
}

// The picture at a fifth of the frames, as an exact seek finds it: the demuxer moves to the
// key frame before it, and the decoder decodes forward without showing anything until the
// picture at (or first after) that frame's time. A short clip with one key frame per few
// hundred pictures would otherwise show its first picture, black for a fade-in. The capture
// stays paused throughout: the restarted decoder shows that picture and then waits, so the
// picture taken is that one and never a later one. The decoding runs on the engine's
// threads; the main thread only starts it and later takes the picture.
void FFmpegHelper::beginThumbnail(SDL_Renderer* renderer) {
    thumbnail = ThumbnailCapture::Failed;
    if (!opened) return;
    // The still is first taken in 2D, at the source's size; refreshStill turns it into the
    // chosen view afterwards.
    const bool sourceSized = stillRect.w == sourceFormat.width && stillRect.h == sourceFormat.height;
    if (thumbnailTexture && !sourceSized) {
        SDL_DestroyTexture(thumbnailTexture);
        thumbnailTexture = nullptr;
    }
    if (!thumbnailTexture && renderer) {
        const Bt709Decoding decoding(!conditioning.empty());
        thumbnailTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_YV12, SDL_TEXTUREACCESS_STATIC,
                                             sourceFormat.width, sourceFormat.height);
        stillRect = SDL_Rect{0, 0, sourceFormat.width, sourceFormat.height};
    }
    paused = true;
    thumbPending = true;
    seek(0.2f);
    exactSeek = true;
    syncPosition();
    thumbnailStartedAt = SDL_GetTicks();
    thumbnail = ThumbnailCapture::Waiting;
}

bool FFmpegHelper::thumbnailSettled() const {
    if (thumbnail != ThumbnailCapture::Waiting) return false;
    // No clock here: the window goes on while the picture is decoded, so a busy machine
    // that takes longer only shows the thumbnail later. Only a wait that holds the main
    // thread (finishThumbnail with a time) gives up.
    return runShowedPicture || ended || decoderState == ThreadState::Stopped;
}

FFmpegHelper::ThumbnailCapture FFmpegHelper::finishThumbnail(std::uint32_t waitMs) {
    if (thumbnail != ThumbnailCapture::Waiting) return thumbnail;
    const Uint32 elapsed = SDL_GetTicks() - thumbnailStartedAt;
    const Uint32 left = elapsed >= thumbnailWaitMs ? 0 : thumbnailWaitMs - elapsed;
    const bool captured = waitForPicture(std::min<std::uint32_t>(waitMs, left));
    const bool boundPassed = waitMs > 0 && SDL_GetTicks() - thumbnailStartedAt >= thumbnailWaitMs;
    if (!captured && !thumbnailSettled() && !boundPassed) return thumbnail;
    thumbPending = false;

    // The still shows the source as the conversion will see it (fields woven, an HDR
    // source tone-mapped), without the look: a look is the user's choice for the output.
    kalo::FramePtr conditioned = kalo::makeFrame();
    if (captured && conditioned) {
        SDL_LockMutex(mutex);
        const bool held = frame->data[0] && av_frame_ref(conditioned.get(), frame) >= 0;
        SDL_UnlockMutex(mutex);
        if (held && !conditionPicture(conditioned.get())) av_frame_unref(conditioned.get());
    }
    SDL_LockMutex(mutex);
    AVFrame* upload = nullptr;
    if (captured) upload = uploadablePicture(conditioned && conditioned->data[0] ? conditioned.get() : frame);
    if (upload && thumbnailTexture) {
        const Bt709Decoding decoding(!conditioning.empty());
        SDL_UpdateYUVTexture(thumbnailTexture, &stillRect, upload->data[0], upload->linesize[0], upload->data[1],
                             upload->linesize[1], upload->data[2], upload->linesize[2]);
    }
    // Kept (a copy: the conversion picture is reused) for the still's 3D views.
    av_frame_unref(stillPicture);
    av_frame_unref(stillView);
    stillViewMadeFor = 0;
    if (upload && copyPicture(stillPicture, upload) < 0) av_frame_unref(stillPicture);
    stillShownFor = viewOptions.empty() ? viewSerial : 0;
    SDL_UnlockMutex(mutex);
    if (!upload) {
        std::printf("No picture for the thumbnail within %u ms\n", thumbnailWaitMs);
        std::fflush(stdout);
    }

    // Back to the first frame; the preview shows nothing until that picture is decoded.
    clearPictureOnRestart = true;
    seek(0.0f);
    syncPosition();
    clearPictureOnRestart = false;
    paused = true;
    thumbnail =
        upload != nullptr && thumbnailTexture != nullptr ? ThumbnailCapture::Captured : ThumbnailCapture::Failed;
    return thumbnail;
}

bool FFmpegHelper::captureThumbnail(SDL_Renderer* renderer) {
    beginThumbnail(renderer);
    return finishThumbnail(thumbnailWaitMs) == ThumbnailCapture::Captured;
}
