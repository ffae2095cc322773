#pragma once
// Where the picture goes inside a target area: as large as `scale` of the area allows,
// keeping the picture's shape as it is seen, centred. For a quarter turn the rectangle is
// the unturned one, so that drawing it turned about its centre fills the same place.
#include <SDL.h>

extern "C" {
#include <libavutil/rational.h>
}

// The picture's shape as it is seen, before any turn: the coded size with each sample
// `sampleAspect` wide (720x576 with samples of 16:15 is seen at 4:3). An unknown or invalid
// sample aspect counts as square. Width and height are in the same arbitrary units; only
// their ratio counts.
struct DisplaySize {
    float width = 0.0f;
    float height = 0.0f;
};
DisplaySize displaySize(int pictureWidth, int pictureHeight, AVRational sampleAspect);

SDL_Rect computeVideoRect(int areaWidth, int areaHeight, float scale, DisplaySize picture, int rotation);
