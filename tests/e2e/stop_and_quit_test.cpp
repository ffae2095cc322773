// A running conversion: leaving (Escape, the close control, File › 退出) is refused until it
// is stopped, and stopping asks first and leaves the part already written as a playable file.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "clip_factory.h"
#include "e2e_fixture.h"

namespace kalo::e2e {
namespace {

namespace fs = std::filesystem;

class StopAndQuit : public EndToEnd {
protected:
    // A clip long enough to be still converting whatever the test does meanwhile; the job
    // is started through the save dialog and has written its first frames.
    void startLongJob() {
        // An hour: the stop lands mid-job however fast the converter runs (it converts a
        // clip of this size at several times its speed).
        ASSERT_NO_FATAL_FAILURE(startJob("long clip", 900));
        ASSERT_TRUE(waitForOutput("frame=", 1, 60));
        shot("converting");
    }

    // Converts `name`.mp4, a four-second clip's packets repeated `repeats` times (so that a
    // long source costs seconds to make), through the save dialog into `name`_SBS.mp4; returns
    // once the convert button shows its stop face. `picturesPerSecond`: the repeated clip made
    // again at that rate (a long source with few pictures to convert); 0 keeps the clip's 25.
    void startJob(const std::string& name, int repeats, int picturesPerSecond = 0) {
        const fs::path piece = makeClip("piece.mp4", 4.0);
        source = root / (name + ".mp4");
        std::vector<std::string> make = {"-stream_loop", std::to_string(repeats - 1), "-i", piece.u8string()};
        if (picturesPerSecond > 0)
            make.insert(make.end(), {"-vf", "fps=" + std::to_string(picturesPerSecond), "-c:v", "libx264", "-preset",
                                     "ultrafast", "-c:a", "copy"});
        else
            make.insert(make.end(), {"-c", "copy"});
        make.insert(make.end(), {"-movflags", "+faststart", source.u8string()});
        ASSERT_TRUE(test::runFfmpeg(make, root));
        ASSERT_TRUE(startApp());
        ASSERT_TRUE(openSourceByButton(source));
        ASSERT_TRUE(restPointer());
        idleFace = grab(layout.convertControl);
        output = root / (name + "_SBS.mp4");
        ASSERT_TRUE(convertWithSaveDialog(output, 1));
        ASSERT_TRUE(waitForPicture(
            layout.convertControl, [&](const Picture& p) { return p != idleFace; }, 30,
            "the stop face of the convert button"));
    }

    // The converter keeps reporting new frames and the job has not ended.
    testing::AssertionResult jobStillRunning() {
        const std::size_t statusLines = occurrences("frame=");
        if (auto more = waitForOutput("frame=", statusLines + 1, 30); !more) return more;
        if (occurrences(jobFinishedLine) != 0) return testing::AssertionFailure() << "the job ended";
        return appStillRunning();
    }

    // The convert face is back: the frame that decides about the completion text is drawn.
    testing::AssertionResult convertFaceBack() {
        if (auto rested = restPointer(); !rested) return rested;
        return waitForPicture(
            layout.convertControl, [&](const Picture& p) { return p == idleFace; }, 30,
            "the convert face back after the job");
    }

