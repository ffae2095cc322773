// The video encoders and rate controls kalo-depth offers, as players and ffprobe see the
// result: HEVC at 8 and 10 bits in MP4 (tagged hvc1 for Apple's players) and Matroska,
// quality-based rate without a target bit rate, the user's own encoder parameters beside
// the stereo marking, and combinations only the output can refuse, refused before a file
// appears.
#include <gtest/gtest.h>

#include "converter/cli/encoder_params.h"
#include "media_fixtures.h"

namespace kalo::test {
namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

ProcessResult convert(const fs::path& source, const Arguments& options, const fs::path& output, const fs::path& work) {
    Arguments command = {kaloDepth(), "-hide_banner",    "-nostats", "-loglevel",           "error",
                         "-i",        source.u8string(), "-vf",      "depth=outputmode=sbs"};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back("-y");
    command.push_back(output.u8string());
    return runProcess(command, work);
}

// The pictures that are key frames, in presentation order.
std::vector<int> keyFrames(const fs::path& file, const fs::path& work) {
    const ProcessResult run = runProcess({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                          "frame=key_frame", "-of", "json", file.u8string()},
                                         work);
    std::vector<int> keys;
    const nlohmann::json frames = nlohmann::json::parse(run.out, nullptr, false);
    if (frames.is_discarded() || !frames.contains("frames")) {
        ADD_FAILURE() << "ffprobe cannot list the frames of " << file << ": " << run.err;
        return keys;
    }
    for (size_t i = 0; i < frames["frames"].size(); ++i)
        if (frames["frames"][i].value("key_frame", 0) == 1) keys.push_back(static_cast<int>(i));
    return keys;
}

TEST(EncoderParams, TheUsersPairsStayAndTheMarkingWinsItsKey) {
    struct Case {
        const char* user;
        const char* marking;
        const char* merged;
    };
    const std::vector<Case> cases = {
        {"", "", ""},
        {"keyint=7", "", "keyint=7"},
        {"", "frame-packing=3", "frame-packing=3"},
        {"keyint=7:frame-packing=5", "frame-packing=3", "keyint=7:frame-packing=3"},
        {"frame_packing=5:bframes=2", "frame-packing=3", "bframes=2:frame-packing=3"},  // x264's own alias
        {"zones=0,10,q=20:keyint=7", "frame-packing=4", "zones=0,10,q=20:keyint=7:frame-packing=4"},
        {R"(stats=a\:b.log:keyint=7)", "frame-packing=3", R"(stats=a\:b.log:keyint=7:frame-packing=3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " + " + c.marking);
        EXPECT_EQ(converter::mergeEncoderParams(c.user, c.marking), c.merged);
    }
}

TEST(VideoEncoders, HevcInMp4AndMatroskaPlaysWithItsProfileAndTag) {
    ScratchFolder work;
    const fs::path source = work / "in.mp4";
    ASSERT_TRUE(makeClip(source, "160x90", 0.6, work.path(), false));
    struct Case {
        const char* file;
        Arguments options;
        const char* tag;  // ffprobe's codec_tag_string
        const char* profile;
        const char* pixelFormat;
    };
    const std::vector<Case> cases = {
        {"main.mp4", {"-c:v", "libx265"}, "hvc1", "Main", "yuv420p"},
        {"main10.mp4", {"-c:v", "libx265", "-pix_fmt", "yuv420p10le"}, "hvc1", "Main 10", "yuv420p10le"},
        {"tagged.mp4", {"-c:v", "libx265", "-profile:v", "main", "-tag:v", "hev1"}, "hev1", "Main", "yuv420p"},
        {"main10.mkv",
         {"-c:v", "libx265", "-pix_fmt", "yuv420p10le", "-profile:v", "main10"},
         "[0][0][0][0]",
         "Main 10",
         "yuv420p10le"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path output = work / c.file;
        const ProcessResult run = convert(source, c.options, output, work.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // libx265 prints to standard error itself; -loglevel error must quiet it too.
        EXPECT_EQ(run.err, "");
        const nlohmann::json probed = probe(output, work.path());
        const nlohmann::json* video = streamOfType(probed, "video");
        ASSERT_NE(video, nullptr);
        EXPECT_EQ((*video)["codec_name"], "hevc");
        EXPECT_EQ((*video)["codec_tag_string"], c.tag);
        EXPECT_EQ((*video)["profile"], c.profile);
        EXPECT_EQ((*video)["pix_fmt"], c.pixelFormat);
        EXPECT_EQ((*video)["width"], 160);
        EXPECT_EQ((*video)["height"], 90);
        const ProcessResult decoded = decodeAll(output, work.path());
        EXPECT_EQ(decoded.exitCode, 0);
        EXPECT_EQ(decoded.err, "");
    }
}

// Both encoders write their settings into the stream as text (x264's and x265's user data
// SEI): what rate control ran, and with which target.
TEST(VideoEncoders, QualityBasedRateSetsNoTargetBitRate) {
    ScratchFolder work;
    const fs::path source = work / "in.mp4";
    ASSERT_TRUE(makeClip(source, "160x90", 0.6, work.path(), false));
    struct Case {
        const char* file;
        Arguments options;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    const std::vector<Case> cases = {
        {"crf264.mp4", {"-crf", "20"}, {" rc=crf ", " crf=20.0 "}, {" bitrate="}},
        {"crf265.mp4", {"-c:v", "libx265", "-crf", "24"}, {" rc=crf ", " crf=24.0 "}, {" bitrate="}},
        {"qp264.mkv", {"-qp", "18", "-preset", "veryfast"}, {" rc=cqp ", " qp=18 "}, {" bitrate="}},
        // A bit rate, for contrast: the same check tells the two apart.
        {"abr264.mp4", {"-b:v", "400k"}, {" rc=abr ", " bitrate=400 "}, {" rc=crf "}},
        {"capped265.mp4",
         {"-c:v", "libx265", "-crf", "24", "-maxrate", "300k", "-bufsize", "600k"},
         {" rc=crf ", " vbv-maxrate=300 ", " vbv-bufsize=600 "},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path output = work / c.file;
        const ProcessResult run = convert(source, c.options, output, work.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string bytes = readFile(output);
        for (const char* text : c.present) EXPECT_NE(bytes.find(text), std::string::npos) << text;
        for (const char* text : c.absent) EXPECT_EQ(bytes.find(text), std::string::npos) << text;
    }
}

TEST(VideoEncoders, OwnParametersReachTheEncoderBesideTheStereoMarking) {
    ScratchFolder work;
    const fs::path source = work / "in.mp4";
    ASSERT_TRUE(makeClip(source, "160x90", 1.0, work.path(), false));
    struct Case {
        const char* file;
        Arguments options;
        std::vector<int> keys;
    };
    const std::vector<Case> cases = {
        // The user's frame-packing would mislabel side-by-side pictures: the marking's wins.
        {"x264.mp4", {"-x264-params", "keyint=7:frame-packing=5"}, {0, 7, 14, 21}},
        {"x265.mp4", {"-c:v", "libx265", "-x265-params", "keyint=7"}, {0, 7, 14, 21}},
        {"gop.mkv", {"-g", "9"}, {0, 9, 18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path output = work / c.file;
        const ProcessResult run = convert(source, c.options, output, work.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(keyFrames(output, work.path()), c.keys);
    }
    const std::string x264 = readFile(work / "x264.mp4");
    EXPECT_NE(x264.find(" frame-packing=3 "), std::string::npos);
    EXPECT_EQ(x264.find("frame-packing=5"), std::string::npos);
}

TEST(VideoEncoders, WhatTheOutputCannotTakeIsRefusedBeforeAFileAppears) {
    ScratchFolder work;
    const fs::path source = work / "in.mp4";
    ASSERT_TRUE(makeClip(source, "160x90", 0.2, work.path(), false));
    struct Case {
        const char* file;
        Arguments options;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"out.png", {"-crf", "20"}, "-crf applies to video outputs only"},
        {"out.jpg", {"-b:v", "10M"}, "-b:v applies to video outputs only"},
        {"out.jpg", {"-c:v", "libx265"}, "-c:v libx265 does not fit the output"},
        {"out.mp4", {"-c:v", "png"}, "writes one picture"},
        {"out.mp4", {"-c:v", "libx265", "-tag:v", "avc1"}, "Tag 'avc1'"},
        {"out.mkv", {"-tag:v", "avc1"}, "-tag:v applies to MP4 outputs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const ProcessResult run = convert(source, c.options, work / c.file, work.path());
        ASSERT_TRUE(run.exited) << run.err;
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(lastLine(run.err).find(c.expected), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(work / c.file));
        EXPECT_EQ(temporaryFilesIn(work.path()), 0);
    }
}

}  // namespace
}  // namespace kalo::test
