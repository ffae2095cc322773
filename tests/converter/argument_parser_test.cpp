// The command line kalo-depth accepts: what the application writes (as an argument list
// and as one Windows command string), FFmpeg's usual conveniences, and one clear line for
// anything else.
#include <gtest/gtest.h>

#include <functional>

#include "converter/cli/argument_parser.h"
#include "platform/windows_command_line.h"

namespace kalo::converter {
namespace {

using Arguments = std::vector<std::string>;

struct GoodCase {
    const char* name;
    Arguments arguments;
    std::function<void(const ParsedCommandLine&)> check;
};

// Each row must parse successfully before its check runs, and each check asserts only the fields
// that row is about. Arguments start after the program name.
TEST(ArgumentParser, AcceptsWhatTheApplicationAndUsersWrite) {
    const std::vector<GoodCase> cases = {
        {"application default",
         {"-i", "/v/a.mp4", "-vf", "depth=outputmode=sbs:dl=25,scale=1920:1080", "-c:v", "libx264", "-profile:v",
          "baseline", "-b:v", "10M", "-y", "/v/a_SBS.mp4"},
         [](const ParsedCommandLine& p) {
             // The depth filter splits the -vf chain: text before it goes to filters.before (empty
             // here) and text after it to filters.after. "dl=25" sets the strength, and with no
             // "mode=" the scene prior stays Mixed.
             const ConverterOptions& o = p.options;
             EXPECT_EQ(p.action, CommandAction::Convert);
             EXPECT_EQ(o.inputPath, "/v/a.mp4");
             EXPECT_EQ(o.outputPath, "/v/a_SBS.mp4");
             EXPECT_TRUE(o.filters.hasDepth);
             EXPECT_EQ(o.filters.before, "");
             EXPECT_EQ(o.filters.after, "scale=1920:1080");
             EXPECT_EQ(o.depth.outputMode, depth::OutputMode::SideBySide);
             EXPECT_EQ(o.depth.scenePrior, depth::ScenePrior::Mixed);
             EXPECT_EQ(o.depth.strength, 25);
             EXPECT_EQ(o.profile, "baseline");
             // The bit-rate suffix is decimal: "10M" is 10 × 1,000,000 = 10000000, not a power of
             // 1024.
             EXPECT_EQ(o.videoBitRate, 10000000);
             EXPECT_TRUE(o.overwrite);
             EXPECT_EQ(o.audio, AudioChoice::Automatic);
             EXPECT_EQ(o.encoderThreads, 0);  // x264 picks its own thread count
         }},
        {"application with colour filter, portrait, 4K, 6M, pix_fmt",
         {"-i", "/v/a b.mp4", "-vf",
          "lut3d=/opt/kalo/filter/Clarendon.cube,depth=outputmode=sbs:mode=portrait:dl=27,scale=3840:2160", "-c:v",
          "libx264", "-profile:v", "baseline", "-b:v", "6M", "-pix_fmt", "yuv420p", "-y", "/v/中文 out.mp4"},
         [](const ParsedCommandLine& p) {
             const ConverterOptions& o = p.options;
             // The colour-filter segment before depth is kept exactly as written, escapes and all,
             // so it can be handed on to libavfilter unchanged.
             EXPECT_EQ(o.filters.before, "lut3d=/opt/kalo/filter/Clarendon.cube");
             EXPECT_EQ(o.filters.after, "scale=3840:2160");
             EXPECT_EQ(o.depth.scenePrior, depth::ScenePrior::Portrait);
             EXPECT_EQ(o.depth.strength, 27);
             // "6M" is 6 × 1,000,000 = 6000000.
             EXPECT_EQ(o.videoBitRate, 6000000);
             EXPECT_EQ(o.pixelFormat, "yuv420p");
             // A path with a blank and non-ASCII characters must come through byte for byte.
             EXPECT_EQ(o.outputPath, "/v/中文 out.mp4");
         }},
        {"conveniences before and after -i",
         {"-hide_banner",
          "-loglevel",
          "error",
          "-ss",
          "1.5",
          "-t",
          "00:00:02",
          "-threads",
          "2",
          "-i",
          "in.mkv",
          "-vf",
          "depth=outputmode=depth:mode=landscape",
          "-preset",
          "veryfast",
          "-threads",
          "auto",
          "-ss",
          "0.5",
          "-an",
          "-nostats",
          "out.mp4"},
         [](const ParsedCommandLine& p) {
             // The same option means different things on either side of -i. "-threads 2" before it
             // sets decoderThreads, while "-threads auto" after it leaves encoderThreads at 0.
             // "-ss" on both sides feeds the time window below.
             const ConverterOptions& o = p.options;
             EXPECT_TRUE(o.hideBanner);
             EXPECT_EQ(o.logLevel, kLogError);
             EXPECT_EQ(o.decoderThreads, 2);
             EXPECT_EQ(o.encoderThreads, 0);
             EXPECT_EQ(o.preset, "veryfast");
             EXPECT_EQ(o.depth.outputMode, depth::OutputMode::DepthMap);
             EXPECT_EQ(o.depth.scenePrior, depth::ScenePrior::Landscape);
             EXPECT_EQ(o.audio, AudioChoice::Drop);
             // "-nostats" clears printStatus. Without -y, overwrite stays false.
             EXPECT_FALSE(o.printStatus);
             EXPECT_FALSE(o.overwrite);
             // input -ss 1.5 and output -ss 0.5 add up; input -t 2 leaves 1.5 s after the output's -ss
             const TimeWindow window = effectiveTimeWindow(o);
             // Times are in microseconds: 1.5 + 0.5 = 2 s is 2000000, and 2 − 0.5 = 1.5 s is
             // 1500000.
             EXPECT_EQ(window.startUs, 2000000);
             ASSERT_TRUE(window.durationUs.has_value());
             EXPECT_EQ(*window.durationUs, 1500000);
         }},
        {"plain transcode without depth, numeric log level, audio to AAC",
         {"-v", "24", "-i", "in.mp4", "-vf", "scale=1280:720", "-c:a", "aac", "-b:v", "2500k", "-n", "out.mp4"},
         [](const ParsedCommandLine& p) {
             // Without a depth filter the whole -vf chain lands in filters.before and hasDepth is
             // false. The numeric "-v 24" is read as kLogWarning.
             EXPECT_FALSE(p.options.filters.hasDepth);
             EXPECT_EQ(p.options.filters.before, "scale=1280:720");
             EXPECT_EQ(p.options.logLevel, kLogWarning);
             EXPECT_EQ(p.options.audio, AudioChoice::Aac);
             // The lower-case "k" suffix is also decimal: 2500 × 1000 = 2500000.
             EXPECT_EQ(p.options.videoBitRate, 2500000);
             // "-n" sets neverOverwrite. The bad cases require that it is never combined with -y.
             EXPECT_TRUE(p.options.neverOverwrite);
         }},
        {"HEVC at 10 bits, quality-based, with peak rate, key frames, tune, own parameters and tag",
         {"-i",          "in.mp4",     "-c:v",     "libx265",      "-pix_fmt",
          "yuv420p10le", "-profile:v", "main10",   "-crf",         "22.5",
          "-maxrate",    "12M",        "-bufsize", "24M",          "-g",
          "48",          "-tune",      "grain",    "-x265-params", "keyint=48:no-open-gop=1",
          "-tag:v",      "hev1",       "out.mp4"},
         [](const ParsedCommandLine& p) {
             // Quality mode: "-crf 22.5" keeps its fraction as a double and leaves
             // constantQuantizer empty. Peak rate and buffer use the same decimal suffixes: 12M is
             // 12000000 and 24M is 24000000.
             const ConverterOptions& o = p.options;
             EXPECT_EQ(o.videoEncoder, "libx265");
             EXPECT_EQ(o.pixelFormat, "yuv420p10le");
             EXPECT_EQ(o.profile, "main10");
             ASSERT_TRUE(o.constantRateFactor.has_value());
             EXPECT_DOUBLE_EQ(*o.constantRateFactor, 22.5);
             EXPECT_FALSE(o.constantQuantizer.has_value());
             EXPECT_EQ(o.videoBitRate, 0);  // no target bit rate
             EXPECT_EQ(o.maxBitRate, 12000000);
             EXPECT_EQ(o.bufferSize, 24000000);
             EXPECT_EQ(o.keyframeInterval, 48);
             EXPECT_EQ(o.tune, "grain");
             EXPECT_EQ(o.encoderParams, "keyint=48:no-open-gop=1");
             // encoderParamsFor records which encoder "-x265-params" belongs to. The bad cases
             // show it must agree with -c:v.
             EXPECT_EQ(o.encoderParamsFor, "libx265");
             EXPECT_EQ(o.codecTag, "hev1");
         }},
        // Debian's libx264 encodes High 10 (checked: ffmpeg -c:v libx264 -pix_fmt yuv420p10le).
        {"H.264 by its codec name, one quantizer, 10 bits, its own parameters",
         {"-i", "in.mp4", "-c:v", "h264", "-qp", "18", "-pix_fmt", "yuv420p10le", "-profile:v", "high10", "-tune",
          "film", "-x264-params", "keyint=7", "out.mkv"},
         [](const ParsedCommandLine& p) {
             // The codec name "h264" resolves to the encoder "libx264". The -x264-params text is
             // tied to that resolved name.
             const ConverterOptions& o = p.options;
             EXPECT_EQ(o.videoEncoder, "libx264");
             // "-qp 18" fills constantQuantizer, compared here directly against the plain integer.
             EXPECT_EQ(o.constantQuantizer, 18);
             EXPECT_EQ(o.profile, "high10");
             EXPECT_EQ(o.encoderParamsFor, "libx264");
         }},
        {"a photo: no encoder named, the output picks it",
         {"-i", "photo.webp", "-vf", "depth=outputmode=sbs", "3d.png"},
         [](const ParsedCommandLine& p) {
             // With no -c:v the encoder stays empty, so the output file's type decides it.
             EXPECT_EQ(p.options.videoEncoder, "");
             EXPECT_EQ(p.options.outputPath, "3d.png");
         }},
        {"stream maps, as FFmpeg users write them, and the kinds left out",
         {"-i", "in.mkv", "-map", "0", "-map", "-0:s", "-map", "0:a:1?", "-map", "0:3", "-map", "0:s:m:language:fra",
          "-map", "0:m:title", "-sn", "-dn", "-c:s", "mov_text", "out.mp4"},
         [](const ParsedCommandLine& p) {
             // Six -map options give six entries in command-line order. "-sn" and "-dn" are not
             // maps and only set the drop flags checked below.
             const std::vector<StreamMap>& maps = p.options.streamMaps;
             ASSERT_EQ(maps.size(), 6u);
             // "0" names the whole input, so the entry names no particular streams.
             EXPECT_FALSE(maps[0].namesStreams());
             // A leading minus in "-0:s" makes the map negative, with kind Subtitle.
             EXPECT_TRUE(maps[1].negative);
             EXPECT_EQ(maps[1].kind, MappedKind::Subtitle);
             // The trailing "?" of "0:a:1?" makes the map optional. The entry is audio stream
             // number 1.
             EXPECT_TRUE(maps[2].optional);
             EXPECT_EQ(maps[2].kind, MappedKind::Audio);
             EXPECT_EQ(maps[2].index, 1);
             // "0:3" counts streams of every kind, so the kind is Any with index 3.
             EXPECT_EQ(maps[3].kind, MappedKind::Any);
             EXPECT_EQ(maps[3].index, 3);
             EXPECT_TRUE(maps[3].namesStreams());
             // "0:s:m:language:fra" keeps subtitle kind plus the tag key and value. "0:m:title"
             // below has a key and an empty optional value.
             EXPECT_EQ(maps[4].kind, MappedKind::Subtitle);
             EXPECT_EQ(maps[4].tagKey, "language");
             EXPECT_EQ(maps[4].tagValue, std::optional<std::string>("fra"));
             EXPECT_EQ(maps[5].tagKey, "title");
             EXPECT_FALSE(maps[5].tagValue.has_value());
             EXPECT_TRUE(p.options.dropSubtitles);
             EXPECT_TRUE(p.options.dropData);
             // "-c:s mov_text" selects SubtitleChoice::MovText.
             EXPECT_EQ(p.options.subtitles, SubtitleChoice::MovText);
         }},
        {"a depth video of one's own, sound mapped, far bright",
         {"-i", "film.mp4", "-i", "film_depth.mkv", "-filter_complex",
          "[0:v][1:v]depth=outputmode=tb:invert=1,scale=1920:1080[v]", "-map", "[v]", "-map", "0:a", "out.mp4"},
         [](const ParsedCommandLine& p) {
             // Two inputs and "[0:v][1:v]depth" make the second input the depth video. The input
             // labels are stripped from the chain, so before is empty and after holds the scale.
             // "tb" is TopBottom, and "invert=1" is accepted only in this two-input form. "-map
             // 0:a" still leaves the audio choice Automatic.
             const ConverterOptions& o = p.options;
             EXPECT_EQ(o.inputPath, "film.mp4");
             EXPECT_EQ(o.depthInputPath, "film_depth.mkv");
             EXPECT_TRUE(o.depthFromSecondInput);
             EXPECT_TRUE(o.filters.hasDepth);
             EXPECT_EQ(o.filters.before, "");
             EXPECT_EQ(o.filters.after, "scale=1920:1080");
             EXPECT_EQ(o.depth.outputMode, depth::OutputMode::TopBottom);
             EXPECT_TRUE(o.depth.invertDepth);
             EXPECT_EQ(o.audio, AudioChoice::Automatic);
         }},
        {"one input in -filter_complex is -vf; its output label is a map of the converted video",
         {"-i", "film.mp4", "-filter_complex", "[0:v]depth=outputmode=depth[d]", "-map", "[d]", "out.mkv"},
         [](const ParsedCommandLine& p) {
             // A single-input -filter_complex acts like -vf and sets no depth input. The "-map
             // [d]" entry stores the label without its brackets.
             EXPECT_TRUE(p.options.depthInputPath.empty());
             EXPECT_FALSE(p.options.depthFromSecondInput);
             EXPECT_EQ(p.options.depth.outputMode, depth::OutputMode::DepthMap);
             ASSERT_EQ(p.options.streamMaps.size(), 1u);
             EXPECT_EQ(p.options.streamMaps[0].filterOutput, "d");
         }},
        {"a 16-bit depth map picks the lossless encoder",
         {"-i", "film.mp4", "-vf", "depth=outputmode=depth", "-pix_fmt", "gray16le", "out.mkv"},
         [](const ParsedCommandLine& p) { EXPECT_EQ(p.options.pixelFormat, "gray16le"); }},
        {"help wins wherever it stands",
         {"-i", "in.mp4", "-h"},
         [](const ParsedCommandLine& p) { EXPECT_EQ(p.action, CommandAction::ShowHelp); }},
        {"version without input",
         {"-version"},
         [](const ParsedCommandLine& p) { EXPECT_EQ(p.action, CommandAction::ShowVersion); }},
    };
    // SCOPED_TRACE tags any failure with the case name. A fresh ParsedCommandLine and error per
    // case keep one row from leaking into the next. ASSERT_TRUE stops the test at the first
    // refused row and prints the parser's message.
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.name);
        ParsedCommandLine parsed;
        std::string error;
        ASSERT_TRUE(parseArguments(c.arguments, parsed, error)) << error;
        c.check(parsed);
    }
}

