// The test-support library itself: the child-process runner sets the child up as asked and
// never waits without bound, the clip factory hands file names to ffmpeg untouched and
// fails loudly, the canvas reads back what was drawn, and time bounds stretch as asked.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "child_process.h"
#include "clip_factory.h"
#include "media_probe.h"
#include "scratch_folder.h"
#include "software_canvas.h"
#include "time_scale.h"

namespace kalo::test {
namespace {

namespace fs = std::filesystem;

TEST(ChildProcessRunner, StartsTheChildInItsFolderWithItsEnvironmentAndOneOutputFile) {
    ScratchFolder work;
    fs::create_directories(work / "inside");
    // Set in this process so the child would inherit it unless setup.unset removes it; the
    // script's `-unset` default prints "unset" only when the child lacks the variable.
    setenv("KALO_SUPPORT_GONE", "still here", 1);
    ProcessSetup setup;
    setup.outputFile = work / "output.txt";
    setup.workingDirectory = work / "inside";
    setup.unset = {"KALO_SUPPORT_GONE"};
    // The value holds a space and a dollar sign, and the expected "a b $c" shows it reaches the
    // child literally, neither split nor expanded.
    setup.environment = {{"KALO_SUPPORT_SET", "a b $c"}};
    {
        // pwd checks the working directory, the echoes check the environment, and the stderr line
        // and exit 3 check that both streams and the exit code come back.
        ChildProcess child({"sh", "-c",
                            "pwd; echo \"$KALO_SUPPORT_SET\"; echo \"${KALO_SUPPORT_GONE-unset}\"; "
                            "echo to-error >&2; exit 3"},
                           setup);
        ASSERT_TRUE(child.started()) << child.startError();
        const ProcessResult result = child.wait(std::chrono::seconds(30));
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.exitCode, 3);
        EXPECT_EQ(result.describe(), "exit code 3");
        // The stdout lines come first and the stderr line last, all in the one out string, so both
        // streams went to the single output file.
        EXPECT_EQ(result.out, fs::canonical(work / "inside").string() + "\na b $c\nunset\nto-error\n");
        // The child was already collected by the first wait, so a second short wait reports the
        // same exit code again.
        EXPECT_EQ(child.wait(std::chrono::seconds(1)).exitCode, 3);  // collected once, told again
    }
    // Restores the test process's environment so later tests do not see the variable.
    unsetenv("KALO_SUPPORT_GONE");
    // The child has gone out of scope by now, and an output file the setup named must outlive it.
    EXPECT_TRUE(fs::exists(work / "output.txt"));  // a file the test named is kept
}

TEST(ChildProcessRunner, AChildThatOutlivesTheWaitIsKilledAndAMissingOneSaysWhy) {
    ScratchFolder work;
    // The sleep is far longer than the wait, so the wait must give up and report a timeout rather
    // than block.
    ChildProcess sleeper({"sleep", "60"}, work.path());
    ASSERT_TRUE(sleeper.started()) << sleeper.startError();
    const ProcessResult late = sleeper.wait(std::chrono::milliseconds(100));
    EXPECT_TRUE(late.timedOut);
    EXPECT_FALSE(late.exited);
    EXPECT_EQ(late.describe(), "timed out");

    // No such program exists, so the result reports that it never started, and err names the path
    // that failed.
    const ProcessResult missing = runProcess({"/nonexistent/kalo-program", "-x"}, work.path());
    EXPECT_FALSE(missing.exited);
    EXPECT_EQ(missing.describe(), "not started");
    EXPECT_NE(missing.err.find("cannot start /nonexistent/kalo-program"), std::string::npos) << missing.err;
}

TEST(TimeScale, StretchesByTheWholeFactorAndNeverShrinks) {
    using std::chrono::milliseconds;
    // Unset means factor 1, so the limit comes back unchanged.
    unsetenv("KALO_TEST_TIME_SCALE");
    EXPECT_EQ(scaledLimit(milliseconds(600)), milliseconds(600));
    setenv("KALO_TEST_TIME_SCALE", "5", 1);
    // Factor 5: 600 ms × 5 = 3000 ms.
    EXPECT_EQ(scaledLimit(milliseconds(600)), milliseconds(3000));
    // "0" and "-3" are raised to 1, and "slow" parses to 0 and is raised to 1 as well, so none of
    // them shortens the limit.
    for (const char* unusable : {"0", "-3", "slow"}) {
        setenv("KALO_TEST_TIME_SCALE", unusable, 1);
        EXPECT_EQ(scaledLimit(milliseconds(600)), milliseconds(600)) << unusable;
    }
    // Leaves the variable unset so later tests run unscaled.
    unsetenv("KALO_TEST_TIME_SCALE");
}

TEST(ClipFactory, FileNamesReachFfmpegUntouchedAndFailuresSayWhatRan) {
    ScratchFolder work;
    // The name holds quotes, a variable, a semicolon, backticks and an ampersand, so only a name
    // passed as one unaltered argument yields a probeable 64x48 clip under it.
    const fs::path awkward = work / "a 'clip' \"with\" $HOME; `date` & more.mp4";
    ASSERT_TRUE(makeClip(awkward, "64x48", 0.2, work.path(), /*tone=*/false));
    const std::vector<std::string> probed = probeDecodedVideo(awkward, work.path());
    ASSERT_EQ(probed.size(), 3u);
    EXPECT_EQ(probed[0], "width=64");
    EXPECT_EQ(probed[1], "height=48");
    int files = 0;
    // Every entry in the folder must be the clip itself, so no temporary or stray file is left
    // behind.
    for (const fs::directory_entry& entry : fs::directory_iterator(work.path())) {
        EXPECT_EQ(entry.path(), awkward);  // nothing else was made, nothing left behind
        ++files;
    }
    EXPECT_EQ(files, 1);

    bool made = true;
    // The failure runFfmpeg records is captured as the expected one, and the assignment inside
    // keeps its return value for the check below.
    EXPECT_NONFATAL_FAILURE(made = runFfmpeg({"-f", "lavfi", "-i", "no_such_source", "out.mp4"}, work.path()),
                            "ffmpeg failed (exit code");
    EXPECT_FALSE(made);
    EXPECT_NONFATAL_FAILURE(clip("no-such-clip.mp4"), "no recipe for clip no-such-clip.mp4");
}

TEST(SoftwareCanvas, ReadsBackWhatWasDrawn) {
    SoftwareCanvas canvas(40, 30);
    ASSERT_NE(canvas.renderer, nullptr) << SDL_GetError();
    canvas.clear();
    EXPECT_EQ(canvas.pixel(0, 0), rgba(SoftwareCanvas::background));
    const SDL_Rect square{10, 5, 8, 6};
    SDL_SetRenderDrawColor(canvas.renderer, 200, 30, 90, 255);
    SDL_RenderFillRect(canvas.renderer, &square);
    EXPECT_EQ(canvas.pixel(10, 5), (Rgba{200, 30, 90, 255}));
    EXPECT_EQ(canvas.pixel(18, 5), rgba(SoftwareCanvas::background));
    // The 8x6 square starting at (10, 5) covers x 10 to 17, which is why (18, 5) is still
    // background; exactly 48 pixels differ.
    EXPECT_EQ(canvas.countDiffering({0, 0, 40, 30}, rgba(SoftwareCanvas::background)), 8 * 6);
}

}  // namespace
}  // namespace kalo::test
