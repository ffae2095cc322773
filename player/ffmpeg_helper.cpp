// The engine's parts put together: making them, opening and releasing a source, starting
// and stopping the threads of a run, and what the parts tell about the source.
#include "player/ffmpeg_helper.h"

#include "platform/executable_path.h"
#include "player/look_graphs.h"
#include "player/media_source.h"
#include "player/picture_pipeline.h"
#include "player/playback.h"
#include "player/preview_textures.h"
#include "player/preview_views.h"
#include "player/shown_pictures.h"

static_assert(FFmpegHelper::openFailed == MediaSource::openFailed &&
                  FFmpegHelper::noVideoStream == MediaSource::noVideoStream &&
                  FFmpegHelper::decoderFailed == MediaSource::decoderFailed,
              "the engine reports the source's results as they are");

// As many decoding threads as the machine has cores: the preview then keeps up with
// high-resolution sources the way the command-line tools do.
int FFmpegHelper::defaultCodecThreads_ = 0;

void FFmpegHelper::setDefaultCodecThreads(int threads) { defaultCodecThreads_ = threads; }

FFmpegHelper::FFmpegHelper()
    : pictures_(std::make_unique<ShownPictures>()),
      playback_(std::make_unique<Playback>()),
      looks_(std::make_unique<LookGraphs>(*pictures_, playback_->wake())),
      views_(std::make_unique<PreviewViews>(*pictures_)),
      pipeline_(std::make_unique<PicturePipeline>(*pictures_, *looks_, *views_, playback_->flags())),
      source_(std::make_unique<MediaSource>()),
      textures_(std::make_unique<PreviewTextures>()),
      codecThreads_(defaultCodecThreads_) {
    looks_->setProgramPath(kalo::platform::executablePath());
    renderEntry_ = RenderData::create([this](SDL_Renderer** renderer, SDL_Rect* rect,
                                             SDL_Texture* drawTexture) { renderFrame(renderer, rect, drawTexture); },
                                      SDL_Rect{0, 0, 0, 0}, nullptr);
}

FFmpegHelper::~FFmpegHelper() { release(); }

int FFmpegHelper::open(const std::string& path, SDL_Renderer* renderer) {
    // Always release: this also frees whatever a previous failed open acquired.
    release();
    textures_->setDisplayScale(0.85f);
    int result = source_->open(path, codecThreads_);
    const PictureFormat& format = source_->format();
    if (result == 0 && !pictures_->prepare(format.width, format.height, format.pixelFormat)) result = decoderFailed;
    if (result == 0) {
        views_->setRotation(source_->rotation());
        textures_->create(renderer, format.width, format.height, bt709());
        looks_->prepare(format, source_->conditioning(), codecThreads_);
        if (!startThreads(-1)) result = openFailed;
    }
    if (result != 0) {
        closeSource();
        textures_->setDisplayScale(0.85f);
        return result;
    }
    syncPosition();
    opened_ = true;
    source_->describe(path);
    return 0;
}

void FFmpegHelper::release() {
    stopThreads();
    playback_->forgetLateness();  // the next source's lateness is its own
    closeSource();
    PlaybackFlags& flags = playback_->flags();
    flags.ended = false;
    flags.paused = false;
    flags.seekRequested = false;
    thumbnail_ = ThumbnailCapture::Idle;
    opened_ = false;
    seekPending_ = false;
}

// No thread of a run is left: the builds and views are joined before what they use goes.
void FFmpegHelper::closeSource() {
    looks_->forget();
    views_->restartSmoothing();
    views_->forgetStill();
    source_->close();
    pictures_->clear();
    textures_->destroy();
}

