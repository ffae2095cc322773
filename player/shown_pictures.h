#pragma once
// The pictures the preview shows, handed from the engine's threads to the render step: the
// newest decoded picture, its filtered form (the look, or the conditioning alone), its 3D
// view, the position that belongs to them and what each form was made for (the look
// selection, the view options); and the conversion of a picture into the planar YUV 4:2:0
// of the texture's size. One lock guards all of it; every member takes it and gives it back
// before it returns (callbacks run under it and take no other lock). A condition announces
// each published picture and the end of a run.
//
// Who may publish: the threads of run `runEpoch_` while it equals `pictureEpoch_`. A seek
// moves `pictureEpoch_` on the main thread at once, so a picture still in flight from before
// the seek is dropped instead of overwriting the seek's position; the threads restarted for
// the seek take the new epoch (beginRun, while no thread runs).
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "player/playback_flags.h"

struct AVFrame;
struct SwsContext;

// The 3D view pictures are to be made in: the `depth` filter options ("" in 2D) and a
// serial that changes with every choice.
struct ViewRequest {
    std::string options;
    std::uint64_t serial = 0;
};

class ShownPictures {
public:
    // What the decoder thread hands over with one picture. Its pictures are taken or
    // released by publish, never left behind.
    struct Handover {
        AVFrame* decoded = nullptr;
        AVFrame* filtered = nullptr;  // its filtered form, when `filteredMade`
        bool filteredMade = false;
        std::uint64_t selection = 0;    // the look selection `filtered` was made for
        bool filteredShown = false;     // pictures of that selection are shown filtered
        bool filteredShownNow = false;  // pictures of the selection now are
        AVFrame* view = nullptr;        // its 3D view, when `viewMade`
        bool viewMade = false;
        ViewRequest request;         // what the view was asked for ("": none)
        std::int64_t position = -1;  // the picture's one-based frame number; -1: unknown
    };
    // The pictures (blank when empty) and the position, as lookAt shows them together.
    struct Seen {
        const AVFrame* decoded;
        const AVFrame* filtered;
        const AVFrame* view;
        std::int64_t position;
    };
    // What a later form of the shown picture (filtered again, its view) is made for.
    struct Stamp {
        std::uint64_t picture = 0;
        std::uint64_t selection = 0;
    };

    ShownPictures();
    ~ShownPictures();
    ShownPictures(const ShownPictures&) = delete;
    ShownPictures& operator=(const ShownPictures&) = delete;

    // --- The source (main thread, no thread running) ------------------------------------
    // Pictures other than planar YUV 4:2:0 of `width` x `height` are converted for the
    // texture. False when that conversion cannot be set up for the source's `format`.
    bool prepare(int width, int height, AVPixelFormat format);
    bool converts() const { return converts_; }  // the source's own pictures are converted
    bool holdsPicture() const;
    bool holdsScaler() const;
    // Forgets every picture, the position and the conversion.
    void clear();

    // --- Runs (main thread) -------------------------------------------------------------
    void beginRun();  // the threads about to start publish for the current epoch
    void leaveRun();  // pictures of the running threads are dropped from now on
    // A seek asks for `position`; with `leave`, the running threads' pictures are dropped.
    void seekTo(std::int64_t position, bool leave);
    // The threads restart at `position`; `forget` drops the shown picture (nothing is shown
    // until the first one of the new place).
    void restartAt(std::int64_t position, bool forget);

    // --- The decoder thread -------------------------------------------------------------
    // Publishes a picture and, with it, flags.showedPicture (a seek's first picture clears
    // flags.seekRequested). False, everything dropped, when the run is stale.
    bool publish(Handover& handover, PlaybackFlags& flags);
    // The end of the stream: flags.ended, when the run is current (then true).
    bool endRun(PlaybackFlags& flags);
    // Wakes waitForPicture: the decoder has stopped.
    void announce();
    // Waits at most `limitMs` until the run has shown a picture; false on time-out, or when
    // the decoder ended or stopped without one.
    bool waitForPicture(const PlaybackFlags& flags, std::uint32_t limitMs);

