// A build without libass: picture subtitles only.
#include "converter/pipeline/text_subtitle_renderer.h"

namespace kalo::converter {

// Never makes a renderer: always returns null with an error naming the track's description, so
// text subtitles are refused while picture subtitles still work.
std::unique_ptr<TextSubtitleRenderer> createTextSubtitleRenderer(const SubtitleTrack& track, int width, int height,
                                                                 std::string& error) {
    (void)width;
    (void)height;
    error = "Text subtitles (" + track.description + ") cannot be drawn: this build has no libass";
    return nullptr;
}

}  // namespace kalo::converter
