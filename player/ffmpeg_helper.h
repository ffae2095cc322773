#pragma once
// The preview's media engine, as the screen and the preview window see it: it opens one
// source video, plays it on threads of its own, filters its pictures through the chosen
// look, shows them in 2D or a 3D view and draws the newest one on the main thread. One
// engine lives as long as the converter screen; opening another file reuses it. Every
// member is for the main thread.
//
// Its parts, each with its own state and, where it has them, its own lock and thread:
//   MediaSource      the file, its streams and decoders, the frame grid, moving in it; the
//                    reader thread "packetDistributorThread", which fills the PacketQueue
//   Playback         the decoder thread "videoDecodeThread": decoding, pacing, pause, late
//                    pictures; the run's PlaybackFlags and the ThreadWake both threads wait on
//   PicturePipeline  what each decoded picture goes through: the look, the 3D view, the
//                    hand-over
//   LookGraphs       the filter graphs of the looks and of the source conditioning, built
//                    on "filter-thread"s
//   PreviewViews     the 3D view choice and its depth work, also on "depth-view-thread"s
//   ShownPictures    the pictures handed from the threads to the render step
//   PreviewTextures  the textures and where they are drawn (main thread only)
//
// Lock order. Every lock belongs to one part, is taken inside that part's members and is
// given back before they return; no lock is ever taken while another is held, so no order
// between them exists to be kept:
//   ShownPictures     its pictures, serials, epochs and the position written with them, and
//                     the condition that announces a picture (callbacks run under it, for
//                     drawing and for tests, take no engine lock)
//   LookGraphs        graphsLock_ (the built graphs), runLock_ (one filter run at a time)
//   PreviewViews      rendererLock_ (the preview's depth renderer, one picture at a time)
//   ThreadWake        the worker threads' wake-up; checks under it read atomics only
//   PacketQueue       the packets between the reader and the decoder
//   SourceInput       the calls to the source's own reading thread
// Threads: each has a stop flag (PlaybackFlags::readerState and decoderState for the reader
// and the decoder; the build and view threads run one job and are joined) and every wait is
// bounded (a pause 50 ms, pacing one frame, the packet queue and the end of the input 100 ms,
// the source in slices of 10 ms), so a stop ends them within about 100 ms.
#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "media/frame_timing.h"
#include "media/video_format.h"
#include "player/media_info.h"
#include "player/preview_depth_choices.h"
#include "player/preview_view.h"
#include "player/render_data.h"
#include "player/thread_state.h"
#include "player/video_layout.h"

struct AVFrame;
class FilterImage;
class LookGraphs;
class MediaSource;
class PicturePipeline;
class Playback;
class PreviewTextures;
class PreviewViews;
class ShownPictures;

class FFmpegHelper {
public:
    using FilterImage = ::FilterImage;        // player/filter_image.h
    using PictureFormat = kalo::VideoFormat;  // what a filter graph's source is told

    // Results of open.
    static constexpr int openFailed = -1;     // unreadable file, or out of memory
    static constexpr int noVideoStream = -2;  // no stream information, or no video
    static constexpr int decoderFailed = -3;  // a decoder or the scaler cannot be set up

    FFmpegHelper();
    ~FFmpegHelper();
    FFmpegHelper(const FFmpegHelper&) = delete;
    FFmpegHelper& operator=(const FFmpegHelper&) = delete;

    // --- Settings and callbacks ---------------------------------------------------------
    // Threads FFmpeg may use inside the video decoder and each filter graph of engines made
    // from now on; 0 (the default) takes one per core.
    static void setDefaultCodecThreads(int threads);
    // The program whose folder holds the "filter" folder of ".cube" files (by default the
    // running executable).
    void setProgramPath(std::filesystem::path path);
    const std::filesystem::path& programPath() const;
    // Off: the decoder does not sleep between pictures (used to measure decoding speed).
    void setPacing(bool on);
    bool pacing() const;
    // How long a wait that holds the main thread (opening, moving) lets the source go
    // without an answer before giving up (10 s by default).
    void setSourceStallMs(std::uint32_t milliseconds);
    // The bound of a wait for the thumbnail that holds the main thread (3 s by default).
    void setThumbnailWaitMs(std::uint32_t milliseconds) { thumbnailWaitMs_ = milliseconds; }
    std::uint32_t thumbnailWaitMs() const { return thumbnailWaitMs_; }
    // The share of the area the picture takes (0.85 after an opening; repaired to 0.7 when
    // outside 0..1 by layoutVideo).
    void setDisplayScale(float scale);
    float displayScale() const;
    // Called by the render step: with the position (0..1) while playing, after a seek;
    // on every frame once playback has ended. They survive opening the next file.
    void setProgressCallback(std::function<void(float)> callback) { progressCallback_ = std::move(callback); }
    void setEndedCallback(std::function<void()> callback) { endedCallback_ = std::move(callback); }
    // Receives the look toggleFilter offers to the conversion job (-1: none).
    void setFilterChoiceCallback(std::function<void(int)> callback) { filterChoiceCallback_ = std::move(callback); }
    // Called on the decoder thread with each decoded picture just before it is published.
    // Tests widen race windows with it; set it only while no file is open.
    void setBeforePicturePublished(std::function<void()> hook);

