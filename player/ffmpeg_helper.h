#pragma once
// The preview's media engine: opens one source video, decodes it on a reader thread
// ("packetDistributorThread") and a decoder thread ("videoDecodeThread"), filters the
// pictures through the selected filter graph and draws the newest one on the main thread.
// One engine lives as long as the converter screen; opening another file reuses it.
//
// Threads: open, release, the render step, seek, replay, pause and the filter selection run
// on the main thread. The shared flags are atomics (PlaybackFlags); `mutex` guards the
// pictures, the texture and the filter map. The packet queue's own lock is never taken while
// `mutex` is held, and every wait of a worker thread is bounded.
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "media/frame_timing.h"
#include "media/video_format.h"
#include "player/media_info.h"
#include "player/packet_queue.h"
#include "player/playback_clock.h"
#include "player/playback_flags.h"
#include "player/preview_depth_choices.h"
#include "player/preview_view.h"
#include "player/render_data.h"
#include "player/source_input.h"
#include "player/video_layout.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;
class DepthViewRenderer;

class FFmpegHelper : public PlaybackFlags {
public:
    class FilterImage;  // player/filter_image.h

    // What a filter graph's source is told about the pictures it will receive.
    using PictureFormat = kalo::VideoFormat;

    // Results of open.
    static constexpr int openFailed = -1;     // unreadable file, or out of memory
    static constexpr int noVideoStream = -2;  // no stream information, or no video
    static constexpr int decoderFailed = -3;  // a decoder or the scaler cannot be set up

    FFmpegHelper();
    ~FFmpegHelper();
    FFmpegHelper(const FFmpegHelper&) = delete;
    FFmpegHelper& operator=(const FFmpegHelper&) = delete;

    // --- Media source -------------------------------------------------------------------
    // Opens `path` (UTF-8) and starts the reader thread; the texture is created on
    // `renderer` (may be null: nothing is drawn until recreateTexture). Returns 0 or one of
    // the failure codes above; a failed open has freed everything it acquired.
    int open(const std::string& path, SDL_Renderer* renderer);
    // Stops the threads (they finish within about 100 ms, also while the reader waits for a
    // source that stopped answering) and frees everything of the file.
    void release();
    void resetState();
    // Reopens the video decoder, then the audio decoder when there is an audio stream.
    // Returns the last avcodec_open2 result, negative on failure.
    int reopenDecoders();
    void recreateTexture(SDL_Renderer* renderer);
    void layoutVideo(int areaWidth, int areaHeight);
    // The rectangle a picture of width x height (a 3D view's, drawn with the source's
    // sample aspect) is drawn into: fitted into the area of the last layoutVideo.
    SDL_Rect viewRect(int width, int height) const;
    int decoderWidth() const;
    int decoderHeight() const;
    // The picture's shape as it is seen (decoder size and sample aspect), before the turn.
    DisplaySize pictureShape() const;

    // --- Playback (main thread) ---------------------------------------------------------
    // The render step, bound into `renderEntry`: applies a pending seek, reports progress,
    // uploads the newest picture and draws it turned by `rotation` into `destRect`.
    void renderFrame(SDL_Renderer** renderer, SDL_Rect* rect, SDL_Texture* texture);
    // Applies a pending seek (restarting the threads) and reports progress.
    void syncPosition();
    // Asks for the seek point at or before fraction × totalFrames; applied by syncPosition.
    void seek(float fraction);
    // After the end: plays again from the first frame. Otherwise a plain resume.
    void replay();
    // Flips `paused` and wakes the threads, so a resume starts at once (a plain store to
    // `paused` is seen within 50 ms). Returns the new value.
    bool togglePause();
    // The thumbnail: `thumbnailTexture` (created on `renderer` when missing) filled with the
    // picture at 20 % of the source, the engine then rewound to the first frame, paused.
    // A wait that holds the main thread for that picture (a press on the preview button)
    // gives up `thumbnailWaitMs` after the capture began, reported on one line of standard
    // output; without such a wait the capture lasts until the picture comes or the decoder
    // ends, however busy the machine.
    enum class ThumbnailCapture {
        Idle,      // none asked for since the source was opened
        Waiting,   // begun; the picture is being decoded
        Captured,  // the texture holds the picture
        Failed,    // no picture in time, or nothing to show it on
    };
    // Starts a capture and returns at once: the seek to 20 % is applied, paused, and the
    // engine's threads decode up to that picture while the window goes on.
    void beginThumbnail(SDL_Renderer* renderer);
    // Without waiting: the capture begun is ready to finish (its picture came, or the
    // decoder ended or stopped). Main thread; never blocks.
    bool thumbnailSettled() const;
    // Waits at most `waitMs` (and never past the capture's own bound) for the picture; once
    // the capture has settled, uploads the picture, rewinds, and returns Captured or Failed.
    // Returns Waiting when it is still under way, and the last result when none is.
    ThumbnailCapture finishThumbnail(std::uint32_t waitMs);
    ThumbnailCapture thumbnailCapture() const { return thumbnail; }
    // Begins a capture and waits for its end. Returns whether a picture was captured.
    bool captureThumbnail(SDL_Renderer* renderer);
    // Waits at most `limitMs` until the threads started by the last open, applied seek or
    // replay have shown their first picture (`frame` and `position` then belong to the new
    // place). Returns false on time-out, or when the decoder ended or stopped without one.
    bool waitForPicture(std::uint32_t limitMs);