// One refused command line, plus a piece of text that the error message must contain. Only this
// substring is checked, so wording around it may change.
struct BadCase {
    Arguments arguments;
    const char* expectedInError;
};

// Every row must make parseArguments return false with an error that contains the expected text
// and holds no line break. Stream maps naming missing streams are not covered here, because they
// are refused only once the input is open.
TEST(ArgumentParser, RefusesBadArgumentsWithOneLine) {
    const std::vector<BadCase> cases = {
        {{"-i", "in.mp4", "-foo", "out.mp4"}, "Unrecognized option '-foo'"},
        {{"-i", "in.mp4", "-b:v", "fast", "out.mp4"}, "'-b:v'"},
        {{"-i", "in.mp4", "-b:v", "10", "out.mp4"}, "'-b:v'"},  // 10 bit/s: a forgotten suffix
        {{"-i", "in.mp4", "-b:v"}, "Missing argument for option '-b:v'"},
        {{"-i", "in.mp4", "-vf", "depth=outputmode=xyz,scale=1920:1080", "out.mp4"}, "outputmode"},
        {{"-i", "in.mp4", "-vf", "depth=outputmode=sbs:strength=3", "out.mp4"}, "strength"},
        {{"-i", "in.mp4", "-vf", "depth=dl=500", "out.mp4"}, "dl"},
        {{"-i", "in.mp4", "-vf", "depth,scale=2:2,depth", "out.mp4"}, "Only one depth filter"},
        {{"-i", "in.mp4", "-vf", "", "out.mp4"}, "empty"},
        {{"-i", "in.mp4", "-profile:v", "extreme", "out.mp4"}, "'-profile:v'"},
        {{"-i", "in.mp4", "-c:v", "libvpx", "out.mp4"}, "libx264, libx265"},
        {{"-i", "in.mp4", "-pix_fmt", "yuv444p", "out.mp4"}, "yuv420p"},
        {{"-i", "in.mp4", "-preset", "warp", "out.mp4"}, "'-preset'"},
        {{"-i", "in.mp4", "-c:a", "mp3", "out.mp4"}, "'-c:a'"},
        {{"-i", "in.mp4", "-c:s", "srt", "out.mp4"}, "'-c:s'"},
        // stream maps that do not read (those naming missing streams are refused once the input is open)
        {{"-i", "in.mp4", "-map", "a", "out.mp4"}, "Invalid -map 'a'"},
        {{"-i", "in.mp4", "-map", "0:q", "out.mp4"}, "'q' is not a stream"},
        {{"-i", "in.mp4", "-map", "0:a:x", "out.mp4"}, "'x' is not a stream"},
        {{"-i", "in.mp4", "-map", "0:m", "out.mp4"}, "m: needs a tag name"},
        {{"-i", "in.mp4", "-map", "[out]", "out.mp4"}, "filter graph"},
        {{"-i", "in.mp4", "-filter_complex", "[0:v]depth[v]", "-map", "[w]", "out.mp4"}, "its output is [v]"},
        {{"-map", "0", "-i", "in.mp4", "out.mp4"}, "after -i"},
        // encoders and rate
        {{"-i", "in.mp4", "-crf", "20", "-b:v", "10M", "out.mp4"}, "-crf and -b:v contradict"},
        {{"-i", "in.mp4", "-b:v", "10M", "-qp", "20", "out.mp4"}, "-qp and -b:v contradict"},
        {{"-i", "in.mp4", "-crf", "20", "-qp", "20", "out.mp4"}, "-crf and -qp contradict"},
        {{"-i", "in.mp4", "-crf", "52", "out.mp4"}, "'-crf'"},
        {{"-i", "in.mp4", "-qp", "high", "out.mp4"}, "'-qp'"},
        {{"-i", "in.mp4", "-x265-params", "keyint=5", "out.mp4"}, "-x265-params is for libx265"},
        {{"-i", "in.mp4", "-x264-params", "keyint=5", "-c:v", "libx265", "out.mp4"}, "-x264-params is for libx264"},
        {{"-i", "in.mp4", "-x264-params", "a=1", "-x265-params", "b=2", "out.mp4"}, "contradict"},
        {{"-i", "in.mp4", "-x264-params", "keyint", "out.mp4"}, "'-x264-params'"},
        {{"-i", "in.mp4", "-x264-params", "=5", "out.mp4"}, "'-x264-params'"},
        {{"-i", "in.mp4", "-c:v", "libx265", "-profile:v", "main10", "out.mp4"}, "add -pix_fmt yuv420p10le"},
        {{"-i", "in.mp4", "-c:v", "libx265", "-pix_fmt", "yuv420p10le", "-profile:v", "main", "out.mp4"}, "use main10"},
        {{"-i", "in.mp4", "-pix_fmt", "yuv420p10le", "-profile:v", "baseline", "out.mp4"}, "use high10"},
        {{"-i", "in.mp4", "-c:v", "libx265", "-profile:v", "high", "out.mp4"}, "not one of libx265's"},
        {{"-i", "in.mp4", "-maxrate", "5M", "out.mp4"}, "-maxrate needs -bufsize"},
        {{"-i", "in.mp4", "-bufsize", "5M", "out.mp4"}, "-bufsize needs -maxrate"},
        {{"-i", "in.mp4", "-qp", "20", "-maxrate", "5M", "-bufsize", "10M", "out.mp4"}, "-qp and -maxrate"},
        {{"-i", "in.mp4", "-b:v", "10M", "-maxrate", "5M", "-bufsize", "10M", "out.mp4"}, "above the peak rate"},
        {{"-i", "in.mp4", "-c:v", "libx265", "-tune", "stillimage", "out.mp4"}, "not one of libx265's"},
        {{"-i", "in.mp4", "-tune", "fast", "out.mp4"}, "'-tune'"},
        {{"-i", "in.mp4", "-g", "0", "out.mp4"}, "'-g'"},
        {{"-i", "in.mp4", "-tag:v", "hvc", "out.mp4"}, "'-tag:v'"},
        {{"-i", "in.mp4", "-threads", "many", "out.mp4"}, "'-threads'"},
        {{"-i", "in.mp4", "-t", "-3", "out.mp4"}, "'-t'"},
        {{"-i", "in.mp4", "-ss", "soon", "out.mp4"}, "'-ss'"},
        {{"-i", "in.mp4", "-loglevel", "loud", "out.mp4"}, "'-loglevel'"},
        {{"-vf", "scale=2:2", "-i", "in.mp4", "out.mp4"}, "after -i"},
        {{"-y", "out.mp4"}, "before -i"},
        {{"-i", "in.mp4"}, "No output file"},
        {{"-hide_banner"}, "No input file"},
        {{"-i", "in.mp4", "out.mp4", "-y"}, "after the output file"},
        {{"-i", "in.mp4", "out.mp4", "out2.mp4"}, "Only one output file"},
        // a depth video of one's own: a second input read by depth, and only by it
        {{"-i", "a.mp4", "-i", "b.mkv", "out.mp4"}, "used by no filter"},
        {{"-i", "a.mp4", "-i", "b.mkv", "-vf", "depth", "out.mp4"}, "used by no filter"},
        {{"-i", "a.mp4", "-i", "b.mkv", "-i", "c.mkv", "out.mp4"}, "At most two inputs"},
        {{"-i", "a.mp4", "-filter_complex", "[0:v][1:v]depth", "out.mp4"}, "only one input was given"},
        {{"-i", "a.mp4", "-i", "b.mkv", "-filter_complex", "[0:v][1:v]scale=2:2,depth", "out.mp4"},
         "goes straight into the depth filter"},
        {{"-i", "a.mp4", "-i", "b.mkv", "-filter_complex", "[1:v][0:v]depth", "out.mp4"}, "[0:v][1:v]"},
        {{"-i", "a.mp4", "-i", "b.mkv", "-filter_complex", "[0:v][2:v]depth", "out.mp4"}, "names no input video"},
        {{"-i", "a.mp4", "-vf", "depth", "-filter_complex", "[0:v]depth", "out.mp4"}, "-vf and -filter_complex"},
        {{"-i", "a.mp4", "-vf", "depth=invert=1", "out.mp4"}, "invert applies to a depth video"},
        {{"-i", "a.mp4", "-i", "b.mkv", "-filter_complex", "[0:v][1:v]depth", "-map", "1:v", "out.mp4"}, "not written"},
        {{"-i", "a.mp4", "-vf", "depth=outputmode=sbs", "-pix_fmt", "gray16le", "out.mkv"}, "outputmode=depth"},
        {{"-i", "a.mp4", "-vf", "depth=outputmode=depth", "-pix_fmt", "gray16le", "-c:v", "libx264", "out.mkv"},
         "ffv1"},
        {{"-i", "in.mp4", "-y", "-n", "out.mp4"}, "contradict"},
        {{"-i", "", "out.mp4"}, "empty"},
    };
    for (const BadCase& c : cases) {
        std::string joined;
        // Bracketing each argument makes empty or blank-containing arguments visible in the trace:
        // {"-i", ""} shows as "[-i] [] ".
        for (const std::string& a : c.arguments) joined += "[" + a + "] ";
        SCOPED_TRACE(joined);
        ParsedCommandLine parsed;
        std::string error;
        // EXPECT rather than ASSERT, so every refused row is reported in one run instead of
        // stopping at the first.
        EXPECT_FALSE(parseArguments(c.arguments, parsed, error));
        EXPECT_NE(error.find(c.expectedInError), std::string::npos) << error;
        // The one-line rule: a message containing '\n' fails even when the expected text is
        // present.
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    }
}