    // --- The source -----------------------------------------------------------------------
    // Opens `path` (UTF-8) and starts the threads; the texture is made on `renderer` (may be
    // null: nothing is drawn until recreateTexture). Returns 0 or a result above; a failed
    // open has freed everything it acquired.
    int open(const std::string& path, SDL_Renderer* renderer);
    // Stops the threads (within about 100 ms, also while the reader waits for a source that
    // stopped answering) and frees everything of the file.
    void release();
    bool opened() const { return opened_; }
    // Reopens the decoders; returns the last avcodec_open2 result, negative on failure.
    int reopenDecoders();
    const MediaInfo& info() const;  // the display strings of the last source opened
    int rotation() const;           // clockwise degrees, 0..359
    bool portrait() const;
    int decoderWidth() const;
    int decoderHeight() const;
    // The picture's shape as it is seen (decoder size and sample aspect), before the turn.
    DisplaySize pictureShape() const;
    AVRational sampleAspect() const;
    const PictureFormat& sourceFormat() const;
    // The source conditioning's filter text ("" for a source shown as decoded).
    const std::string& conditioning() const;
    bool needsConversion() const;  // its pictures are converted for the texture
    std::int64_t totalFrames() const;
    const std::set<std::int64_t>& seekPoints() const;  // ticks of the video stream, from its start
    const kalo::FrameTiming& timing() const;
    int videoIndex() const;
    bool sourceWaiting() const;  // the reader waits for the source right now

    // --- Drawing (the render step) ----------------------------------------------------------
    void recreateTexture(SDL_Renderer* renderer);
    void layoutVideo(int areaWidth, int areaHeight);
    SDL_Rect destRect() const;
    // The rectangle a picture of width x height (a 3D view's, drawn with the source's
    // sample aspect) is drawn into: fitted into the area of the last layoutVideo.
    SDL_Rect viewRect(int width, int height) const;
    SDL_Rect textureRect() const;
    SDL_Texture* texture() const;
    // The render step, bound into renderEntry: applies a pending seek, reports progress,
    // uploads the newest picture (or its view) and draws it turned into destRect.
    void renderFrame(SDL_Renderer** renderer, SDL_Rect* rect, SDL_Texture* texture);
    std::shared_ptr<RenderData> renderEntry() const { return renderEntry_; }

    // --- Playback ---------------------------------------------------------------------------
    // Applies a pending seek (restarting the threads) and reports progress.
    void syncPosition();
    // Asks for the seek point at or before fraction × totalFrames; applied by syncPosition.
    void seek(float fraction);
    // After the end: plays again from the first frame. Otherwise a plain resume.
    void replay();
    // Stores the pause and wakes the threads, so that a resume starts at once.
    void setPaused(bool paused);
    bool paused() const;
    // Flips the pause; returns the new value.
    bool togglePause();
    bool ended() const;
    std::int64_t position() const;  // the one-based number of the picture shown
    bool seekRequested() const;     // a seek waits for its first picture
    bool pictureReady() const;      // a decoded picture is held
    // Waits at most `limitMs` until the threads started by the last open, applied seek or
    // replay have shown their first picture. False on time-out, or when the decoder ended
    // or stopped without one.
    bool waitForPicture(std::uint32_t limitMs);
    ThreadState readerState() const;
    ThreadState decoderState() const;
    // Pictures shown with pacing on since the last release, and those of them that came
    // more than a frame period after they were due.
    std::uint64_t pacedPictures() const;
    std::uint64_t latePictures() const;

    // --- The thumbnail ------------------------------------------------------------------------
    // The still at 20 % of the source, then the engine rewound to the first frame, paused.
    // A wait that holds the main thread for it gives up thumbnailWaitMs after the capture
    // began, reported on one line of standard output; without such a wait the capture lasts
    // until the picture comes or the decoder ends, however busy the machine.
    enum class ThumbnailCapture {
        Idle,      // none asked for since the source was opened
        Waiting,   // begun; the picture is being decoded
        Captured,  // the texture holds the picture
        Failed,    // no picture in time, or nothing to show it on
    };
    // Starts a capture (the still's texture made on `renderer` when missing) and returns at
    // once: the engine's threads decode up to that picture while the window goes on.
    void beginThumbnail(SDL_Renderer* renderer);
    // Without waiting: the capture begun is ready to finish (its picture came, or the
    // decoder ended or stopped).
    bool thumbnailSettled() const;
    // Waits at most `waitMs` (never past the capture's own bound); once the capture has
    // settled, uploads the still, rewinds and returns Captured or Failed. Waiting while it
    // is still under way; the last result when none is.
    ThumbnailCapture finishThumbnail(std::uint32_t waitMs);
    ThumbnailCapture thumbnailCapture() const { return thumbnail_; }
    // Begins a capture and waits for its end. Returns whether a picture was captured.
    bool captureThumbnail(SDL_Renderer* renderer);
    SDL_Texture* thumbnailTexture() const;
    SDL_Rect stillRect() const;  // the size of what thumbnailTexture holds

