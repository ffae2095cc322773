// A depth video of the user's own as the second input (-filter_complex "[0:v][1:v]depth"),
// through the real kalo-depth: pictures paired with depth by time whatever the depth
// video's size, rate and format; a depth video that cannot cover the source refused before
// anything is written; the depth map at 16 bits and beside the picture (rgbd); and our own
// depth output, scaled and re-timed by another tool, giving back the picture of the estimate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "media_fixtures.h"

namespace kalo::test {
namespace {

namespace fs = std::filesystem;

// Every picture of `file`, one vector of width x height samples each: "luma" the 8-bit
// luma as stored (no range conversion: a depth map is written into it as it is), "gray16le"
// 16-bit grey.
std::vector<std::vector<int>> picturesOf(const fs::path& file, const std::string& samples, int width, int height,
                                         const fs::path& work) {
    const bool luma = samples == "luma";
    const fs::path raw = work / (file.filename().u8string() + "." + samples);
    if (!runFfmpeg({"-i", file.u8string(), "-f", "rawvideo", "-pix_fmt", luma ? "yuv420p" : samples, raw.u8string()},
                   work))
        return {};
    const std::string bytes = readFile(raw);
    const int sampleBytes = luma ? 1 : 2;
    const std::size_t pictureBytes = static_cast<std::size_t>(width) * height * sampleBytes;
    const std::size_t stride = luma ? pictureBytes * 3 / 2 : pictureBytes;  // even sizes only
    std::vector<std::vector<int>> pictures;
    for (std::size_t at = 0; at + stride <= bytes.size(); at += stride) {
        std::vector<int> samples(static_cast<std::size_t>(width) * height);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[at + k]); };
            samples[i] = sampleBytes == 2 ? byte(2 * i) | byte(2 * i + 1) << 8 : byte(i);
        }
        pictures.push_back(std::move(samples));
    }
    return pictures;
}

ProcessResult convert(const std::vector<std::string>& arguments, const fs::path& work) {
    std::vector<std::string> command = {kaloDepth(), "-hide_banner", "-nostats"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runProcess(command, work);
}

// Mean absolute difference of two picture sequences of the same size, over the columns
// [x0, x0 + width) of the first and [y0 ...] of the second.
double meanDifference(const std::vector<std::vector<int>>& a, const std::vector<std::vector<int>>& b) {
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t p = 0; p < std::min(a.size(), b.size()); ++p) {
        for (std::size_t i = 0; i < std::min(a[p].size(), b[p].size()); ++i) sum += std::abs(a[p][i] - b[p][i]);
        count += std::min(a[p].size(), b[p].size());
    }
    return count ? sum / static_cast<double>(count) : 1e9;
}

// The grey of picture n of a counting depth video.
int countingGrey(int n) { return 20 + 10 * n % 230; }

// A depth video whose picture n is flat countingGrey(n) (lossless; at 16 bits times 257),
// so that each output picture tells which depth picture it was given.
bool makeCountingDepth(const fs::path& path, const std::string& size, int rate, double seconds,
                       const std::string& pixelFormat, const std::string& codec, const fs::path& work) {
    return runFfmpeg(
        {"-f", "lavfi", "-i",
         "color=c=black:s=" + size + ":r=" + std::to_string(rate) + ":d=" + std::to_string(seconds) +
             ",format=" + pixelFormat + ",geq=lum='(20+mod(10*N,230))*" + (pixelFormat == "gray16le" ? "257" : "1") +
             "'" + (pixelFormat == "gray" || pixelFormat == "gray16le" ? "" : ":cb=128:cr=128"),
         "-c:v", codec, "-qp", "0", path.u8string()},
        work);
}

