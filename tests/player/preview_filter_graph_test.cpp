// Filter graphs of the preview: selection, building once on "filter-thread", failures,
// the sharpening graphs, a colour look-up table on YUV pictures, and the source
// conditioning the converter also applies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "clip_factory.h"
#include "config/option_tables.h"
#include "engine_support.h"
#include "platform/text_encoding.h"
#include "player/ffmpeg_helper.h"
#include "player/filter_image.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using enginetest::waitUntil;
using kalo::test::clip;
using kalo::test::SoftwareCanvas;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Maps every colour to its opposite: white pictures come out black.
void writeInvertingCube(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file);
    out << "LUT_3D_SIZE 2\n";
    for (int b = 0; b < 2; ++b) {
        for (int g = 0; g < 2; ++g) {
            for (int r = 0; r < 2; ++r) out << 1 - r << " " << 1 - g << " " << 1 - b << "\n";
        }
    }
}

// A program folder for the filter graphs to look in; `cubes` lists the ".cube" files of
// its "filter" folder.
fs::path programIn(const std::string& folderName, const std::vector<std::string>& cubes) {
    const fs::path folder = kalo::pathFromUtf8(kalo::test::clipFolder().string() + "/" + folderName);
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const std::string& cube : cubes) writeInvertingCube(folder / "filter" / cube);
    return folder / "kalo-converter";
}

int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class FilterGraph : public testing::Test {
protected:
    static void SetUpTestSuite() { refreshOptionTables(); }  // the filter table: 0..10

    void openPaused(const std::string& name) {
        engine.setPacing(true);
        ASSERT_EQ(engine.open(clip(name).string(), canvas.renderer), 0);
        engine.setPaused(true);
        engine.setDisplayScale(1.0f);
        engine.layoutVideo(200, 200);
        ASSERT_TRUE(waitUntil([&] { return engine.pictureReady(); }));
    }
    void render() {
        canvas.clear();
        engine.renderFrame(&canvas.renderer, nullptr, nullptr);
    }

    SoftwareCanvas canvas{200, 200};
    FFmpegHelper engine;
};

TEST_F(FilterGraph, EntryZeroShowsPicturesUnfiltered) {
    openPaused("white.mp4");
    engine.setFilter(0);
    EXPECT_EQ(engine.activeFilter(), 0);
    engine.waitForFilterBuilds();
    EXPECT_TRUE(engine.builtFilters().empty()) << "no graph is built for entry 0";
    render();
    EXPECT_GT(canvas.pixel(100, 100).g, 230);
}

TEST_F(FilterGraph, ColourTableOnAPausedYuvPictureStaysYuv) {
    engine.setProgramPath(programIn("plain", {"Moon.cube"}));
    openPaused("white.mp4");
    ASSERT_EQ(engine.sourceFormat().pixelFormat, AV_PIX_FMT_YUV420P);
    engine.setFilter(3);  // Moon.cube
    engine.waitForFilterBuilds();
    ASSERT_EQ(engine.builtFilters().count(3), 1u);
    ASSERT_TRUE(engine.builtFilters()[3]->ready());

    // Paused: the render step runs the current picture through the new graph.
    render();
    render();
    EXPECT_EQ(enginetest::pictureFormat(engine, true), AV_PIX_FMT_YUV420P);
    EXPECT_LT(enginetest::meanOfPlane(engine, 0, true), 40);  // white became black
    EXPECT_GT(enginetest::meanOfPlane(engine, 0), 200);       // the decoded picture is kept
    EXPECT_LT(canvas.pixel(100, 100).g, 30);

    // Toggling off shows the unfiltered picture again, and tells the job record.
    std::vector<int> offered;
    engine.setFilterChoiceCallback([&](int index) { offered.push_back(index); });
    engine.toggleFilter(101);
    EXPECT_EQ(engine.activeFilter(), -1);
    render();
    EXPECT_GT(canvas.pixel(100, 100).g, 230);
    EXPECT_EQ(offered, std::vector<int>{-1});
}

TEST_F(FilterGraph, AConditionedSourceComesBackInTheTexturesFormat) {
    engine.setProgramPath(programIn("plain", {"Moon.cube"}));
    openPaused("white444.mp4");  // 4:4:4: conditioned to 8-bit 4:2:0 BT.709 first
    ASSERT_FALSE(engine.conditioning().empty());
    engine.setFilter(3);
    engine.waitForFilterBuilds();
    render();
    render();
    EXPECT_EQ(enginetest::pictureFormat(engine, true), AV_PIX_FMT_YUV420P);
    EXPECT_LT(canvas.pixel(100, 100).g, 30);
}

TEST_F(FilterGraph, SelectingTheSameEntryTwiceBuildsOnce) {
    engine.setProgramPath(programIn("empty", {}));  // the build fails, and says so once
    openPaused("white.mp4");
    CaptureStdout();
    engine.setFilter(3);
    engine.setFilter(3);
    engine.waitForFilterBuilds();
    engine.setFilter(3);
    engine.waitForFilterBuilds();
    const std::string printed = GetCapturedStdout();
    EXPECT_EQ(countOf(printed, "Filter failed to init!\n"), 1) << printed;
}

