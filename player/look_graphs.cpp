// A build thread gets everything it needs (description, picture format) when it starts and
// touches the graphs only to store its result; forget waits for running builds, so a graph
// is never stored after the engine moved on to another file.
#include "player/look_graphs.h"

#include <cstdio>
#include <stdexcept>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

#include "media/lut_filter_text.h"
#include "player/preview_looks.h"

struct LookGraphs::Build {
    LookGraphs* owner = nullptr;
    int index = 0;
    bool conditioningAlone = false;  // the graph pictures pass through without a look
    std::string description;
    kalo::VideoFormat format;
    AVPixelFormat outputFormat = AV_PIX_FMT_NONE;
    int threads = 0;
    SDL_Thread* thread = nullptr;
    std::atomic<bool> done{false};
};

LookGraphs::LookGraphs(ShownPictures& pictures, ThreadWake& wake)
    : pictures_(pictures), wake_(wake), graphsLock_(SDL_CreateMutex()), runLock_(SDL_CreateMutex()) {}

LookGraphs::~LookGraphs() {
    reapBuilds(true);
    SDL_DestroyMutex(runLock_);
    SDL_DestroyMutex(graphsLock_);
}

void LookGraphs::prepare(const kalo::VideoFormat& format, const std::string& conditioning, int threads) {
    format_ = format;
    conditioning_ = conditioning;
    threads_ = threads;
    active_ = -1;
    if (conditioning_.empty()) return;
    auto build = std::make_shared<Build>();
    build->conditioningAlone = true;
    build->description = conditioning_;
    conditioningBuilding_ = true;
    startBuild(std::move(build));
}

void LookGraphs::forget() {
    reapBuilds(true);
    SDL_LockMutex(graphsLock_);
    graphs_.clear();
    building_.clear();
    conditioningGraph_.reset();
    SDL_UnlockMutex(graphsLock_);
    conditioning_.clear();
    format_ = kalo::VideoFormat{};
    active_ = -1;
}

std::string LookGraphs::filterDescription(int index) const {
    if (index >= 0 && index < colourLookLimit) {
        try {
            return kalo::lutFilterText(programPath_, index);
        } catch (const std::exception&) {
            return "";  // outside the filter table: nothing to build
        }
    }
    return previewLookGraph(index);
}

std::string LookGraphs::graphDescription(int index) const {
    const std::string look = index > 0 ? filterDescription(index) : std::string();
    if (look.empty() || conditioning_.empty()) return look;
    return conditioning_ + "," + look;
}

AVPixelFormat LookGraphs::outputFormat() const {
    return conditioning_.empty() ? format_.pixelFormat : AV_PIX_FMT_YUV420P;
}

int LookGraphs::build(int index) {
    std::shared_ptr<FilterImage> image = FilterImage::build(graphDescription(index), format_, threads_, outputFormat());
    const bool ready = image->ready();
    store(index, std::move(image));
    return ready ? 0 : -1;
}

void LookGraphs::select(int index, bool buildMissing) {
    active_ = index;
    // After the choice is stored: a picture filtered under the earlier selection can no
    // longer pass for one of this selection.
    pictures_.lookChanged(!conditioning_.empty());
    bool startNow = false;
    SDL_LockMutex(graphsLock_);
    if (buildMissing && index > 0 && graphs_.count(index) == 0 && building_.count(index) == 0) {
        building_.insert(index);
        startNow = true;
    }
    SDL_UnlockMutex(graphsLock_);
    reapBuilds(false);
    if (!startNow) return;
    auto build = std::make_shared<Build>();
    build->index = index;
    build->description = graphDescription(index);
    startBuild(std::move(build));
}

void LookGraphs::startBuild(std::shared_ptr<Build> build) {
    build->owner = this;
    build->format = format_;
    build->outputFormat = outputFormat();
    build->threads = threads_;
    build->thread = SDL_CreateThread(buildThreadMain, "filter-thread", build.get());
    if (build->thread) {
        builds_.push_back(std::move(build));
    } else if (build->conditioningAlone) {
        conditioningBuilding_ = false;  // shown as decoded
    } else {
        SDL_LockMutex(graphsLock_);
        building_.erase(build->index);
        SDL_UnlockMutex(graphsLock_);
    }
}

