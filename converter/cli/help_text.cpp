#include "converter/cli/help_text.h"

#include <string>

#include "converter/cli/option_table.h"
#include "kalo/depth/filter_options.h"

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

// Where every option's text starts; a longer usage is followed by one blank.
constexpr std::size_t kTextColumn = 24;

// One entry of the help: `usage` after `indent` blanks, then `text`, whose further lines
// ('\n') start at the text column too.
std::string entry(std::size_t indent, const std::string& usage, const std::string& text) {
    std::string lines = std::string(indent, ' ') + usage;
    lines += std::string(lines.size() + 1 < kTextColumn ? kTextColumn - lines.size() : 1, ' ');
    for (char c : text) lines += c == '\n' ? "\n" + std::string(kTextColumn, ' ') : std::string(1, c);
    return lines + "\n";
}

enum class Section { General, Input, Output };

// The lines of the command-line options of one section, in the table's order.
std::string optionEntries(Section section) {
    std::string lines;
    for (const CommandOption& option : commandOptions()) {
        const bool inSection = (option.scope == OptionScope::General && section == Section::General) ||
                               (option.scope == OptionScope::Input && section == Section::Input) ||
                               (option.scope == OptionScope::Output && section == Section::Output) ||
                               (option.scope == OptionScope::Either && section != Section::General);
        // An option on both sides of -i has its output's line second.
        const std::size_t line = option.scope == OptionScope::Either && section == Section::Output ? 1 : 0;
        if (inSection && line < option.help.size()) lines += entry(2, option.help[line].usage, option.help[line].text);
    }
    return lines;
}

// The `depth` filter's options, each layout under outputmode.
std::string depthEntries() {
    std::string lines;
    for (const depth::DepthOptionRow& option : depth::depthOptionRows()) {
        lines += entry(2, option.usage, option.help);
        if (option.kind != depth::DepthOptionKind::Layout) continue;
        for (const depth::OutputLayoutRow& layout : depth::kOutputLayouts) lines += entry(4, layout.name, layout.help);
    }
    return lines;
}

constexpr const char* kIntroduction = R"(usage: kalo-depth [options] -i INPUT [output options] OUTPUT

Converts a 2D video into stereoscopic 3D (side by side, top-bottom, anaglyph, VR180) with
the `depth` video filter, in FFmpeg's command-line syntax. The result is H.264 (libx264)
or HEVC (libx265) in MP4 or Matroska with every sound track kept; a photo (JPEG, PNG,
WebP) in gives a .jpg or .png picture out.
)";

constexpr const char* kStreams = R"(
Beside the converted video the output keeps every sound track, in order, with its
language, title and default/forced flags, and the chapters and the title; into MKV also
every subtitle stream (-c:s copy, the default) and attachment, as they are. Players draw
such soft subtitles flat, at the screen plane, over the 3D picture. MP4 holds subtitles
only as mov_text (-c:s mov_text converts SRT, ASS and WebVTT; picture subtitles need MKV).
A stream the container cannot take is named in one line and left out, or refused when a
-map named it. The source's rotation is not copied: the picture is written upright.
)";

constexpr const char* kPicturesAndColour = R"(
A .jpg or .png output is one picture, the first of the input (or of -ss), at the size
the filters give: JPEG at quality 2 (qscale), full range as JPEG files are; PNG as 8-bit
RGB marked sRGB. It has no sound and takes no video encoder options.

Every source is first brought to progressive 8-bit 4:2:0 BT.709 in TV range: interlaced
sources are deinterlaced (bwdif), PQ and HLG are tone-mapped to SDR, other colour signals
are converted (zscale, dithered); the output is tagged BT.709.
)";

constexpr const char* kExamplesAndExit = R"(
Examples:
  kalo-depth -i in.mp4 -vf depth=outputmode=sbs:dl=25:fit=1920x1080,scale=1920:1080 -c:v libx264 \
             -profile:v baseline -b:v 10M -y out.mp4
  kalo-depth -i in.mp4 -vf depth=outputmode=sbs -c:v libx265 -pix_fmt yuv420p10le -crf 24 \
             out.mp4
  kalo-depth -i film.mkv -vf depth=outputmode=sbs -map 0 -map -0:s -c:a aac out.mkv
  kalo-depth -i photo.jpg -vf depth=outputmode=sbs photo_3d.jpg

Exit status: 0 when the whole input was converted, 255 when stopped by a signal (the
file written so far is finished and playable), 1 on any error.
)";

}  // namespace

std::string helpText() {
    return std::string(kIntroduction) + "\nGeneral options:\n" + optionEntries(Section::General) +
           "\nInput options (before -i):\n" + optionEntries(Section::Input) + "\nOutput options (after -i):\n" +
           optionEntries(Section::Output) + kStreams + kPicturesAndColour +
           "\nThe depth filter: depth=outputmode=LAYOUT[:mode=portrait|landscape][:dl=N|auto][:fit=WxH][:fov=DEG]\n"
           "  [:screen=SIZE[:distance=METRES]][:convergence=C|auto][:window=0|1]\n" +
           depthEntries() + kExamplesAndExit;
}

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

}  // namespace kalo::converter
