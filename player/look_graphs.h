#pragma once
// The preview's filter graphs: one per look (a colour look of the filter table, or a
// preview-only look), built once on a "filter-thread" when it is first chosen, and the graph
// of the source conditioning alone. A conditioned source (an HDR, BT.601, full-range, 10-bit
// or interlaced one) runs every picture it shows through the conditioning first, as the
// converter does, so that the preview shows the colours the conversion will have; a look is
// applied after it, in the same graph. A source that needs no conditioning keeps the graphs
// of its looks alone.
//
// Locks: `graphsLock_` guards the built graphs (held only to look them up or store one);
// `runLock_` lets one picture at a time through the graphs (held for a filter run). Neither
// is held while the other is taken. Selection, builds and prepare/forget run on the main
// thread; filter runs on the decoder thread and the main thread; a build thread touches
// this object only to store its graph.
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "media/video_format.h"
#include "player/filter_image.h"
#include "player/shown_pictures.h"
#include "player/thread_wake.h"

class LookGraphs {
public:
    // `pictures` are told when the shown picture needs filtering again; `wake` is signalled
    // when the conditioning graph is ready.
    LookGraphs(ShownPictures& pictures, ThreadWake& wake);
    ~LookGraphs();
    LookGraphs(const LookGraphs&) = delete;
    LookGraphs& operator=(const LookGraphs&) = delete;

    // The program whose folder holds the "filter" folder of ".cube" files.
    void setProgramPath(std::filesystem::path path) { programPath_ = std::move(path); }
    const std::filesystem::path& programPath() const { return programPath_; }

    // A source was opened (no thread running): the graphs are built for pictures of
    // `format` with `threads` threads, after `conditioning` (FFmpeg filter text; "" for a
    // source shown as decoded), whose own graph starts building at once.
    void prepare(const kalo::VideoFormat& format, const std::string& conditioning, int threads);
    // Waits for the builds and forgets every graph and the selection.
    void forget();
    const std::string& conditioning() const { return conditioning_; }

    // The filter-graph description of a look ("" when it has none).
    std::string filterDescription(int index) const;
    // What the graph of a look runs: the conditioning, then the look; "" without a look.
    std::string graphDescription(int index) const;
    // Builds the graph of `index` on the calling thread and stores it (also when it
    // failed). Returns 0 when ready, -1 otherwise.
    int build(int index);
    // Chooses `index` (-1: no look); with `buildMissing` its graph is built on a
    // "filter-thread" when there is none yet.
    void select(int index, bool buildMissing);
    int active() const { return active_; }
    // Whether pictures shown under `selection` are the filtered ones.
    bool showsFiltered(int selection) const { return selection >= 0 || !conditioning_.empty(); }
    void waitForBuilds();
    // The graphs built so far (failed ones too), and the conditioning graph (null when none).
    std::map<int, std::shared_ptr<FilterImage>> built() const;
    std::shared_ptr<FilterImage> conditioningGraph() const;

    // Runs `source` through the ready graph of `index` into `out` (the conditioning alone
    // while the look's graph is not ready). Returns whether `out` received a picture;
    // failures other than "needs more input" print `errorMessage`.
    bool run(AVFrame* source, int index, AVFrame* out, const char* errorMessage);
    // Replaces `picture` by its conditioned form (no look); true when it needs none. False,
    // `picture` untouched, when the conditioning graph is not ready or fails on it.
    bool condition(AVFrame* picture);
    // Decoder thread: waits until the conditioning graph of a conditioned source has been
    // built (or failed), so that its first picture is never shown unconditioned. The build
    // takes milliseconds and starts with the opening; false when `stopping` came first.
    template <typename Stopping>
    bool waitForConditioning(Stopping stopping) {
        while (conditioningBuilding_ && !stopping()) {
            wake_.waitFor(conditioningPollMs, [&] { return stopping() || !conditioningBuilding_; });
        }
        return !stopping();
    }

private:
    struct Build;
    static constexpr std::uint32_t conditioningPollMs = 50;

    // The format every graph of the open source gives: the texture's planar YUV 4:2:0
    // after conditioning, the source's own otherwise.
    AVPixelFormat outputFormat() const;
    std::shared_ptr<FilterImage> readyGraph(int selection) const;
    void store(int index, std::shared_ptr<FilterImage> image);
    void storeConditioning(std::shared_ptr<FilterImage> image);
    void startBuild(std::shared_ptr<Build> build);
    void reapBuilds(bool waitForAll);
    static int buildThreadMain(void* build);

    ShownPictures& pictures_;
    ThreadWake& wake_;
    std::filesystem::path programPath_;
    // Set by prepare and forget while no thread runs.
    kalo::VideoFormat format_;
    std::string conditioning_;
    int threads_ = 0;

    mutable SDL_mutex* graphsLock_ = nullptr;
    std::map<int, std::shared_ptr<FilterImage>> graphs_;  // under graphsLock_
    std::set<int> building_;                              // under graphsLock_
    std::shared_ptr<FilterImage> conditioningGraph_;      // under graphsLock_
    std::atomic<bool> conditioningBuilding_{false};       // set by prepare, cleared by the build
    SDL_mutex* runLock_ = nullptr;
    std::atomic<int> active_{-1};
    std::vector<std::shared_ptr<Build>> builds_;  // main thread
};
