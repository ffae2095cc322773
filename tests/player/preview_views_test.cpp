// The preview's 3D views: choosing them (button, key V, the profile), the same pictures the
// converter writes, seeks and paused pictures in a view, and the still in the chosen view.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "child_process.h"
#include "clip_factory.h"
#include "config/option_tables.h"
#include "config/output_layouts.h"
#include "config/user_setting.h"
#include "conversion/converter_command_line.h"
#include "engine_support.h"
#include "platform/text_encoding.h"
#include "media/av_handles.h"
#include "player/depth_view_renderer.h"
#include "player/ffmpeg_helper.h"
#include "player/player_window.h"
#include "player/preview_button.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using enginetest::waitUntil;
using kalo::test::clip;
using kalo::test::SoftwareCanvas;

// A YUV 4:2:0 picture copied out of a frame, planes without padding.
struct Picture {
    int width = 0;
    int height = 0;
    std::int64_t pts = 0;
    std::vector<std::uint8_t> planes[3];

    bool empty() const { return width == 0; }
    bool operator==(const Picture& other) const {
        return width == other.width && height == other.height && planes[0] == other.planes[0] &&
               planes[1] == other.planes[1] && planes[2] == other.planes[2];
    }
};

Picture pictureOf(const AVFrame* frame) {
    Picture picture;
    if (!frame || !frame->data[0]) return picture;
    picture.width = frame->width;
    picture.height = frame->height;
    picture.pts = frame->pts;
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane ? (frame->width + 1) / 2 : frame->width;
        const int h = plane ? (frame->height + 1) / 2 : frame->height;
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* row = frame->data[plane] + y * frame->linesize[plane];
            picture.planes[plane].insert(picture.planes[plane].end(), row, row + w);
        }
    }
    return picture;
}

Picture viewOf(FFmpegHelper& engine) {
    Picture picture;
    engine.lookAtPictures([&](const FFmpegHelper::SeenPictures& seen) { picture = pictureOf(seen.view); });
    return picture;
}

// Reads `width` x `height` planar YUV 4:2:0 pictures from a raw file.
Picture rawPicture(const fs::path& file, int width, int height) {
    Picture picture;
    const std::string bytes = kalo::test::readFile(file);
    const std::size_t luma = static_cast<std::size_t>(width) * height;
    const std::size_t chroma = static_cast<std::size_t>((width + 1) / 2) * ((height + 1) / 2);
    if (bytes.size() < luma + 2 * chroma) return picture;
    picture.width = width;
    picture.height = height;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    picture.planes[0].assign(data, data + luma);
    picture.planes[1].assign(data + luma, data + luma + chroma);
    picture.planes[2].assign(data + luma + chroma, data + luma + 2 * chroma);
    return picture;
}

// PSNR over the three planes of the part of both pictures at (x, y) of size w x h (luma
// pixels, even); infinity when they are equal.
double psnrOf(const Picture& a, const Picture& b, int x, int y, int w, int h) {
    double squares = 0;
    double count = 0;
    for (int plane = 0; plane < 3; ++plane) {
        const int shift = plane ? 1 : 0;
        const int stride = plane ? (a.width + 1) / 2 : a.width;
        for (int row = y >> shift; row < (y + h) >> shift; ++row) {
            for (int column = x >> shift; column < (x + w) >> shift; ++column) {
                const std::size_t at = static_cast<std::size_t>(row) * stride + column;
                const double difference = double(a.planes[plane][at]) - double(b.planes[plane][at]);
                squares += difference * difference;
                count += 1;
            }
        }
    }
    if (squares == 0) return std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(255.0 * 255.0 / (squares / count));
}

int layoutIndexOf(const std::string& mode) {
    const auto& layouts = outputLayouts();
    for (std::size_t i = 0; i < layouts.size(); ++i)
        if (layouts[i].mode == std::wstring(mode.begin(), mode.end())) return static_cast<int>(i);
    ADD_FAILURE() << "no layout " << mode;
    return 0;
}

