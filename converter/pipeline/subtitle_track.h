#pragma once
// The subtitles to burn in (depth=...:subtitles=WHICH), read and decoded whole before the
// conversion starts: a subtitle stream of the source, found by its number among the source's
// subtitle streams as FFmpeg's stream specifier `s:N` counts, or `auto`'s forced or default
// one, or a subtitle file. Reading them first lets every line's depth be planned from its
// whole display time, and turns a missing stream or an unreadable file into a one-line error
// before anything is written. A film's subtitles are a few hundred kilobytes; only their
// packets are read (the other streams are discarded while reading).
//
// Text subtitles (SRT, ASS/SSA, WebVTT, mov_text) come out of FFmpeg's decoders as ASS events
// with the script header that holds their styles; picture subtitles (DVD, DVB, PGS) as
// palette bitmaps on the subtitle's canvas.
#include <cstdint>
#include <string>
#include <vector>

#include "converter/cli/converter_options.h"

struct AVFormatContext;

namespace kalo::converter {

struct SubtitleBitmap {
    int x = 0;  // on the canvas
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgba;  // width * height, 0xAARRGGBB as the palette gives it
};

struct SubtitleLine {
    std::int64_t startUs = 0;  // on the output's timeline: 0 is its first picture
    std::int64_t endUs = 0;
    // text: ASS events "ReadOrder,Layer,Style,Name,MarginL,MarginR,MarginV,Effect,Text"
    std::vector<std::string> events;
    std::vector<SubtitleBitmap> bitmaps;  // picture subtitles
};

struct SubtitleTrack {
    bool text = true;
    std::string assHeader;  // text: the script header with the styles
    int canvasWidth = 0;    // pictures: the canvas the bitmaps are placed on
    int canvasHeight = 0;
    double canvasAspect = 0;          // the canvas's width to height as shown (the video's); 0: as its pixels
    std::vector<SubtitleLine> lines;  // by start time
    std::string description;          // for the log: "stream #2 (subrip, eng)", "'film.srt' (ass)"
};

struct BurntSubtitleSource {
    std::string which;       // DepthFilterOptions::subtitles
    std::string sourcePath;  // the source, for its own subtitle streams
    const AVFormatContext* source = nullptr;
    std::int64_t sourceStartOffsetUs = 0;  // MediaInput::startOffsetUs()
    TimeWindow window;
    int videoWidth = 0;  // the source's picture size: the canvas of picture subtitles that give none
    int videoHeight = 0;
    double videoDisplayAspect = 0;  // the source picture's width to height as shown
};

// False with a one-line `error` when the stream or file is missing, unreadable or holds no
// subtitle FFmpeg can decode. True with an empty track when `auto` finds no forced or
// default stream (said in the log).
bool loadSubtitleTrack(const BurntSubtitleSource& choice, SubtitleTrack& track, std::string& error);

}  // namespace kalo::converter
