#include "player/picture_pipeline.h"

extern "C" {
#include <libavutil/frame.h>
}

PicturePipeline::PicturePipeline(ShownPictures& pictures, LookGraphs& looks, PreviewViews& views, PlaybackFlags& flags)
    : pictures_(pictures),
      looks_(looks),
      views_(views),
      flags_(flags),
      viewScratch_(av_frame_alloc()),
      refilterSource_(av_frame_alloc()),
      refilterOutput_(av_frame_alloc()) {}

PicturePipeline::~PicturePipeline() {
    av_frame_free(&refilterOutput_);
    av_frame_free(&refilterSource_);
    av_frame_free(&viewScratch_);
}

bool PicturePipeline::show(AVFrame* decoded, AVFrame* scratch, std::int64_t position) {
    if (beforePublished_) beforePublished_();
    if (!looks_.waitForConditioning([this] { return flags_.decoderState == ThreadState::StopRequested; })) {
        av_frame_unref(decoded);
        return false;
    }
    ShownPictures::Handover handover;
    // The selection before the look it names (see LookGraphs::select).
    handover.selection = pictures_.selection();
    const int index = looks_.active();
    handover.filteredMade = looks_.run(decoded, index, scratch, "Filter frame error!\n");
    handover.filteredShown = looks_.showsFiltered(index);
    // The 3D view of the picture as it will be shown (after the look), made here with the
    // picture so that the main thread only uploads it.
    handover.request = pictures_.viewRequest();
    if (!handover.request.options.empty()) {
        handover.viewMade =
            views_.render(handover.filteredMade ? scratch : decoded, handover.request.options, viewScratch_);
    }
    handover.decoded = decoded;
    handover.filtered = scratch;
    handover.view = viewScratch_;
    handover.position = position;
    handover.filteredShownNow = looks_.showsFiltered(looks_.active());
    return pictures_.publish(handover, flags_);
}

bool PicturePipeline::end() { return pictures_.endRun(flags_); }

void PicturePipeline::stopped() { pictures_.announce(); }

void PicturePipeline::refilterShown(const char* errorMessage) {
    const int index = looks_.active();
    ShownPictures::Stamp stamp;
    if (!looks_.showsFiltered(index) || !pictures_.takeForRefilter(refilterSource_, stamp)) return;
    if (looks_.run(refilterSource_, index, refilterOutput_, errorMessage)) {
        pictures_.storeRefiltered(refilterOutput_, stamp);
    }
    av_frame_unref(refilterOutput_);
    av_frame_unref(refilterSource_);
}
