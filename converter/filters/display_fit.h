#pragma once
// Fitting a picture at its display aspect into each eye's part of the output: what a person
// sees (coded size × sample aspect, the rotation already applied) is scaled, never
// stretched, centred, and framed by black bars up to the eye's aspect. The bars are plain
// black, so the depth estimator finds them and keeps them on the screen plane.
#include <string>

#include "media/video_format.h"

namespace kalo::converter {

struct DisplayFit {
    int canvasWidth = 0;  // the picture depth works on, at the eye's aspect
    int canvasHeight = 0;
    int pictureWidth = 0;  // the source picture inside it, square pixels
    int pictureHeight = 0;
    int left = 0;  // where it sits in the canvas
    int top = 0;
    bool needed() const { return canvasWidth > 0; }
};

// How `picture` fits an eye shown at `eyeWidth` × `eyeHeight`. Nothing is needed (the
// result's needed() is false) when the picture's display aspect already is the eye's
// within half a percent: the scale after depth then sizes it exactly as it always has.
// Otherwise the canvas is the smallest one of the eye's aspect that holds the picture at
// its display size, made no larger than the eye (a larger source is scaled down before the
// depth work rather than after it); sizes and offsets are even, as 4:2:0 needs.
DisplayFit fitForDisplay(const VideoFormat& picture, int eyeWidth, int eyeHeight);

// The FFmpeg filters that carry the fit out ("scale=...,setsar=1,pad=..."); empty when
// none is needed.
std::string displayFitFilters(const DisplayFit& fit);

}  // namespace kalo::converter