    std::int64_t position() const { return position_; }
    bool ready() const { return ready_; }  // a decoded picture is held

    // --- Looks --------------------------------------------------------------------------
    std::uint64_t selection() const { return selection_; }
    // A new look selection: the filtered picture no longer stands for it (kept until the
    // new one comes when `keepFiltered`), and the shown picture is due for filtering.
    void lookChanged(bool keepFiltered);
    // The graph of the selection became ready: the shown picture is due for filtering.
    void markRefilter();
    // Main thread: a reference to the decoded picture in `into` when it is due for
    // filtering or has no filtered form yet; false otherwise.
    bool takeForRefilter(AVFrame* into, Stamp& stamp);
    // Keeps `filtered` unless the picture or the selection moved on since `stamp`.
    void storeRefiltered(AVFrame* filtered, const Stamp& stamp);

    // --- Views --------------------------------------------------------------------------
    // A new view choice; `dropView`: the view picture made so far goes.
    void setViewOptions(const std::string& options, bool dropView);
    ViewRequest viewRequest() const;
    std::uint64_t viewSerial() const;
    // A reference to the picture as shown (filtered when `filteredShown` and it has that
    // form) in `into` when a view is asked for and the one held is out of date.
    bool takeForView(bool filteredShown, AVFrame* into, ViewRequest& request, Stamp& stamp);
    // A view made for `stamp` and `viewSerial`, kept when both are current. A failed one
    // (`made` false) shows the picture in 2D rather than an older picture's view.
    void storeView(AVFrame* view, bool made, const Stamp& stamp, std::uint64_t viewSerial);

    // --- Drawing (main thread) ----------------------------------------------------------
    // Calls `draw` with what the render step uploads: the view (`isView`) when `wantView`
    // and one is made, else the picture (filtered when `filteredShown` and it has that
    // form) converted for the texture (null when that failed). No call with nothing shown.
    void present(bool wantView, bool filteredShown,
                 const std::function<void(const AVFrame* upload, bool isView)>& draw);
    // A reference to the decoded picture in `into`; false when there is none.
    bool refDecoded(AVFrame* into) const;
    // Calls `use` with `picture` (the decoded one when null) converted for the texture, or
    // with null when not `wanted` or the conversion failed.
    void withUploadable(bool wanted, AVFrame* picture, const std::function<void(const AVFrame* upload)>& use);
    // For tests: `look` sees the pictures and the position together.
    void lookAt(const std::function<void(const Seen&)>& look) const;

private:
    AVFrame* uploadable(AVFrame* picture);

    mutable SDL_mutex* lock_ = nullptr;
    SDL_cond* shown_ = nullptr;  // a picture was published, or the decoder ended or stopped
    AVFrame* decoded_ = nullptr;
    AVFrame* filtered_ = nullptr;
    // Planar YUV 4:2:0 of the view's size (its layout's: a full-width side by side is twice
    // as wide); blank in 2D.
    AVFrame* view_ = nullptr;
    std::uint64_t serial_ = 0;  // changes with `decoded_` and `filtered_`
    std::uint64_t pictureEpoch_ = 0;
    std::uint64_t runEpoch_ = 0;
    // Changes with every look selection: a picture filtered for an earlier one is not shown
    // with the new one. Written under the lock, read by the decoder before it filters.
    std::atomic<std::uint64_t> selection_{0};
    bool refilter_ = false;  // the shown picture is due for filtering
    std::string viewOptions_;
    std::uint64_t viewSerial_ = 1;
    std::uint64_t viewMadeForPicture_ = 0;  // the serials `view_` was made for
    std::uint64_t viewMadeForOptions_ = 0;
    // The conversion for the texture, made from `convertedSource_` at `convertedSerial_`.
    int width_ = 0;
    int height_ = 0;
    bool converts_ = false;
    SwsContext* scaler_ = nullptr;
    AVFrame* converted_ = nullptr;
    const AVFrame* convertedSource_ = nullptr;
    std::uint64_t convertedSerial_ = 0;
    // Written under the lock with the picture it belongs to; read anywhere.
    std::atomic<std::int64_t> position_{0};
    std::atomic<bool> ready_{false};
};
