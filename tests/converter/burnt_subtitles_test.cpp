// Subtitles burnt into both views by the real kalo-depth (depth=...:subtitles=): each line in
// front of the nearest thing it covers, at one depth for its whole display time, with its
// ASS style; picture subtitles (DVD) as well as text; a missing stream or an unreadable
// file refused before anything is written.
//
// The scene: a dark picture with a bright box rising from the bottom edge, which the
// estimator puts well in front of the rest; the subtitle lines stand on the box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "media_fixtures.h"

namespace kalo::test {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 640;  // each view: sbs_full puts two of them side by side
constexpr int kHeight = 360;
constexpr int kBandTop = 290;  // the rows the bottom subtitle line stands in

bool makeBoxScene(const fs::path& path, const fs::path& subtitles, const fs::path& work) {
    const std::string scene =
        std::string("color=c=0x303030:s=640x360:r=25:d=3,drawbox=x=160:y=200:w=320:h=160:color=0x909090:t=fill,") +
        "drawbox=x=196:y=200:w=10:h=160:color=0x585858:t=fill";
    return runFfmpeg(
        {"-f", "lavfi", "-i", scene, "-i", subtitles.u8string(), "-map", "0:v", "-map", "1", "-c:v", "libx264",
         "-pix_fmt", "yuv420p", "-c:s", subtitles.extension() == ".ass" ? "ass" : "srt", path.u8string()},
        work);
}

std::vector<std::string> burnCommand(const fs::path& input, const fs::path& output, const std::string& depth) {
    return {kaloDepth(), "-i", input.u8string(), "-vf", "depth=" + depth, "-c:v", "libx264", "-crf",
            "12",        "-y", output.u8string()};
}

// Where a view of the sbs_full picture shows the box: the column of the dark stripe painted
// on it left of the text (the box's own parallax, read inside it where its depth is whole,
// not at its softened edge), and how many white text samples it shows.
struct ViewMeasure {
    double stripe = -1;
    int textSamples = 0;
};

ViewMeasure measureView(const GreyPicture& picture, int x0) {
    ViewMeasure measure;
    double stripes = 0;
    int rows = 0;
    for (int y = kBandTop; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (picture.at(x0 + x, y) <= 110) continue;
            int stripe = x;
            while (stripe < kWidth && picture.at(x0 + stripe, y) > 110) ++stripe;
            if (stripe < kWidth) {
                stripes += stripe;
                ++rows;
            }
            break;
        }
        for (int x = 0; x < kWidth; ++x)
            if (picture.at(x0 + x, y) > 200) ++measure.textSamples;
    }
    if (rows > 0) measure.stripe = stripes / rows;
    return measure;
}

// The text's parallax: the shift that lays the right view's samples best over the left
// view's white text samples (the left view's position minus the right's).
int textParallax(const GreyPicture& picture) {
    int best = -1000;
    double bestError = 0;
    for (int shift = -40; shift <= 40; ++shift) {
        double error = 0;
        for (int y = kBandTop; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (picture.at(x, y) <= 200) continue;
                const int other = std::clamp(x - shift, 0, kWidth - 1);
                const double difference = picture.at(x, y) - picture.at(kWidth + other, y);
                error += difference * difference;
            }
        }
        if (best == -1000 || error < bestError) {
            best = shift;
            bestError = error;
        }
    }
    return best;
}

void writeText(const fs::path& path, const std::string& text) { writeBytes(path, text); }

// The line burnt into `output` (sbs_full, dl=100, shown from 0.4 to 2.6 s) stands in front of
// the box in both views at one depth while shown, and is gone after.
void expectLineInFrontOfTheBox(const fs::path& output, const fs::path& work) {
    int firstParallax = 0;
    for (const double seconds : {0.6, 1.5, 2.4}) {
        SCOPED_TRACE("at " + std::to_string(seconds) + " s");
        const GreyPicture picture = grabGrey(output, seconds, work);
        ASSERT_EQ(picture.width, 2 * kWidth);
        const ViewMeasure left = measureView(picture, 0);
        const ViewMeasure right = measureView(picture, kWidth);
        // The line is in both views, as much of it in each.
        ASSERT_GT(left.textSamples, 100);
        ASSERT_GT(right.textSamples, 100);
        EXPECT_NEAR(left.textSamples, right.textSamples, left.textSamples / 5.0);
        ASSERT_GE(left.stripe, 0);
        ASSERT_GE(right.stripe, 0);
        const double boxParallax = left.stripe - right.stripe;
        const int lineParallax = textParallax(picture);
        EXPECT_GT(boxParallax, 4) << "the box should come out of the screen";
        EXPECT_GE(lineParallax, boxParallax + 0.5) << "the line must stand in front of the box";
        if (seconds == 0.6)
            firstParallax = lineParallax;
        else
            EXPECT_EQ(lineParallax, firstParallax) << "the line moved in depth while shown";
    }
    const GreyPicture after = grabGrey(output, 2.9, work);
    EXPECT_EQ(measureView(after, 0).textSamples, 0) << "still shown after its time";
}