    // --- Filter graphs (main thread) ----------------------------------------------------
    // The filter-graph description of a filter index's look ("" when it has none).
    std::string filterDescription(int index) const;
    // What the graph of a filter index runs: the source conditioning, then the look; ""
    // when the index has no look.
    std::string graphDescription(int index) const;
    // Builds the graph of `index` for the open file on the calling thread and stores it
    // (also when it failed). Returns 0 when ready, -1 otherwise.
    int buildFilter(int index);
    // The selection of the filter pop-up: builds the graph on "filter-thread" when needed.
    void setFilter(std::uint8_t index);
    // The keyboard shortcuts: selects `index` when no filter is active, else none.
    void toggleFilter(int index);
    // Waits for every "filter-thread" to finish.
    void waitForFilterBuilds();

    // --- 3D views (main thread) ---------------------------------------------------------
    // The preview shows the picture (2D) or a 3D form of it made by the converter's depth
    // library from the picture after the look: the decoder thread makes it with each
    // picture; a picture that will not be decoded again (paused, the end) gets it from a
    // "depth-view-thread". The still at 20 % follows the view as well.
    void setView(PreviewView view);
    PreviewView view() const { return shownView; }
    // The job's 3D mode, strength and layout the views follow (unchanged choices cost
    // nothing, so the screen may hand them in after every event).
    void setDepthChoices(const PreviewDepthChoices& choices);
    const PreviewDepthChoices& depthChoices() const { return choices; }
    // The still in the chosen view: after a capture, or once the view or the choices
    // changed, its 3D form is made on a "depth-view-thread" and uploaded here into
    // `thumbnailTexture` (re-created at the view's size). Main thread, never blocks; the
    // owner of the still calls it before drawing.
    void refreshStill(SDL_Renderer* renderer);
    // The still's texture does not show the chosen view yet (its 3D form is being made).
    bool stillDue() const;
    // The size of what `thumbnailTexture` holds: the source's, or the still's view's.
    SDL_Rect stillRect{0, 0, 0, 0};
    // Waits for a running "depth-view-thread" (tests and benches that read `viewFrame`).
    void waitForViewJobs();

    // --- State --------------------------------------------------------------------------
    std::map<std::int32_t, std::shared_ptr<FilterImage>> filters;  // under `mutex`
    // What the open source needs before it looks as the converter's output does (FFmpeg
    // filter text from media/source_conditioning.h): deinterlacing, tone mapping, the
    // BT.709 TV-range 8-bit signal. Empty for a source shown as decoded; then no graph runs
    // unless a look is chosen, exactly as before conditioning existed. Set by open while
    // no thread runs.
    std::string conditioning;
    // The conditioning alone, which pictures go through while no look is chosen (or the
    // chosen one is not ready); built on "filter-thread" when the source is opened. Null
    // until then, and for a source that needs no conditioning. Under `mutex`.
    std::shared_ptr<FilterImage> conditioningGraph;
    std::atomic<std::int32_t> activeFilter{-1};

