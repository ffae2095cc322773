// The `depth` filter's option text: what it accepts, and one clear line for what it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kalo/depth/estimator.h"
#include "kalo/depth/option_numbers.h"

namespace kalo::depth {
namespace {

struct GoodCase {
    const char* text;
    OutputMode outputMode;
    ScenePrior prior;
    int strength;
};

// Each row starts from options preset to strength 99 and the portrait prior, yet keys the text
// leaves out come back as mixed and 25. An accepted parse therefore rebuilds every field from the
// defaults and does not keep what the caller had. For example, the empty text yields side by side,
// mixed and 25.
TEST(DepthOptions, AcceptsWhatTheApplicationAndUsersWrite) {
    const GoodCase cases[] = {
        {"", OutputMode::SideBySide, ScenePrior::Mixed, 25},
        {"outputmode=sbs", OutputMode::SideBySide, ScenePrior::Mixed, 25},
        {"outputmode=sbs:dl=25", OutputMode::SideBySide, ScenePrior::Mixed, 25},
        {"outputmode=sbs:mode=portrait:dl=27", OutputMode::SideBySide, ScenePrior::Portrait, 27},
        {"outputmode=sbs:mode=landscape:dl=25", OutputMode::SideBySide, ScenePrior::Landscape, 25},
        {"outputmode=depth", OutputMode::DepthMap, ScenePrior::Mixed, 25},
        {"dl=0", OutputMode::SideBySide, ScenePrior::Mixed, 0},
        {"dl=100:outputmode=depth", OutputMode::DepthMap, ScenePrior::Mixed, 100},
        {"dl=10:dl=40", OutputMode::SideBySide, ScenePrior::Mixed, 40},  // the later one wins
    };
    for (const GoodCase& c : cases) {
        DepthFilterOptions options;
        options.strength = 99;  // must be replaced, not merged into
        // The prior is preset as well, so the empty row shows that mixed comes from the defaults
        // and not from the caller's options.
        options.scenePrior = ScenePrior::Portrait;
        std::string error;
        // ASSERT ends the whole test at the first refused row, because the fields of a refused
        // parse hold nothing worth comparing.
        ASSERT_TRUE(parseDepthFilterOptions(c.text, options, error)) << c.text << ": " << error;
        EXPECT_EQ(options.outputMode, c.outputMode) << c.text;
        EXPECT_EQ(options.scenePrior, c.prior) << c.text;
        EXPECT_EQ(options.strength, c.strength) << c.text;
    }
}

// Layouts other than vr180 keep kDefaultFieldOfView. Vr180 without fov gives 90, and both ends of
// 30 to 170 are accepted.
TEST(DepthOptions, NamesEveryLayoutAndTheVr180FieldOfView) {
    struct Case {
        const char* text;
        OutputMode outputMode;
        int fieldOfView;
    };
    // Fov may come before outputmode, so its check against the layout runs only after the whole
    // text has been read.
    const Case cases[] = {
        {"outputmode=sbs_full", OutputMode::SideBySideFull, kDefaultFieldOfView},
        {"outputmode=tb", OutputMode::TopBottom, kDefaultFieldOfView},
        {"outputmode=tb_full:dl=30", OutputMode::TopBottomFull, kDefaultFieldOfView},
        {"outputmode=crosseye", OutputMode::CrossEye, kDefaultFieldOfView},
        {"outputmode=anaglyph", OutputMode::Anaglyph, kDefaultFieldOfView},
        {"outputmode=vr180", OutputMode::Vr180, 90},
        {"outputmode=vr180:fov=120", OutputMode::Vr180, 120},
        {"fov=30:outputmode=vr180", OutputMode::Vr180, 30},  // the layout may come later
        {"outputmode=vr180:fov=170", OutputMode::Vr180, 170},
    };
    for (const Case& c : cases) {
        DepthFilterOptions options;
        std::string error;
        ASSERT_TRUE(parseDepthFilterOptions(c.text, options, error)) << c.text << ": " << error;
        EXPECT_EQ(options.outputMode, c.outputMode) << c.text;
        EXPECT_EQ(options.fieldOfView, c.fieldOfView) << c.text;
    }
}

// Every refused text must return false and give a non-empty error on a single line. It must also
// leave strength at 33, so a refusal writes nothing into the caller's options.
TEST(DepthOptions, RefusesUnknownKeysAndBadValuesWithOneLine) {
    // The rows cover an unknown key and wrong letter case in a value. They cover empty values,
    // whole numbers with a sign, a decimal point, a suffix or more digits than an int holds, and a
    // missing '=' or key. They also cover empty segments from a leading, trailing or doubled ':',
    // fov on any layout but vr180 or outside 30 to 170, an empty subtitles value and an open
    // quote.
    const char* cases[] = {
        "colour=red",
        "outputmode=3d",
        "outputmode=",
        "mode=closeup",
        "mode=Portrait",
        "dl=",
        "dl=-1",
        "dl=101",
        "dl=2.5",
        "dl=25px",
        "dl=1000000000000",
        "outputmode",
        "=sbs",
        "outputmode=sbs:",
        ":dl=25",
        "outputmode=sbs::dl=25",
        "outputmode=SBS",
        "outputmode=sbs-full",
        "fov=90",  // only VR180 has a screen to size
        "outputmode=tb:fov=120",
        "outputmode=vr180:fov=29",
        "outputmode=vr180:fov=171",
        "outputmode=vr180:fov=90.5",
        "outputmode=vr180:fov=",
        "subtitles=",
        "outputmode=sbs:subtitles='a.srt",  // a quote left open
    };
    for (const char* text : cases) {
        DepthFilterOptions options;
        options.strength = 33;
        std::string error;
        EXPECT_FALSE(parseDepthFilterOptions(text, options, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        // A newline anywhere in the message fails the row, whether it falls in the middle or at
        // the end.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(options.strength, 33) << "options changed by a refused text: " << text;
    }
}

// Which subtitles: a stream's number, auto, or a file whose name may hold ':' when quoted
// or escaped, as in FFmpeg's own option strings.
TEST(DepthOptions, SubtitlesTakeAStreamAutoOrAFileNameWithColons) {
    struct Case {
        const char* text;
        const char* subtitles;
        OutputMode outputMode;
    };
    // Without a subtitles key the string stays empty. Quotes let ':' and spaces through and are
    // removed. Outside quotes a backslash takes the next character as it is: the source "C\\:" is
    // the text C\: and gives C:.
    const Case cases[] = {
        {"outputmode=sbs", "", OutputMode::SideBySide},
        {"outputmode=tb:subtitles=0", "0", OutputMode::TopBottom},
        {"subtitles=auto:outputmode=anaglyph", "auto", OutputMode::Anaglyph},
        {"subtitles='C:/films/a b.srt':outputmode=vr180", "C:/films/a b.srt", OutputMode::Vr180},
        {"subtitles=C\\:/films/a.ass", "C:/films/a.ass", OutputMode::SideBySide},
        {"subtitles='it\\s.srt'", "it\\s.srt", OutputMode::SideBySide},  // inside quotes a backslash is itself
    };
    for (const Case& c : cases) {
        DepthFilterOptions options;
        std::string error;
        ASSERT_TRUE(parseDepthFilterOptions(c.text, options, error)) << c.text << ": " << error;
        EXPECT_EQ(options.subtitles, c.subtitles) << c.text;
        EXPECT_EQ(options.outputMode, c.outputMode) << c.text;
    }
}

TEST(DepthOptions, RefusalsSayWhatWasExpected) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Each message begins with "depth: ", then quotes the key and the refused value and states the
    // accepted form. Auto is matched only in lower case ("dl=Auto" is refused). Distance without
    // screen, and fov without vr180, are refused by name rather than by value.
    const Case cases[] = {
        {"outputmode=3d",
         "depth: invalid outputmode '3d' (expected sbs, sbs_full, tb, tb_full, crosseye, anaglyph, vr180, depth or "
         "rgbd)"},
        {"mode=closeup", "depth: invalid mode 'closeup' (expected portrait or landscape)"},
        {"dl=101", "depth: invalid dl '101' (expected auto or a whole number from 0 to 100)"},
        {"dl=-1", "depth: invalid dl '-1' (expected auto or a whole number from 0 to 100)"},
        {"dl=Auto", "depth: invalid dl 'Auto' (expected auto or a whole number from 0 to 100)"},
        {"screen=2",
         "depth: invalid screen '2' (expected a diagonal in inches from 3 to 1000 (screen=55) or a width "
         "in metres from 0.05 to 50 (screen=4m))"},
        {"screen=4mm",
         "depth: invalid screen '4mm' (expected a diagonal in inches from 3 to 1000 (screen=55) or a "
         "width in metres from 0.05 to 50 (screen=4m))"},
        {"screen=55in",
         "depth: invalid screen '55in' (expected a diagonal in inches from 3 to 1000 (screen=55) or a "
         "width in metres from 0.05 to 50 (screen=4m))"},
        {"screen=60m",
         "depth: invalid screen '60m' (expected a diagonal in inches from 3 to 1000 (screen=55) or a "
         "width in metres from 0.05 to 50 (screen=4m))"},
        {"screen=55:distance=0", "depth: invalid distance '0' (expected metres from 0.1 to 100 (distance=2.5))"},
        {"screen=55:distance=3m", "depth: invalid distance '3m' (expected metres from 0.1 to 100 (distance=2.5))"},
        {"distance=3", "depth: distance applies with screen only"},
        {"convergence=1.5", "depth: invalid convergence '1.5' (expected auto or a number from 0 to 1)"},
        {"convergence=1/3", "depth: invalid convergence '1/3' (expected auto or a number from 0 to 1)"},
        {"convergence=-0.1", "depth: invalid convergence '-0.1' (expected auto or a number from 0 to 1)"},
        {"window=2", "depth: invalid window '2' (expected a whole number from 0 to 1)"},
        {"window=off", "depth: invalid window 'off' (expected a whole number from 0 to 1)"},
        {"fit=1x1080", "depth: invalid fit '1x1080' (expected WIDTHxHEIGHT, each from 2 to 16384)"},
        {"fit=1920", "depth: invalid fit '1920' (expected WIDTHxHEIGHT, each from 2 to 16384)"},
        {"outputmode=vr180:fov=171", "depth: invalid fov '171' (expected whole degrees from 30 to 170)"},
        {"colour=red",
         "depth: unknown option 'colour' (known: outputmode, mode, dl, fit, fov, screen, distance, convergence, "
         "window, invert, subtitles)"},
        {"invert=2", "depth: invalid invert '2' (expected a whole number from 0 to 1)"},
        {"outputmode=tb:fov=120", "depth: fov applies to outputmode=vr180 only"},
        {"outputmode", "depth: malformed option 'outputmode' (expected key=value)"},
        {"outputmode=sbs:", "depth: malformed option text 'outputmode=sbs:' (ends with ':')"},
    };
    for (const Case& c : cases) {
        DepthFilterOptions options;
        std::string error;
        EXPECT_FALSE(parseDepthFilterOptions(c.text, options, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

// The comfort options: the screen in inches of diagonal (16:9) or metres of width, the
// viewing distance, the screen plane, the floating window and dl=auto; what a plain
// "dl=25" (the application's) leaves as it was, and the defaults of new outputs.
TEST(DepthOptions, ReadsTheComfortOptions) {
    // A zero screenWidthMm or distanceMm is what the parser leaves when screen or distance is not
    // given.
    struct Case {
        const char* text;
        double screenWidthMm, distanceMm;
        bool autoConvergence;
        double convergence;
        bool window, autoStrength;
        int strength;
    };
    // A third is the convergence kept when no number is given. "convergence=1:convergence=auto"
    // turns auto on but keeps the 1 it read.
    const double third = 1.0 / 3.0;
    // Inches are a 16:9 diagonal turned into a width in millimetres. For 55 that is 55 × 16 / √337
    // ≈ 47.94 in, and × 25.4 ≈ 1217.6 mm; 65.5 gives about 1450.0. A plain distance is metres, so
    // 3.2 gives 3200. An "m" suffix on screen is metres of width, so 4m gives 4000. Dl=auto keeps
    // strength 25, and a later dl=27 turns auto off again.
    const Case cases[] = {
        {"outputmode=sbs:dl=25", 0, 0, true, third, true, false, 25},
        {"screen=55", 1217.6, 0, true, third, true, false, 25},
        {"screen=65.5:distance=3.2", 1450.0, 3200, true, third, true, false, 25},
        {"screen=4m", 4000, 0, true, third, true, false, 25},
        {"screen=0.5m:distance=0.4", 500, 400, true, third, true, false, 25},
        {"convergence=0", 0, 0, false, 0, true, false, 25},
        {"convergence=0.333", 0, 0, false, 0.333, true, false, 25},
        {"convergence=1:convergence=auto", 0, 0, true, 1, true, false, 25},
        {"window=0", 0, 0, true, third, false, false, 25},
        {"dl=auto", 0, 0, true, third, true, true, 25},
        {"dl=auto:dl=27", 0, 0, true, third, true, false, 27},  // the later one wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DepthFilterOptions options;
        std::string error;
        ASSERT_TRUE(parseDepthFilterOptions(c.text, options, error)) << error;
        // A tolerance of 0.1 mm absorbs the rounding of the expected widths derived from inches.
        EXPECT_NEAR(options.screenWidthMm, c.screenWidthMm, 0.1);
        EXPECT_NEAR(options.viewingDistanceMm, c.distanceMm, 1e-9);
        EXPECT_EQ(options.autoConvergence, c.autoConvergence);
        EXPECT_NEAR(options.convergence, c.convergence, 1e-12);
        EXPECT_EQ(options.floatingWindow, c.window);
        EXPECT_EQ(options.autoStrength, c.autoStrength);
        EXPECT_EQ(options.strength, c.strength);
    }
}

// Every row of the layout table is a value of outputmode, and only a half sphere takes fov.
TEST(DepthOptions, EveryLayoutRowIsAnOutputMode) {
    // Each name in kOutputLayouts must parse back to its own mode, so the table and the parser
    // cannot list different layouts.
    for (const OutputLayoutRow& layout : kOutputLayouts) {
        SCOPED_TRACE(layout.name);
        DepthFilterOptions options;
        std::string error;
        ASSERT_TRUE(parseDepthFilterOptions(std::string("outputmode=") + layout.name, options, error)) << error;
        EXPECT_EQ(options.outputMode, layout.mode);
        // The same options are reused, which is fine since an accepted parse replaces them and a
        // refused one leaves them alone. Adding fov=100 succeeds exactly when the row's
        // views.halfSphere is set.
        EXPECT_EQ(parseDepthFilterOptions(std::string("outputmode=") + layout.name + ":fov=100", options, error),
                  layout.views.halfSphere)
            << error;
    }
}

// The -h lines of the options with a range name that range, so that they cannot drift apart.
TEST(DepthOptions, HelpStatesEachRange) {
    // Only whole-number options are checked. Their help has newlines turned into spaces so that a
    // range broken across lines still matches. With lowest 0 and highest 100 the text sought is "0
    // to 100".
    for (const DepthOptionRow& option : depthOptionRows()) {
        if (option.kind != DepthOptionKind::WholeNumber) continue;
        std::string help = option.help;
        for (char& c : help)
            if (c == '\n') c = ' ';
        const std::string range = std::to_string(option.lowest) + " to " + std::to_string(option.highest);
        EXPECT_NE(help.find(range), std::string::npos) << option.key << ": " << help;
    }
}

// parseWholeNumber takes plain ASCII digits only, and leading zeros are fine ("0025" gives 25). It
// refuses a sign, spaces, a decimal point or a suffix. The range is inclusive at both ends, and
// too many digits are refused rather than wrapped.
TEST(OptionNumbers, ReadPlainDigitsWithinTheRange) {
    struct WholeCase {
        const char* text;
        int lowest, highest;
        bool accepted;
        int value;
    };
    const WholeCase wholes[] = {
        {"25", 0, 100, true, 25},
        {"0", 0, 100, true, 0},
        {"100", 0, 100, true, 100},
        {"0025", 0, 100, true, 25},
        {"101", 0, 100, false, 0},
        {"1", 2, 16384, false, 0},
        {"", 0, 100, false, 0},
        {"-1", 0, 100, false, 0},
        {"+5", 0, 100, false, 0},
        {" 5", 0, 100, false, 0},
        {"5 ", 0, 100, false, 0},
        {"2.5", 0, 100, false, 0},
        {"25px", 0, 100, false, 0},
        {"99999999999999999999", 0, 100000, false, 0},
        {"100000", 1, 100000, true, 100000},
    };
    for (const WholeCase& c : wholes) {
        // The -7 sentinel shows that a refusal leaves the output as it was.
        int value = -7;
        EXPECT_EQ(parseWholeNumber(c.text, c.lowest, c.highest, value), c.accepted) << "'" << c.text << "'";
        EXPECT_EQ(value, c.accepted ? c.value : -7) << "'" << c.text << "'";
    }
    struct DecimalCase {
        const char* text;
        bool accepted;
        double value;
    };
    // All decimals are read against 0 to 51. At most one decimal point is allowed, with no
    // exponent, no nan and no surrounding space. 51 passes while 51.5 is over the top.
    const DecimalCase decimals[] = {
        {"20", true, 20},   {"22.5", true, 22.5}, {"0", true, 0},    {"51", true, 51},
        {"51.5", false, 0}, {"-1", false, 0},     {"1e1", false, 0}, {"1.2.3", false, 0},
        {"", false, 0},     {"nan", false, 0},    {" 20", false, 0},
    };
    for (const DecimalCase& c : decimals) {
        double value = -7;
        EXPECT_EQ(parseDecimalNumber(c.text, 0, 51, value), c.accepted) << "'" << c.text << "'";
        EXPECT_EQ(value, c.accepted ? c.value : -7) << "'" << c.text << "'";
    }
    // parseSizeText wants two whole numbers joined by a lower-case 'x', each within 2 to 16384,
    // and nothing after them.
    int width = -7;
    int height = -7;
    EXPECT_TRUE(parseSizeText("1920x1080", 2, 16384, width, height));
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
    // Width and height stay at -7 on every refusal. That holds even when the width alone was
    // valid, as in "1920x1" or "1920x".
    for (const char* bad : {"1920x1", "1920", "x1080", "1920x", "1920X1080", "1920x1080x2", "16385x2", "-2x2"}) {
        width = height = -7;
        EXPECT_FALSE(parseSizeText(bad, 2, 16384, width, height)) << bad;
        EXPECT_EQ(width, -7) << bad;
        EXPECT_EQ(height, -7) << bad;
    }
}

}  // namespace
}  // namespace kalo::depth