TEST_F(FilterGraph, MissingCubeFailsWithMessagesAndLeavesPicturesWithoutTheLook) {
    engine.setProgramPath(programIn("empty", {}));
    openPaused("white.mp4");
    CaptureStdout();
    engine.setFilter(4);
    engine.waitForFilterBuilds();
    const std::string printed = GetCapturedStdout();
    EXPECT_NE(printed.find("Filter create failed!\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Filter failed to init!\n"), std::string::npos) << printed;
    ASSERT_EQ(engine.builtFilters().count(4), 1u);  // the failed graph is kept: no second try
    EXPECT_FALSE(engine.builtFilters()[4]->ready());

    render();
    EXPECT_GT(canvas.pixel(100, 100).g, 230);
    // The clip is conditioned (untagged SD): its pictures still go through that alone.
    EXPECT_GT(enginetest::meanOfPlane(engine, 0, true), 200) << "the look was applied";
}

TEST_F(FilterGraph, SharpeningGraphsBuildAndKeepTheFormat) {
    openPaused("count250.mp4");
    std::vector<int> offered;  // what the keyboard toggles offer to the job record
    engine.setFilterChoiceCallback([&](int index) { offered.push_back(index); });
    for (int index : {101, 102, 103}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(engine.buildFilter(index), 0);
        engine.toggleFilter(index);
        ASSERT_EQ(engine.activeFilter(), index);
        render();
        EXPECT_EQ(enginetest::pictureFormat(engine, true), AV_PIX_FMT_YUV420P);
        engine.toggleFilter(index);
        ASSERT_EQ(engine.activeFilter(), -1);
    }
    EXPECT_EQ(offered, (std::vector<int>{101, -1, 102, -1, 103, -1}));
    for (int index : {-1, 0, 11, 100, 104}) {  // no description: the graph cannot build
        CaptureStdout();
        EXPECT_EQ(engine.buildFilter(index), -1) << index;
        EXPECT_NE(GetCapturedStdout().find("Filter create failed!\n"), std::string::npos) << index;
    }
}

TEST_F(FilterGraph, SharpeningAppliesWhilePlaying) {
    openPaused("count250.mp4");
    engine.toggleFilter(103);
    engine.waitForFilterBuilds();
    ASSERT_TRUE(engine.builtFilters()[103]->ready());
    engine.setPaused(false);
    const std::int64_t from = engine.position();
    ASSERT_TRUE(waitUntil([&] { return engine.position() > from + 5; }));
    EXPECT_EQ(enginetest::pictureFormat(engine, true), AV_PIX_FMT_YUV420P);
}

TEST_F(FilterGraph, ProgramFoldersWithAwkwardNamesStillBuild) {
    // Spaces, quotes, brackets, separators of the filter-graph syntax and Chinese.
    for (const char* folder :
         {"with space", "it's \"quoted\"", "[brackets],comma;semi", "colon:equals=", "滤镜 文件夹"}) {
        SCOPED_TRACE(folder);
        engine.setProgramPath(programIn(folder, {"Clarendon.cube"}));
        openPaused("white.mp4");
        EXPECT_EQ(engine.buildFilter(1), 0) << engine.filterDescription(1);
        engine.release();
    }
}

double meanOf(const std::vector<std::uint8_t>& samples) {
    double sum = 0;
    for (std::uint8_t sample : samples) sum += sample;
    return sum / static_cast<double>(samples.size());
}

double psnrOf(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    double squares = 0;
    for (std::size_t i = 0; i < a.size(); ++i) squares += (a[i] - b[i]) * (a[i] - b[i]);
    const double mse = squares / static_cast<double>(a.size());
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
}

// Opens `path` paused and waits for its first picture.
void openPausedAt(FFmpegHelper& engine, SoftwareCanvas& canvas, const std::string& path) {
    ASSERT_EQ(engine.open(path, canvas.renderer), 0);
    engine.setPaused(true);
    ASSERT_TRUE(engine.waitForPicture(enginetest::engineWaitMs));
    engine.waitForFilterBuilds();
    engine.renderFrame(&canvas.renderer, nullptr, nullptr);
}