// What the application's own command line for a job with these choices puts before the
// converter's encoder: the look, then the depth options, here with the view's layout and
// without the fit (the preview shows the picture at its own size).
std::string converterFilters(int mode, int level, int layout, int look, const std::string& outputmode) {
    JobSnapshot job;
    job.input = L"in.mp4";
    job.output = L"out.mp4";
    job.modeIndex = mode;
    job.depthLevelIndex = level;
    job.layoutIndex = layout;
    job.filterIndex = look;
    const std::vector<std::wstring> values = buildConverterCommandLine(job, fs::path(KALO_BIN_DIR)).values();
    std::string chain;
    for (std::size_t i = 0; i + 1 < values.size(); ++i)
        if (values[i] == L"-vf") chain = kalo::wideToUtf8(values[i + 1]);
    chain = chain.substr(0, chain.find(":fit="));
    const std::string jobLayout = "outputmode=" + kalo::wideToUtf8(outputLayouts()[std::size_t(layout)].mode);
    const std::size_t at = chain.find(jobLayout);
    if (at == std::string::npos) return chain;
    return chain.replace(at, jobLayout.size(), "outputmode=" + outputmode);
}

class Views : public testing::Test {
protected:
    static void SetUpTestSuite() { refreshOptionTables(); }  // the looks' table

    void SetUp() override { engine.setProgramPath(fs::path(KALO_BIN_DIR) / "kalo-converter"); }

    void openPaused(const std::string& name) { openPausedAt(clip(name)); }
    void openPausedAt(const fs::path& path) {
        ASSERT_EQ(engine.open(path.string(), canvas.renderer), 0);
        engine.setPaused(true);
        engine.setDisplayScale(1.0f);
        engine.layoutVideo(320, 240);
        ASSERT_TRUE(waitUntil([&] { return engine.pictureReady(); }));
    }
    void render() {
        canvas.clear();
        engine.renderFrame(&canvas.renderer, nullptr, nullptr);
    }
    bool renderUntil(const std::function<bool()>& condition) {
        return enginetest::renderUntil(engine, canvas, condition);
    }
    // The paused picture's view, once it has been made for what is chosen now.
    Picture settledView(const Picture& before) {
        EXPECT_TRUE(renderUntil([&] {
            engine.waitForViewJobs();
            render();
            const Picture now = viewOf(engine);
            return !now.empty() && !(now == before);
        }));
        return viewOf(engine);
    }

    SoftwareCanvas canvas{320, 240};
    FFmpegHelper engine;
};

