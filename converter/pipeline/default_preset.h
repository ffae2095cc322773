#pragma once
// libx264's effort when the command line names no -preset. At the bit rates people convert
// at, the encoder's own default (medium) spends most of a conversion's time for a picture
// that a lighter preset matches: bench/encoder_effort.sh encodes our side-by-side pictures
// (a grainy camera-like clip and a smooth, dark film-like one) with every preset at the
// application's six output rows, and the choice here is, per row, the fastest preset whose
// SSIM stays within 0.002 of medium's on both clips. The rows differ in bits per pixel, so
// other sizes, rates and frame rates are placed by theirs:
//
//   bits per pixel and picture   rows measured                       preset
//   0.15 and more                1920x1080 10M (0.19)                ultrafast
//   0.04 to 0.15                 1920x1080 6M, 3M; 3840x2160 10M     superfast
//   0.02 to 0.04                 3840x2160 6M (0.029)                veryfast
//   below 0.02                   3840x2160 3M (0.014)                faster
//
// Without a bit rate (quality-based rate control) the preset changes the size more than
// the picture: veryfast, the usual choice for that.
#include <cstdint>
#include <string>

extern "C" {
#include <libavutil/rational.h>
}

namespace kalo::converter {

// `frameRate` {0,1} when unknown (25 is assumed); `bitRate` 0 when none was asked for.
std::string defaultPreset(int width, int height, AVRational frameRate, std::int64_t bitRate);

}  // namespace kalo::converter
