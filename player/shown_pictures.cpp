#include "player/shown_pictures.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

bool isUploadableFormat(int format) { return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P; }

// Holds `mutex` for the scope.
class Hold {
public:
    explicit Hold(SDL_mutex* mutex) : mutex_(mutex) { SDL_LockMutex(mutex_); }
    ~Hold() { SDL_UnlockMutex(mutex_); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    SDL_mutex* mutex_;
};

}  // namespace

ShownPictures::ShownPictures()
    : lock_(SDL_CreateMutex()),
      shown_(SDL_CreateCond()),
      decoded_(av_frame_alloc()),
      filtered_(av_frame_alloc()),
      view_(av_frame_alloc()),
      converted_(av_frame_alloc()) {}

ShownPictures::~ShownPictures() {
    sws_freeContext(scaler_);
    av_frame_free(&converted_);
    av_frame_free(&view_);
    av_frame_free(&filtered_);
    av_frame_free(&decoded_);
    SDL_DestroyCond(shown_);
    SDL_DestroyMutex(lock_);
}

bool ShownPictures::prepare(int width, int height, AVPixelFormat format) {
    Hold hold(lock_);
    width_ = width;
    height_ = height;
    converts_ = false;
    if (isUploadableFormat(format)) return true;
    scaler_ = sws_getContext(width, height, format, width, height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr,
                             nullptr);
    converts_ = scaler_ != nullptr;
    return converts_;
}

bool ShownPictures::holdsPicture() const {
    Hold hold(lock_);
    return decoded_->data[0] != nullptr;
}

bool ShownPictures::holdsScaler() const {
    Hold hold(lock_);
    return scaler_ != nullptr;
}

void ShownPictures::clear() {
    Hold hold(lock_);
    av_frame_unref(decoded_);
    av_frame_unref(filtered_);
    av_frame_unref(view_);
    av_frame_unref(converted_);
    sws_freeContext(scaler_);
    scaler_ = nullptr;
    converts_ = false;
    convertedSource_ = nullptr;
    width_ = 0;
    height_ = 0;
    refilter_ = false;
    ++serial_;
    ready_ = false;
    position_ = 0;
}

void ShownPictures::beginRun() {
    Hold hold(lock_);
    runEpoch_ = pictureEpoch_;
}

void ShownPictures::leaveRun() {
    Hold hold(lock_);
    ++pictureEpoch_;
}

void ShownPictures::seekTo(std::int64_t position, bool leave) {
    Hold hold(lock_);
    if (leave) ++pictureEpoch_;
    position_ = position;
}

void ShownPictures::restartAt(std::int64_t position, bool forget) {
    Hold hold(lock_);
    if (forget) {
        av_frame_unref(decoded_);
        av_frame_unref(filtered_);
        av_frame_unref(view_);
        ready_ = false;
        ++serial_;
    }
    position_ = position;
}

bool ShownPictures::publish(Handover& handover, PlaybackFlags& flags) {
    Hold hold(lock_);
    if (runEpoch_ != pictureEpoch_) {
        av_frame_unref(handover.decoded);
        av_frame_unref(handover.filtered);
        av_frame_unref(handover.view);
        return false;
    }
    av_frame_unref(decoded_);
    av_frame_move_ref(decoded_, handover.decoded);
    if (handover.filteredMade && handover.selection == selection_) {
        av_frame_unref(filtered_);
        av_frame_move_ref(filtered_, handover.filtered);
        refilter_ = false;
    } else if (handover.filteredShown) {
        // No filtered form for this picture (graph still building, or the selection moved
        // on): an older picture's filtered form must not stand in for it.
        av_frame_unref(filtered_);
    }
    av_frame_unref(handover.filtered);
    ++serial_;
    if (!handover.request.options.empty() && handover.request.serial == viewSerial_) {
        av_frame_unref(view_);
        if (handover.viewMade) av_frame_move_ref(view_, handover.view);
        viewMadeForPicture_ = serial_;
        viewMadeForOptions_ = handover.request.serial;
    }
    av_frame_unref(handover.view);
    // Converted here rather than in the render step when the picture needs it, so that the
    // main thread only uploads.
    const bool showFiltered = handover.filteredShownNow && filtered_->data[0];
    if (viewOptions_.empty()) uploadable(showFiltered ? filtered_ : decoded_);
    // Position first, then the flags that announce the picture: whoever sees them sees the
    // picture's own position.
    if (handover.position >= 0) position_ = handover.position;
    ready_ = true;
    flags.showedPicture = true;
    flags.seekRequested = false;  // the first picture after a seek is here
    SDL_CondBroadcast(shown_);
    return true;
}

// A run a seek has left behind does not end the playback the seek is starting.
bool ShownPictures::endRun(PlaybackFlags& flags) {
    Hold hold(lock_);
    const bool current = runEpoch_ == pictureEpoch_;
    if (current) {
        flags.ended = true;
        flags.seekRequested = false;
    }
    SDL_CondBroadcast(shown_);
    return current;
}

void ShownPictures::announce() {
    Hold hold(lock_);
    SDL_CondBroadcast(shown_);  // nobody waits for a picture that will not come
}

bool ShownPictures::waitForPicture(const PlaybackFlags& flags, std::uint32_t limitMs) {
    const Uint32 start = SDL_GetTicks();
    Hold hold(lock_);
    while (!flags.showedPicture && !flags.ended && flags.decoderState != ThreadState::Stopped) {
        const Uint32 elapsed = SDL_GetTicks() - start;
        if (elapsed >= limitMs) break;
        SDL_CondWaitTimeout(shown_, lock_, limitMs - elapsed);
    }
    return flags.showedPicture;
}