TEST(BurntSubtitles, LineStandsInFrontOfTheBoxItCoversAtOneDepthWhileShown) {
    ScratchFolder work;
    const fs::path srt = work / "lines.srt";
    writeText(srt, "1\n00:00:00,400 --> 00:00:02,600\nHELLO WORLD\n");
    const fs::path source = work / "box.mkv";
    ASSERT_TRUE(makeBoxScene(source, srt, work.path()));
    const fs::path output = work / "out.mp4";
    const ProcessResult run =
        runProcess(burnCommand(source, output, "outputmode=sbs_full:dl=100:subtitles=0"), work.path());
    ASSERT_TRUE(run.succeeded()) << run.err;
    expectLineInFrontOfTheBox(output, work.path());
}

// A DVD subtitle (a bitmap: a white bar where the text line stands) written by libavcodec's
// own encoder into a Matroska file of its own, as ffmpeg cannot turn text into bitmaps.
bool writeDvdSubtitleFile(const fs::path& path) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_DVD_SUBTITLE);
    AVFormatContext* output = nullptr;
    if (!codec || avformat_alloc_output_context2(&output, nullptr, "matroska", path.u8string().c_str()) < 0)
        return false;
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    bool written = false;
    if (encoder) {
        encoder->width = kWidth;  // the canvas: the video's size
        encoder->height = kHeight;
        encoder->time_base = {1, 1000};
        AVStream* stream = avformat_new_stream(output, nullptr);
        if (stream && avcodec_open2(encoder, codec, nullptr) >= 0 &&
            avcodec_parameters_from_context(stream->codecpar, encoder) >= 0 &&
            avio_open(&output->pb, path.u8string().c_str(), AVIO_FLAG_WRITE) >= 0) {
            stream->time_base = {1, 1000};
            const int width = 200;
            const int height = 30;
            std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * height, 1);
            std::uint32_t palette[4] = {0x00000000, 0xFFFFFFFF, 0xFF000000, 0xFF808080};
            AVSubtitleRect rect{};
            rect.x = 220;
            rect.y = 300;
            rect.w = width;
            rect.h = height;
            rect.nb_colors = 4;
            rect.type = SUBTITLE_BITMAP;
            rect.data[0] = indices.data();
            rect.linesize[0] = width;
            rect.data[1] = reinterpret_cast<std::uint8_t*>(palette);
            rect.linesize[1] = 4 * 4;
            AVSubtitleRect* rects[1] = {&rect};
            AVSubtitle subtitle{};
            subtitle.num_rects = 1;
            subtitle.rects = rects;
            subtitle.start_display_time = 0;
            subtitle.end_display_time = 2200;
            subtitle.pts = 400000;
            std::vector<std::uint8_t> bytes(1 << 16);
            const int size =
                avformat_write_header(output, nullptr) >= 0
                    ? avcodec_encode_subtitle(encoder, bytes.data(), static_cast<int>(bytes.size()), &subtitle)
                    : -1;
            AVPacket* packet = av_packet_alloc();
            if (size > 0 && packet) {
                packet->data = bytes.data();
                packet->size = size;
                packet->pts = packet->dts = 400;
                packet->duration = 2200;
                packet->stream_index = stream->index;
                written = av_write_frame(output, packet) >= 0 && av_write_trailer(output) >= 0;
            }
            av_packet_free(&packet);
        }
        avcodec_free_context(&encoder);
    }
    if (output->pb) avio_closep(&output->pb);
    avformat_free_context(output);
    return written;
}

TEST(BurntSubtitles, PictureSubtitlesStandInFrontOfTheBoxToo) {
    ScratchFolder work;
    const fs::path srt = work / "unused.srt";
    writeText(srt, "1\n00:00:05,000 --> 00:00:05,500\n.\n");
    const fs::path scene = work / "box.mkv";
    ASSERT_TRUE(makeBoxScene(scene, srt, work.path()));
    const fs::path dvd = work / "dvd.mkv";
    ASSERT_TRUE(writeDvdSubtitleFile(dvd));
    const fs::path source = work / "dvd_box.mkv";
    ASSERT_TRUE(runFfmpeg(
        {"-i", scene.u8string(), "-i", dvd.u8string(), "-map", "0:v", "-map", "1:s", "-c", "copy", source.u8string()},
        work.path()));
    const fs::path output = work / "out.mp4";
    const ProcessResult run =
        runProcess(burnCommand(source, output, "outputmode=sbs_full:dl=100:subtitles=0"), work.path());
    ASSERT_TRUE(run.succeeded()) << run.err;
    EXPECT_NE(run.err.find("dvd_subtitle"), std::string::npos) << run.err;
    expectLineInFrontOfTheBox(output, work.path());

    // Fitted into a wider eye, the video stands between black bars: the bitmap keeps its
    // place on the video and its width, not stretched over the bars.
    const fs::path fitted = work / "fitted.mp4";
    const ProcessResult wide =
        runProcess(burnCommand(source, fitted, "outputmode=sbs_full:subtitles=0:fit=1280x360"), work.path());
    ASSERT_TRUE(wide.succeeded()) << wide.err;
    const GreyPicture picture = grabGrey(fitted, 1.5, work.path());
    ASSERT_EQ(picture.width, 2 * 1280);
    int first = picture.width;
    int last = -1;
    for (int y = kBandTop; y < kHeight; ++y)
        for (int x = 0; x < 1280; ++x)
            if (picture.at(x, y) > 200) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    ASSERT_GE(last, 0) << "no subtitle in the left view";
    EXPECT_NEAR(last + 1 - first, 200, 8) << "the bitmap's width changed";
    EXPECT_NEAR((first + last + 1) / 2.0, 320 + 320, 12) << "not where the canvas put it on the video";
}

