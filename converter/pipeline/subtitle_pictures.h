#pragma once
// The subtitles shown at a time, drawn at the size of the pictures that reach the depth
// filter: text through libass (the styles of an ASS/SSA script, or the plain style FFmpeg's
// decoders give SRT and WebVTT, with its outline, so a line stays readable over black bars),
// picture subtitles scaled from their canvas. Each comes out as one overlay in the form the
// depth library draws into both views (stereo_overlay.h); its depth is set by the caller.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kalo/depth/stereo_overlay.h"
#include "converter/pipeline/subtitle_track.h"
#include "converter/pipeline/text_subtitle_renderer.h"

namespace kalo::converter {

class SubtitlePictures {
public:
    SubtitlePictures(SubtitleTrack track, int width, int height);
    ~SubtitlePictures();
    SubtitlePictures(const SubtitlePictures&) = delete;
    SubtitlePictures& operator=(const SubtitlePictures&) = delete;

    // False with a one-line `error` when text cannot be drawn (text_subtitle_renderer.h).
    bool ready(std::string& error) const;

    const SubtitleTrack& track() const { return track_; }

    // What is shown at `timeUs` (the output's timeline): one overlay for all text lines (libass
    // places lines that overlap in time apart), one per picture subtitle. The depth of each is
    // left at 0. The reference stays valid until the next call.
    const std::vector<depth::StereoOverlay>& at(std::int64_t timeUs);

private:
    void renderText(std::int64_t timeUs);
    void renderPictures(std::int64_t timeUs);

    SubtitleTrack track_;
    int width_;
    int height_;
    std::unique_ptr<TextSubtitleRenderer> text_;
    std::string textError_;
    std::vector<TextImage> textImages_;
    std::vector<depth::StereoOverlay> shown_;
    std::vector<std::size_t> shownLines_;  // picture subtitles: the lines in shown_
};

}  // namespace kalo::converter
