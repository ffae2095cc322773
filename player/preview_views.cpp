#include "player/preview_views.h"

#include <cstdio>

extern "C" {
#include <libavutil/frame.h>
}

#include "player/depth_view_renderer.h"

struct PreviewViews::Job {
    PreviewViews* owner = nullptr;
    bool still = false;          // the still's view, else the shown picture's
    kalo::FramePtr source;       // a reference of the picture to turn into the view
    std::string options;         // the depth options of the view
    ShownPictures::Stamp stamp;  // the shown picture it is made for
    std::uint64_t viewSerial = 0;
    kalo::FramePtr made;  // the still's view, taken up when the thread is joined
    bool ok = false;
    SDL_Thread* thread = nullptr;
    std::atomic<bool> done{false};
};

namespace {

void sayViewError(const std::string& error) {
    std::printf("Depth view failed: %s\n", error.c_str());
    std::fflush(stdout);
}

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

PreviewViews::PreviewViews(ShownPictures& pictures)
    : pictures_(pictures),
      rendererLock_(SDL_CreateMutex()),
      renderer_(std::make_unique<DepthViewRenderer>()),
      stillRenderer_(std::make_unique<DepthViewRenderer>()),
      still_(kalo::makeFrame()),
      stillView_(kalo::makeFrame()) {}

PreviewViews::~PreviewViews() {
    reapJobs(true);
    SDL_DestroyMutex(rendererLock_);
}

void PreviewViews::setView(PreviewView view) {
    view_ = view;
    // Back in 3D later, an old place's view must not stand in for the picture shown then.
    pictures_.setViewOptions(depthViewOptions(view, choices_), view == PreviewView::Flat);
}

void PreviewViews::setDepthChoices(const PreviewDepthChoices& choices) {
    if (choices == choices_) return;
    choices_ = choices;
    pictures_.setViewOptions(depthViewOptions(view_, choices_), false);
}

void PreviewViews::setRotation(int degrees) {
    SDL_LockMutex(rendererLock_);
    renderer_->setRotation(degrees);
    SDL_UnlockMutex(rendererLock_);
    stillRenderer_->setRotation(degrees);
}

// The depth work of a large source then leaves time for its decoding.
void PreviewViews::fitWithin(int width, int height) {
    SDL_LockMutex(rendererLock_);
    renderer_->fitWithin(width, height);
    SDL_UnlockMutex(rendererLock_);
}

bool PreviewViews::render(const AVFrame* picture, const std::string& options, AVFrame* out) {
    std::string error;
    SDL_LockMutex(rendererLock_);
    const bool made = renderer_->render(picture, options, out, error);
    SDL_UnlockMutex(rendererLock_);
    if (!made) sayViewError(error);
    return made;
}

void PreviewViews::restartSmoothing() {
    // A view still being made of the old place would feed it to the estimator after the
    // restart.
    reapJobs(true);
    SDL_LockMutex(rendererLock_);
    renderer_->restart();
    SDL_UnlockMutex(rendererLock_);
}

void PreviewViews::refreshPaused(bool filteredShown) {
    reapJobs(false);
    if (pictureJob_) return;  // one at a time; a newer change is taken up after it
    if (!spare_) spare_ = kalo::makeFrame();
    auto job = std::make_shared<Job>();
    ViewRequest request;
    if (!spare_ || !pictures_.takeForView(filteredShown, spare_.get(), request, job->stamp)) return;
    job->source = std::move(spare_);
    job->options = std::move(request.options);
    job->viewSerial = request.serial;
    startJob(pictureJob_, std::move(job));
}

void PreviewViews::startJob(std::shared_ptr<Job>& slot, std::shared_ptr<Job> job) {
    job->owner = this;
    slot = std::move(job);
    slot->thread = SDL_CreateThread(jobThreadMain, "depth-view-thread", slot.get());
    // No thread: the view stays as it is (2D until one comes) and is asked for again.
    if (!slot->thread) slot.reset();
}

int PreviewViews::jobThreadMain(void* data) {
    auto* job = static_cast<Job*>(data);
    PreviewViews& views = *job->owner;
    kalo::FramePtr made = kalo::makeFrame();
    std::string error = "out of memory for the depth view";
    bool ok = false;
    if (made && job->still) {
        // A still is one picture on its own, as the first picture of a conversion is.
        views.stillRenderer_->restart();
        ok = views.stillRenderer_->render(job->source.get(), job->options, made.get(), error);
    } else if (made) {
        SDL_LockMutex(views.rendererLock_);
        ok = views.renderer_->render(job->source.get(), job->options, made.get(), error);
        SDL_UnlockMutex(views.rendererLock_);
    }
    if (!ok) sayViewError(error);
    if (job->still) {
        job->made = std::move(made);
        job->ok = ok;
    } else {
        views.pictures_.storeView(made.get(), ok, job->stamp, job->viewSerial);
    }
    job->done = true;
    return 0;
}

// A still's view made for a choice that has moved on meanwhile is dropped; the next
// nextStill asks for the current one.
void PreviewViews::reapJobs(bool waitForAll) {
    for (std::shared_ptr<Job>* job : {&pictureJob_, &stillJob_}) {
        if (!*job || !(waitForAll || (*job)->done)) continue;
        SDL_WaitThread((*job)->thread, nullptr);
        if ((*job)->still && (*job)->viewSerial == pictures_.viewSerial()) {
            av_frame_unref(stillView_.get());
            if ((*job)->ok) av_frame_move_ref(stillView_.get(), (*job)->made.get());
            stillViewMadeFor_ = (*job)->viewSerial;
        }
        job->reset();
    }
}

void PreviewViews::keepStill(const AVFrame* picture, const ViewRequest& request) {
    // A copy: the conversion picture it may be is reused.
    av_frame_unref(still_.get());
    av_frame_unref(stillView_.get());
    stillViewMadeFor_ = 0;
    if (picture && copyPicture(still_.get(), picture) < 0) av_frame_unref(still_.get());
    stillShownFor_ = request.options.empty() ? request.serial : 0;
}

void PreviewViews::forgetStill() {
    av_frame_unref(still_.get());
    av_frame_unref(stillView_.get());
    stillViewMadeFor_ = 0;
    stillShownFor_ = 0;
}

bool PreviewViews::stillDue() const { return still_->data[0] && stillShownFor_ != pictures_.viewSerial(); }

const AVFrame* PreviewViews::nextStill() {
    const ViewRequest request = pictures_.viewRequest();
    if (!still_->data[0] || stillShownFor_ == request.serial) return nullptr;
    if (request.options.empty()) {
        stillShownFor_ = request.serial;
        return still_.get();
    }
    // A view that failed leaves the still in 2D rather than asking again forever.
    if (stillViewMadeFor_ == request.serial) {
        stillShownFor_ = request.serial;
        return stillView_->data[0] ? stillView_.get() : still_.get();
    }
    if (stillJob_) return nullptr;
    auto job = std::make_shared<Job>();
    job->still = true;
    job->source = kalo::makeFrame();
    if (!job->source || av_frame_ref(job->source.get(), still_.get()) < 0) return nullptr;
    job->options = request.options;
    job->viewSerial = request.serial;
    startJob(stillJob_, std::move(job));
    return nullptr;
}