TEST(ViewChoice, ButtonAndKeyVCycleTheViewsAndTheProfileKeepsThem) {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_EQ(TTF_Init(), 0);
    SDL_Window* window = SDL_CreateWindow("preview", 0, 0, 880, 540, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    kalo::test::ScratchFolder scratch;
    const std::shared_ptr<UserSetting> ownProfile = userSetting;
    {
        // A profile from before the views: 2D, and no error line for the missing key.
        userSetting = std::make_shared<UserSetting>(scratch.path());
        testing::internal::CaptureStdout();
        EXPECT_EQ(storedPreviewView(), PreviewView::Flat);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

        auto engine = std::make_shared<FFmpegHelper>();
        auto player = std::make_shared<PlayerWindow>(renderer, window, "preview", engine);
        player->init();
        ASSERT_TRUE(player->viewButton);
        EXPECT_EQ(player->viewButton->label, "2D");
        const SDL_Rect button = player->viewButton->rect;
        EXPECT_GT(button.x, 880 / 2 + 40) << "at the right end of the control strip";
        EXPECT_LE(button.x + button.w, 880);
        EXPECT_GE(button.y, 540 - PlayerWindow::controlHeight);

        auto click = [&](int x, int y) {
            SDL_Event event{};
            event.type = SDL_MOUSEBUTTONDOWN;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.windowID = player->windowId;
            event.button.x = x;
            event.button.y = y;
            player->handleEvent(event);
            event.type = SDL_MOUSEBUTTONUP;
            player->handleEvent(event);
        };
        auto key = [&](SDL_Keycode sym, Uint16 mod) {
            SDL_Event event{};
            event.type = SDL_KEYDOWN;
            event.key.windowID = player->windowId;
            event.key.keysym.sym = sym;
            event.key.keysym.mod = mod;
            player->handleEvent(event);
        };
        enum class Input { Click, KeyV, ControlV, ClickBeside };
        struct Step {
            Input input;
            PreviewView view;
            const char* label;
        };
        const Step steps[] = {
            {Input::Click, PreviewView::Anaglyph, "红蓝 3D"},
            {Input::KeyV, PreviewView::SideBySide, "左右 3D"},
            {Input::ControlV, PreviewView::SideBySide, "左右 3D"},
            {Input::ClickBeside, PreviewView::SideBySide, "左右 3D"},
            {Input::Click, PreviewView::DepthMap, "深度图"},
            {Input::KeyV, PreviewView::Flat, "2D"},
            {Input::KeyV, PreviewView::Anaglyph, "红蓝 3D"},
            {Input::Click, PreviewView::SideBySide, "左右 3D"},
            {Input::KeyV, PreviewView::DepthMap, "深度图"},
        };
        int number = 0;
        for (const Step& step : steps) {
            switch (step.input) {
            case Input::Click:
                click(button.x + button.w / 2, button.y + button.h / 2);
                break;
            case Input::KeyV:
                key(SDLK_v, KMOD_NONE);
                break;
            case Input::ControlV:
                key(SDLK_v, KMOD_LCTRL);
                break;
            case Input::ClickBeside:
                click(button.x - 5, button.y + button.h / 2);
                break;
            }
            SCOPED_TRACE("step " + std::to_string(number++));
            EXPECT_EQ(engine->view(), step.view);
            EXPECT_EQ(player->viewButton->label, step.label);
            EXPECT_EQ(storedPreviewView(), step.view);
        }
        player->quit();
        player.reset();
        userSetting.reset();  // written here
    }
    EXPECT_NE(kalo::test::readFile(scratch.path() / "KALO_profiles.json").find("\"Preview_view\":3"),
              std::string::npos);
    userSetting = std::make_shared<UserSetting>(scratch.path());
    EXPECT_EQ(storedPreviewView(), PreviewView::DepthMap) << "restored at the next start";
    userSetting = ownProfile;

    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    TTF_Quit();
    SDL_Quit();
}

// The converter, run as the application would with the same choices and a lossless
// encoder, gives the picture the preview shows in that view for the first frame: at the
// source's size when the window shows it whole, and seen at the window's size when the
// preview makes its views smaller to draw them in a smaller window.
TEST_F(Views, EachViewIsWhatTheRealConverterWritesForTheSameChoices) {
    struct Case {
        PreviewView view;
        const char* layout;  // the job's
        int mode;
        int level;
        int look;
        const char* outputmode;  // what the converter is asked for
        bool wholeSource;        // the window shows the 640x360 source at its size
    };
    const Case cases[] = {
        {PreviewView::SideBySide, "sbs_full", 1, 1, 1, "sbs_full", false},
        {PreviewView::SideBySide, "tb", 2, 0, 0, "tb", true},
        {PreviewView::SideBySide, "vr180", 0, 0, 3, "sbs", false},  // not two views: side by side
        {PreviewView::Anaglyph, "crosseye", 0, 1, 2, "anaglyph", true},
        {PreviewView::DepthMap, "sbs", 2, 1, 0, "depth", false},
    };
    kalo::test::ScratchFolder scratch;
    // Large enough that a strength one step apart moves the views by whole pixels.
    const fs::path source = scratch / "source.mp4";
    ASSERT_TRUE(kalo::test::makeClip(source, "640x360", 0.4, scratch.path(), false));
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("case ") + std::to_string(number) + ": " + c.outputmode);
        const PreviewDepthChoices choices = depthChoicesOf(c.mode, c.level, layoutIndexOf(c.layout));
        engine.setDepthChoices(choices);
        engine.setView(c.view);
        openPausedAt(source);  // in a 320x240 area: the views are made at 320x180
        if (c.wholeSource) engine.layoutVideo(1280, 720);
        if (c.look > 0) {
            engine.setFilter(static_cast<std::uint8_t>(c.look));
            engine.waitForFilterBuilds();
        }
        // The first picture again, with the look and at the size now laid out, its view made
        // by an estimator that saw nothing before, as the converter's first.
        if (c.look > 0 || c.wholeSource) engine.seek(0.0f);
        ASSERT_TRUE(renderUntil([&] { return !engine.seekRequested() && engine.pictureReady(); }));
        engine.waitForViewJobs();
        render();
        engine.waitForViewJobs();
        const Picture preview = viewOf(engine);
        ASSERT_FALSE(preview.empty());
        EXPECT_EQ(preview.height, c.wholeSource ? 360 : 180);

        const std::string filters = converterFilters(c.mode, c.level, layoutIndexOf(c.layout), c.look, c.outputmode);
        ASSERT_NE(filters.find("depth="), std::string::npos) << filters;
        // A strength one step off still passes the picture comparison below: the options
        // themselves must be the job's.
        EXPECT_EQ("depth=" + depthViewOptions(c.view, choices), filters.substr(filters.find("depth=")));
        const fs::path out = scratch / ("case" + std::to_string(number) + ".mkv");
        const fs::path raw = scratch / ("case" + std::to_string(number) + ".yuv");
        const kalo::test::ProcessResult converted =
            kalo::test::runProcess({std::string(KALO_BIN_DIR) + "/kalo-depth", "-i", source.string(), "-t", "0.2",
                                    "-vf", filters, "-c:v", "libx264", "-qp", "0", "-y", out.string()},
                                   scratch.path());
        ASSERT_TRUE(converted.succeeded()) << converted.describe() << "\n" << converted.err;
        // Seen at the size the preview made it.
        const std::string seen =
            "scale=" + std::to_string(preview.width) + ":" + std::to_string(preview.height) + ":flags=bilinear";
        ASSERT_TRUE(kalo::test::runFfmpeg(
            {"-i", out.string(), "-frames:v", "1", "-vf", seen, "-f", "rawvideo", "-pix_fmt", "yuv420p", raw.string()},
            scratch.path()));
        const Picture written = rawPicture(raw, preview.width, preview.height);
        ASSERT_FALSE(written.empty()) << "the converter's picture is not " << preview.width << "x" << preview.height;

        const std::string layout = c.outputmode;
        const bool sideBySide = layout == "sbs" || layout == "sbs_full";
        const bool topBottom = layout == "tb" || layout == "tb_full";
        const int w = preview.width;
        const int h = preview.height;
        if (sideBySide) {
            EXPECT_GE(psnrOf(preview, written, 0, 0, w / 2, h), 35.0) << "left eye";
            EXPECT_GE(psnrOf(preview, written, w / 2, 0, w / 2, h), 35.0) << "right eye";
        } else if (topBottom) {
            EXPECT_GE(psnrOf(preview, written, 0, 0, w, h / 2), 35.0) << "left eye";
            EXPECT_GE(psnrOf(preview, written, 0, h / 2, w, h / 2), 35.0) << "right eye";
        } else {
            EXPECT_GE(psnrOf(preview, written, 0, 0, w, h), 35.0);
        }
        engine.release();
        ++number;
    }
}