TEST(OwnDepth, DepthPicturesOfAnotherSizeAndRateArePairedByTime) {
    struct Case {
        const char* name;
        const char* size;
        int rate;
        const char* pixelFormat;
        const char* file;  // the container says which encoder
        std::vector<std::string> seek;
        bool invert;
        int firstSecond;  // the source's second the output starts at
    };
    const Case cases[] = {
        {"smaller, 10 fps grey", "64x36", 10, "gray", "d10.mkv", {}, false, 0},
        {"larger, 50 fps, a colour video's luma", "320x180", 50, "yuv420p", "d50.mp4", {}, false, 0},
        {"16-bit grey, far bright, from the second second", "96x54", 5, "gray16le", "d5.mkv", {"-ss", "1"}, true, 1},
    };
    ScratchFolder work;
    const fs::path source = work / "source.mp4";
    ASSERT_TRUE(makeClip(source, "160x90", 2.0, work.path(), false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path depthVideo = work / c.file;
        const std::string codec = fs::path(c.file).extension() == ".mp4" ? "libx264" : "ffv1";
        ASSERT_TRUE(makeCountingDepth(depthVideo, c.size, c.rate, 2.0, c.pixelFormat, codec, work.path()));
        const fs::path output = work / (std::string("paired_") + c.file + ".mkv");
        std::vector<std::string> arguments = c.seek;
        arguments.insert(arguments.end(),
                         {"-i", source.u8string(), "-i", depthVideo.u8string(), "-filter_complex",
                          std::string("[0:v][1:v]depth=outputmode=depth") + (c.invert ? ":invert=1" : ""), "-pix_fmt",
                          "gray16le", "-y", output.u8string()});
        const ProcessResult run = convert(arguments, work.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const auto pictures = picturesOf(output, "gray16le", 160, 90, work.path());
        ASSERT_EQ(pictures.size(), static_cast<std::size_t>(25 * (2 - c.firstSecond)));
        for (std::size_t k = 0; k < pictures.size(); ++k) {
            // Source picture k shows second firstSecond + k / 25: the depth picture of that time.
            const int shown = static_cast<int>((c.firstSecond * 25 + static_cast<int>(k)) * c.rate / 25);
            const int grey = countingGrey(shown);
            const int expected = (c.invert ? 255 - grey : grey) * 257;
            EXPECT_NEAR(pictures[k][90 / 2 * 160 + 80], expected, 257) << "picture " << k;
        }
    }
}

TEST(OwnDepth, ADepthVideoThatCannotCoverTheSourceIsRefusedBeforeWriting) {
    ScratchFolder work;
    const fs::path source = work / "source.mp4";
    ASSERT_TRUE(makeClip(source, "160x90", 2.0, work.path()));
    const fs::path shorter = work / "shorter.mkv";
    ASSERT_TRUE(makeCountingDepth(shorter, "64x36", 25, 1.5, "gray", "ffv1", work.path()));
    const fs::path longer = work / "longer.mkv";
    ASSERT_TRUE(makeCountingDepth(longer, "64x36", 25, 3.0, "gray", "ffv1", work.path()));
    // Its header still says two seconds; its pictures end at about a third of them.
    const fs::path whole = work / "whole.mkv";
    ASSERT_TRUE(makeCountingDepth(whole, "160x90", 25, 2.0, "gray", "ffv1", work.path()));
    const std::string bytes = readFile(whole);
    const fs::path cut = work / "cut.mkv";
    writeBytes(cut, bytes.substr(0, bytes.size() / 3));
    const fs::path soundOnly = work / "sound.m4a";
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "sine=duration=2", "-c:a", "aac", soundOnly.u8string()}, work.path()));

    struct Case {
        const char* name;
        fs::path depthVideo;
        const char* expected;  // in the last line
    };
    const Case cases[] = {
        {"shorter", shorter, "shorter than the source"},
        {"longer", longer, "longer than the source"},
        {"running out mid-way", cut, "shorter than the source"},
        {"no video", soundOnly, "no video stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path output = work / (std::string(c.name) + ".mp4");
        const ProcessResult run = convert({"-i", source.u8string(), "-i", c.depthVideo.u8string(), "-filter_complex",
                                           "[0:v][1:v]depth=outputmode=sbs", "-map", "0:a", "-y", output.u8string()},
                                          work.path());
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(lastLine(run.err).find(c.expected), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(output));
        EXPECT_EQ(temporaryFilesIn(work.path()), 0);
    }
}

