#include "converter/cli/help_text.h"

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

namespace kalo::converter {
namespace {

constexpr const char* kVersion = "1.0.0";

std::string libraryVersion(const char* name, unsigned version) {
    return std::string(name) + " " + std::to_string(AV_VERSION_MAJOR(version)) + "." +
           std::to_string(AV_VERSION_MINOR(version)) + "." + std::to_string(AV_VERSION_MICRO(version));
}

}  // namespace

std::string bannerText() {
    return std::string("kalo-depth version ") + kVersion + ", 2D to side-by-side 3D (FFmpeg " + av_version_info() +
           " libraries)\n";
}

std::string versionText() {
    return std::string("kalo-depth version ") + kVersion + "\n" + "  " +
           libraryVersion("libavutil    ", avutil_version()) + "\n" + "  " +
           libraryVersion("libavcodec   ", avcodec_version()) + "\n" + "  " +
           libraryVersion("libavformat  ", avformat_version()) + "\n" + "  " +
           libraryVersion("libavfilter  ", avfilter_version()) + "\n";
}

std::string helpText() {
    return R"(usage: kalo-depth [options] -i INPUT [output options] OUTPUT

Converts a 2D video into stereoscopic 3D (side by side, top-bottom, anaglyph, VR180) with
the `depth` video filter, in FFmpeg's command-line syntax. The result is H.264 (libx264)
or HEVC (libx265) in MP4 or Matroska with the audio kept; a photo (JPEG, PNG, WebP) in
gives a .jpg or .png picture out.

General options:
  -h, -help             show this help and exit
  -version              show the version and exit
  -hide_banner          do not print the banner
  -loglevel LEVEL       quiet, panic, fatal, error, warning, info (default), verbose,
                        debug, trace, or a number (-v is the same)
  -y                    overwrite the output file without asking
  -n                    never overwrite an existing output file
  -nostats / -stats     hide / show the status line (shown by default)
  -benchmark            print CPU time per stage at the end

Input options (before -i):
  -ss TIME              start reading at TIME ([HH:]MM:SS[.xx] or seconds)
  -t DURATION           read at most DURATION
  -threads N|auto       decoder threads

Output options (after -i):
  -vf CHAIN             video filters; any FFmpeg filter may stand before and after `depth`
  -c:v ENCODER          libx264 (H.264, the default) or libx265 (HEVC; tagged hvc1 in
                        MP4, which Apple's players and headsets need)
  -profile:v P          libx264: baseline, main or high (high10 for 10 bits);
                        libx265: main (main10 for 10 bits)
  -b:v RATE             video bit rate, e.g. 10M
  -crf N                quality instead of a bit rate, 0 (best) to 51 (libx264's default
                        23, libx265's 28); -qp N: one quantizer for every picture. Neither
                        goes with -b:v, nor with each other
  -maxrate RATE         peak bit rate, with -bufsize SIZE the buffer it is measured over
                        (both or neither; with -b:v or -crf)
  -g N                  at most N pictures from one key frame to the next
  -tune T               film, animation, grain, stillimage, psnr, ssim, fastdecode,
                        zerolatency (libx265 has no film or stillimage)
  -x264-params K=V:...  libx264's own options, passed through (-x265-params for libx265);
                        the stereo marking's frame-packing is added and wins on that key
  -tag:v TAG            codec tag in MP4 (default hvc1 for HEVC, avc1 for H.264)
  -preset P             encoder preset. libx264 without it: the lightest one that keeps
                        the picture at the output's bits per pixel, measured by
                        bench/encoder_effort.sh: ultrafast from 0.15 (1080p at 10M),
                        superfast from 0.04 (1080p at 6M and 3M, 2160p at 10M), veryfast
                        from 0.02 (2160p at 6M), faster below (2160p at 3M); veryfast
                        without a bit rate. libx265 without it: superfast at every size
                        and rate (ultrafast takes a quarter less time for 0.001 to 0.002
                        less SSIM, veryfast half as much again for about as much more)
  -pix_fmt F            yuv420p (8 bits, the default) or yuv420p10le (10 bits: HEVC Main 10,
                        H.264 High 10)
  -threads N|auto       encoder threads (default: automatic)
  -ss TIME, -t DURATION start and length of the output
  -c:a copy|aac         audio: copy, or encode to AAC with the source's channels (default:
                        copy AAC, AC-3, E-AC-3, MP3, Opus, FLAC, ALAC into MP4 and whatever
                        Matroska holds into MKV, otherwise AAC); the default track is kept
  -an                   drop the audio

A .jpg or .png output is one picture, the first of the input (or of -ss), at the size
the filters give: JPEG at quality 2 (qscale), full range as JPEG files are; PNG as 8-bit
RGB marked sRGB. It has no sound and takes no video encoder options.

Every source is first brought to progressive 8-bit 4:2:0 BT.709 in TV range: interlaced
sources are deinterlaced (bwdif), PQ and HLG are tone-mapped to SDR, other colour signals
are converted (zscale, dithered); the output is tagged BT.709.

The depth filter: depth=outputmode=LAYOUT[:mode=portrait|landscape][:dl=N][:fit=WxH][:fov=DEG]
  outputmode=LAYOUT     what comes out for pictures of W x H reaching the filter (with
                        fit, W x H is the eye's shape); stereo layouts are marked for
                        players (H.264 frame packing, MP4 st3d, Matroska StereoMode):
    sbs                 both views side by side, each squeezed to half width: W x H
                        (the default; follow with scale=W:H for the output size)
    sbs_full            both views side by side at full size: 2W x H
    tb                  left view on top of the right, each squeezed to half height: W x H
    tb_full             left view on top of the right at full size: W x 2H
    crosseye            as sbs with the right view on the left, for cross-eyed viewing:
                        W x H (marked in Matroska only: MP4 and H.264 cannot say that
                        the right view comes first)
    anaglyph            red-cyan for glasses (Dubois' matrices): W x H, not marked
    vr180               each eye a half sphere (equirectangular, 180 x 180 degrees, H x H)
                        showing the picture on a flat screen ahead, black around it; eyes
                        side by side: 2H x H, also marked as VR180 (MP4 sv3d, Matroska
                        Projection)
    depth               the estimated depth map as a grey picture (near bright, far
                        dark): W x H, not marked
  mode=portrait         close-up scene prior; mode=landscape: distant scenes; absent: mixed
  dl=N                  strength: the largest parallax, in thousandths of the picture
                        width, 0 to 100 (default 25)
  fit=WxH               the size each eye is shown at (the output size for sbs): the
                        picture is fitted at its display aspect (sample aspect and
                        rotation taken in) into that shape, with black bars on the screen
                        plane, so that no source is stretched; without it the picture
                        keeps its own shape, which a scale after depth may stretch
  fov=DEG               vr180 only (refused with other layouts): the degrees the screen
                        spans across, 30 to 170 (default 90); its height follows the
                        picture's display aspect

Examples:
  kalo-depth -i in.mp4 -vf depth=outputmode=sbs:dl=25:fit=1920x1080,scale=1920:1080 -c:v libx264 \
             -profile:v baseline -b:v 10M -y out.mp4
  kalo-depth -i in.mp4 -vf depth=outputmode=sbs -c:v libx265 -pix_fmt yuv420p10le -crf 24 \
             out.mp4
  kalo-depth -i photo.jpg -vf depth=outputmode=sbs photo_3d.jpg

Exit status: 0 when the whole input was converted, 255 when stopped by a signal (the
file written so far is finished and playable), 1 on any error.
)";
}

}  // namespace kalo::converter
