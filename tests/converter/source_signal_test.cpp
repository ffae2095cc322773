// Sources of every kind come out as an SDR screen shows them: HDR tone-mapped, fields woven
// into frames, high bit depths and other chroma brought to 8-bit 4:2:0, and every output
// tagged BT.709 so that no player guesses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "media/source_conditioning.h"
#include "media_fixtures.h"

namespace kalo::test {
namespace {

namespace fs = std::filesystem;
using kalo::SourceSignal;

TEST(SourceSignal, OnlySourcesThatNeedItAreConditioned) {
    const auto signal = [](int w, int h, AVPixelFormat format, AVColorTransferCharacteristic transfer,
                           AVColorSpace matrix, AVFieldOrder fields) {
        SourceSignal s;
        s.width = w;
        s.height = h;
        s.pixelFormat = format;
        s.transfer = transfer;
        s.matrix = matrix;
        s.fieldOrder = fields;
        return s;
    };
    struct Case {
        const char* name;
        SourceSignal source;
        const char* expected;  // a piece of the filters, or "" for none at all
    };
    const std::vector<Case> cases = {
        {"HD, untagged, progressive: as it always was",
         signal(1920, 1080, AV_PIX_FMT_YUV420P, AVCOL_TRC_UNSPECIFIED, AVCOL_SPC_UNSPECIFIED, AV_FIELD_PROGRESSIVE),
         ""},
        {"HD BT.709", signal(1280, 720, AV_PIX_FMT_YUV420P, AVCOL_TRC_BT709, AVCOL_SPC_BT709, AV_FIELD_UNKNOWN), ""},
        {"SD untagged is read as BT.601",
         signal(720, 576, AV_PIX_FMT_YUV420P, AVCOL_TRC_UNSPECIFIED, AVCOL_SPC_UNSPECIFIED, AV_FIELD_PROGRESSIVE),
         "min=170m"},
        {"full range (JPEG)",
         signal(1920, 1080, AV_PIX_FMT_YUVJ420P, AVCOL_TRC_BT709, AVCOL_SPC_BT709, AV_FIELD_UNKNOWN), "rin=pc"},
        {"10-bit 4:2:2", signal(1920, 1080, AV_PIX_FMT_YUV422P10LE, AVCOL_TRC_BT709, AVCOL_SPC_BT709, AV_FIELD_UNKNOWN),
         "d=error_diffusion,format=yuv444p"},
        {"PQ", signal(3840, 2160, AV_PIX_FMT_YUV420P10LE, AVCOL_TRC_SMPTE2084, AVCOL_SPC_BT2020_NCL, AV_FIELD_UNKNOWN),
         "tonemap="},
        {"HLG",
         signal(1920, 1080, AV_PIX_FMT_YUV420P10LE, AVCOL_TRC_ARIB_STD_B67, AVCOL_SPC_UNSPECIFIED, AV_FIELD_UNKNOWN),
         "tin=arib-std-b67"},
        {"top field first", signal(1920, 1080, AV_PIX_FMT_YUV420P, AVCOL_TRC_BT709, AVCOL_SPC_BT709, AV_FIELD_TT),
         "bwdif="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SourceConditioning conditioning = conditionSource(c.source);
        if (*c.expected == '\0') {
            EXPECT_EQ(conditioning.filters, "");
            EXPECT_EQ(conditioning.description, "");
        } else {
            EXPECT_NE(conditioning.filters.find(c.expected), std::string::npos) << conditioning.filters;
            EXPECT_NE(conditioning.description, "");
        }
    }
}

double psnrBetween(const fs::path& a, const fs::path& b, const fs::path& work) {
    const ProcessResult run = runProcess({"ffmpeg", "-nostdin", "-hide_banner", "-i", a.u8string(), "-i", b.u8string(),
                                          "-lavfi", "[0:v][1:v]psnr", "-f", "null", "-"},
                                         work);
    std::smatch match;
    const std::regex average("average:([0-9.]+|inf)");
    if (!std::regex_search(run.err, match, average)) return -1;
    return match[1] == "inf" ? 100.0 : std::atof(match[1].str().c_str());
}

// Combed pictures, as ffmpeg's field detector counts them over the whole clip.
int interlacedPicturesIn(const fs::path& video, const fs::path& work) {
    const ProcessResult run = runProcess(
        {"ffmpeg", "-nostdin", "-hide_banner", "-i", video.u8string(), "-vf", "idet", "-an", "-f", "null", "-"}, work);
    std::smatch match;
    const std::regex multi("Multi frame detection: TFF: *([0-9]+) BFF: *([0-9]+) Progressive: *([0-9]+)");
    if (!std::regex_search(run.err, match, multi)) return -1;
    return std::atoi(match[1].str().c_str()) + std::atoi(match[2].str().c_str());
}

struct SourceCase {
    const char* name;
    std::vector<std::string> make;  // ffmpeg arguments after the reference input, before the file name
    const char* file;
    double minimumPsnr;  // against the SDR progressive source converted alike
};

TEST(SourceSignal, EverySourceComesOutAsTheSdrPictureTaggedBt709) {
    ScratchFolder work;
    const std::string pattern = "testsrc2=size=1280x720:rate=25:duration=1";
    const fs::path reference = work / "sdr.mp4";
    ASSERT_TRUE(
        runFfmpeg({"-f", "lavfi", "-i", pattern, "-vf", "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p",
                   "-c:v", "libx264", "-qp", "0", "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc",
                   "bt709", "-y", reference.u8string()},
                  work.path()));
    const fs::path referenceOut = work / "sdr-out.mp4";
    ASSERT_EQ(runProcess(applicationCommand(reference, referenceOut), work.path()).exitCode, 0);

    const auto hdr = [](const char* transfer) {
        return std::vector<std::string>{
            "-vf",
            std::string("zscale=min=709:pin=709:tin=709:rin=tv:t=") + transfer +
                ":p=2020:m=2020_ncl:r=tv:npl=100,format=yuv420p10le",
            "-c:v",
            "libx265",
            "-x265-params",
            std::string("log-level=error:colorprim=bt2020:colormatrix=bt2020nc:transfer=") + transfer};
    };
    const std::vector<SourceCase> cases = {
        // Tone-mapped, the picture is close to the SDR one but not the same, and so is its
        // depth estimate: through both views about 25 dB; left as it was coded (PQ or HLG
        // values shown as SDR) about 15 dB.
        {"PQ HEVC 10-bit", hdr("smpte2084"), "pq.mp4", 24},
        {"HLG HEVC 10-bit", hdr("arib-std-b67"), "hlg.mp4", 24},
        {"10-bit 4:2:2 ProRes in MOV", {"-pix_fmt", "yuv422p10le", "-c:v", "prores_ks"}, "prores.mov", 30},
        // JPEG pictures are BT.601 in full range, as the encoder tags them.
        {"full-range JPEG pictures",
         {"-vf", "scale=in_color_matrix=bt709:out_color_matrix=bt601:in_range=tv:out_range=pc,format=yuvj422p", "-c:v",
          "mjpeg", "-q:v", "2"},
         "mjpeg.avi",
         28},
    };
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = work / c.file;
        // Made from the BT.709 reference, so that each source holds the same colours.
        std::vector<std::string> make = {"-i", reference.u8string()};
        make.insert(make.end(), c.make.begin(), c.make.end());
        make.insert(make.end(), {"-y", source.u8string()});
        ASSERT_TRUE(runFfmpeg(make, work.path()));
        const fs::path output = work / (std::string(c.file) + "-out.mp4");
        const ProcessResult run = runProcess(applicationCommand(source, output), work.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const nlohmann::json probed = probe(output, work.path());
        const nlohmann::json* video = streamOfType(probed, "video");
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->value("pix_fmt", ""), "yuv420p");
        EXPECT_EQ(video->value("color_space", ""), "bt709");
        EXPECT_EQ(video->value("color_transfer", ""), "bt709");
        EXPECT_EQ(video->value("color_primaries", ""), "bt709");
        EXPECT_EQ(video->value("color_range", ""), "tv");
        // The same pictures as from the SDR source: not washed out, not darkened.
        EXPECT_GE(psnrBetween(output, referenceOut, work.path()), c.minimumPsnr);
    }
}

// An odd size of a subsampled source, converted through the colour path (SD untagged: read
// as BT.601, or PQ): a photo of 321x241, a cropped clip.
TEST(SourceSignal, OddSizedSubsampledSourcesConvert) {
    ScratchFolder work;
    struct Case {
        const char* file;
        std::vector<std::string> make;
    };
    const std::vector<Case> cases = {
        {"odd.nut", {"-c:v", "rawvideo", "-pix_fmt", "yuv420p"}},
        // PQ, nothing else named: the tone mapping must not depend on the other tags.
        {"odd10.nut", {"-c:v", "rawvideo", "-pix_fmt", "yuv420p10le", "-color_trc", "smpte2084"}},
        {"odd.jpg", {"-frames:v", "1", "-c:v", "mjpeg", "-pix_fmt", "yuvj420p"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path source = work / c.file;
        std::vector<std::string> make = {"-f", "lavfi", "-i", "testsrc2=size=321x241:rate=25:duration=0.4"};
        make.insert(make.end(), c.make.begin(), c.make.end());
        make.insert(make.end(), {"-y", source.u8string()});
        ASSERT_TRUE(runFfmpeg(make, work.path()));
        const fs::path output = work / (std::string(c.file) + "-out.mp4");
        const ProcessResult run = runProcess(applicationCommand(source, output, "", "640:360"), work.path());
        EXPECT_EQ(run.exitCode, 0) << run.err;
    }
}

TEST(SourceSignal, InterlacedSourcesComeOutWithoutCombing) {
    ScratchFolder work;
    const fs::path source = work / "dvd.mpg";
    // Two moving pictures woven into the fields of each frame, flagged top field first, as
    // a DVD carries them.
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=720x576:rate=50:duration=2", "-vf",
                           "tinterlace=mode=interleave_top,setfield=tff", "-c:v", "mpeg2video", "-flags", "+ilme+ildct",
                           "-top", "1", "-b:v", "8M", "-y", source.u8string()},
                          work.path()));
    ASSERT_GT(interlacedPicturesIn(source, work.path()), 10) << "the source shows no combing to begin with";
    const fs::path output = work / "out.mp4";
    const ProcessResult run = runProcess(applicationCommand(source, output), work.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("deinterlaced"), std::string::npos) << run.err;
    EXPECT_LE(interlacedPicturesIn(output, work.path()), 2);
}

}  // namespace
}  // namespace kalo::test
