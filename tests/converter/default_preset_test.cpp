// The encoder's effort when the command line names none: the choice measured for each of
// the application's output rows, and a -preset given always wins.
#include <gtest/gtest.h>

#include "converter/pipeline/default_preset.h"
#include "media_fixtures.h"

namespace kalo::test {
namespace {

// Each row pairs an output size and bit rate, at 25 pictures a second, with the preset expected
// for it; a bit rate of 0 is its own row and gets veryfast at 1080p.
TEST(DefaultPreset, EachOutputRowGetsTheEffortMeasuredForIt) {
    struct Row {
        int width, height;
        std::int64_t bitRate;
        const char* preset;
    };
    // The frame rate enters the choice: at 50 a second, 10 Mb/s leaves each picture the bits of 5
    // Mb/s at 25, between the 6 and 3 Mb/s rows, both superfast.
    const AVRational film{25, 1};
    for (const Row& row : std::vector<Row>{{1920, 1080, 10000000, "ultrafast"},
                                           {1920, 1080, 6000000, "superfast"},
                                           {1920, 1080, 3000000, "superfast"},
                                           {3840, 2160, 10000000, "superfast"},
                                           {3840, 2160, 6000000, "veryfast"},
                                           {3840, 2160, 3000000, "faster"},
                                           {1920, 1080, 0, "veryfast"}}) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height) + " " + std::to_string(row.bitRate));
        EXPECT_EQ(converter::defaultPreset(row.width, row.height, film, row.bitRate), row.preset);
    }
    // Twice the pictures a second halve the bits each gets.
    EXPECT_EQ(converter::defaultPreset(1920, 1080, {50, 1}, 10000000), "superfast");
}

TEST(DefaultPreset, APresetOnTheCommandLineWins) {
    ScratchFolder work;
    const auto source = work / "in.mp4";
    ASSERT_TRUE(makeClip(source, "320x180", 0.5, work.path()));
    // Runs the application twice on one clip, first without and then with a preset, checking what
    // each run reports on stderr.
    for (const bool named : {false, true}) {
        std::vector<std::string> command = applicationCommand(source, work / "out.mp4", "", "1920:1080");
        // The two arguments are inserted ahead of the command's final two, so they precede
        // whatever applicationCommand puts last.
        if (named) command.insert(command.end() - 2, {"-preset", "slow"});
        const ProcessResult run = runProcess(command, work.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // With no -preset the log names the chosen preset and says it is the default for this size
        // and rate; a named preset is reported as given.
        EXPECT_NE(run.err.find(named ? ", preset slow" : ", preset ultrafast (the default for this size and rate)"),
                  std::string::npos)
            << run.err;
    }
}

}  // namespace
}  // namespace kalo::test