// The expected tokens always begin with the program-name token, which is an empty string when the
// line starts with a blank.
struct WindowsCase {
    const char* line;
    Arguments expected;  // the program-name token first
};

// The rows trace the splitting rules. Backslashes not followed by a quote stay as they are ("a\\b"
// stays "a\\b"). Two backslashes before a closing quote become one ("c\\" gives "c\"). "\"" is a
// literal quote. Inside quotes, a doubled quote yields one quote ("f""g" gives f"g). An empty ""
// pair is an empty argument, and a tab separates arguments like a blank. A line of blanks gives
// just an empty program name.
TEST(WindowsCommandLine, SplitsAsTheCRuntimeDoes) {
    const std::vector<WindowsCase> cases = {
        // The application's line has no program name: it starts with a blank.
        {R"( -i "C:\v\a.mp4" -vf depth=outputmode=sbs:dl=25,scale=1920:1080 -c:v libx264 -profile:v baseline -b:v 10M -y "C:\v\a_SBS.mp4")",
         {"", "-i", R"(C:\v\a.mp4)", "-vf", "depth=outputmode=sbs:dl=25,scale=1920:1080", "-c:v", "libx264",
          "-profile:v", "baseline", "-b:v", "10M", "-y", R"(C:\v\a_SBS.mp4)"}},
        // Quoted colour-filter segment with the escaped drive colon; two blanks before -y.
        {R"( -i "C:\视频\a b.mp4" -vf "lut3d=C\\:/Program Files/Tool/filter/Clarendon.cube",depth=outputmode=sbs:mode=portrait:dl=27,scale=3840:2160 -c:v libx264 -profile:v baseline -b:v 6M  -pix_fmt yuv420p  -y "C:\v\a b_SBS.mp4")",
         {"", "-i", R"(C:\视频\a b.mp4)", "-vf",
          R"(lut3d=C\\:/Program Files/Tool/filter/Clarendon.cube,depth=outputmode=sbs:mode=portrait:dl=27,scale=3840:2160)",
          "-c:v", "libx264", "-profile:v", "baseline", "-b:v", "6M", "-pix_fmt", "yuv420p", "-y",
          R"(C:\v\a b_SBS.mp4)"}},
        {R"("C:\Program Files\kalo\kalo-depth.exe" -i x.mp4 y.mp4)",
         {R"(C:\Program Files\kalo\kalo-depth.exe)", "-i", "x.mp4", "y.mp4"}},
        {R"(kalo-depth.exe	a\\b "c\\" d\"e "f""g" "" h)",
         {"kalo-depth.exe", R"(a\\b)", R"(c\)", R"(d"e)", R"(f"g)", "", "h"}},
        {"   ", {""}},
    };
    for (const WindowsCase& c : cases) {
        SCOPED_TRACE(c.line);
        // The whole token vector is compared, so extra or missing empty tokens fail too.
        EXPECT_EQ(platform::splitWindowsCommandLine(c.line), c.expected);
    }
}