    AVFormatContext* formatContext = nullptr;
    // What the demuxer reads through: the source's bytes on a thread of their own, so that a
    // source that stops answering never holds a thread someone must join.
    std::unique_ptr<SourceInput> sourceInput;
    // How long a wait that holds the main thread (opening the source, moving in it) lets the
    // source go without an answer before giving up. Generous: a disk waking from sleep takes
    // seconds to answer its first read. Waits of the reader thread end with a stop instead.
    std::uint32_t sourceStallMs = 10000;
    AVCodecContext* videoDecoder = nullptr;
    AVCodecContext* audioDecoder = nullptr;
    AVFrame* frame = nullptr;          // the newest decoded picture (under `mutex`)
    AVFrame* filteredFrame = nullptr;  // the newest filtered picture (under `mutex`)
    // The newest picture in the chosen 3D view, planar YUV 4:2:0 of the view's size (its
    // layout's: a full-width side by side is twice as wide); empty in 2D (under `mutex`).
    AVFrame* viewFrame = nullptr;
    AVPacket* packet = nullptr;  // the reader's packet
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    std::int32_t rotation = 0;     // clockwise degrees, 0..359
    SwsContext* scaler = nullptr;  // conversion to planar YUV 4:2:0 (under `mutex`)
    bool portrait = false;
    SDL_Texture* texture = nullptr;  // streaming YV12, decoder size (under `mutex`)
    SDL_Rect textureRect{0, 0, 0, 0};
    SDL_Rect destRect{0, 0, 0, 0};
    SDL_Point videoArea{0, 0};  // the area of the last layoutVideo
    float displayScale = 0.85f;
    SDL_Texture* thumbnailTexture = nullptr;
    MediaInfo info;
    SDL_Thread* readerThread = nullptr;
    SDL_Thread* decoderThread = nullptr;  // started and joined by the reader thread
    std::shared_ptr<PacketQueue> packetQueue;
    SDL_mutex* mutex = nullptr;
    std::atomic<bool> opened{false};
    bool needConvert = false;
    std::function<void(float)> progressCallback;
    std::shared_ptr<RenderData> renderEntry;
    std::function<void()> endedCallback;
    // Receives the filter index that toggleFilter offers to the conversion job (-1: none).
    std::function<void(int)> filterChoiceCallback;
    std::int64_t totalFrames = 0;
    std::set<std::int64_t> seekPoints;  // ticks of the video stream, from its start
    std::int32_t videoIndex = -1;
    std::int32_t audioIndex = -1;
    kalo::FrameTiming timing;
    std::int64_t streamStart = 0;  // the video stream's first tick
    // The decoder's picture format as opened: the texture's size and what filter graphs
    // are built for (the decoder thread may change the context's own fields later).
    PictureFormat sourceFormat;
    // The width of one sample against its height, as FFmpeg judges it from the container and
    // the stream ({0, 1} when neither says; the samples are then square). The texture keeps
    // the coded size; the rectangles it is drawn into take this shape.
    AVRational sampleAspect{0, 1};

    // The program whose folder holds the "filter" folder of ".cube" files: the running
    // executable unless set.
    std::filesystem::path programPath;
    // Off: the decoder does not sleep between pictures (used to measure decoding speed).
    std::atomic<bool> pacing{true};
    // Pictures shown with pacing on since the engine was made, and those of them that came
    // more than a frame period after they were due (each one a picture the viewer missed).
    std::atomic<std::uint64_t> pacedPictures{0};
    std::atomic<std::uint64_t> latePictures{0};
    // Threads FFmpeg may use inside the video decoder and inside each filter graph; 0 lets
    // it take one per core. New engines start with `defaultCodecThreads`.
    static int defaultCodecThreads;
    int codecThreads = defaultCodecThreads;
    // The thumbnail's bound: the decoding runs beside the window, so a slow source (a long
    // group of pictures, a large frame) may take a few seconds before it gives up.
    std::uint32_t thumbnailWaitMs = 3000;
    // Called on the decoder thread with each decoded picture just before it is published.
    // Tests widen race windows with it; set it only while no file is open.
    std::function<void()> beforePicturePublished;

private:
    struct FilterBuild;
    enum class DecodeStep {
        NeedInput,  // the decoder wants the next packet
        Drained,    // the decoder has given its last picture
        Stop,       // a stop was requested
    };