// An HDR10 clip made from an SDR BT.709 one: the preview shows it as that SDR picture,
// as the conversion will. The reference stays below 80 % of white, where the tone curve
// keeps SDR as it is, so what remains is the round trip's rounding and the encoder's loss.
TEST(SourceConditioning, HdrSourceShowsItsSdrColoursAndAnOrdinaryOneBuildsNoGraph) {
    kalo::test::ScratchFolder work;
    const std::string reference = (work / "reference.mp4").string();
    const std::string hdr = (work / "hdr10.mp4").string();
    ASSERT_TRUE(kalo::test::runFfmpeg(
        {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25,colorlevels=romax=0.8:gomax=0.8:bomax=0.8", "-frames:v",
         "5", "-vf", "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p", "-colorspace", "bt709",
         "-color_primaries", "bt709", "-color_trc", "bt709", "-c:v", "libx264", "-qp", "0", reference},
        work.path()));
    ASSERT_TRUE(kalo::test::runFfmpeg(
        {"-i", reference, "-vf",
         "zscale=min=709:pin=709:tin=709:rin=tv:t=smpte2084:p=2020:m=2020_ncl:r=tv:npl=100,format=yuv420p10le", "-c:v",
         "libx265", "-x265-params", "log-level=error:colorprim=bt2020:colormatrix=bt2020nc:transfer=smpte2084", hdr},
        work.path()));
    SoftwareCanvas canvas{200, 200};

    // 8-bit 4:2:0 BT.709: shown as decoded, through no graph at all.
    FFmpegHelper ordinary;
    openPausedAt(ordinary, canvas, reference);
    EXPECT_EQ(ordinary.conditioning(), "");
    EXPECT_EQ(ordinary.conditioningGraph(), nullptr);
    EXPECT_TRUE(ordinary.builtFilters().empty());
    EXPECT_LT(enginetest::meanOfPlane(ordinary, 0, true), 0) << "a filtered picture was made";
    const std::vector<std::uint8_t> expected = enginetest::lumaOf(ordinary);
    ASSERT_EQ(expected.size(), 320u * 180u);

    FFmpegHelper engine;
    openPausedAt(engine, canvas, hdr);
    EXPECT_NE(engine.conditioning().find("tonemap"), std::string::npos) << engine.conditioning();
    ASSERT_EQ(enginetest::pictureFormat(engine, true), AV_PIX_FMT_YUV420P);
    const std::vector<std::uint8_t> shown = enginetest::lumaOf(engine, true);
    ASSERT_EQ(shown.size(), expected.size());
    const double psnr = psnrOf(shown, expected);
    std::printf("HDR10 preview against its SDR reference: mean luma %.1f (reference %.1f), PSNR %.1f dB\n",
                meanOf(shown), meanOf(expected), psnr);
    EXPECT_NEAR(meanOf(shown), meanOf(expected), 4.0);
    EXPECT_GE(psnr, 25.0);

    // The still at 20 % is the same SDR picture, drawn as the screen draws it.
    auto drawnBrightness = [&](FFmpegHelper& source) {
        canvas.clear();
        EXPECT_TRUE(source.captureThumbnail(canvas.renderer));
        const SDL_Rect area{0, 0, 160, 90};
        SDL_RenderCopy(canvas.renderer, source.thumbnailTexture(), nullptr, &area);
        double sum = 0;
        for (int y = 0; y < area.h; ++y)
            for (int x = 0; x < area.w; ++x) {
                const kalo::test::Rgba p = canvas.pixel(x, y);
                sum += (p.r + p.g + p.b) / 3.0;
            }
        return sum / (area.w * area.h);
    };
    const double sdrStill = drawnBrightness(ordinary);
    const double hdrStill = drawnBrightness(engine);
    std::printf("Stills drawn: HDR10 %.1f, its SDR reference %.1f\n", hdrStill, sdrStill);
    EXPECT_NEAR(hdrStill, sdrStill, 5.0);
}

// A graph that deinterlaces gives each picture back only with the next one: the paused
// first picture and the first after a seek must still be their own, never the one before.
TEST(SourceConditioning, InterlacedSourceShowsItsOwnPictureWhenPausedAndAfterASeek) {
    kalo::test::ScratchFolder work;
    const std::string fields = (work / "fields.mp4").string();
    // Flat pictures whose luma says their number (16 + 2n), coded as top-field-first fields.
    ASSERT_TRUE(kalo::test::runFfmpeg(
        {"-f", "lavfi", "-i", "nullsrc=s=64x64:r=25,format=yuv420p,geq=lum='16+2*N':cb=128:cr=128", "-frames:v", "100",
         "-c:v", "libx264", "-flags", "+ildct", "-field_order", "tt", "-g", "30", "-qp", "0", fields},
        work.path()));
    SoftwareCanvas canvas{64, 64};
    FFmpegHelper engine;
    openPausedAt(engine, canvas, fields);
    ASSERT_NE(engine.conditioning().find("bwdif"), std::string::npos) << engine.conditioning();
    EXPECT_NEAR(enginetest::meanOfPlane(engine, 0, true), 16.0, 1.0);

    for (float fraction : {0.6f, 0.3f}) {
        SCOPED_TRACE(fraction);
        engine.seek(fraction);
        engine.syncPosition();
        ASSERT_TRUE(engine.waitForPicture(enginetest::engineWaitMs));
        const double decoded = enginetest::meanOfPlane(engine, 0);
        EXPECT_GT(decoded, 16.0 + 2 * 20);  // somewhere else than the start
        EXPECT_NEAR(enginetest::meanOfPlane(engine, 0, true), decoded, 1.0);
    }
}

TEST(FilterImageBuild, SampleAspectZeroIsPassedThrough) {
    FFmpegHelper::PictureFormat format;
    format.width = 64;
    format.height = 48;
    format.pixelFormat = AV_PIX_FMT_YUV420P;
    format.timeBase = {1, 25};
    format.sampleAspect = {0, 1};
    const auto image = FFmpegHelper::FilterImage::build("unsharp", format);
    EXPECT_TRUE(image->ready());
}

}  // namespace
