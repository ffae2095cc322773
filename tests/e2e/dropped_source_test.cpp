// Sources dragged from a file manager and dropped on the window, one after the other, each
// converted without the save dialog into the folder chosen once. The converter is told to
// replace an existing output, so every result must get a name of its own: a second drop
// that kept the first source's output name would write over the first result.
#include "clip_factory.h"
#include "e2e_fixture.h"

namespace kalo::e2e {
namespace {

namespace fs = std::filesystem;

class DroppedSources : public EndToEnd {
protected:
    // The convert button with the check box unticked: no save dialog, the job starts.
    testing::AssertionResult convertIntoChosenFolder(std::size_t jobNumber) {
        if (auto pressed = click(layout.convertControl.centre(), "the convert button"); !pressed) return pressed;
        if (auto started = waitForOutput(jobStartedLine, jobNumber, 30); !started) return started;
        if (auto followed = followJob(jobNumber, 150); !followed) return followed;
        return waitForOutput(completionShownLine, jobNumber, 30);
    }
};

TEST_F(DroppedSources, EachDroppedSourceIsConvertedIntoAFileOfItsOwn) {
    const fs::path first = makeClip("拖入 clips/first clip.mp4", 2.0);
    // Another shape and length: its still and its result tell it from the first one.
    const fs::path second = root / fs::u8path("拖入 clips/第二 段.mp4");
    ASSERT_TRUE(test::makeClip(second, "480x360", 1.0, root / "tools"));
    const fs::path folder = root / fs::u8path("results 结果");
    fs::create_directories(folder);
    ASSERT_TRUE(startApp());

    ASSERT_TRUE(dropOnWindow(first));
    ASSERT_TRUE(waitForThumbnail());
    dialog->queueChoice(folder);
    ASSERT_TRUE(click(layout.pathButton.centre(), "the output-folder button"));
    ASSERT_TRUE(dialog->waitForCalls(1, 30)) << "the output-folder button opened no dialog";
    EXPECT_TRUE(dialog->calls()[0].hasArgument("--directory"));
    const Picture ticked = grab(layout.checkBox);
    ASSERT_TRUE(click(layout.checkBox.centre(), "the check box"));
    ASSERT_TRUE(waitForPicture(
        layout.checkBox, [&](const Picture& p) { return p != ticked; }, 30, "the check box unticked"));
    ASSERT_TRUE(convertIntoChosenFolder(1));
    shot("first-converted");
    const fs::path firstResult = folder / "first clip_SBS.mp4";
    ASSERT_TRUE(fs::exists(firstResult)) << "expected " << firstResult;

    // The preview above the progress band, whose completion text comes and goes by itself.
    const Area still{layout.preview.x, layout.preview.y, layout.preview.w, layout.progressBand.y - layout.preview.y};
    const Picture firstStill = grab(still);
    ASSERT_TRUE(dropOnWindow(second));
    ASSERT_TRUE(waitForPicture(
        still, [&](const Picture& p) { return p != firstStill && p.colourfulShare() > 0.05; }, 20,
        "the second source's still"));
    shot("second-source-dropped");
    ASSERT_TRUE(convertIntoChosenFolder(2));
    shot("second-converted");
    EXPECT_EQ(dialog->callCount(), 1u) << "an unticked box must not ask for the output file";

    const fs::path secondResult = folder / fs::u8path("第二 段_SBS.mp4");
    ASSERT_TRUE(fs::exists(secondResult)) << "expected " << secondResult << " beside " << firstResult;
    std::size_t filesInFolder = 0;
    for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(folder)) ++filesInFolder;
    EXPECT_EQ(filesInFolder, 2u);
    // Each result holds its own source: as many pictures, side by side, with the sound.
    for (const auto& [source, result] : {std::pair{first, firstResult}, std::pair{second, secondResult}}) {
        SCOPED_TRACE(result.u8string());
        EXPECT_TRUE(isSideBySide1080pWithSound(result, root));
        int sourceFrames = 0, resultFrames = 0;
        ASSERT_TRUE(decodesCleanly(source, root, &sourceFrames));
        ASSERT_TRUE(decodesCleanly(result, root, &resultFrames));
        EXPECT_EQ(resultFrames, sourceFrames);
    }
    EXPECT_TRUE(fs::exists(first) && fs::exists(second)) << "the sources must stay";
    ASSERT_TRUE(quitWithEscape());
}

}  // namespace
}  // namespace kalo::e2e