    int openMedia(const std::string& path, SDL_Renderer* renderer);
    void closeMedia();
    // The demuxer's interrupt callback: true once the threads are being stopped.
    static int sourceInterrupted(void* engine);
    // Moves the demuxer (av_seek_frame, backward) on the main thread, its waits bounded.
    void moveSource(std::int64_t ticks);
    bool startReader();
    void stopThreads();
    // With the threads stopped: the next threads publish pictures for the current epoch.
    void beginRun();
    // Wakes the worker threads from their pause, pacing and end-of-input waits.
    void wakeThreads();
    // Waits on the wake condition for at most `milliseconds` unless `done` holds already.
    template <typename Done>
    void waitForWake(std::uint32_t milliseconds, Done done);
    // Stops the threads, reopens the decoders, sets `position` to `frameNumber`, moves the
    // demuxer before frame `frameNumber` + 1 and starts the threads again. `exact`: the new
    // run shows nothing before frame `frameNumber` (it decodes from the key frame up to it).
    void restartAt(std::int64_t frameNumber, bool exact);

    static int readerEntry(void* engine);
    static int decoderEntry(void* engine);
    int readerLoop();
    int decoderLoop();
    // Takes every picture the decoder has ready and shows each in turn, paced (the ones an
    // exact seek passes over are kept in `passed` instead).
    DecodeStep receivePictures(AVFrame* decoded, AVFrame* scratch, AVFrame* passed);
    // Whether `decoded` comes before the frame an exact seek asked for; then it is moved
    // into `passed`.
    bool passOver(AVFrame* decoded, AVFrame* passed);
    // Publishes a picture with its filtered form (filtered into `scratch` first); false
    // (picture dropped) when a seek made this run stale.
    bool showPicture(AVFrame* decoded, AVFrame* scratch);
    void markEnded();
    bool waitWhilePaused();
    void sleepUnlessStopped(int milliseconds);

    // Runs `source` through the ready graph of `index` into `out`, holding `filterMutex`
    // but not `mutex`, so the render step never waits for a filter run. Returns whether
    // `out` received a picture; failures other than "needs more input" print errorMessage.
    bool runFilter(AVFrame* source, int index, AVFrame* out, const char* errorMessage);
    // Main thread: runs the current picture through the selected graph when the selection
    // changed or nothing filtered is shown yet (a paused picture, or the last one).
    void refilterCurrentPicture(const char* errorMessage);
    // The ready graph pictures pass through while `selection` is chosen: the look's (with
    // the conditioning first), else the conditioning alone; null when there is none.
    std::shared_ptr<FilterImage> readyFilter(int selection);
    // Whether pictures shown under `selection` are the filtered ones (`filteredFrame` once
    // it holds one).
    bool showsFiltered(int selection) const { return selection >= 0 || !conditioning.empty(); }
    // Replaces `picture` by its conditioned form (no look); true when it needs none. False,
    // `picture` untouched, when the conditioning graph is not ready or fails on it.
    bool conditionPicture(AVFrame* picture);
    // The format every graph of the open source gives: the texture's planar YUV 4:2:0
    // after conditioning, the source's own otherwise.
    AVPixelFormat graphOutputFormat() const;
    // Starts the build of the conditioning graph of the file just opened (no thread runs).
    void startConditioningBuild();
    // Decoder thread: waits until the conditioning graph of a conditioned source has been
    // built (or failed), so that its first picture is never shown unconditioned. False
    // when a stop came first.
    bool waitForConditioning();
    // Under `mutex`: the picture to upload, converted to YUV 4:2:0 of the texture's size
    // when it is not already that.
    AVFrame* uploadablePicture(AVFrame* picture);
    void storeFilter(int index, std::shared_ptr<FilterImage> image);
    void storeConditioning(std::shared_ptr<FilterImage> image);
    void selectFilter(int index);
    // Under `mutex`, on a change of selection: the filtered picture no longer stands for it.
    void dropFilteredPicture();
    void startFilterBuild(int index);
    void reapFilterBuilds(bool waitForAll);
    static int filterThreadMain(void* build);

    struct ViewJob;
    // Under `mutex`: the view options and serial change together.
    void updateViewOptions();
    // Decoder thread: `picture` in the view `options` describe, into `out`.
    bool renderDecoderView(const AVFrame* picture, const std::string& options, AVFrame* out);
    // Main thread: a paused or ended picture whose view is out of date gets it made.
    void refreshPausedView();
    void startViewJob(const std::shared_ptr<ViewJob>& job);
    void reapViewJobs(bool waitForAll);
    void storeView(ViewJob& job, AVFrame* made, bool ok);
    static int viewThreadMain(void* job);
    // The temporal smoothing of the preview's views starts again (main thread, the engine's
    // threads stopped; waits for a "depth-view-thread").
    void restartViewSmoothing();
    // Under `mutex`: the texture is re-created when the picture to upload has another size.
    void fitTexture(SDL_Renderer* renderer, int width, int height);
    void uploadStill(SDL_Renderer* renderer, AVFrame* picture);