void ShownPictures::lookChanged(bool keepFiltered) {
    Hold hold(lock_);
    ++selection_;
    refilter_ = true;
    if (!keepFiltered) av_frame_unref(filtered_);
    ++serial_;
}

void ShownPictures::markRefilter() {
    Hold hold(lock_);
    refilter_ = true;
}

bool ShownPictures::takeForRefilter(AVFrame* into, Stamp& stamp) {
    Hold hold(lock_);
    av_frame_unref(into);
    const bool wanted = decoded_->data[0] && (refilter_ || !filtered_->data[0]);
    stamp = Stamp{serial_, selection_};
    if (wanted) {
        av_frame_ref(into, decoded_);
        refilter_ = false;
    }
    return wanted;
}

void ShownPictures::storeRefiltered(AVFrame* filtered, const Stamp& stamp) {
    Hold hold(lock_);
    // Kept only if neither the picture nor the selection moved on meanwhile.
    if (stamp.picture != serial_ || stamp.selection != selection_) return;
    av_frame_unref(filtered_);
    av_frame_move_ref(filtered_, filtered);
    ++serial_;
}

void ShownPictures::setViewOptions(const std::string& options, bool dropView) {
    Hold hold(lock_);
    viewOptions_ = options;
    ++viewSerial_;
    if (dropView) av_frame_unref(view_);
}

ViewRequest ShownPictures::viewRequest() const {
    Hold hold(lock_);
    return ViewRequest{viewOptions_, viewSerial_};
}

std::uint64_t ShownPictures::viewSerial() const {
    Hold hold(lock_);
    return viewSerial_;
}

bool ShownPictures::takeForView(bool filteredShown, AVFrame* into, ViewRequest& request, Stamp& stamp) {
    Hold hold(lock_);
    const bool stale = !viewOptions_.empty() && decoded_->data[0] &&
                       (viewMadeForPicture_ != serial_ || viewMadeForOptions_ != viewSerial_);
    if (!stale) return false;
    const AVFrame* shown = filteredShown && filtered_->data[0] ? filtered_ : decoded_;
    if (av_frame_ref(into, shown) < 0) return false;
    request = ViewRequest{viewOptions_, viewSerial_};
    stamp = Stamp{serial_, selection_};
    return true;
}

// A view made for a picture or options that have moved on meanwhile is dropped; the next
// render step asks for the current one.
void ShownPictures::storeView(AVFrame* view, bool made, const Stamp& stamp, std::uint64_t viewSerial) {
    Hold hold(lock_);
    if (stamp.picture != serial_ || viewSerial != viewSerial_) return;
    av_frame_unref(view_);
    if (made) av_frame_move_ref(view_, view);
    viewMadeForPicture_ = stamp.picture;
    viewMadeForOptions_ = viewSerial;
}

void ShownPictures::present(bool wantView, bool filteredShown,
                            const std::function<void(const AVFrame* upload, bool isView)>& draw) {
    Hold hold(lock_);
    // A 3D view is shown from its first picture on; until then (just chosen) the picture in
    // 2D.
    if (wantView && view_->data[0]) {
        draw(view_, true);
    } else if (decoded_->data[0]) {
        draw(uploadable(filteredShown && filtered_->data[0] ? filtered_ : decoded_), false);
    }
}

bool ShownPictures::refDecoded(AVFrame* into) const {
    Hold hold(lock_);
    return decoded_->data[0] && av_frame_ref(into, decoded_) >= 0;
}

void ShownPictures::withUploadable(bool wanted, AVFrame* picture,
                                   const std::function<void(const AVFrame* upload)>& use) {
    Hold hold(lock_);
    use(wanted ? uploadable(picture ? picture : decoded_) : nullptr);
}

void ShownPictures::lookAt(const std::function<void(const Seen&)>& look) const {
    Hold hold(lock_);
    look(Seen{decoded_, filtered_, view_, position_});
}

// The texture takes planar YUV 4:2:0 of the source's size; anything else (another pixel
// format, a size change in the middle of a damaged stream, bottom-up rows) is converted first.
AVFrame* ShownPictures::uploadable(AVFrame* picture) {
    if (!picture || !picture->data[0]) return nullptr;
    const int width = width_;
    const int height = height_;
    if (width <= 0 || height <= 0) return nullptr;
    if (isUploadableFormat(picture->format) && picture->width == width && picture->height == height &&
        picture->linesize[0] > 0 && picture->linesize[1] > 0 && picture->linesize[2] > 0) {
        return picture;
    }
    if (!converted_) return nullptr;
    if (convertedSource_ == picture && convertedSerial_ == serial_ && converted_->data[0] &&
        converted_->width == width && converted_->height == height) {
        return converted_;
    }
    if (!converted_->data[0] || converted_->width != width || converted_->height != height) {
        av_frame_unref(converted_);
        converted_->format = AV_PIX_FMT_YUV420P;
        converted_->width = width;
        converted_->height = height;
        if (av_frame_get_buffer(converted_, 0) < 0) return nullptr;
    }
    scaler_ =
        sws_getCachedContext(scaler_, picture->width, picture->height, static_cast<AVPixelFormat>(picture->format),
                             width, height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_) return nullptr;
    sws_scale(scaler_, picture->data, picture->linesize, 0, picture->height, converted_->data, converted_->linesize);
    convertedSource_ = picture;
    convertedSerial_ = serial_;
    return converted_;
}