// End to end: the exact string the application builds on Windows must split and then parse to the
// same job as the argument-list form.
TEST(WindowsCommandLine, ApplicationLineParsesToTheSameJob) {
    Arguments tokens = platform::splitWindowsCommandLine(
        R"( -i "C:\v\a.mp4" -vf "lut3d=C\\:/K/filter/Clarendon.cube",depth=outputmode=sbs:dl=25,scale=1920:1080 -c:v libx264 -profile:v baseline -b:v 10M  -pix_fmt yuv420p  -y "C:\v\a_SBS.mp4")");
    // Drops the empty program-name token, because parseArguments takes the arguments after the
    // program name.
    tokens.erase(tokens.begin());
    ParsedCommandLine parsed;
    std::string error;
    ASSERT_TRUE(parseArguments(tokens, parsed, error)) << error;
    // The quotes are gone but the path backslashes survive, since none stands before a quote.
    EXPECT_EQ(parsed.options.inputPath, R"(C:\v\a.mp4)");
    EXPECT_EQ(parsed.options.outputPath, R"(C:\v\a_SBS.mp4)");
    // Graph text as libavfilter must read it: two backslashes, one per parsing level.
    EXPECT_EQ(parsed.options.filters.before, R"(lut3d=C\\:/K/filter/Clarendon.cube)");
    EXPECT_EQ(parsed.options.filters.after, "scale=1920:1080");
    EXPECT_EQ(parsed.options.depth.strength, 25);
}

}  // namespace
}  // namespace kalo::converter