    Picture idleFace;
    fs::path source;
    fs::path output;
};

TEST_F(StopAndQuit, LeavingIsRefusedWhileConverting) {
    ASSERT_NO_FATAL_FAILURE(startLongJob());

    for (int box = 1; box <= 3; ++box) dialog->queueBoxClose();
    std::string said;
    ASSERT_TRUE(pressKeys("Escape"));
    ASSERT_TRUE(expectBox(1, "错误", &said));
    EXPECT_EQ(said, "转换进行中，请先停止再退出");
    ASSERT_TRUE(jobStillRunning());
    EXPECT_EQ(dialog->boxCount(), 1u) << "one Escape, one refusal";

    requestClose(window);  // the window's close control
    ASSERT_TRUE(expectBox(2, "错误"));
    ASSERT_TRUE(jobStillRunning());
    ASSERT_EQ(dialog->boxCount(), 2u) << "one press on the close control, one refusal";

    ASSERT_TRUE(pressKeys("alt+f Down Return"));  // File › "退出"
    ASSERT_TRUE(expectBox(3, "错误"));
    ASSERT_TRUE(jobStillRunning());
    ASSERT_EQ(dialog->boxCount(), 3u) << "one File › 退出, one refusal";

    dialog->queueBoxButton("确定");
    ASSERT_TRUE(click(layout.convertControl.centre(), "the stop button"));
    ASSERT_TRUE(expectBox(4, "取消渲染"));
    ASSERT_TRUE(waitForOutput(jobFinishedLine, 1, 30));
    ASSERT_TRUE(convertFaceBack());
    ASSERT_TRUE(quitWithEscape());
}

TEST_F(StopAndQuit, StopAsksFirstAndLeavesAPlayablePartialFile) {
    ASSERT_NO_FATAL_FAILURE(startLongJob());

    // "取消" keeps the job, and so does closing the box.
    dialog->queueBoxButton("取消");
    dialog->queueBoxClose();
    std::string asked;
    for (std::size_t box = 1; box <= 2; ++box) {
        ASSERT_TRUE(click(layout.convertControl.centre(), "the stop button"));
        ASSERT_TRUE(expectBox(box, "取消渲染", &asked));
        EXPECT_EQ(asked, "你确定取消渲染吗? ");
        ASSERT_TRUE(jobStillRunning());
    }

    // "确定" stops it.
    dialog->queueBoxButton("确定");
    ASSERT_TRUE(click(layout.convertControl.centre(), "the stop button"));
    ASSERT_TRUE(expectBox(3, "取消渲染"));
    ASSERT_TRUE(waitForOutput(jobFinishedLine, 1, 30));
    ASSERT_TRUE(convertFaceBack());
    shot("stopped");
    EXPECT_EQ(occurrences(completionShownLine), 0u) << "a stopped job is not complete";

    int frames = 0;
    ASSERT_TRUE(decodesCleanly(output, root, &frames));
    const int sourceFrames = 900 * 4 * 25;  // the piece's 4 s at 25 pictures a second, 900 times
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, sourceFrames) << "the whole clip was converted: the stop came too late to prove anything";
    ASSERT_TRUE(quitWithEscape());
}

// The highest picture count a "frame=" status line printed after `from` in `text`.
long lastPictureCount(const std::string& text, std::size_t from) {
    long highest = -1;
    for (std::size_t at = text.find("frame=", from); at != std::string::npos; at = text.find("frame=", at + 6))
        highest = std::max(highest, std::strtol(text.c_str() + at + 6, nullptr, 10));
    return highest;
}

// A stopped job leaves its closed pieces beside the output; pressing convert again for the
// same source and output continues it: a line says so, the converter's count (the bar's
// reading) starts where it stopped, and the finished file holds the whole source once.
TEST_F(StopAndQuit, ConvertingAgainContinuesAStoppedJob) {
    // Two minutes at 5 pictures a second: a piece of work is a minute of the source, so one
    // piece closes after 300 pictures, and the stop lands inside the second.
    ASSERT_NO_FATAL_FAILURE(startJob("film", 30, 5));
    int sourcePictures = 0;
    ASSERT_TRUE(decodesCleanly(source, root, &sourcePictures));
    const long pieceOfWork = 60 * 5;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    while (lastPictureCount(EndToEnd::output(), 0) < pieceOfWork + 5 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_GE(lastPictureCount(EndToEnd::output(), 0), pieceOfWork + 5) << "the first minute was never converted";
    dialog->queueBoxButton("确定");
    // From the pointer's place of rest: a click where the pointer already is (the convert
    // press left it there) waits for a motion that never comes.
    ASSERT_TRUE(restPointer());
    ASSERT_TRUE(click(layout.convertControl.centre(), "the stop button"));
    ASSERT_TRUE(expectBox(1, "取消渲染"));
    ASSERT_TRUE(waitForOutput(jobFinishedLine, 1, 30));
    ASSERT_TRUE(fs::exists(fs::path(output.u8string() + ".kalo-work") / "journal.txt")) << "no work was kept";
    int stoppedPictures = 0;
    ASSERT_TRUE(decodesCleanly(output, root, &stoppedPictures));
    EXPECT_LT(stoppedPictures, sourcePictures) << "the stop came too late to prove anything";

    ASSERT_TRUE(convertFaceBack());
    const std::size_t secondJob = EndToEnd::output().size();
    ASSERT_TRUE(convertWithSaveDialog(output, 2));
    ASSERT_TRUE(
        waitForOutput("Continuing the interrupted conversion to " + output.u8string() + " where it stopped", 1, 30));
    ASSERT_TRUE(waitForOutput("frame=", occurrences("frame=") + 1, 60));
    const std::string all = EndToEnd::output();
    const std::size_t firstStatus = all.find("frame=", secondJob);
    ASSERT_NE(firstStatus, std::string::npos);
    // (Within a picture: the minute's end need not fall on one.)
    EXPECT_GE(std::strtol(all.c_str() + firstStatus + 6, nullptr, 10), pieceOfWork - 1)
        << "the count starts where the work stopped, not at 0";
    shot("continuing");
    ASSERT_TRUE(followJob(2, 240));
    int pictures = 0;
    ASSERT_TRUE(decodesCleanly(output, root, &pictures));
    EXPECT_EQ(pictures, sourcePictures);
    EXPECT_FALSE(fs::exists(fs::path(output.u8string() + ".kalo-work"))) << "a finished job leaves no work behind";
    ASSERT_TRUE(quitWithEscape());
}

}  // namespace
}  // namespace kalo::e2e