TEST_F(Views, ASeekInTheDepthViewShowsTheNewPlaceAndForgetsTheOldOne) {
    engine.setView(PreviewView::DepthMap);
    openPaused("count250.mp4");
    engine.setPaused(false);
    ASSERT_TRUE(renderUntil([&] { return engine.position() >= 20; }));

    // Playing: the view comes with the picture of the new place, never after it.
    engine.seek(0.6f);
    ASSERT_TRUE(renderUntil([&] { return !engine.seekRequested() && engine.position() >= 150; }));
    std::int64_t shownPts = 0;
    std::int64_t viewPts = 0;
    engine.lookAtPictures([&](const FFmpegHelper::SeenPictures& seen) {
        shownPts = seen.decoded->pts;
        viewPts = seen.view->data[0] ? seen.view->pts : -1;
    });
    EXPECT_EQ(viewPts, shownPts);

    // Paused: the picture a seek lands on gets the depth a fresh estimator gives it, as the
    // first picture of a conversion from there would.
    engine.setPaused(true);
    kalo::FramePtr before = kalo::makeFrame();
    engine.lookAtPictures([&](const FFmpegHelper::SeenPictures& seen) {
        av_frame_ref(before.get(), seen.filtered->data[0] ? seen.filtered : seen.decoded);
    });
    engine.seek(0.3f);
    ASSERT_TRUE(renderUntil([&] { return !engine.seekRequested() && engine.pictureReady(); }));
    engine.waitForViewJobs();
    kalo::FramePtr landed = kalo::makeFrame();
    Picture shown;
    engine.lookAtPictures([&](const FFmpegHelper::SeenPictures& seen) {
        av_frame_ref(landed.get(), seen.filtered->data[0] ? seen.filtered : seen.decoded);
        shown = pictureOf(seen.view);
    });
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.pts, landed->pts);

    const std::string options = depthViewOptions(PreviewView::DepthMap, engine.depthChoices());
    std::string error;
    DepthViewRenderer fresh;
    kalo::FramePtr expected = kalo::makeFrame();
    ASSERT_TRUE(fresh.render(landed.get(), options, expected.get(), error)) << error;
    EXPECT_TRUE(shown == pictureOf(expected.get())) << "the depth of the old place smears into the new one";
    // What the smear would look like: the estimator having seen the old place first.
    DepthViewRenderer smeared;
    kalo::FramePtr scratch = kalo::makeFrame();
    ASSERT_TRUE(smeared.render(before.get(), options, scratch.get(), error)) << error;
    ASSERT_TRUE(smeared.render(landed.get(), options, scratch.get(), error)) << error;
    EXPECT_FALSE(pictureOf(scratch.get()) == shown);
}

