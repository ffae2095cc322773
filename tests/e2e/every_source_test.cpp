// Sources as people have them, each taken the whole road through the application: chosen in
// the open dialog, its still shown, converted with the button into a file that shows each
// eye at the source's display aspect, with square pixels and the colour signal named. (The
// converter's own suites look at colours and fields closely; here the point is that the
// application's command line gets every one of them there.) And a layout chosen from the
// "3D 格式" menu reaches the file, and so does its subtitle choice.
#include <fstream>

#include <nlohmann/json.hpp>

#include "clip_factory.h"
#include "e2e_fixture.h"
#include "media_probe.h"

namespace kalo::e2e {
namespace {

namespace fs = std::filesystem;

class EverySource : public EndToEnd {};

struct SourceRow {
    const char* name;
    const char* file;                   // under clips/; its extension picks the container
    std::vector<std::string> encoding;  // ffmpeg arguments after the testsrc2 input
    const char* size;                   // coded size of the source
    double displayAspect;               // what a person sees
    std::vector<std::string> copyWith;  // when set, the file is then copied with these options
};

testing::AssertionResult showsEachEyeAtItsAspect(const fs::path& output, double displayAspect, const fs::path& work) {
    const nlohmann::json probed = test::probe(output, work);
    const nlohmann::json* video = test::streamOfType(probed, "video");
    if (!video) return testing::AssertionFailure() << "no video in " << output;
    if (video->value("width", 0) != 1920 || video->value("height", 0) != 1080)
        return testing::AssertionFailure() << "not 1920x1080: " << video->dump();
    const std::string sar = video->value("sample_aspect_ratio", "1:1");
    if (sar != "1:1" && sar != "0:1") return testing::AssertionFailure() << "pixels not square: SAR " << sar;
    for (const char* key : {"color_primaries", "color_transfer", "color_space"}) {
        if (video->value(key, "") != "bt709")
            return testing::AssertionFailure() << key << " not bt709: " << video->dump();
    }
    const test::GreyPicture picture = test::grabGrey(output, 0.5, work);
    if (picture.width != 1920) return testing::AssertionFailure() << "no picture grabbed from " << output;
    const test::BrightBox left = test::brightBoxOf(picture, 0, 960);
    const test::BrightBox right = test::brightBoxOf(picture, 960, 960);
    if (left.left < 0) return testing::AssertionFailure() << "the left eye is black";
    // Each eye is shown at the whole frame's width, so its picture's aspect is twice the
    // squeezed one.
    const double shown = 2.0 * left.width() / left.height();
    if (std::abs(shown / displayAspect - 1.0) > 0.01) {
        return testing::AssertionFailure() << "the eye shows " << shown << " (" << left.width() << "x" << left.height()
                                           << "), the source " << displayAspect;
    }
    if (left.top != right.top || left.bottom != right.bottom || std::abs(left.left - right.left) > 1)
        return testing::AssertionFailure() << "the bars differ between the eyes";
    return testing::AssertionSuccess();
}

TEST_F(EverySource, ShapesSignalsAndContainersComeOutAtTheirDisplayAspect) {
    const std::vector<SourceRow> rows = {
        {"2.39:1 film in WebM",
         "film scope.webm",
         {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "300k"},
         "478x200",
         478.0 / 200.0,
         {}},
        {"phone video, recorded sideways and flagged upright",
         "手机 视频.mp4",
         {"-c:v", "libx264", "-preset", "ultrafast", "-f", "mp4"},
         "320x180",
         180.0 / 320.0,
         // The display matrix goes in on a stream copy, as the tool writes it there.
         {"-metadata:s:v:0", "rotate=90", "-f", "mp4"}},
        {"anamorphic 4:3 DVD, interlaced MPEG-2",
         "dvd.vob",
         {"-vf", "setsar=16/15", "-c:v", "mpeg2video", "-flags", "+ilme+ildct", "-top", "1", "-b:v", "2M", "-f", "vob"},
         "720x576",
         4.0 / 3.0,
         {}},
        {"HDR10 HEVC 10-bit",
         "hdr10.mkv",
         {"-vf", "zscale=min=709:pin=709:tin=709:rin=tv:t=smpte2084:p=2020:m=2020_ncl:r=tv:npl=100,format=yuv420p10le",
          "-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error", "-color_trc", "smpte2084",
          "-color_primaries", "bt2020", "-colorspace", "bt2020nc"},
         "320x180",
         16.0 / 9.0,
         {}},
    };
    ASSERT_TRUE(startApp());
    std::size_t job = 0;
    for (const SourceRow& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path source = root / "clips" / fs::u8path(row.file);
        fs::create_directories(source.parent_path());
        std::vector<std::string> arguments = {"-f", "lavfi", "-i",
                                              std::string("testsrc2=rate=25:duration=1:size=") + row.size};
        arguments.insert(arguments.end(), row.encoding.begin(), row.encoding.end());
        const fs::path made = row.copyWith.empty() ? source : fs::path(source).concat(".made");
        arguments.push_back(made.u8string());
        ASSERT_TRUE(test::runFfmpeg(arguments, root));
        if (!row.copyWith.empty()) {
            std::vector<std::string> copy = {"-i", made.u8string(), "-c", "copy"};
            copy.insert(copy.end(), row.copyWith.begin(), row.copyWith.end());
            copy.push_back(source.u8string());
            ASSERT_TRUE(test::runFfmpeg(copy, root));
        }

        ASSERT_TRUE(openSourceByButton(source));
        const fs::path output = root / "results" / fs::u8path(source.stem().u8string() + "_SBS.mp4");
        fs::create_directories(output.parent_path());
        ASSERT_TRUE(convertWithSaveDialog(output, ++job));
        ASSERT_TRUE(followJob(job, 150));
        ASSERT_TRUE(waitForOutput(completionShownLine, job, 30));
        shot(std::string("converted ") + row.file);
        EXPECT_TRUE(showsEachEyeAtItsAspect(output, row.displayAspect, root));
        EXPECT_TRUE(fs::exists(source)) << "the source must stay";
    }
    ASSERT_TRUE(quitWithEscape());
}

// The layout is a menu choice: Alt+D, two rows down ("上下 3D（半高）"), Enter. The output
// folder then gets a name that says the layout, and the file is top-bottom and marked so.
TEST_F(EverySource, ALayoutChosenInTheMenuNamesAndShapesTheFile) {
    const fs::path clip = makeClip("clips/层 clip.mp4", 1.0);
    const fs::path folder = root / "results";
    fs::create_directories(folder);
    ASSERT_TRUE(startApp());
    ASSERT_TRUE(pressKeys("alt+d"));
    ASSERT_TRUE(pressKeys("Down Down"));
    shot("layout-menu-open");
    ASSERT_TRUE(pressKeys("Return"));
    ASSERT_TRUE(openSourceByButton(clip));

    dialog->queueChoice(folder);
    ASSERT_TRUE(click(layout.pathButton.centre(), "the output-folder button"));
    ASSERT_TRUE(dialog->waitForCalls(2, 30)) << "the output-folder button opened no dialog";
    const Picture ticked = grab(layout.checkBox);
    ASSERT_TRUE(click(layout.checkBox.centre(), "the check box"));
    ASSERT_TRUE(waitForPicture(
        layout.checkBox, [&](const Picture& p) { return p != ticked; }, 30, "the check box unticked"));
    ASSERT_TRUE(click(layout.convertControl.centre(), "the convert button"));
    ASSERT_TRUE(waitForOutput(jobStartedLine, 1, 30));
    ASSERT_TRUE(followJob(1, 150));
    ASSERT_TRUE(waitForOutput(completionShownLine, 1, 30));
    shot("completed");

    const fs::path output = folder / fs::u8path("层 clip_TB.mp4");
    ASSERT_TRUE(fs::exists(output)) << "expected " << output;
    const nlohmann::json probed = test::probe(output, root);
    const nlohmann::json* video = test::streamOfType(probed, "video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->value("width", 0), 1920);
    EXPECT_EQ(video->value("height", 0), 1080);
    bool topBottom = false;
    for (const nlohmann::json& data : video->value("side_data_list", nlohmann::json::array()))
        topBottom = topBottom || data.value("type", "") == "top and bottom";
    EXPECT_TRUE(topBottom) << video->dump();

    ASSERT_TRUE(quitWithEscape());
    std::ifstream in(home / ".local/share/kalo-converter/KALO_profiles.json");
    const nlohmann::json profile = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(profile.is_discarded());
    EXPECT_EQ(profile.at("PARAM_USER_SETTING").value("Layout_option", -1), 2);
}

// A source with subtitles gets its default track burnt in 3D without a word from the user;
// "字幕：关闭" in the menu turns that off for the next job and is kept in the profile; a
// source without subtitles converts as before.
TEST_F(EverySource, ASourcesDefaultSubtitlesAreBurntInUntilTurnedOff) {
    const fs::path plain = makeClip("clips/plain.mp4", 1.0);
    const fs::path lines = root / "clips/lines.srt";
    std::ofstream(lines) << "1\n00:00:00,100 --> 00:00:00,900\nHELLO\n";
    const fs::path withSubtitles = root / fs::u8path("clips/字幕 clip.mkv");
    ASSERT_TRUE(test::runFfmpeg(
        {"-i", plain.u8string(), "-i", lines.u8string(), "-map", "0", "-map", "1", "-c", "copy", "-c:s", "srt",
         "-metadata:s:s:0", "language=chi", "-disposition:s:0", "default", withSubtitles.u8string()},
        root));
    const fs::path folder = root / "results";
    fs::create_directories(folder);
    const std::string burnt = "burnt into both views in 3D";
    ASSERT_TRUE(startApp());

    ASSERT_TRUE(openSourceByButton(withSubtitles));
    ASSERT_TRUE(convertWithSaveDialog(folder / "on.mp4", 1));
    ASSERT_TRUE(followJob(1, 150));
    EXPECT_EQ(occurrences(burnt), 1u) << output();

    // The group's last item is the source's track, the one above it off.
    ASSERT_TRUE(pressKeys("alt+d"));
    ASSERT_TRUE(pressKeys("Up Up"));
    shot("subtitles-off-highlighted");
    ASSERT_TRUE(pressKeys("Return"));
    ASSERT_TRUE(convertWithSaveDialog(folder / "off.mp4", 2));
    ASSERT_TRUE(followJob(2, 150));
    EXPECT_EQ(occurrences(burnt), 1u) << "turned off, yet burnt in:\n" << output();

    ASSERT_TRUE(quitWithEscape());
    std::ifstream in(home / ".local/share/kalo-converter/KALO_profiles.json");
    const nlohmann::json profile = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(profile.is_discarded());
    EXPECT_EQ(profile.at("PARAM_USER_SETTING").value("Subtitle_choice", ""), "off");
    for (const char* name : {"on.mp4", "off.mp4"}) EXPECT_TRUE(fs::exists(folder / name)) << name;
}

}  // namespace
}  // namespace kalo::e2e
