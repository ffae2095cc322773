#pragma once
// The preview's 3D views. The preview shows the picture (2D) or a 3D form of it made by the
// converter's depth library from the picture after the look: the decoder thread makes it
// with each picture (render); a picture that will not be decoded again (paused, the end)
// gets it from a "depth-view-thread" (refreshPaused). The still at 20 % follows the chosen
// view as well: its 3D form is made on a "depth-view-thread" of its own, and the owner of
// the still's texture uploads what nextStill gives.
//
// Lock: `rendererLock_` lets one picture at a time through the preview's depth renderer
// (its estimator keeps state over pictures); it is held only around a render or a setting
// of that renderer. The view choice, the jobs and the still belong to the main thread; a
// job's thread works on its own copy and hands its view over through ShownPictures (the
// shown picture's) or, for the still, in the job, which the main thread takes up when it
// joins the thread.
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "media/av_handles.h"
#include "player/preview_depth_choices.h"
#include "player/preview_view.h"
#include "player/shown_pictures.h"

class DepthViewRenderer;

class PreviewViews {
public:
    // Views of the shown picture are asked for and stored through `pictures`.
    explicit PreviewViews(ShownPictures& pictures);
    ~PreviewViews();
    PreviewViews(const PreviewViews&) = delete;
    PreviewViews& operator=(const PreviewViews&) = delete;

    void setView(PreviewView view);
    PreviewView view() const { return view_; }
    // The job's 3D mode, strength and layout the views follow (unchanged choices cost
    // nothing).
    void setDepthChoices(const PreviewDepthChoices& choices);
    const PreviewDepthChoices& depthChoices() const { return choices_; }
    // The clockwise turn that stands the source's pictures upright (no job running).
    void setRotation(int degrees);
    // The views are made no larger than the size the window draws the picture at.
    void fitWithin(int width, int height);

    // Decoder thread: `picture` in the view `options` describe, into `out`.
    bool render(const AVFrame* picture, const std::string& options, AVFrame* out);
    // The temporal smoothing starts again: the depth of a new place owes nothing to the old
    // one (no decoder running; waits for the jobs).
    void restartSmoothing();
    // A paused or ended picture whose view is out of date gets it made; `filteredShown`:
    // the picture is shown in its filtered form.
    void refreshPaused(bool filteredShown);
    // Joins the finished jobs (all, when `waitForAll`) and takes up a still's view.
    void reapJobs(bool waitForAll);

    // The still as captured (conditioned, no look; null: none), copied. The capture shows it
    // in 2D, which is the chosen view when `request` (the choice of that moment) is 2D.
    void keepStill(const AVFrame* picture, const ViewRequest& request);
    void forgetStill();
    // The still's texture does not show the chosen view yet.
    bool stillDue() const;
    // The still in the chosen view when it is ready and not shown yet (the view being made
    // otherwise, and then asked for); null when there is nothing new to upload.
    const AVFrame* nextStill();

private:
    struct Job;

    void startJob(std::shared_ptr<Job>& slot, std::shared_ptr<Job> job);
    static int jobThreadMain(void* job);

    ShownPictures& pictures_;
    std::atomic<PreviewView> view_{PreviewView::Flat};
    PreviewDepthChoices choices_;
    // The preview's depth work (estimator state over pictures), one picture at a time under
    // `rendererLock_`; the still's own, used by one still job at a time.
    SDL_mutex* rendererLock_ = nullptr;
    std::unique_ptr<DepthViewRenderer> renderer_;
    std::unique_ptr<DepthViewRenderer> stillRenderer_;
    std::shared_ptr<Job> pictureJob_;  // at most one at a time
    std::shared_ptr<Job> stillJob_;    // at most one at a time
    kalo::FramePtr spare_;             // the next paused picture's reference
    // The still as captured, and its view once made.
    kalo::FramePtr still_;
    kalo::FramePtr stillView_;
    std::uint64_t stillViewMadeFor_ = 0;  // the view serial `stillView_` belongs to
    std::uint64_t stillShownFor_ = 0;     // the view serial the still's texture shows
};