TEST_F(Views, APausedPictureIsMadeAgainWhenTheViewOrAChoiceChanges) {
    openPaused("count250.mp4");
    render();
    const int width = engine.decoderWidth();
    const int height = engine.decoderHeight();
    EXPECT_TRUE(viewOf(engine).empty()) << "2D makes no view";

    engine.setView(PreviewView::Anaglyph);
    const Picture anaglyph = settledView(Picture{});
    EXPECT_EQ(anaglyph.width, width);
    EXPECT_EQ(engine.textureRect().w, width);

    engine.setDepthChoices(depthChoicesOf(0, 0, layoutIndexOf("sbs_full")));
    engine.setView(PreviewView::SideBySide);
    const Picture full = settledView(anaglyph);
    EXPECT_EQ(full.width, 2 * width);
    EXPECT_EQ(full.height, height);
    EXPECT_EQ(engine.textureRect().w, 2 * width) << "the texture takes the view's size";
    const SDL_Rect drawn = engine.viewRect(full.width, full.height);
    EXPECT_EQ(drawn.w, 320);
    EXPECT_LT(drawn.h, 240 / 2 + 2) << "letterboxed at its own shape";

    engine.setDepthChoices(depthChoicesOf(0, 1, layoutIndexOf("sbs_full")));  // stronger
    const Picture stronger = settledView(full);
    EXPECT_EQ(stronger.width, 2 * width);

    engine.setFilter(2);  // a look
    engine.waitForFilterBuilds();
    const Picture looked = settledView(stronger);
    EXPECT_EQ(looked.width, 2 * width);

    engine.setView(PreviewView::Flat);
    render();
    EXPECT_EQ(engine.textureRect().w, width) << "back to the source's texture";
}

