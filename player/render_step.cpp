// Playback control and presentation on the main thread: the render step, the position step
// that applies seeks, seek, replay and pause.
#include <algorithm>

extern "C" {
#include <libavutil/frame.h>
}

#include "player/ffmpeg_helper.h"
#include "player/look_graphs.h"
#include "player/media_source.h"
#include "player/picture_pipeline.h"
#include "player/playback.h"
#include "player/preview_textures.h"
#include "player/preview_views.h"
#include "player/shown_pictures.h"

void FFmpegHelper::renderFrame(SDL_Renderer** renderer, SDL_Rect*, SDL_Texture*) {
    if (!renderer || !*renderer || !opened_) return;
    if (!ended()) {
        syncPosition();
    } else if (endedCallback_) {
        endedCallback_();
    }

    // A new look on a picture that will not be decoded again (paused, or the end) is
    // applied here; while the decoder plays, its next picture comes filtered within a frame.
    const bool decoderPlaying = !paused() && !ended() && decoderState() == ThreadState::Running;
    const bool filteredShown = looks_->showsFiltered(looks_->active());
    if (filteredShown && !decoderPlaying) pipeline_->refilterShown("error of create filter image\n");
    // The same for the 3D view, whose depth work then runs on a thread of its own.
    const bool inView = views_->view() != PreviewView::Flat;
    if (inView && !decoderPlaying) views_->refreshPaused(filteredShown);
    views_->reapJobs(false);

    // The texture takes the size of what is shown: a full-size layout is larger.
    pictures_->present(inView, filteredShown, [&](const AVFrame* upload, bool isView) {
        if (isView) {
            textures_->fit(*renderer, upload->width, upload->height, bt709());
            textures_->draw(*renderer, upload, viewRect(upload->width, upload->height), rotation(), bt709());
        } else {
            textures_->fit(*renderer, decoderWidth(), decoderHeight(), bt709());
            textures_->draw(*renderer, upload, textures_->destRect(), rotation(), bt709());
        }
    });
}

// A seek is applied here, on the main thread, with the old threads joined before anything
// of the new place is written; its landing point is reported even while paused, so the
// slider never keeps showing the place the seek left.
void FFmpegHelper::syncPosition() {
    PlaybackFlags& flags = playback_->flags();
    bool seekApplied = false;
    std::int64_t reported = 0;
    if (seekPending_) {
        seekPending_ = false;
        seekApplied = true;
        if (!source_->seekPoints().empty() && source_->videoIndex() != -1) {
            if (exactSeek_) {
                reported = seekTarget_;
            } else {
                const kalo::FrameTiming& timing = source_->timing();
                const std::int64_t point =
                    kalo::seekPointAtOrBefore(source_->seekPoints(), timing.framesToTicks(seekTarget_));
                reported = timing.ticksToFrames(point);
            }
            restartAt(reported, exactSeek_);
            exactSeek_ = false;
        } else {
            // Nowhere to move: only the position changed.
            reported = position();
            flags.seekRequested = false;
        }
    } else {
        reported = position();
    }
    const bool quietWhilePaused = !seekApplied && opened_ && !flags.seekRequested && flags.paused;
    if (!quietWhilePaused && progressCallback_ && totalFrames() > 0) {
        progressCallback_(static_cast<float>(reported) / static_cast<float>(totalFrames()));
    }
}

void FFmpegHelper::restartAt(std::int64_t frameNumber, bool exact) {
    stopThreads();
    reopenDecoders();  // a decoder that fails to reopen shows nothing more; nothing crashes
    // The depth of the new place owes nothing to the old one.
    views_->restartSmoothing();
    // No thread runs now: nothing can overwrite the seek's position.
    pictures_->restartAt(frameNumber, forgetPictureOnRestart_);
    forgetPictureOnRestart_ = false;
    PlaybackFlags& flags = playback_->flags();
    // An end reached while the seek was waiting must not swallow it.
    flags.ended = false;
    flags.seekRequested = true;
    // Search backward from half a frame past the point: the key frame at or before the
    // point itself, also when the container rounds its time a little later than the grid,
    // but never a key frame right after it (that would start past the picture asked for).
    const kalo::FrameTiming& timing = source_->timing();
    source_->moveTo(source_->streamStart() + timing.framesToTicks(frameNumber) + timing.ticksPerFrame() / 2);
    startThreads(exact ? frameNumber : -1);
}

