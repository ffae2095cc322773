// The preview's 3D views: the view choice, the depth work on the decoder thread and on a
// "depth-view-thread" for a picture that will not be decoded again, and the still in the
// chosen view. The main thread only hands pictures over and uploads what came back.
#include <cstdio>

extern "C" {
#include <libavutil/frame.h>
}

#include "media/av_handles.h"
#include "player/depth_view_renderer.h"
#include "player/ffmpeg_helper.h"
#include "player/yuv_decoding.h"

struct FFmpegHelper::ViewJob {
    FFmpegHelper* engine = nullptr;
    bool still = false;               // the still's view, else the shown picture's
    kalo::FramePtr source;            // a reference of the picture to turn into the view
    std::string options;              // the depth options of the view
    std::uint64_t pictureSerial = 0;  // what the view is made for
    std::uint64_t optionsSerial = 0;
    SDL_Thread* thread = nullptr;
    std::atomic<bool> done{false};
};

namespace {

void sayViewError(const std::string& error) {
    std::printf("Depth view failed: %s\n", error.c_str());
    std::fflush(stdout);
}

}  // namespace

void FFmpegHelper::setView(PreviewView view) {
    shownView = view;
    SDL_LockMutex(mutex);
    updateViewOptions();
    // Back in 3D later, an old place's view must not stand in for the picture shown then.
    if (view == PreviewView::Flat) av_frame_unref(viewFrame);
    SDL_UnlockMutex(mutex);
}

void FFmpegHelper::setDepthChoices(const PreviewDepthChoices& newChoices) {
    if (newChoices == choices) return;
    choices = newChoices;
    SDL_LockMutex(mutex);
    updateViewOptions();
    SDL_UnlockMutex(mutex);
}

void FFmpegHelper::updateViewOptions() {
    viewOptions = depthViewOptions(shownView, choices);
    ++viewSerial;
}

bool FFmpegHelper::renderDecoderView(const AVFrame* picture, const std::string& options, AVFrame* out) {
    std::string error;
    SDL_LockMutex(viewMutex);
    const bool made = viewRenderer->render(picture, options, out, error);
    SDL_UnlockMutex(viewMutex);
    if (!made) sayViewError(error);
    return made;
}

void FFmpegHelper::restartViewSmoothing() {
    // A view still being made of the old place would feed it to the estimator after the
    // restart.
    reapViewJobs(true);
    SDL_LockMutex(viewMutex);
    viewRenderer->restart();
    SDL_UnlockMutex(viewMutex);
}

void FFmpegHelper::refreshPausedView() {
    reapViewJobs(false);
    if (pictureViewJob) return;  // one at a time; a newer change is taken up after it
    auto job = std::make_shared<ViewJob>();
    SDL_LockMutex(mutex);
    const bool stale = !viewOptions.empty() && frame && frame->data[0] &&
                       (viewMadeForPicture != pictureSerial || viewMadeForOptions != viewSerial);
    if (stale) {
        // The picture as it is shown: with the look (or the conditioning) when it has it.
        const AVFrame* shown = showsFiltered(activeFilter) && filteredFrame->data[0] ? filteredFrame : frame;
        job->source = kalo::makeFrame();
        if (!job->source || av_frame_ref(job->source.get(), shown) < 0) job->source.reset();
        job->options = viewOptions;
        job->pictureSerial = pictureSerial;
        job->optionsSerial = viewSerial;
    }
    SDL_UnlockMutex(mutex);
    if (!stale || !job->source) return;
    pictureViewJob = job;
    startViewJob(job);
}

void FFmpegHelper::startViewJob(const std::shared_ptr<ViewJob>& job) {
    job->engine = this;
    job->thread = SDL_CreateThread(viewThreadMain, "depth-view-thread", job.get());
    if (job->thread) return;
    // No thread: the view stays as it is (2D until one comes) and is asked for again.
    if (job->still)
        stillViewJob.reset();
    else
        pictureViewJob.reset();
}

int FFmpegHelper::viewThreadMain(void* data) {
    auto* job = static_cast<ViewJob*>(data);
    FFmpegHelper& engine = *job->engine;
    kalo::FramePtr made = kalo::makeFrame();
    std::string error = "out of memory for the depth view";
    bool ok = false;
    if (made && job->still) {
        // A still is one picture on its own, as the first picture of a conversion is.
        engine.stillRenderer->restart();
        ok = engine.stillRenderer->render(job->source.get(), job->options, made.get(), error);
    } else if (made) {
        SDL_LockMutex(engine.viewMutex);
        ok = engine.viewRenderer->render(job->source.get(), job->options, made.get(), error);
        SDL_UnlockMutex(engine.viewMutex);
    }
    if (!ok) sayViewError(error);
    engine.storeView(*job, made.get(), ok);
    job->done = true;
    return 0;
}

