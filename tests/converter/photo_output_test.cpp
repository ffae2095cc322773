// A photo in, a photo out: JPEG, PNG and WebP sources through the depth filter into one
// .jpg or .png picture at the source's size (or the scale's), with the colours it came
// with, whatever range and matrix each format stores.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "media_fixtures.h"

namespace kalo::test {
namespace {

namespace fs = std::filesystem;

using Rgb = std::array<double, 3>;

// The mean colour of a 16x16 patch at (x, y), as a viewer decodes the file to RGB.
Rgb meanColour(const fs::path& picture, int x, int y, const fs::path& work) {
    const fs::path raw = work / "patch.rgb";
    Rgb mean{-1, -1, -1};
    if (!runFfmpeg({"-i", picture.u8string(), "-vf", "crop=16:16:" + std::to_string(x) + ":" + std::to_string(y),
                    "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", raw.u8string()},
                   work))
        return mean;
    const std::string bytes = readFile(raw);
    if (bytes.size() != 16u * 16u * 3u) {
        ADD_FAILURE() << "the patch of " << picture << " has " << bytes.size() << " bytes";
        return mean;
    }
    mean = {0, 0, 0};
    for (size_t i = 0; i < bytes.size(); ++i) mean[i % 3] += static_cast<unsigned char>(bytes[i]) / 256.0;
    return mean;
}

// The pictures in the file read as a stream of pictures: image2, ffprobe's choice for a
// .jpg or .png, reads a whole file as one picture and would not see a second one appended.
int picturesInFile(const fs::path& file, const fs::path& work) {
    const ProcessResult run = runProcess(
        {"ffprobe", "-v", "error", "-f", file.extension() == ".png" ? "png_pipe" : "jpeg_pipe", "-count_frames",
         "-show_entries", "stream=nb_read_frames", "-of", "default=nw=1:nk=1", file.u8string()},
        work);
    return run.succeeded() ? std::atoi(run.out.c_str()) : -1;
}

std::string describe(const Rgb& colour) {
    return std::to_string(colour[0]) + " " + std::to_string(colour[1]) + " " + std::to_string(colour[2]);
}

// A flat colour far from grey at an SD size, where video's rules would read the primaries
// as BT.601's and a full-range JPEG as TV range: either fault moves a channel by 6 levels
// or more.
TEST(PhotoOutput, EachPhotoFormatComesOutAtItsSizeWithItsColours) {
    ScratchFolder work;
    const std::vector<std::pair<const char*, std::vector<std::string>>> sources = {
        {"flat.jpg", {"-q:v", "2"}},
        {"flat.png", {}},
        {"flat.webp", {}},
    };
    for (const auto& [name, encoding] : sources) {
        std::vector<std::string> command = {"-f", "lavfi", "-i", "color=c=0xC04020:s=320x240", "-frames:v", "1"};
        command.insert(command.end(), encoding.begin(), encoding.end());
        command.push_back((work / name).u8string());
        ASSERT_TRUE(runFfmpeg(command, work.path()));
    }
    for (const auto& [name, encoding] : sources) {
        const fs::path source = work / name;
        const Rgb expected = meanColour(source, 152, 112, work.path());
        for (const char* kind : {"jpg", "png"}) {
            SCOPED_TRACE(std::string(name) + " -> " + kind);
            const fs::path output = work / (std::string("3d.") + kind);
            const ProcessResult run = runProcess({kaloDepth(), "-hide_banner", "-nostats", "-i", source.u8string(),
                                                  "-vf", "depth=outputmode=sbs", "-y", output.u8string()},
                                                 work.path());
            ASSERT_EQ(run.exitCode, 0) << run.err;
            const nlohmann::json probed = probe(output, work.path());
            const nlohmann::json* video = streamOfType(probed, "video");
            ASSERT_NE(video, nullptr);
            EXPECT_EQ((*video)["codec_name"], std::string(kind) == "jpg" ? "mjpeg" : "png");
            EXPECT_EQ((*video)["width"], 320);
            EXPECT_EQ((*video)["height"], 240);
            EXPECT_EQ(decodeAll(output, work.path()).err, "");
            // The left eye's middle and the right eye's: a flat picture stays flat.
            for (const int x : {72, 232}) {
                const Rgb got = meanColour(output, x, 112, work.path());
                for (int channel = 0; channel < 3; ++channel)
                    EXPECT_NEAR(got[channel], expected[channel], 3.0)
                        << "channel " << channel << ": got " << describe(got) << ", source " << describe(expected);
            }
            EXPECT_EQ(temporaryFilesIn(work.path()), 0);
        }
    }
}

TEST(PhotoOutput, OnePictureAtTheSizeTheFiltersGive) {
    ScratchFolder work;
    const fs::path photo = work / "odd.png";
    ASSERT_TRUE(runFfmpeg(
        {"-f", "lavfi", "-i", "testsrc2=s=320x240", "-vf", "scale=321:241", "-frames:v", "1", photo.u8string()},
        work.path()));
    const fs::path clip = work / "clip.mp4";
    ASSERT_TRUE(makeClip(clip, "320x180", 1.0, work.path()));
    struct Case {
        const char* name;
        std::vector<std::string> input;  // input options and -i
        const char* filters;
        const char* output;
        const char* expected;  // width=, height=, nb_read_frames= as ffprobe prints them
    };
    const std::vector<Case> cases = {
        // Unlike video, a picture keeps an odd size.
        {"odd-sized photo", {"-i", photo.u8string()}, "depth=outputmode=sbs", "odd.jpg", "321x241"},
        {"scale after depth", {"-i", photo.u8string()}, "depth=outputmode=sbs,scale=640:240", "wide.png", "640x240"},
        // A film gives the picture at -ss, and only that one; its sound is left out.
        {"from a film", {"-ss", "0.5", "-i", clip.u8string()}, "depth=outputmode=sbs", "still.jpg", "320x180"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> command = {kaloDepth(), "-hide_banner", "-nostats"};
        command.insert(command.end(), c.input.begin(), c.input.end());
        const fs::path output = work / c.output;
        for (const std::string& part :
             {std::string("-vf"), std::string(c.filters), std::string("-y"), output.u8string()})
            command.push_back(part);
        const ProcessResult run = runProcess(command, work.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string size = c.expected;
        const std::vector<std::string> expected = {"width=" + size.substr(0, size.find('x')),
                                                   "height=" + size.substr(size.find('x') + 1), "nb_read_frames=1"};
        EXPECT_EQ(probeDecodedVideo(output, work.path()), expected);
        EXPECT_EQ(picturesInFile(output, work.path()), 1);
        EXPECT_EQ(streamOfType(probe(output, work.path()), "audio"), nullptr);
    }
}

}  // namespace
}  // namespace kalo::test
