#pragma once
// Draws the text lines of a subtitle track (ASS events with their script's styles) as libass
// does: runs of glyphs, outlines and shadows, each a coverage bitmap of one colour, back to
// front. Where the build has no libass (a Windows build without it), a stand-in refuses text
// subtitles with one line and picture subtitles still work.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "converter/pipeline/subtitle_track.h"

namespace kalo::converter {

struct TextImage {
    int x = 0;  // in the picture
    int y = 0;
    int width = 0;
    int height = 0;
    int stride = 0;
    const std::uint8_t* coverage = nullptr;  // width x height, 0..255, rows `stride` apart
    std::uint32_t rgba = 0;                  // RRGGBBAA, AA the transparency (0 opaque)
};

class TextSubtitleRenderer {
public:
    virtual ~TextSubtitleRenderer() = default;
    // The images shown at `timeUs` (the output's timeline); false when they are the same as
    // the last call's, which leaves `images` as it was. Valid until the next call.
    virtual bool render(std::int64_t timeUs, std::vector<TextImage>& images) = 0;
};

// For pictures of width x height; null with a one-line `error` when text cannot be drawn.
std::unique_ptr<TextSubtitleRenderer> createTextSubtitleRenderer(const SubtitleTrack& track, int width, int height,
                                                                 std::string& error);

}  // namespace kalo::converter