    // --- Looks ----------------------------------------------------------------------------------
    // The filter-graph description of a look ("" when it has none), and what its graph
    // runs: the source conditioning, then the look.
    std::string filterDescription(int index) const;
    std::string graphDescription(int index) const;
    // Builds the graph of `index` on the calling thread and stores it (also when it
    // failed). Returns 0 when ready, -1 otherwise.
    int buildFilter(int index);
    // The selection of the filter pop-up: builds the graph on "filter-thread" when needed.
    void setFilter(std::uint8_t index);
    // The keyboard shortcuts: selects `index` when no look is active, else none.
    void toggleFilter(int index);
    int activeFilter() const;
    void waitForFilterBuilds();
    // The graphs built for the open source (failed ones too), and its conditioning graph.
    std::map<int, std::shared_ptr<FilterImage>> builtFilters() const;
    std::shared_ptr<FilterImage> conditioningGraph() const;

    // --- 3D views -------------------------------------------------------------------------------
    void setView(PreviewView view);
    PreviewView view() const;
    // The job's 3D mode, strength and layout the views follow (unchanged choices cost
    // nothing, so the screen may hand them in after every event).
    void setDepthChoices(const PreviewDepthChoices& choices);
    const PreviewDepthChoices& depthChoices() const;
    // The still in the chosen view: once made on a "depth-view-thread", uploaded into
    // thumbnailTexture (re-made at the view's size). Never blocks; the owner of the still
    // calls it before drawing.
    void refreshStill(SDL_Renderer* renderer);
    // The still's texture does not show the chosen view yet.
    bool stillDue() const;
    // Waits for a running "depth-view-thread" (tests and benches that read the view).
    void waitForViewJobs();

    // --- For tests ----------------------------------------------------------------------------
    // What the engine holds of a source: after a failed open or a release, nothing.
    struct Holdings {
        bool sourceInput, demuxer, videoDecoder, audioDecoder, packet, packetQueue, readerThread;
        bool picture, scaler, texture;
    };
    Holdings holdings() const;
    // The decoded picture, its filtered form and its view (blank when empty), and the
    // position, as lookAtPictures shows them: read together under the pictures' lock.
    struct SeenPictures {
        const AVFrame* decoded;
        const AVFrame* filtered;
        const AVFrame* view;
        std::int64_t position;
    };
    void lookAtPictures(const std::function<void(const SeenPictures&)>& look) const;

private:
    bool bt709() const;  // the pictures are conditioned BT.709: textures say so to SDL
    bool startThreads(std::int64_t firstShownFrame);
    void stopThreads();
    // Stops the threads, reopens the decoders, sets the position to `frameNumber`, moves the
    // demuxer to the key frame at or before frame `frameNumber` and starts the threads again.
    // `exact`: the new run shows nothing before frame `frameNumber` (it decodes from the key
    // frame up to it).
    void restartAt(std::int64_t frameNumber, bool exact);
    void closeSource();

    std::unique_ptr<ShownPictures> pictures_;
    std::unique_ptr<Playback> playback_;
    std::unique_ptr<LookGraphs> looks_;
    std::unique_ptr<PreviewViews> views_;
    std::unique_ptr<PicturePipeline> pipeline_;
    std::unique_ptr<MediaSource> source_;
    std::unique_ptr<PreviewTextures> textures_;
    std::shared_ptr<RenderData> renderEntry_;

    static int defaultCodecThreads_;
    int codecThreads_;
    bool opened_ = false;
    std::function<void(float)> progressCallback_;
    std::function<void()> endedCallback_;
    std::function<void(int)> filterChoiceCallback_;
    // Seeks, applied by syncPosition.
    bool seekPending_ = false;
    std::int64_t seekTarget_ = 0;
    bool exactSeek_ = false;               // the pending seek lands on its frame, not the point before
    bool forgetPictureOnRestart_ = false;  // the thumbnail's rewind
    // The thumbnail's capture and when it began.
    ThumbnailCapture thumbnail_ = ThumbnailCapture::Idle;
    Uint32 thumbnailStartedAt_ = 0;
    std::uint32_t thumbnailWaitMs_ = 3000;
};
