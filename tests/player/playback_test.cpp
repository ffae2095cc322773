// Playing real clips: to the end, pause, seek, replay, damaged files, stopping, the render
// step's turned picture and the thumbnail.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "clip_factory.h"
#include "engine_support.h"
#include "player/ffmpeg_helper.h"
#include "child_process.h"
#include "player/render_queue.h"
#include "scratch_folder.h"
#include "time_scale.h"

namespace {

using enginetest::renderUntil;
using enginetest::waitUntil;
using kalo::test::clip;
using kalo::test::SoftwareCanvas;

class Playback : public testing::Test {
protected:
    bool open(const std::string& name, bool pacing) {
        engine.setPacing(pacing);
        return engine.open(clip(name).string(), canvas.renderer) == 0;
    }
    bool waitForPicture() {
        return waitUntil([&] { return engine.pictureReady(); });
    }

    SoftwareCanvas canvas{200, 200};
    FFmpegHelper engine;
};

TEST_F(Playback, EveryPictureIsShownThenTheEndedCallbackRuns) {
    // Frame counts from the stream or the container, odd rates and time bases, video that is
    // not the first stream.
    for (const char* name : {"count250.mp4", "count250.mkv", "count250.ts", "odd.avi", "micro.mp4", "audiofirst.mkv"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(open(name, false));
        int endedCalls = 0;
        engine.setEndedCallback([&] { ++endedCalls; });
        ASSERT_TRUE(renderUntil(engine, canvas, [&] { return engine.ended(); }));
        // The pictures still inside the decoder at the end were shown too.
        EXPECT_EQ(engine.position(), engine.totalFrames());
        endedCalls = 0;
        engine.renderFrame(&canvas.renderer, nullptr, nullptr);
        engine.renderFrame(&canvas.renderer, nullptr, nullptr);
        EXPECT_EQ(endedCalls, 2);
        // Both threads stop by themselves after the end.
        EXPECT_TRUE(waitUntil([&] { return engine.readerState() == ThreadState::Stopped; }));
        EXPECT_EQ(engine.decoderState(), ThreadState::Stopped);
    }
}

TEST_F(Playback, PauseStopsDecodingAndResumeContinues) {
    ASSERT_TRUE(open("count250.mp4", true));
    ASSERT_TRUE(waitUntil([&] { return engine.position() >= 3; }));
    EXPECT_TRUE(engine.togglePause());
    // The picture the decoder was working on when the pause came may still be shown, however
    // long a loaded machine makes it take; never one after it.
    const std::int64_t pausedAt = engine.position();
    std::vector<float> reports;
    engine.setProgressCallback([&](float value) { reports.push_back(value); });
    for (int i = 0; i < 10; ++i) {
        engine.renderFrame(&canvas.renderer, nullptr, nullptr);
        SDL_Delay(40);
    }
    EXPECT_LE(engine.position(), pausedAt + 1);
    EXPECT_TRUE(reports.empty()) << "no progress reports while paused";

    EXPECT_FALSE(engine.togglePause());
    EXPECT_TRUE(waitUntil([&] { return engine.position() > pausedAt + 2; }));
}

TEST_F(Playback, PausedBeforeTheFirstPictureStillShowsIt) {
    // The first picture waits for the pause: however the threads are scheduled, the decoder
    // has shown nothing yet when the screen pauses it.
    auto pauseSet = std::make_shared<std::atomic<bool>>(false);
    engine.setBeforePicturePublished([this, pauseSet] {
        waitUntil([&] { return pauseSet->load() || engine.decoderState() == ThreadState::StopRequested; });
    });
    engine.setPacing(true);
    const int result = engine.open(clip("count250.mp4").string(), canvas.renderer);
    engine.setPaused(true);  // as the converter screen does right after opening
    *pauseSet = true;
    ASSERT_EQ(result, 0);
    ASSERT_TRUE(waitForPicture());
    SDL_Delay(200);
    EXPECT_LE(engine.position(), 2);
}

TEST_F(Playback, SeekLandsOnTheSeekPointAtOrBefore) {
    ASSERT_TRUE(open("numbered1000.mp4", true));
    engine.setPaused(true);
    ASSERT_TRUE(waitForPicture());
    std::vector<float> reports;
    engine.setProgressCallback([&](float value) { reports.push_back(value); });

    engine.seek(0.5f);
    EXPECT_EQ(engine.position(), 500);
    engine.syncPosition();
    EXPECT_EQ(engine.position(), 480);
    ASSERT_FALSE(reports.empty());
    EXPECT_FLOAT_EQ(reports.back(), 0.48f);

    // Paused: the threads run until the picture of the new place is decoded, then wait.
    ASSERT_TRUE(waitUntil([&] { return !engine.seekRequested(); }));
    EXPECT_EQ(enginetest::currentFrameNumber(engine), 480);
    EXPECT_EQ(engine.position(), 481);  // one-based number of the picture shown
    SDL_Delay(200);
    EXPECT_EQ(engine.position(), 481);

    // Backwards, between points: 0.1 of 1000 is 100, on the point at 90.
    engine.seek(0.1f);
    engine.syncPosition();
    EXPECT_EQ(engine.position(), 90);
    ASSERT_TRUE(waitUntil([&] { return !engine.seekRequested(); }));
    EXPECT_EQ(enginetest::currentFrameNumber(engine), 90);
}

TEST_F(Playback, ReplayAndSeekAfterTheEnd) {
    ASSERT_TRUE(open("numbered1000.mp4", false));
    ASSERT_TRUE(renderUntil(engine, canvas, [&] { return engine.ended(); }));
    EXPECT_EQ(enginetest::currentFrameNumber(engine), 999);

    engine.setPacing(true);
    const std::int64_t endPosition = engine.position();
    const Uint32 replayedAt = SDL_GetTicks();
    engine.replay();
    EXPECT_FALSE(engine.ended());
    EXPECT_FALSE(engine.paused());
    // The end's position stands until the replay's first picture; from then on the pictures
    // come paced at 25 a second, so a late look finds them further on, never far.
    ASSERT_TRUE(waitUntil([&] { return engine.position() >= 1 && engine.position() < endPosition; }));
    EXPECT_LT(enginetest::currentFrameNumber(engine), 20 + enginetest::picturesPacedSince(replayedAt, 25));

    // A seek after the end replays first and keeps the pause of that moment.
    engine.setPacing(false);
    ASSERT_TRUE(renderUntil(engine, canvas, [&] { return engine.ended(); }));
    engine.setPaused(true);
    engine.seek(0.25f);
    EXPECT_FALSE(engine.ended());
    EXPECT_TRUE(engine.paused());
    engine.syncPosition();
    ASSERT_TRUE(waitUntil([&] { return !engine.seekRequested(); }));
    EXPECT_EQ(enginetest::currentFrameNumber(engine), 240);
}

TEST_F(Playback, DamagedFilesPlayToTheirEnd) {
    for (const char* name : {"cut.mp4", "cut.mkv", "scrambled.mp4"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(open(name, false));
        EXPECT_TRUE(renderUntil(engine, canvas, [&] { return engine.ended(); }));
        EXPECT_GT(engine.position(), 0);
        engine.seek(0.3f);  // seeking into a damaged file is harmless too
        EXPECT_TRUE(renderUntil(engine, canvas, [&] { return engine.ended(); }));
        engine.release();
    }
}

TEST_F(Playback, ReleaseAndSeekStopTheThreadsPromptly) {
    // One picture a second: the decoder spends almost all its time in its pacing sleep.
    ASSERT_TRUE(open("slow.mp4", true));
    ASSERT_TRUE(waitForPicture());
    SDL_Delay(100);
    // What release() and a seek promise: the threads end within about 100 ms, out of a pacing
    // sleep of a second too; with the decoders reopened, 600 ms. A sleep that ignores the stop
    // overruns it, so the bound stays, stretched for slow builds.
    const auto promptMs = static_cast<Uint32>(kalo::test::scaledLimit(std::chrono::milliseconds(600)).count());
    Uint32 start = SDL_GetTicks();
    engine.seek(0.5f);
    engine.syncPosition();
    EXPECT_LT(SDL_GetTicks() - start, promptMs);
    ASSERT_TRUE(waitUntil([&] { return !engine.seekRequested(); }));
    start = SDL_GetTicks();
    engine.release();
    EXPECT_LT(SDL_GetTicks() - start, promptMs);
    EXPECT_FALSE(engine.opened());
}

TEST_F(Playback, TurnedClipsAreDrawnUpright) {
    // Red above blue when upright, stored a quarter turn either way.
    for (const char* name : {"phone90.mp4", "phone270.mp4"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(open(name, true));
        engine.setPaused(true);
        engine.setThumbnailWaitMs(enginetest::engineWaitMs);  // the bound plays no part here
        engine.setDisplayScale(1.0f);
        engine.layoutVideo(200, 200);
        // 320x180 stored, shown 200 high and 112 wide, centred.
        EXPECT_EQ(engine.destRect().x, 0);
        EXPECT_EQ(engine.destRect().y, 44);
        EXPECT_EQ(engine.destRect().w, 200);
        EXPECT_EQ(engine.destRect().h, 112);
        ASSERT_TRUE(waitForPicture());
        // Drawn the way the preview window draws it: through its render queue.
        RenderQueue queue(nullptr, canvas.renderer);
        queue.add(engine.renderEntry());
        canvas.clear();
        queue.renderAll();
        canvas.save(kalo::test::clipFolder().string() + "/" + name + ".bmp");
        const kalo::test::Rgba top = canvas.pixel(100, 30);
        const kalo::test::Rgba bottom = canvas.pixel(100, 170);
        const kalo::test::Rgba outside = canvas.pixel(20, 100);
        EXPECT_GT(top.r, 180);
        EXPECT_LT(top.b, 80);
        EXPECT_GT(bottom.b, 180);
        EXPECT_LT(bottom.r, 80);
        EXPECT_EQ(outside.r, 64);  // the background beside the standing picture

        // The thumbnail holds the stored picture too and is drawn turned the same way.
        ASSERT_TRUE(engine.captureThumbnail(canvas.renderer));
        canvas.clear();
        const SDL_Rect dest = engine.destRect();
        SDL_RenderCopyEx(canvas.renderer, engine.thumbnailTexture(), nullptr, &dest, engine.rotation(), nullptr,
                         SDL_FLIP_NONE);
        EXPECT_GT(canvas.pixel(100, 30).r, 180);
        EXPECT_GT(canvas.pixel(100, 170).b, 180);
    }
}

// The colour the software renderer draws for one flat YUV picture.
kalo::test::Rgba drawnColorOf(SoftwareCanvas& canvas, std::uint8_t y, std::uint8_t u, std::uint8_t v) {
    SDL_Texture* flat = SDL_CreateTexture(canvas.renderer, SDL_PIXELFORMAT_YV12, SDL_TEXTUREACCESS_STATIC, 64, 64);
    std::vector<std::uint8_t> luma(64 * 64, y), blue(32 * 32, u), red(32 * 32, v);
    SDL_UpdateYUVTexture(flat, nullptr, luma.data(), 64, blue.data(), 32, red.data(), 32);
    canvas.clear();
    SDL_RenderCopy(canvas.renderer, flat, nullptr, nullptr);
    SDL_DestroyTexture(flat);
    return canvas.pixel(100, 100);
}

TEST_F(Playback, ThumbnailIsTakenAtAFifthThenThePreviewRewinds) {
    ASSERT_TRUE(open("numbered1000.mp4", true));
    engine.setPaused(true);
    engine.setThumbnailWaitMs(enginetest::engineWaitMs);  // the bound plays no part here
    ASSERT_TRUE(waitForPicture());
    ASSERT_TRUE(engine.captureThumbnail(canvas.renderer));
    ASSERT_NE(engine.thumbnailTexture(), nullptr);

    // Back at the start, paused, showing the first picture once it is decoded again.
    EXPECT_TRUE(engine.paused());
    ASSERT_TRUE(waitUntil([&] { return !engine.seekRequested() && engine.pictureReady(); }));
    EXPECT_EQ(enginetest::currentFrameNumber(engine), 0);

    // A fifth of 1000 frames is frame 200 (luma 200, blue difference 16), not the seek point
    // before it (frame 180, a key frame).
    canvas.clear();
    SDL_RenderCopy(canvas.renderer, engine.thumbnailTexture(), nullptr, nullptr);
    const kalo::test::Rgba thumbnail = canvas.pixel(100, 100);
    const kalo::test::Rgba frame200 = drawnColorOf(canvas, 200, 16, 128);
    const kalo::test::Rgba frame180 = drawnColorOf(canvas, 180, 16, 128);
    EXPECT_EQ(thumbnail, frame200);
    EXPECT_NE(thumbnail.g, frame180.g);
}

// The pixels of a 160x120 texture drawn unscaled in the canvas's corner.
std::vector<kalo::test::Rgba> drawnPixels(SoftwareCanvas& canvas, SDL_Texture* texture) {
    canvas.clear();
    const SDL_Rect place{0, 0, 160, 120};
    SDL_RenderCopy(canvas.renderer, texture, nullptr, &place);
    std::vector<kalo::test::Rgba> pixels;
    for (int y = 0; y < place.h; ++y)
        for (int x = 0; x < place.w; ++x) pixels.push_back(canvas.pixel(x, y));
    return pixels;
}

// A 160x120 planar YUV 4:2:0 picture drawn the same way.
std::vector<kalo::test::Rgba> drawnPixels(SoftwareCanvas& canvas, const std::uint8_t* picture) {
    SDL_Texture* texture = SDL_CreateTexture(canvas.renderer, SDL_PIXELFORMAT_YV12, SDL_TEXTUREACCESS_STATIC, 160, 120);
    const std::uint8_t* blue = picture + 160 * 120;
    SDL_UpdateYUVTexture(texture, nullptr, picture, 160, blue, 80, blue + 80 * 60, 80);
    std::vector<kalo::test::Rgba> pixels = drawnPixels(canvas, texture);
    SDL_DestroyTexture(texture);
    return pixels;
}

double meanDifference(const std::vector<kalo::test::Rgba>& a, const std::vector<kalo::test::Rgba>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sum += std::abs(a[i].r - b[i].r) + std::abs(a[i].g - b[i].g) + std::abs(a[i].b - b[i].b);
    }
    return sum / (3.0 * static_cast<double>(a.size()));
}

TEST_F(Playback, ThumbnailIsThePictureAtAFifthFarFromAnyKeyFrame) {
    // Black for 1.6 s, then a moving pattern; ten seconds with a single key frame, the first.
    kalo::test::ScratchFolder work;
    const std::string source = (work / "fade-in.mp4").string();
    ASSERT_TRUE(kalo::test::runFfmpeg(
        {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=10,fade=t=in:st=1.6:d=0.04", "-c:v", "libx264",
         "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "1000", "-sc_threshold", "0",
         // Named BT.709, so that the still is the decoded picture itself (no colour conversion
         // stands between them) and only which picture it is counts.
         "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", source},
        work.path()));
    // ffmpeg's own pictures 49 and 50 (a fifth of 250 frames).
    const std::string reference = (work / "reference.yuv").string();
    ASSERT_TRUE(kalo::test::runFfmpeg({"-i", source, "-vf", "select=eq(n\\,49)+eq(n\\,50)", "-fps_mode", "passthrough",
                                       "-f", "rawvideo", "-pix_fmt", "yuv420p", reference},
                                      work.path()));
    const std::string pictures = kalo::test::readFile(reference);
    const std::size_t pictureBytes = 160 * 120 * 3 / 2;
    ASSERT_EQ(pictures.size(), 2 * pictureBytes);
    const auto* picture49 = reinterpret_cast<const std::uint8_t*>(pictures.data());
    const std::vector<kalo::test::Rgba> expected = drawnPixels(canvas, picture49 + pictureBytes);
    const std::vector<kalo::test::Rgba> before = drawnPixels(canvas, picture49);

    engine.setPacing(true);
    ASSERT_EQ(engine.open(source, canvas.renderer), 0);
    engine.setPaused(true);
    engine.setThumbnailWaitMs(enginetest::engineWaitMs);  // the bound plays no part here
    ASSERT_TRUE(engine.captureThumbnail(canvas.renderer));
    const std::vector<kalo::test::Rgba> thumbnail = drawnPixels(canvas, engine.thumbnailTexture());
    EXPECT_LT(meanDifference(thumbnail, expected), 0.5);  // the same decoded picture
    EXPECT_GT(meanDifference(thumbnail, before), 2.0);
    double brightness = 0;
    for (const kalo::test::Rgba& pixel : thumbnail) brightness += (pixel.r + pixel.g + pixel.b) / 3.0;
    EXPECT_GT(brightness / static_cast<double>(thumbnail.size()), 50.0) << "the black start";
    engine.release();  // before its folder goes
}

// A film's key frames may lie hundreds of pictures apart: reaching the picture at a fifth
// takes more packets than the packet queue holds, all of them read while the seek is still
// waiting for its picture. Every one of them is needed; a reference picture lost on the way
// smears the still with blocks of the wrong picture. The decoding starts at the key frame at
// or before the picture, never at one just after it.
TEST_F(Playback, ThumbnailFarFromItsKeyFrameIsThePictureDecodedWhole) {
    struct Case {
        const char* name;
        std::vector<std::string> keyFrames;
    };
    // 1000 pictures of a moving pattern, two B-pictures between references; the picture at a
    // fifth (200) lies 200 packets after its key frame (0).
    const Case cases[] = {
        {"key frames every 250 pictures", {"-g", "250"}},
        {"and one right after the picture", {"-g", "250", "-force_key_frames", "expr:eq(n,201)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kalo::test::ScratchFolder work;
        const std::string mp4 = (work / "sparse.mp4").string();
        std::vector<std::string> encode = {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-frames:v", "1000",
                                           "-c:v", "libx264", "-preset", "ultrafast", "-bf", "2", "-sc_threshold", "0",
                                           "-pix_fmt", "yuv420p",
                                           // Named BT.709: the still is the decoded picture itself.
                                           "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"};
        encode.insert(encode.end(), c.keyFrames.begin(), c.keyFrames.end());
        encode.push_back(mp4);
        ASSERT_TRUE(kalo::test::runFfmpeg(encode, work.path()));
        const std::string mkv = (work / "sparse.mkv").string();
        ASSERT_TRUE(kalo::test::runFfmpeg({"-i", mp4, "-c", "copy", mkv}, work.path()));
        // ffmpeg's own pictures 199 and 200.
        const std::string reference = (work / "reference.yuv").string();
        ASSERT_TRUE(kalo::test::runFfmpeg({"-i", mp4, "-vf", "select=eq(n\\,199)+eq(n\\,200)", "-fps_mode",
                                           "passthrough", "-f", "rawvideo", "-pix_fmt", "yuv420p", reference},
                                          work.path()));
        const std::string pictures = kalo::test::readFile(reference);
        const std::size_t pictureBytes = 160 * 120 * 3 / 2;
        ASSERT_EQ(pictures.size(), 2 * pictureBytes);
        const auto* picture199 = reinterpret_cast<const std::uint8_t*>(pictures.data());
        const std::vector<kalo::test::Rgba> expected = drawnPixels(canvas, picture199 + pictureBytes);
        const std::vector<kalo::test::Rgba> before = drawnPixels(canvas, picture199);
        ASSERT_GT(meanDifference(expected, before), 2.0) << "neighbouring pictures tell apart";

        for (const std::string& source : {mp4, mkv}) {
            SCOPED_TRACE(source);
            engine.setPacing(true);
            ASSERT_EQ(engine.open(source, canvas.renderer), 0);
            ASSERT_EQ(engine.totalFrames(), 1000);
            engine.setPaused(true);
            engine.setThumbnailWaitMs(enginetest::engineWaitMs);  // the bound plays no part here
            ASSERT_TRUE(engine.captureThumbnail(canvas.renderer));
            const std::vector<kalo::test::Rgba> thumbnail = drawnPixels(canvas, engine.thumbnailTexture());
            EXPECT_LT(meanDifference(thumbnail, expected), 0.5);  // the same decoded picture
            EXPECT_GT(meanDifference(thumbnail, before), 2.0);
            engine.release();  // before its folder goes
        }
    }
}

TEST_F(Playback, PicturesOfOtherPixelFormatsAreConvertedForTheTexture) {
    ASSERT_TRUE(open("white444.mp4", true));
    EXPECT_TRUE(engine.needsConversion());
    engine.setPaused(true);
    engine.setDisplayScale(1.0f);
    engine.layoutVideo(200, 200);
    ASSERT_TRUE(waitForPicture());
    canvas.clear();
    engine.renderFrame(&canvas.renderer, nullptr, nullptr);
    const kalo::test::Rgba centre = canvas.pixel(100, 100);
    EXPECT_GT(centre.r, 230);
    EXPECT_GT(centre.g, 230);
    EXPECT_GT(centre.b, 230);
}

// The same on a real window and its own renderer (under the virtual display of the test
// command), with the texture re-created for that renderer as the preview window does.
TEST(PlaybackInWindow, TurnedClipIsUprightOnAWindowRenderer) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no display: " << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("preview test", 0, 0, 200, 200, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    {
        FFmpegHelper engine;
        ASSERT_EQ(engine.open(clip("phone90.mp4").string(), nullptr), 0);
        engine.setPaused(true);
        engine.setDisplayScale(1.0f);
        engine.layoutVideo(200, 200);
        engine.recreateTexture(renderer);
        ASSERT_NE(engine.texture(), nullptr) << SDL_GetError();
        ASSERT_TRUE(waitUntil([&] { return engine.pictureReady(); }));
        RenderQueue queue(window, renderer);
        queue.add(engine.renderEntry());
        SDL_SetRenderDrawColor(renderer, 64, 64, 64, 255);
        SDL_RenderClear(renderer);
        queue.renderAll();
        std::vector<Uint32> pixels(200 * 200);
        ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA8888, pixels.data(), 200 * 4), 0);
        auto channel = [&](int x, int y, int shift) { return (pixels[y * 200 + x] >> shift) & 0xff; };
        EXPECT_GT(channel(100, 30, 24), 180u);  // red above
        EXPECT_LT(channel(100, 30, 8), 80u);
        EXPECT_GT(channel(100, 170, 8), 180u);  // blue below
        EXPECT_LT(channel(100, 170, 24), 80u);
        EXPECT_EQ(channel(20, 100, 24), 64u);  // background beside the standing picture
        SDL_RenderPresent(renderer);
        engine.release();  // the texture goes before its renderer
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