void FFmpegHelper::seek(float fraction) {
    if (!opened_) return;
    PlaybackFlags& flags = playback_->flags();
    exactSeek_ = false;
    if (flags.ended) {
        const bool wasPaused = flags.paused;
        replay();
        flags.paused = wasPaused;
    }
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    seekTarget_ = static_cast<std::int64_t>(static_cast<float>(totalFrames()) * fraction);
    // From here on the running threads belong to the old place: the picture they may still
    // finish is dropped, and the position is the seek's until the restarted threads show the
    // new place. Without seek points the threads are not restarted and keep playing.
    pictures_->seekTo(seekTarget_, !source_->seekPoints().empty());
    seekPending_ = true;
    flags.seekRequested = true;
}

void FFmpegHelper::replay() {
    if (!opened_) return;
    PlaybackFlags& flags = playback_->flags();
    if (!flags.ended) {
        setPaused(false);
        return;
    }
    // The threads stop by themselves at the end; join them before touching the demuxer.
    stopThreads();
    if (reopenDecoders() < 0) return;
    views_->restartSmoothing();
    pictures_->leaveRun();
    flags.ended = false;
    flags.paused = false;
    if (source_->videoIndex() != -1) source_->moveTo(source_->streamStart());
    startThreads(-1);
}

void FFmpegHelper::setPaused(bool paused) { playback_->setPaused(paused); }

bool FFmpegHelper::togglePause() {
    const bool nowPaused = !paused();
    setPaused(nowPaused);
    return nowPaused;
}

bool FFmpegHelper::waitForPicture(std::uint32_t limitMs) {
    return pictures_->waitForPicture(playback_->flags(), limitMs);
}

bool FFmpegHelper::paused() const { return playback_->flags().paused; }
bool FFmpegHelper::ended() const { return playback_->flags().ended; }
std::int64_t FFmpegHelper::position() const { return pictures_->position(); }
bool FFmpegHelper::seekRequested() const { return playback_->flags().seekRequested; }
bool FFmpegHelper::pictureReady() const { return pictures_->ready(); }
ThreadState FFmpegHelper::readerState() const { return playback_->flags().readerState; }
ThreadState FFmpegHelper::decoderState() const { return playback_->flags().decoderState; }
std::uint64_t FFmpegHelper::pacedPictures() const { return playback_->pacedPictures(); }
std::uint64_t FFmpegHelper::latePictures() const { return playback_->latePictures(); }

void FFmpegHelper::recreateTexture(SDL_Renderer* renderer) {
    textures_->create(renderer, decoderWidth(), decoderHeight(), bt709());
}

void FFmpegHelper::layoutVideo(int areaWidth, int areaHeight) {
    textures_->layout(areaWidth, areaHeight, pictureShape(), rotation());
    // The 3D views are made at the size the window draws the picture.
    const SDL_Rect dest = textures_->destRect();
    views_->fitWithin(dest.w, dest.h);
}

SDL_Rect FFmpegHelper::destRect() const { return textures_->destRect(); }
SDL_Rect FFmpegHelper::viewRect(int width, int height) const {
    return textures_->viewRect(displaySize(width, height, sampleAspect()), rotation());
}
SDL_Rect FFmpegHelper::textureRect() const { return textures_->textureRect(); }
SDL_Texture* FFmpegHelper::texture() const { return textures_->texture(); }