// A view made for a picture or options that have moved on meanwhile is dropped; the next
// render step asks for the current one.
void FFmpegHelper::storeView(ViewJob& job, AVFrame* made, bool ok) {
    SDL_LockMutex(mutex);
    if (job.still) {
        if (job.optionsSerial == viewSerial) {
            av_frame_unref(stillView);
            if (ok) av_frame_move_ref(stillView, made);
            stillViewMadeFor = job.optionsSerial;
        }
    } else if (job.pictureSerial == pictureSerial && job.optionsSerial == viewSerial) {
        av_frame_unref(viewFrame);
        if (ok) av_frame_move_ref(viewFrame, made);
        viewMadeForPicture = job.pictureSerial;
        viewMadeForOptions = job.optionsSerial;
    }
    SDL_UnlockMutex(mutex);
}

void FFmpegHelper::reapViewJobs(bool waitForAll) {
    for (std::shared_ptr<ViewJob>* job : {&pictureViewJob, &stillViewJob}) {
        if (*job && (waitForAll || (*job)->done)) {
            SDL_WaitThread((*job)->thread, nullptr);
            job->reset();
        }
    }
}

void FFmpegHelper::waitForViewJobs() { reapViewJobs(true); }

void FFmpegHelper::fitTexture(SDL_Renderer* renderer, int width, int height) {
    // No texture yet: nothing is drawn until the window creates one (recreateTexture).
    if (!texture || (textureRect.w == width && textureRect.h == height)) return;
    SDL_DestroyTexture(texture);
    const Bt709Decoding decoding(!conditioning.empty());
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_YV12, SDL_TEXTUREACCESS_STREAMING, width, height);
    textureRect = SDL_Rect{0, 0, width, height};
}

SDL_Rect FFmpegHelper::viewRect(int width, int height) const {
    return computeVideoRect(videoArea.x, videoArea.y, displayScale, displaySize(width, height, sampleAspect), rotation);
}

bool FFmpegHelper::stillDue() const {
    if (thumbnail != ThumbnailCapture::Captured) return false;
    SDL_LockMutex(mutex);
    const bool due = stillShownFor != viewSerial && stillPicture && stillPicture->data[0];
    SDL_UnlockMutex(mutex);
    return due;
}

void FFmpegHelper::refreshStill(SDL_Renderer* renderer) {
    reapViewJobs(false);
    if (thumbnail != ThumbnailCapture::Captured || !renderer) return;
    SDL_LockMutex(mutex);
    const std::uint64_t serial = viewSerial;
    const std::string options = viewOptions;
    const bool have = stillPicture && stillPicture->data[0];
    SDL_UnlockMutex(mutex);
    if (!have || stillShownFor == serial) return;

    if (options.empty()) {
        SDL_LockMutex(mutex);
        uploadStill(renderer, stillPicture);
        SDL_UnlockMutex(mutex);
        stillShownFor = serial;
        return;
    }
    SDL_LockMutex(mutex);
    const bool made = stillViewMadeFor == serial;
    // A view that failed leaves the still in 2D rather than asking again forever.
    if (made) uploadStill(renderer, stillView->data[0] ? stillView : stillPicture);
    kalo::FramePtr source;
    if (!made && !stillViewJob) {
        source = kalo::makeFrame();
        if (source && av_frame_ref(source.get(), stillPicture) < 0) source.reset();
    }
    SDL_UnlockMutex(mutex);
    if (made) {
        stillShownFor = serial;
        return;
    }
    if (!source) return;
    auto job = std::make_shared<ViewJob>();
    job->still = true;
    job->source = std::move(source);
    job->options = options;
    job->optionsSerial = serial;
    stillViewJob = job;
    startViewJob(job);
}

// Under `mutex`. The still's texture is static and re-created when the size changes.
void FFmpegHelper::uploadStill(SDL_Renderer* renderer, AVFrame* picture) {
    if (!picture || !picture->data[0]) return;
    const Bt709Decoding decoding(!conditioning.empty());
    if (!thumbnailTexture || stillRect.w != picture->width || stillRect.h != picture->height) {
        if (thumbnailTexture) SDL_DestroyTexture(thumbnailTexture);
        thumbnailTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_YV12, SDL_TEXTUREACCESS_STATIC, picture->width,
                                             picture->height);
        stillRect = SDL_Rect{0, 0, picture->width, picture->height};
    }
    if (!thumbnailTexture) return;
    SDL_UpdateYUVTexture(thumbnailTexture, &stillRect, picture->data[0], picture->linesize[0], picture->data[1],
                         picture->linesize[1], picture->data[2], picture->linesize[2]);
}