TEST(OwnDepth, SixteenBitDepthMapRoundTrips) {
    ScratchFolder work;
    const fs::path source = work / "source.mp4";
    ASSERT_TRUE(makeClip(source, "160x90", 0.4, work.path(), false));
    const fs::path eight = work / "depth8.mkv";
    const fs::path sixteen = work / "depth16.mkv";
    const fs::path png = work / "depth16.png";
    ASSERT_EQ(convert({"-i", source.u8string(), "-vf", "depth=outputmode=depth", "-c:v", "libx264", "-qp", "0", "-y",
                       eight.u8string()},
                      work.path())
                  .exitCode,
              0);
    for (const fs::path& output : {sixteen, png}) {
        const ProcessResult run = convert(
            {"-i", source.u8string(), "-vf", "depth=outputmode=depth", "-pix_fmt", "gray16le", "-y", output.u8string()},
            work.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    const nlohmann::json probedVideo = probe(sixteen, work.path());
    const nlohmann::json probedPicture = probe(png, work.path());
    const nlohmann::json* stored = streamOfType(probedVideo, "video");
    const nlohmann::json* picture = streamOfType(probedPicture, "video");
    ASSERT_NE(stored, nullptr);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ((*stored)["codec_name"], "ffv1");
    EXPECT_EQ((*stored)["pix_fmt"], "gray16le");
    EXPECT_EQ((*picture)["pix_fmt"], "gray16be");

    // The 16 bits hold the 8-bit map's values (times 257), finer only where interpolated.
    const auto at8 = picturesOf(eight, "luma", 160, 90, work.path());
    const auto at16 = picturesOf(sixteen, "gray16le", 160, 90, work.path());
    const auto picture16 = picturesOf(png, "gray16le", 160, 90, work.path());
    ASSERT_EQ(at8.size(), at16.size());
    ASSERT_EQ(picture16.size(), 1u);
    int lowest = 65535;
    int highest = 0;
    for (std::size_t p = 0; p < at8.size(); ++p) {
        for (std::size_t i = 0; i < at8[p].size(); ++i) {
            ASSERT_NEAR(at16[p][i] / 257.0, at8[p][i], 1.0) << "picture " << p << " sample " << i;
            lowest = std::min(lowest, at16[p][i]);
            highest = std::max(highest, at16[p][i]);
        }
    }
    EXPECT_GT(highest - lowest, 20 * 257) << "a flat map proves nothing";
    EXPECT_EQ(picture16[0], at16[0]);

    // Read back as a depth video, it gives the same map again.
    const fs::path again = work / "again16.mkv";
    const ProcessResult run =
        convert({"-i", source.u8string(), "-i", sixteen.u8string(), "-filter_complex",
                 "[0:v][1:v]depth=outputmode=depth", "-pix_fmt", "gray16le", "-y", again.u8string()},
                work.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto back = picturesOf(again, "gray16le", 160, 90, work.path());
    ASSERT_EQ(back.size(), at16.size());
    for (std::size_t p = 0; p < back.size(); ++p)
        for (std::size_t i = 0; i < back[p].size(); ++i) ASSERT_NEAR(back[p][i], at16[p][i], 257) << p << " " << i;
}

TEST(OwnDepth, ColourAndDepthLieSideBySide) {
    ScratchFolder work;
    const fs::path source = work / "source.mp4";
    ASSERT_TRUE(makeClip(source, "160x90", 0.4, work.path(), false));
    const fs::path rgbd = work / "rgbd.mkv";
    const fs::path map = work / "map.mkv";
    const fs::path plain = work / "plain.mkv";
    const std::vector<std::pair<fs::path, std::string>> runs = {
        {rgbd, "depth=outputmode=rgbd"}, {map, "depth=outputmode=depth"}, {plain, "null"}};
    for (const auto& [output, filters] : runs) {
        const ProcessResult run =
            convert({"-i", source.u8string(), "-vf", filters, "-c:v", "libx264", "-qp", "0", "-y", output.u8string()},
                    work.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    const nlohmann::json probed = probe(rgbd, work.path());
    const nlohmann::json* video = streamOfType(probed, "video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ((*video)["width"], 320);
    EXPECT_EQ((*video)["height"], 90);
    EXPECT_FALSE(video->contains("side_data_list")) << "colour and depth are no stereo pair";
    const auto both = picturesOf(rgbd, "luma", 320, 90, work.path());
    const auto depthAlone = picturesOf(map, "luma", 160, 90, work.path());
    const auto pictureAlone = picturesOf(plain, "luma", 160, 90, work.path());
    ASSERT_EQ(both.size(), depthAlone.size());
    ASSERT_EQ(both.size(), pictureAlone.size());
    std::vector<std::vector<int>> left(both.size()), right(both.size());
    for (std::size_t p = 0; p < both.size(); ++p) {
        for (int y = 0; y < 90; ++y) {
            left[p].insert(left[p].end(), both[p].begin() + y * 320, both[p].begin() + y * 320 + 160);
            right[p].insert(right[p].end(), both[p].begin() + y * 320 + 160, both[p].begin() + y * 320 + 320);
        }
    }
    EXPECT_LT(meanDifference(left, pictureAlone), 0.5);
    EXPECT_LT(meanDifference(right, depthAlone), 0.5);
    EXPECT_GT(meanDifference(left, right), 10) << "the halves hold different things";
}

TEST(OwnDepth, OurDepthScaledAndRetimedByAnotherToolGivesThePictureOfTheEstimate) {
    ScratchFolder work;
    const fs::path source = work / "source.mp4";
    ASSERT_TRUE(makeClip(source, "160x90", 1.0, work.path(), false));
    const fs::path estimated = work / "estimated.mkv";
    const fs::path map = work / "map.mkv";
    ASSERT_EQ(convert({"-i", source.u8string(), "-vf", "depth=outputmode=sbs", "-c:v", "libx264", "-qp", "0", "-y",
                       estimated.u8string()},
                      work.path())
                  .exitCode,
              0);
    ASSERT_EQ(convert({"-i", source.u8string(), "-vf", "depth=outputmode=depth", "-pix_fmt", "gray16le", "-y",
                       map.u8string()},
                      work.path())
                  .exitCode,
              0);
    // Twice the size at twice the rate, and lossy 8-bit H.264: as another tool would hand it.
    const fs::path other = work / "other.mp4";
    ASSERT_TRUE(runFfmpeg({"-i", map.u8string(), "-vf", "scale=320:180,fps=50", "-pix_fmt", "yuv420p", "-c:v",
                           "libx264", "-crf", "10", other.u8string()},
                          work.path()));
    const fs::path given = work / "given.mkv";
    const ProcessResult run =
        convert({"-i", source.u8string(), "-i", other.u8string(), "-filter_complex", "[0:v][1:v]depth=outputmode=sbs",
                 "-c:v", "libx264", "-qp", "0", "-y", given.u8string()},
                work.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto fromEstimate = picturesOf(estimated, "luma", 160, 90, work.path());
    const auto fromVideo = picturesOf(given, "luma", 160, 90, work.path());
    ASSERT_EQ(fromEstimate.size(), 25u);
    ASSERT_EQ(fromVideo.size(), fromEstimate.size());
    // Rescaling the map and the encoder's rounding move a few edge columns by a sample.
    EXPECT_LT(meanDifference(fromEstimate, fromVideo), 1.5);
}

}  // namespace
}  // namespace kalo::test