int LookGraphs::buildThreadMain(void* data) {
    auto* build = static_cast<Build*>(data);
    std::shared_ptr<FilterImage> image =
        FilterImage::build(build->description, build->format, build->threads, build->outputFormat);
    const bool ready = image->ready();
    if (build->conditioningAlone) {
        build->owner->storeConditioning(std::move(image));
    } else {
        build->owner->store(build->index, std::move(image));
    }
    if (!ready) {
        std::fputs("Filter failed to init!\n", stdout);
        std::fflush(stdout);
    }
    build->done = true;
    return 0;
}

void LookGraphs::store(int index, std::shared_ptr<FilterImage> image) {
    SDL_LockMutex(graphsLock_);
    graphs_[index] = std::move(image);
    building_.erase(index);
    SDL_UnlockMutex(graphsLock_);
    if (index == active_) pictures_.markRefilter();  // the shown picture gets the new look
}

// The decoder waits for this graph before it shows the first picture; nothing shown needs
// filtering again.
void LookGraphs::storeConditioning(std::shared_ptr<FilterImage> image) {
    SDL_LockMutex(graphsLock_);
    conditioningGraph_ = std::move(image);
    SDL_UnlockMutex(graphsLock_);
    conditioningBuilding_ = false;
    wake_.wakeAll();
}

void LookGraphs::reapBuilds(bool waitForAll) {
    for (auto it = builds_.begin(); it != builds_.end();) {
        if (waitForAll || (*it)->done) {
            SDL_WaitThread((*it)->thread, nullptr);
            it = builds_.erase(it);
        } else {
            ++it;
        }
    }
}

void LookGraphs::waitForBuilds() { reapBuilds(true); }

std::map<int, std::shared_ptr<FilterImage>> LookGraphs::built() const {
    SDL_LockMutex(graphsLock_);
    std::map<int, std::shared_ptr<FilterImage>> copy = graphs_;
    SDL_UnlockMutex(graphsLock_);
    return copy;
}

std::shared_ptr<FilterImage> LookGraphs::conditioningGraph() const {
    SDL_LockMutex(graphsLock_);
    std::shared_ptr<FilterImage> graph = conditioningGraph_;
    SDL_UnlockMutex(graphsLock_);
    return graph;
}

// A look still building, or one that failed, leaves the pictures conditioned: a source
// never shows colours other than its conversion's for lack of a look.
std::shared_ptr<FilterImage> LookGraphs::readyGraph(int selection) const {
    SDL_LockMutex(graphsLock_);
    std::shared_ptr<FilterImage> image;
    const auto found = graphs_.find(selection);
    if (found != graphs_.end() && found->second->ready()) image = found->second;
    if (!image && conditioningGraph_ && conditioningGraph_->ready()) image = conditioningGraph_;
    SDL_UnlockMutex(graphsLock_);
    return image;
}

bool LookGraphs::condition(AVFrame* picture) {
    if (conditioning_.empty()) return true;
    const std::shared_ptr<FilterImage> image = conditioningGraph();
    if (!image || !image->ready()) return false;
    SDL_LockMutex(runLock_);
    const bool conditioned = image->filter(picture) >= 0;
    if (conditioned) {
        av_frame_unref(picture);
        av_frame_move_ref(picture, image->output());
    }
    SDL_UnlockMutex(runLock_);
    return conditioned;
}

bool LookGraphs::run(AVFrame* source, int index, AVFrame* out, const char* errorMessage) {
    av_frame_unref(out);
    if (!showsFiltered(index) || !source || !source->data[0]) return false;
    // Held by this reference, the graph outlives a forget that empties the graphs.
    const std::shared_ptr<FilterImage> image = readyGraph(index);
    if (!image) return false;
    SDL_LockMutex(runLock_);
    const int result = image->filter(source);
    const bool filtered = result >= 0;
    if (filtered) av_frame_move_ref(out, image->output());
    SDL_UnlockMutex(runLock_);
    if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
        std::fputs(errorMessage, stdout);
        std::fflush(stdout);
    }
    return filtered;
}
