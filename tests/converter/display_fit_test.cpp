// Every source comes out at its display aspect: fitted into each eye with black bars, never
// stretched, the bars the same in both eyes, square output pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "converter/filters/display_fit.h"
#include "media_fixtures.h"

namespace kalo::test {
namespace {

namespace fs = std::filesystem;

struct FitCase {
    const char* name;
    int width, height, sarNum, sarDen;
    int eyeWidth, eyeHeight;
    // expected: canvas, picture, offsets (canvas 0: no fit)
    int canvasWidth, canvasHeight, pictureWidth, pictureHeight, left, top;
};

TEST(DisplayFit, ShapesFitTheEyeAtTheirDisplayAspect) {
    const std::vector<FitCase> cases = {
        {"16:9 stays as it is", 1920, 1080, 1, 1, 1920, 1080, 0, 0, 0, 0, 0, 0},
        {"16:9 of a smaller size too", 1280, 720, 1, 1, 1920, 1080, 0, 0, 0, 0, 0, 0},
        {"anamorphic 16:9 NTSC", 720, 480, 32, 27, 1920, 1080, 0, 0, 0, 0, 0, 0},
        {"2.39:1 scope", 1920, 800, 1, 1, 1920, 1080, 1920, 1080, 1920, 800, 0, 140},
        {"1.85:1 flat", 1998, 1080, 1, 1, 1920, 1080, 1920, 1080, 1920, 1038, 0, 20},
        {"9:16 phone", 1080, 1920, 1, 1, 1920, 1080, 1920, 1080, 608, 1080, 656, 0},
        {"4:3", 640, 480, 1, 1, 1920, 1080, 854, 480, 640, 480, 106, 0},
        {"1:1", 1080, 1080, 1, 1, 3840, 2160, 1920, 1080, 1080, 1080, 420, 0},
        {"anamorphic 4:3 NTSC", 720, 480, 8, 9, 1920, 1080, 960, 540, 720, 540, 120, 0},
        {"anamorphic 4:3 PAL", 720, 576, 16, 15, 1920, 1080, 1024, 576, 768, 576, 128, 0},
        {"larger than the eye", 3840, 1600, 1, 1, 1920, 1080, 1920, 1080, 1920, 800, 0, 140},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        VideoFormat format;
        format.width = c.width;
        format.height = c.height;
        format.sampleAspect = {c.sarNum, c.sarDen};
        const converter::DisplayFit fit = converter::fitForDisplay(format, c.eyeWidth, c.eyeHeight);
        EXPECT_EQ(fit.canvasWidth, c.canvasWidth);
        EXPECT_EQ(fit.canvasHeight, c.canvasHeight);
        if (!fit.needed()) {
            EXPECT_EQ(converter::displayFitFilters(fit), "");
            continue;
        }
        EXPECT_EQ(fit.pictureWidth, c.pictureWidth);
        EXPECT_EQ(fit.pictureHeight, c.pictureHeight);
        EXPECT_EQ(fit.left, c.left);
        EXPECT_EQ(fit.top, c.top);
    }
}

struct ShapeCase {
    const char* name;
    const char* size;  // coded size of the source
    const char* sar;   // its sample aspect ratio
    double displayAspect;
    const char* outputSize;
};

// Through the real converter, as the application runs it: each eye, shown unsqueezed at the
// output's shape, holds the picture at the source's display aspect, centred between black
// bars that are the same in both eyes.
TEST(DisplayFit, EachEyeShowsTheSourceAtItsDisplayAspect) {
    ScratchFolder work;
    const std::vector<ShapeCase> cases = {
        {"2.39:1 film", "1920x800", "1", 2.4, "1920:1080"},
        {"9:16 phone video", "1080x1920", "1", 9.0 / 16.0, "1920:1080"},
        {"4:3 anamorphic SD", "720x576", "16/15", 4.0 / 3.0, "1920:1080"},
        {"1:1 at 2160p", "720x720", "1", 1.0, "3840:2160"},
        {"16:9 SD with wide samples", "720x480", "32/27", 16.0 / 9.0, "1920:1080"},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = work / "source.mp4";
        ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", std::string("testsrc2=size=") + c.size + ":rate=25:duration=1",
                               "-vf", std::string("setsar=") + c.sar, "-c:v", "libx264", "-preset", "ultrafast",
                               "-pix_fmt", "yuv420p", "-y", source.u8string()},
                              work.path()));
        const fs::path output = work / "out.mp4";
        const ProcessResult run = runProcess(applicationCommand(source, output, "", c.outputSize), work.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;

        const nlohmann::json probed = probe(output, work.path());
        const nlohmann::json* video = streamOfType(probed, "video");
        ASSERT_NE(video, nullptr);
        const int width = (*video)["width"].get<int>();
        const int height = (*video)["height"].get<int>();
        const std::string sar = video->value("sample_aspect_ratio", "1:1");
        EXPECT_TRUE(sar == "1:1" || sar == "0:1") << sar;

        const fs::path grey = work / "frame.grey";
        ASSERT_TRUE(runFfmpeg({"-i", output.u8string(), "-vf", "select=eq(n\\,12)", "-frames:v", "1", "-f", "rawvideo",
                               "-pix_fmt", "gray", "-y", grey.u8string()},
                              work.path()));
        const std::string pixels = readFile(grey);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(width) * height);
        const GreyPicture picture{width, height, {pixels.begin(), pixels.end()}};
        const int eyeWidth = width / 2;
        const BrightBox left = brightBoxOf(picture, 0, eyeWidth);
        const BrightBox right = brightBoxOf(picture, eyeWidth, eyeWidth);
        ASSERT_GE(left.left, 0);
        // The eye is shown at the output's full width: its picture's aspect, unsqueezed.
        const double shownAspect = 2.0 * left.width() / left.height();
        EXPECT_NEAR(shownAspect / c.displayAspect, 1.0, 0.01) << left.width() << "x" << left.height();
        // Centred, and the bars the same in both eyes (no parallax on the screen's frame).
        EXPECT_NEAR(left.left, eyeWidth - left.right, 2);
        EXPECT_NEAR(left.top, height - left.bottom, 2);
        EXPECT_NEAR(right.left, left.left, 1);
        EXPECT_NEAR(right.right, left.right, 1);
        EXPECT_EQ(right.top, left.top);
        EXPECT_EQ(right.bottom, left.bottom);
    }
}

}  // namespace
}  // namespace kalo::test
