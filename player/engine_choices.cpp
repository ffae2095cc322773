// The viewer's choices the engine passes to its parts: the look and the 3D view.
#include "player/ffmpeg_helper.h"
#include "player/look_graphs.h"
#include "player/preview_views.h"

std::string FFmpegHelper::filterDescription(int index) const { return looks_->filterDescription(index); }

std::string FFmpegHelper::graphDescription(int index) const { return looks_->graphDescription(index); }

int FFmpegHelper::buildFilter(int index) { return looks_->build(index); }

void FFmpegHelper::setFilter(std::uint8_t index) { looks_->select(index, opened_); }

void FFmpegHelper::toggleFilter(int index) {
    const int chosen = looks_->active() < 0 ? index : -1;
    looks_->select(chosen, opened_ && chosen >= 0);
    if (filterChoiceCallback_) filterChoiceCallback_(chosen);
}

int FFmpegHelper::activeFilter() const { return looks_->active(); }

void FFmpegHelper::waitForFilterBuilds() { looks_->waitForBuilds(); }

std::map<int, std::shared_ptr<FFmpegHelper::FilterImage>> FFmpegHelper::builtFilters() const { return looks_->built(); }

std::shared_ptr<FFmpegHelper::FilterImage> FFmpegHelper::conditioningGraph() const {
    return looks_->conditioningGraph();
}

void FFmpegHelper::setView(PreviewView view) { views_->setView(view); }

PreviewView FFmpegHelper::view() const { return views_->view(); }

void FFmpegHelper::setDepthChoices(const PreviewDepthChoices& choices) { views_->setDepthChoices(choices); }

const PreviewDepthChoices& FFmpegHelper::depthChoices() const { return views_->depthChoices(); }

void FFmpegHelper::waitForViewJobs() { views_->reapJobs(true); }