    AVFrame* convertedFrame = nullptr;  // the conversion picture (under `mutex`)
    // Set while the threads are being stopped, cleared before the next run: every wait for
    // the source gives up meanwhile.
    std::atomic<bool> sourceCallsStopped{false};
    std::uint64_t pictureSerial = 0;    // changes with `frame` / `filteredFrame`
    std::uint64_t convertedSerial = 0;  // the serial `convertedFrame` was made from
    const AVFrame* convertedSource = nullptr;
    bool seekPending = false;     // main thread: seek() waits for syncPosition
    std::int64_t seekTarget = 0;  // main thread: the frame seek() asked for
    bool exactSeek = false;       // main thread: the pending seek lands on seekTarget
                                  // itself, not on the seek point before it
    // The run's first picture shown is the first at or after this frame (-1: the first
    // decoded). Set while no thread runs; read by the decoder thread.
    std::int64_t firstShownFrame = -1;
    bool clearPictureOnRestart = false;                               // main thread: the thumbnail's rewind
    std::atomic<ThumbnailCapture> thumbnail{ThumbnailCapture::Idle};  // main thread writes
    std::atomic<Uint32> thumbnailStartedAt{0};
    // Who may write `position`, `frame` and the end of playback: the threads of run
    // `runEpoch` while it equals `pictureEpoch`. A seek moves `pictureEpoch` on the main
    // thread at once, so a picture still in flight from before the seek is dropped instead
    // of overwriting the seek's position; the threads restarted for the seek take the new
    // epoch. Both under `mutex`; `runEpoch` changes only while no thread runs.
    std::uint64_t pictureEpoch = 0;
    std::uint64_t runEpoch = 0;
    std::atomic<bool> runShowedPicture{false};  // this run has published its first picture
    PlaybackClock playbackClock;                // the decoder thread's schedule of its pictures
    SDL_cond* pictureShown = nullptr;           // with `mutex`: a picture was published, or the
                                                // decoder ended or stopped
    SDL_mutex* wakeMutex = nullptr;             // with `wakeCondition`: pause, resume and stop
    SDL_cond* wakeCondition = nullptr;
    std::set<int> filtersBuilding;                  // under `mutex`
    std::atomic<bool> conditioningBuilding{false};  // set by open, cleared by the build
    SDL_mutex* filterMutex = nullptr;               // one filter run at a time through the graphs
    // Changes with every filter selection: a picture filtered for an earlier selection is
    // not shown with the new one.
    std::atomic<std::uint64_t> filterSelection{0};
    AVFrame* refilterSource = nullptr;  // main thread: the render step's filter run
    AVFrame* refilterOutput = nullptr;
    std::vector<std::shared_ptr<FilterBuild>> filterBuilds;  // main thread

    std::atomic<PreviewView> shownView{PreviewView::Flat};
    PreviewDepthChoices choices;  // main thread
    // The depth options of the chosen view ("" in 2D) and a serial that changes with them,
    // both under `mutex`; the serials the view picture was made for, under `mutex`.
    std::string viewOptions;
    std::uint64_t viewSerial = 1;
    std::uint64_t viewMadeForPicture = 0;
    std::uint64_t viewMadeForOptions = 0;
    // The preview's depth work (estimator state over pictures), one picture at a time under
    // `viewMutex`; the still's own, used by one still job at a time.
    std::unique_ptr<DepthViewRenderer> viewRenderer;
    std::unique_ptr<DepthViewRenderer> stillRenderer;
    SDL_mutex* viewMutex = nullptr;
    AVFrame* decoderViewFrame = nullptr;      // decoder thread: the view being made
    std::shared_ptr<ViewJob> pictureViewJob;  // main thread: at most one at a time
    std::shared_ptr<ViewJob> stillViewJob;    // main thread: at most one at a time
    // The still as captured (conditioned, no look), and its view once made: under `mutex`.
    AVFrame* stillPicture = nullptr;
    AVFrame* stillView = nullptr;
    std::uint64_t stillViewMadeFor = 0;  // the view serial `stillView` belongs to
    std::uint64_t stillShownFor = 0;     // main thread: the view serial the texture shows
};