TEST_F(Views, TheStillShowsTheChosenView) {
    EXPECT_TRUE([] {
        const SDL_Rect r = stillViewRect(SDL_Rect{10, 0, 160, 120}, 160, 120, SDL_Rect{0, 0, 320, 120});
        return r.x == 10 && r.y == 30 && r.w == 160 && r.h == 60;
    }()) << "a full-width view is letterboxed in the still's place";

    ASSERT_EQ(engine.open(clip("count250.mp4").string(), canvas.renderer), 0);
    ASSERT_TRUE(engine.captureThumbnail(canvas.renderer));
    const int width = engine.decoderWidth();
    EXPECT_EQ(engine.stillRect().w, width);
    EXPECT_FALSE(engine.stillDue());

    engine.setDepthChoices(depthChoicesOf(0, 0, layoutIndexOf("sbs_full")));
    engine.setView(PreviewView::SideBySide);
    EXPECT_TRUE(engine.stillDue());
    EXPECT_TRUE(waitUntil([&] {
        engine.refreshStill(canvas.renderer);
        return !engine.stillDue();
    }));
    EXPECT_EQ(engine.stillRect().w, 2 * width);
    EXPECT_NE(engine.thumbnailTexture(), nullptr);

    engine.setView(PreviewView::Flat);
    engine.refreshStill(canvas.renderer);
    EXPECT_FALSE(engine.stillDue());
    EXPECT_EQ(engine.stillRect().w, width);
}

// A phone video is stored sideways and drawn turned: its views must be made of the upright
// picture, as the conversion makes them, and come back turned like every other picture.
// Upright: a bright top half over a dark bottom half (180x320); stored turned a quarter
// counter-clockwise (320x180: bright on the left), drawn turned 90 degrees clockwise.
TEST(TurnedSource, ViewsAreMadeOfTheUprightPicture) {
    kalo::FramePtr stored = kalo::makeFrame();
    ASSERT_NE(stored, nullptr);
    stored->format = AV_PIX_FMT_YUV420P;
    stored->width = 320;
    stored->height = 180;
    ASSERT_GE(av_frame_get_buffer(stored.get(), 0), 0);
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; ++x) stored->data[0][y * stored->linesize[0] + x] = x < 160 ? 200 : 50;
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 160; ++x) stored->data[plane][y * stored->linesize[plane] + x] = 128;
    stored->sample_aspect_ratio = AVRational{1, 1};

    DepthViewRenderer renderer;
    renderer.setRotation(90);
    kalo::FramePtr view = kalo::makeFrame();
    std::string error;
    ASSERT_TRUE(renderer.render(stored.get(), "outputmode=sbs:dl=25", view.get(), error)) << error;
    // Stored like the source (320x180); drawn turned, each eye (the top and the bottom half
    // here) shows the bright top over the dark bottom, which here is bright left, dark right.
    ASSERT_EQ(view->width, 320);
    ASSERT_EQ(view->height, 180);
    const auto luma = [&](int x, int y) { return int(view->data[0][y * view->linesize[0] + x]); };
    for (int y : {30, 60, 120, 150}) {
        for (int x : {20, 80, 120}) EXPECT_GT(luma(x, y), 150) << x << "," << y;
        for (int x : {200, 240, 300}) EXPECT_LT(luma(x, y), 100) << x << "," << y;
    }
}

}  // namespace
