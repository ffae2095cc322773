// Which streams the output carries and how, decided from the probed streams, the options
// and the container before anything is written: the table FFmpeg users expect of -map,
// -an/-sn/-dn, -c:a and -c:s, and the defaults of MP4 and Matroska.
#include <gtest/gtest.h>

#include "converter/cli/argument_parser.h"
#include "converter/pipeline/stream_selection.h"

namespace kalo::converter {
namespace {

SourceStream stream(int index, StreamKind kind, AVCodecID codec, std::vector<std::pair<std::string, std::string>> tags,
                    bool isDefault = false, int input = 0) {
    SourceStream s;
    s.input = input;
    s.index = index;
    s.kind = kind;
    s.codec = codec;
    s.decodable = true;
    s.isDefault = isDefault;
    s.tags = std::move(tags);
    return s;
}

// A film as a disc rip holds it: video, two sound tracks, DTS, text and picture subtitles, a
// font, a data stream.
std::vector<SourceStream> film() {
    return {
        stream(0, StreamKind::Video, AV_CODEC_ID_H264, {}, true),
        stream(1, StreamKind::Audio, AV_CODEC_ID_AAC, {{"language", "eng"}, {"title", "Main"}}, true),
        stream(2, StreamKind::Audio, AV_CODEC_ID_AC3, {{"language", "fra"}, {"title", "Commentary"}}),
        stream(3, StreamKind::Subtitle, AV_CODEC_ID_SUBRIP, {{"language", "eng"}}),
        stream(4, StreamKind::Subtitle, AV_CODEC_ID_HDMV_PGS_SUBTITLE, {{"language", "fra"}}),
        stream(5, StreamKind::Attachment, AV_CODEC_ID_TTF, {{"filename", "font.ttf"}}),
        stream(6, StreamKind::Data, AV_CODEC_ID_BIN_DATA, {}),
        stream(7, StreamKind::Audio, AV_CODEC_ID_DTS, {{"language", "deu"}}),
    };
}

// "0:0 convert, 0:1 copy aac, ..." in output order.
std::string plan(const StreamSelection& selection) {
    std::string text;
    for (const OutputStreamPlan& p : selection.streams) {
        if (!text.empty()) text += ", ";
        text += std::to_string(p.source.input) + ":" + std::to_string(p.source.index) + " ";
        text += p.action == StreamAction::Convert ? "convert"
                : p.action == StreamAction::Copy  ? std::string("copy ") + avcodec_get_name(p.codec)
                                                  : std::string("encode ") + avcodec_get_name(p.codec);
    }
    return text;
}

std::string leftOutLines(const StreamSelection& selection) {
    std::string text;
    for (const LeftOutStream& left : selection.leftOut) text += left.line + "\n";
    return text;
}

struct SelectionCase {
    const char* container;             // "mp4" or "matroska"
    std::vector<std::string> options;  // output options, as written after -i
    const char* expected;              // the plan, or the start of the error when it is refused
    const char* leftOutSays = "";      // a piece of the left-out lines
};

TEST(StreamSelection, KeepsWhatFfmpegUsersExpectAndRefusesBadMapsInOneLine) {
    const std::vector<SelectionCase> cases = {
        // Without -map: every sound track (copied where it plays, else AAC); subtitles and
        // attachments into Matroska, subtitles named as left out of MP4.
        {"matroska",
         {},
         "0:0 convert, 0:1 copy aac, 0:2 copy ac3, 0:7 copy dts, 0:3 copy subrip, 0:4 copy "
         "hdmv_pgs_subtitle, 0:5 copy ttf",
         "data stream #0:6 (bin_data) (-map 0:d keeps data streams)"},
        {"mp4",
         {},
         "0:0 convert, 0:1 copy aac, 0:2 copy ac3, 0:7 encode aac",
         "Left out: subtitles stream #0:3 (subrip, eng) (MP4 holds subtitles as mov_text only: -c:s mov_text"},
        {"mp4", {"-c:s", "copy"}, "0:0 convert, 0:1 copy aac, 0:2 copy ac3, 0:7 encode aac", "mov_text"},
        {"mp4",
         {"-c:s", "mov_text"},
         "0:0 convert, 0:1 copy aac, 0:2 copy ac3, 0:7 encode aac, 0:3 encode mov_text",
         "subtitles stream #0:4 (hdmv_pgs_subtitle, fra) ('hdmv_pgs_subtitle' subtitles are pictures"},
        {"matroska", {"-c:s", "mov_text"}, "Matroska cannot hold mov_text"},
        {"mp4", {"-c:a", "aac"}, "0:0 convert, 0:1 encode aac, 0:2 encode aac, 0:7 encode aac"},
        {"mp4", {"-c:a", "copy"}, "The output container cannot hold 'dts' audio"},
        {"matroska",
         {"-c:a", "copy"},
         "0:0 convert, 0:1 copy aac, 0:2 copy ac3, 0:7 copy dts, 0:3 copy subrip, 0:4 "
         "copy hdmv_pgs_subtitle, 0:5 copy ttf"},
        {"matroska",
         {"-an"},
         "0:0 convert, 0:3 copy subrip, 0:4 copy hdmv_pgs_subtitle, 0:5 copy ttf",
         "sound stream #0:1 (aac, eng, \"Main\", default) (-an)"},
        {"matroska", {"-sn"}, "0:0 convert, 0:1 copy aac, 0:2 copy ac3, 0:7 copy dts, 0:5 copy ttf", "(-sn)"},
        // -map: in its order, the video always first and converted.
        {"matroska",
         {"-map", "0"},
         "0:0 convert, 0:1 copy aac, 0:2 copy ac3, 0:3 copy subrip, 0:4 copy hdmv_pgs_subtitle, 0:5 copy ttf, 0:7 "
         "copy dts",
         "data stream #0:6 (bin_data) (Matroska cannot hold this data)"},
        {"matroska",
         {"-map", "0", "-dn"},
         "0:0 convert, 0:1 copy aac, 0:2 copy ac3, 0:3 copy subrip, 0:4 copy hdmv_pgs_subtitle, 0:5 copy ttf, 0:7 "
         "copy dts",
         "(-dn)"},
        // MP4 holds binary data (a camera's telemetry track), Matroska does not.
        {"mp4",
         {"-map", "0"},
         "0:0 convert, 0:1 copy aac, 0:2 copy ac3, 0:6 copy bin_data, 0:7 encode aac",
         "only Matroska holds"},
        {"mp4",
         {"-map", "0:a:1"},
         "0:0 convert, 0:2 copy ac3",
         "sound stream #0:1 (aac, eng, \"Main\", default) (not mapped)"},
        {"mp4", {"-map", "0:a", "-map", "0:v"}, "0:0 convert, 0:1 copy aac, 0:2 copy ac3, 0:7 encode aac"},
        {"matroska",
         {"-map", "0", "-map", "-0:s"},
         "0:0 convert, 0:1 copy aac, 0:2 copy ac3, 0:5 copy ttf, 0:7 copy dts",
         "subtitles stream #0:3 (subrip, eng) (not mapped)"},
        {"matroska", {"-map", "-0:s", "-map", "0:s"}, "0:0 convert, 0:3 copy subrip, 0:4 copy hdmv_pgs_subtitle"},
        {"matroska", {"-map", "0:m:language:fra"}, "0:0 convert, 0:2 copy ac3, 0:4 copy hdmv_pgs_subtitle"},
        {"matroska", {"-map", "0:a:m:language:fra"}, "0:0 convert, 0:2 copy ac3"},
        {"matroska", {"-map", "0:2", "-map", "0:1"}, "0:0 convert, 0:2 copy ac3, 0:1 copy aac"},
        {"mp4", {"-map", "0:a:1", "-an"}, "0:0 convert", "(-an)"},
        {"mp4", {"-map", "0:a:5?"}, "0:0 convert"},
        // Refused before anything is written.
        {"mp4", {"-map", "0:a:5"}, "Stream map '0:a:5' matches no streams"},
        {"mp4", {"-map", "3"}, "Invalid input index 3 in -map '3': there is one input, #0"},
        {"mp4", {"-map", "0:s:1"}, "Cannot keep subtitles stream #0:4 (hdmv_pgs_subtitle, fra): MP4 holds subtitles"},
        {"mp4", {"-map", "0:t"}, "Cannot keep attachment stream #0:5 (ttf, font.ttf): only Matroska holds attachments"},
    };
    for (const SelectionCase& c : cases) {
        std::vector<std::string> arguments = {"-i", "in.mkv"};
        std::string written;
        for (const std::string& option : c.options) {
            arguments.push_back(option);
            written += option + " ";
        }
        arguments.push_back("out");
        SCOPED_TRACE(std::string(c.container) + ": " + written);
        ParsedCommandLine parsed;
        std::string error;
        ASSERT_TRUE(parseArguments(arguments, parsed, error)) << error;
        StreamSelection selection;
        const bool selected = selectStreams(film(), 0, streamChoicesOf(parsed.options, false),
                                            av_guess_format(c.container, nullptr, nullptr), selection, error);
        const std::string expected = c.expected;
        if (expected.rfind("0:0", 0) != 0) {
            EXPECT_FALSE(selected) << plan(selection);
            EXPECT_EQ(error.rfind(expected, 0), 0u) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(selected) << error;
        EXPECT_EQ(plan(selection), expected);
        EXPECT_NE(leftOutLines(selection).find(c.leftOutSays), std::string::npos) << leftOutLines(selection);
        // Every source stream is either written or named as left out, never both.
        for (const SourceStream& s : film()) {
            const std::string name = "stream #0:" + std::to_string(s.index) + " (";
            const bool kept = plan(selection).find("0:" + std::to_string(s.index) + " ") != std::string::npos;
            EXPECT_NE(kept, leftOutLines(selection).find(name) != std::string::npos) << name;
        }
    }
}

// Which video is converted: the one a map names, else the input's own choice; cover
// pictures and further videos are named as left out. And a second input's streams are
// reached by its number.
TEST(StreamSelection, OneVideoIsConvertedAndMapsReachEveryInput) {
    std::vector<SourceStream> sources = {
        stream(0, StreamKind::Video, AV_CODEC_ID_MJPEG, {}),
        stream(1, StreamKind::Video, AV_CODEC_ID_H264, {}, true),
        stream(2, StreamKind::Video, AV_CODEC_ID_HEVC, {}),
        stream(3, StreamKind::Audio, AV_CODEC_ID_AAC, {}),
        stream(0, StreamKind::Video, AV_CODEC_ID_FFV1, {}, false, 1),  // a second input: a depth video
        stream(1, StreamKind::Audio, AV_CODEC_ID_OPUS, {}, false, 1),
    };
    sources[0].coverPicture = true;
    const AVOutputFormat* mp4 = av_guess_format("mp4", nullptr, nullptr);
    const struct {
        std::vector<std::string> maps;
        const char* expected;
    } cases[] = {
        {{}, "0:1 convert, 0:3 copy aac"},
        {{"0"}, "0:1 convert, 0:3 copy aac"},
        {{"0:v:2"}, "0:2 convert"},  // v counts the cover picture
        {{"0:V:1"}, "0:2 convert"},  // V does not
        {{"0:a"}, "0:1 convert, 0:3 copy aac"},
        {{"1:a"}, "0:1 convert, 1:1 copy opus"},
        {{"0:a", "1:a"}, "0:1 convert, 0:3 copy aac, 1:1 copy opus"},
    };
    const auto choicesFor = [](const std::vector<std::string>& maps) {
        StreamChoices choices;
        for (const std::string& text : maps) {
            StreamMap map;
            std::string error;
            EXPECT_TRUE(parseStreamMap(text, map, error)) << error;
            choices.maps.push_back(map);
        }
        return choices;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const StreamChoices choices = choicesFor(c.maps);
        StreamSelection selection;
        std::string error;
        ASSERT_TRUE(selectStreams(sources, 1, choices, mp4, selection, error)) << error;
        EXPECT_EQ(plan(selection), c.expected);
    }
    StreamChoices choices = choicesFor({"0"});
    StreamSelection selection;
    std::string error;
    ASSERT_TRUE(selectStreams(sources, 1, choices, mp4, selection, error));
    const std::string lines = leftOutLines(selection);
    EXPECT_NE(lines.find("attached picture stream #0:0 (mjpeg) (a cover picture is not converted)"), std::string::npos)
        << lines;
    EXPECT_NE(lines.find("video stream #0:2 (hevc) (one video stream is converted)"), std::string::npos) << lines;
    EXPECT_NE(lines.find("stream #1:0 (ffv1) (not mapped)"), std::string::npos) << lines;

    choices = choicesFor({"2"});
    EXPECT_FALSE(selectStreams(sources, 1, choices, mp4, selection, error));
    EXPECT_EQ(error, "Invalid input index 2 in -map '2': the inputs are #0 to #1.");
}

}  // namespace
}  // namespace kalo::converter
