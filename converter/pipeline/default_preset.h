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

// libx265's effort when the command line names no -preset. HEVC costs several times what
// H.264 does, and on two cores only the two lightest presets keep a conversion anywhere
// near the film's own length. Measured with ffmpeg on our own side-by-side pictures (the
// grainy 1080p clip of bench/encoder_effort.sh, 2 s, while other builds ran), processor
// seconds for 50 pictures and SSIM:
//
//   1920x1080    ultrafast        superfast        veryfast         medium
//   10M          3.3 s  0.9465    4.5 s  0.9476    7.6 s  0.9491    (3.1 pictures/s) 0.9500
//   6M           2.8 s  0.9436    3.9 s  0.9451    5.5 s  0.9472
//   3M           2.7 s  0.9371    3.3 s  0.9392    4.5 s  0.9433    (6.2 pictures/s) 0.9458
//
// superfast keeps 0.001 to 0.002 more SSIM than ultrafast at every rate for about a third
// more time; veryfast gains as much again for half as much more time again. superfast it
// is, at every size and rate. kalo-depth as a whole then takes 6.9 processor seconds for
// those 50 pictures at 10M (5.6 at ultrafast, 2.8 with libx264's default for that row):
// 5 pictures per second on the busy machine.
std::string defaultHevcPreset();

}  // namespace kalo::converter
