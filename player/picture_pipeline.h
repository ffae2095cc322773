#pragma once
// What each decoded picture goes through before it is shown: the wait for the conditioning
// graph, the chosen look, the 3D view in the chosen view, and the hand-over to the render
// step (ShownPictures). The decoder thread runs it with every picture; the render step
// runs the look again on a picture that will not be decoded again.
//
// The filter run and the depth work happen before the pictures' lock is taken: the render
// step on the main thread only ever waits for the hand-over, never for a graph or a view.
#include <cstdint>
#include <functional>

#include "player/look_graphs.h"
#include "player/playback.h"
#include "player/preview_views.h"
#include "player/shown_pictures.h"

class PicturePipeline : public Playback::PictureSink {
public:
    PicturePipeline(ShownPictures& pictures, LookGraphs& looks, PreviewViews& views, PlaybackFlags& flags);
    ~PicturePipeline() override;
    PicturePipeline(const PicturePipeline&) = delete;
    PicturePipeline& operator=(const PicturePipeline&) = delete;

    // Called on the decoder thread with each decoded picture just before it is published.
    // Tests widen race windows with it; set it only while no decoder runs.
    void setBeforePublished(std::function<void()> hook) { beforePublished_ = std::move(hook); }

    // Decoder thread.
    bool show(AVFrame* decoded, AVFrame* scratch, std::int64_t position) override;
    bool end() override;
    void stopped() override;

    // Main thread: the shown picture runs through the chosen graph when the selection
    // changed or nothing filtered is shown yet (a paused picture, or the last one).
    void refilterShown(const char* errorMessage);

private:
    ShownPictures& pictures_;
    LookGraphs& looks_;
    PreviewViews& views_;
    PlaybackFlags& flags_;
    std::function<void()> beforePublished_;
    AVFrame* viewScratch_ = nullptr;     // decoder thread: the view being made
    AVFrame* refilterSource_ = nullptr;  // main thread: the render step's filter run
    AVFrame* refilterOutput_ = nullptr;
};