// The next threads publish pictures for the current epoch. The decoder starts first and
// waits for the reader's packets; without a reader it is stopped again.
bool FFmpegHelper::startThreads(std::int64_t firstShownFrame) {
    PlaybackFlags& flags = playback_->flags();
    pictures_->beginRun();
    flags.showedPicture = false;
    flags.readerState = ThreadState::Running;
    flags.decoderState = ThreadState::Running;
    Playback::Run run;
    run.sink = pipeline_.get();
    run.decoder = source_->videoDecoder();
    run.packets = source_->packets();
    run.streamRate = source_->streamRate();
    run.timing = source_->timing();
    run.streamStart = source_->streamStart();
    run.firstShownFrame = firstShownFrame;
    // A decoder that cannot start leaves the reader nothing to read for: it stops at once.
    if (!playback_->start(run)) {
        flags.decoderState = ThreadState::Stopped;
        requestStop(flags.readerState);
    }
    if (source_->startReader(flags, playback_->wake())) return true;
    playback_->requestStop();
    playback_->join();
    return false;
}

void FFmpegHelper::stopThreads() {
    playback_->requestStop();
    source_->stopReader(playback_->flags(), playback_->wake());
    playback_->join();
}

int FFmpegHelper::reopenDecoders() { return source_->reopenDecoders(codecThreads_); }

bool FFmpegHelper::bt709() const { return !source_->conditioning().empty(); }

void FFmpegHelper::setProgramPath(std::filesystem::path path) { looks_->setProgramPath(std::move(path)); }
const std::filesystem::path& FFmpegHelper::programPath() const { return looks_->programPath(); }
void FFmpegHelper::setPacing(bool on) { playback_->setPacing(on); }
bool FFmpegHelper::pacing() const { return playback_->pacing(); }
void FFmpegHelper::setSourceStallMs(std::uint32_t milliseconds) { source_->setStallMs(milliseconds); }
void FFmpegHelper::setDisplayScale(float scale) { textures_->setDisplayScale(scale); }
float FFmpegHelper::displayScale() const { return textures_->displayScale(); }
void FFmpegHelper::setBeforePicturePublished(std::function<void()> hook) {
    pipeline_->setBeforePublished(std::move(hook));
}

const MediaInfo& FFmpegHelper::info() const { return source_->info(); }
int FFmpegHelper::rotation() const { return source_->rotation(); }
bool FFmpegHelper::portrait() const { return source_->portrait(); }
int FFmpegHelper::decoderWidth() const { return source_->format().width; }
int FFmpegHelper::decoderHeight() const { return source_->format().height; }
DisplaySize FFmpegHelper::pictureShape() const {
    return displaySize(decoderWidth(), decoderHeight(), source_->sampleAspect());
}
AVRational FFmpegHelper::sampleAspect() const { return source_->sampleAspect(); }
const FFmpegHelper::PictureFormat& FFmpegHelper::sourceFormat() const { return source_->format(); }
const std::string& FFmpegHelper::conditioning() const { return source_->conditioning(); }
bool FFmpegHelper::needsConversion() const { return pictures_->converts(); }
std::int64_t FFmpegHelper::totalFrames() const { return source_->totalFrames(); }
const std::set<std::int64_t>& FFmpegHelper::seekPoints() const { return source_->seekPoints(); }
const kalo::FrameTiming& FFmpegHelper::timing() const { return source_->timing(); }
int FFmpegHelper::videoIndex() const { return source_->videoIndex(); }
bool FFmpegHelper::sourceWaiting() const { return source_->waitingForSource(); }

FFmpegHelper::Holdings FFmpegHelper::holdings() const {
    return Holdings{source_->holdsInput(),          source_->holdsDemuxer(),   source_->holdsVideoDecoder(),
                    source_->holdsAudioDecoder(),   source_->holdsPacket(),    source_->packets() != nullptr,
                    source_->readerRunning(),       pictures_->holdsPicture(), pictures_->holdsScaler(),
                    textures_->texture() != nullptr};
}

void FFmpegHelper::lookAtPictures(const std::function<void(const SeenPictures&)>& look) const {
    pictures_->lookAt([&look](const ShownPictures::Seen& seen) {
        look(SeenPictures{seen.decoded, seen.filtered, seen.view, seen.position});
    });
}