// Green text from the script's style, in every layout that shows views (half width,
// half height, red-cyan, the virtual screen of VR180): the style reaches the picture.
TEST(BurntSubtitles, AssStyleColourSurvivesInEveryLayout) {
    ScratchFolder work;
    const fs::path ass = work / "styled.ass";
    writeText(ass,
              "[Script Info]\nScriptType: v4.00+\nPlayResX: 640\nPlayResY: 360\n\n[V4+ Styles]\n"
              "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, "
              "Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, "
              "Alignment, MarginL, MarginR, MarginV, Encoding\n"
              "Style: Green,DejaVu Sans,40,&H0000FF00,&H0000FF00,&H00000000,&H00000000,1,0,0,0,100,100,0,0,1,2,0,2,"
              "10,10,20,1\n\n[Events]\n"
              "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
              "Dialogue: 0,0:00:00.20,0:00:02.80,Green,,0,0,0,,GREEN GREEN\n");
    const fs::path source = work / "box.mkv";
    ASSERT_TRUE(makeBoxScene(source, ass, work.path()));
    for (const char* layout : {"sbs", "tb", "anaglyph", "vr180", "crosseye"}) {
        SCOPED_TRACE(layout);
        const fs::path output = work / (std::string(layout) + ".mp4");
        const ProcessResult run =
            runProcess(burnCommand(source, output, std::string("outputmode=") + layout + ":subtitles=0"), work.path());
        ASSERT_TRUE(run.succeeded()) << run.err;
        const fs::path raw = work / (std::string(layout) + ".rgb");
        ASSERT_TRUE(runFfmpeg({"-ss", "1", "-i", output.u8string(), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                               "rgb24", raw.u8string()},
                              work.path()));
        const std::string rgb = readFile(raw);
        const nlohmann::json probed = probe(output, work.path());
        const int width = (*streamOfType(probed, "video"))["width"];
        ASSERT_GT(width, 0);
        // Green samples on each side of the picture's middle (both views of the side-by-side
        // layouts; for the others enough that the text is there).
        int green[2] = {0, 0};
        const std::size_t pixels = rgb.size() / 3;
        for (std::size_t i = 0; i < pixels; ++i) {
            const auto r = static_cast<unsigned char>(rgb[3 * i]);
            const auto g = static_cast<unsigned char>(rgb[3 * i + 1]);
            const auto b = static_cast<unsigned char>(rgb[3 * i + 2]);
            const bool isGreen =
                std::string(layout) == "anaglyph" ? (g > 120 && r < 80) : (g > 160 && r < 90 && b < 90);
            if (isGreen) ++green[static_cast<int>(i % width) < width / 2 ? 0 : 1];
        }
        EXPECT_GT(green[0] + green[1], 200);
        if (std::string(layout) == "sbs" || std::string(layout) == "crosseye") {
            EXPECT_GT(green[0], 100);
            EXPECT_GT(green[1], 100);
        }
    }
}

TEST(BurntSubtitles, MissingOrUnreadableSubtitlesAreRefusedBeforeWriting) {
    ScratchFolder work;
    const fs::path srt = work / "lines.srt";
    writeText(srt, "1\n00:00:00,400 --> 00:00:02,600\nHELLO\n");
    const fs::path source = work / "box.mkv";
    ASSERT_TRUE(makeBoxScene(source, srt, work.path()));
    const fs::path junk = work / "junk.srt";
    writeBytes(junk, std::string("\x01\x02 not subtitles at all \x7f"));
    struct Case {
        std::string option;
        std::string says;
    };
    const Case cases[] = {
        {"subtitles=1", "has 1 subtitle stream"},
        {"subtitles='" + (work / "absent.srt").u8string() + "'", "Cannot read the subtitle file"},
        {"subtitles='" + junk.u8string() + "'", "subtitle file"},
        {"subtitles='" + source.u8string() + "x'", "Cannot read the subtitle file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        const fs::path output = work / "refused.mp4";
        const ProcessResult run = runProcess(burnCommand(source, output, "outputmode=sbs:" + c.option), work.path());
        EXPECT_TRUE(run.exited);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(lastLine(run.err).find(c.says), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(output));
        EXPECT_EQ(temporaryFilesIn(work.path()), 0);
    }
}

}  // namespace
}  // namespace kalo::test
