#include "converter/cli/option_table.h"

#include <algorithm>
#include <limits>

#include "converter/cli/encoder_option_rules.h"
#include "converter/cli/encoder_params.h"
#include "converter/cli/option_values.h"

namespace kalo::converter {
namespace {

// What the values are.

constexpr double kUnbounded = std::numeric_limits<double>::max();

ValueRule noValue() { return {}; }

ValueRule anyText(const char* expected = "") { return {ValueKind::Text, 0, 0, {}, expected}; }

ValueRule oneOf(std::vector<const char*> choices, const char* expected) {
    return {ValueKind::Choice, 0, 0, std::move(choices), expected};
}

ValueRule wholeNumber(int lowest, int highest, const char* expected) {
    return {ValueKind::WholeNumber, double(lowest), double(highest), {}, expected};
}

ValueRule decimalNumber(double lowest, double highest, const char* expected) {
    return {ValueKind::Decimal, lowest, highest, {}, expected};
}

ValueRule countOrAuto(int lowest, int highest, const char* expected) {
    return {ValueKind::CountOrAuto, double(lowest), double(highest), {}, expected};
}

// Below 1 kbit/s or above 10 Gbit/s a rate or size is a typo (a forgotten suffix).
ValueRule bitRate(const char* expected) { return {ValueKind::BitRate, 1000, 1e10, {}, expected}; }

ValueRule duration(double lowestMicroseconds, const char* expected) {
    return {ValueKind::Duration, lowestMicroseconds, kUnbounded, {}, expected};
}

// What they set.

OptionHandler setFlag(bool ConverterOptions::*field, bool value) {
    return [field, value](ParseState& s, const OptionValue&, std::string&) {
        s.options().*field = value;
        return true;
    };
}

OptionHandler setText(std::string ConverterOptions::*field) {
    return [field](ParseState& s, const OptionValue& v, std::string&) {
        s.options().*field = v.text;
        return true;
    };
}

OptionHandler setBits(std::int64_t ConverterOptions::*field) {
    return [field](ParseState& s, const OptionValue& v, std::string&) {
        s.options().*field = v.whole;
        return true;
    };
}

OptionHandler setAction(CommandAction action) {
    return [action](ParseState& s, const OptionValue&, std::string&) {
        s.parsed.action = action;
        s.stop = true;
        return true;
    };
}

// An option that means one thing before -i and another after it.
template <typename Field>
Field& inputOrOutput(ParseState& s, Field ConverterOptions::*input, Field ConverterOptions::*output) {
    return s.options().*(s.inputSeen ? output : input);
}

bool setInput(ParseState& s, const OptionValue& v, std::string& error) {
    if (v.text.empty()) {
        error = "The input file name after -i is empty.";
        return false;
    }
    if (!s.inputSeen) {
        s.options().inputPath = v.text;
        s.inputSeen = true;
        return true;
    }
    if (!s.options().depthInputPath.empty()) {
        error = "At most two inputs are supported: the video, and a depth video of its own.";
        return false;
    }
    s.options().depthInputPath = v.text;
    return true;
}

// The depth filter's options, once the chain is cut at it.
bool readDepthOptions(ConverterOptions& options, std::string& error) {
    options.depth = depth::DepthFilterOptions{};
    if (options.filters.hasDepth) {
        std::string depthError;
        if (!depth::parseDepthFilterOptions(options.filters.depthOptions, options.depth, depthError)) {
            error = "Invalid depth filter options '" + options.filters.depthOptions + "': " + depthError;
            return false;
        }
    }
    return true;
}

bool setFilters(ParseState& s, const OptionValue& v, std::string& error) {
    ConverterOptions& options = s.options();
    if (!options.filterComplex.empty()) {
        error = "Options -vf and -filter_complex contradict each other: give the filters once.";
        return false;
    }
    if (!splitFilterChainAtDepth(v.text, options.filters, error)) return false;
    options.videoFilterText = v.text;
    return readDepthOptions(options, error);
}

bool setFilterComplex(ParseState& s, const OptionValue& v, std::string& error) {
    ConverterOptions& options = s.options();
    if (!options.videoFilterText.empty()) {
        error = "Options -vf and -filter_complex contradict each other: give the filters once.";
        return false;
    }
    if (!splitFilterComplex(v.text, options.filters, options.depthFromSecondInput, options.filterOutputLabel, error))
        return false;
    options.videoFilterText = v.text;
    options.filterComplex = v.text;
    return readDepthOptions(options, error);
}

bool setEncoderParams(ParseState& s, const OptionValue& v, std::string& error) {
    const std::string encoder = v.name.compare(0, 5, "-x265") == 0 ? "libx265" : "libx264";
    if (!s.options().encoderParamsFor.empty() && s.options().encoderParamsFor != encoder) {
        error = "Options -x264-params and -x265-params contradict each other: one encoder runs.";
        return false;
    }
    std::vector<EncoderParam> params;
    std::string why;
    if (v.text.empty() || !splitEncoderParams(v.text, params, why)) return false;
    s.options().encoderParams = v.text;
    s.options().encoderParamsFor = encoder;
    return true;
}

bool setCodecTag(ParseState& s, const OptionValue& v, std::string&) {
    const bool printable = std::all_of(v.text.begin(), v.text.end(),
                                       [](char c) { return c > ' ' && static_cast<unsigned char>(c) < 127; });
    if (v.text.size() != 4 || !printable) return false;
    s.options().codecTag = v.text;
    return true;
}

std::vector<CommandOption> rows() {
    using S = OptionScope;
    using State = ParseState;
    using Value = OptionValue;
    return {
        // General options
        {{"-h", "-help", "--help", "-?"},
         S::General,
         noValue(),
         {{"-h, -help", "show this help and exit"}},
         setAction(CommandAction::ShowHelp)},
        {{"-version", "--version"},
         S::General,
         noValue(),
         {{"-version", "show the version and exit"}},
         setAction(CommandAction::ShowVersion)},
        {{"-hide_banner"},
         S::General,
         noValue(),
         {{"-hide_banner", "do not print the banner"}},
         setFlag(&ConverterOptions::hideBanner, true)},
        {{"-loglevel", "-v"},
         S::General,
         anyText("quiet, panic, fatal, error, warning, info, verbose, debug, trace or a number"),
         {{"-loglevel LEVEL",
           "quiet, panic, fatal, error, warning, info (default), verbose,\n"
           "debug, trace, or a number (-v is the same)"}},
         [](State& s, const Value& v, std::string&) { return parseLogLevel(v.text, s.options().logLevel); }},
        {{"-y"},
         S::General,
         noValue(),
         {{"-y", "overwrite the output file without asking"}},
         setFlag(&ConverterOptions::overwrite, true)},
        {{"-n"},
         S::General,
         noValue(),
         {{"-n", "never overwrite an existing output file"}},
         setFlag(&ConverterOptions::neverOverwrite, true)},
        {{"-nostats"},
         S::General,
         noValue(),
         {{"-nostats / -stats", "hide / show the status line (shown by default)"}},
         setFlag(&ConverterOptions::printStatus, false)},
        {{"-stats"}, S::General, noValue(), {}, setFlag(&ConverterOptions::printStatus, true)},  // on -nostats' line
        {{"-stats_period"},
         S::General,
         duration(1000, "a period such as 0.5 (seconds)"),
         {{"-stats_period TIME", "how often the status line changes (default 0.4 s)"}},
         [](State& s, const Value& v, std::string&) {
             s.options().statusPeriodUs = v.whole;
             return true;
         }},
        {{"-benchmark"},
         S::General,
         noValue(),
         {{"-benchmark", "print CPU time per stage at the end"}},
         setFlag(&ConverterOptions::benchmark, true)},
        // An interrupted conversion continues by itself; the option says so when there is none.
        {{"-resume"},
         S::General,
         noValue(),
         {{"-resume",
           "continue an interrupted conversion to the same output (also done\n"
           "without it, when the source and the options are the same)"}},
         setFlag(&ConverterOptions::resume, true)},
        {{"-piece_seconds"},
         S::General,
         wholeNumber(0, 86400, "seconds of the source per piece, or 0 for one piece"),
         {{"-piece_seconds N",
           "write the output as closed pieces of N seconds of the source\n"
           "(default 60), kept until the end so that an interrupted run\n"
           "continues after the last one; 0 writes the file directly"}},
         [](State& s, const Value& v, std::string&) {
             s.options().pieceSeconds = static_cast<int>(v.whole);
             return true;
         }},
        // We never read standard input; accepted so that scripts written for FFmpeg work.
        {{"-nostdin"}, S::General, noValue(), {}, [](State&, const Value&, std::string&) { return true; }},

        // The input, named in the usage line.
        {{"-i"}, S::Input, anyText(), {}, setInput},

        // Output options
        {{"-vf", "-filter:v"},
         S::Output,
         anyText(),
         {{"-vf CHAIN", "video filters; any FFmpeg filter may stand before and after `depth`"}},
         setFilters},
        {{"-filter_complex", "-lavfi"},
         S::General,
         anyText(),
         {{"-filter_complex GRAPH",
           "like -vf, and with a second input: a depth video of your own in\n"
           "place of the estimate: -i film.mp4 -i film_depth.mkv -filter_complex\n"
           "\"[0:v][1:v]depth=outputmode=sbs,scale=1920:1080\" -map 0:a. The depth\n"
           "video may have any size, rate and pixel format (grey of 8 or 16\n"
           "bits, or a colour video's luma), near bright (invert=1: far\n"
           "bright); each picture takes the depth picture shown at its time,\n"
           "and a depth video of another length is refused"}},
         setFilterComplex},
        {{"-c:v", "-codec:v", "-vcodec"},
         S::Output,
         oneOf({"libx264", "h264", "libx265", "hevc", "ffv1", "mjpeg", "png"},
               "libx264, libx265, ffv1 (.mkv), or for a picture output mjpeg (.jpg) or png (.png)"),
         {{"-c:v ENCODER",
           "libx264 (H.264, the default) or libx265 (HEVC; tagged hvc1 in\n"
           "MP4, which Apple's players and headsets need); ffv1 (lossless,\n"
           "Matroska only)"}},
         [](State& s, const Value& v, std::string&) {
             // The codecs' own names choose their encoders.
             s.options().videoEncoder = v.text == "h264" ? "libx264" : v.text == "hevc" ? "libx265" : v.text;
             return true;
         }},
        {{"-profile:v", "-profile"},
         S::Output,
         anyText("baseline, main, high or high10 (libx264), main or main10 (libx265)"),
         {{"-profile:v P",
           "libx264: baseline, main or high (high10 for 10 bits);\n"
           "libx265: main (main10 for 10 bits)"}},
         [](State& s, const Value& v, std::string&) {
             if (!isKnownProfile(v.text)) return false;
             s.options().profile = v.text;
             return true;
         }},
        {{"-b:v", "-vb"},
         S::Output,
         bitRate("a bit rate such as 10M or 6000k"),
         {{"-b:v RATE", "video bit rate, e.g. 10M"}},
         setBits(&ConverterOptions::videoBitRate)},
        {{"-crf", "-crf:v"},
         S::Output,
         decimalNumber(0, 51, "a quality from 0 (best) to 51, such as 20"),
         {{"-crf N",
           "quality instead of a bit rate, 0 (best) to 51 (libx264's default\n"
           "23, libx265's 28); -qp N: one quantizer for every picture. Neither\n"
           "goes with -b:v, nor with each other"}},
         [](State& s, const Value& v, std::string&) {
             s.options().constantRateFactor = v.decimal;
             return true;
         }},
        {{"-qp", "-qp:v"},
         S::Output,
         wholeNumber(0, 51, "a quantizer from 0 (lossless) to 51"),
         {},  // on -crf's line
         [](State& s, const Value& v, std::string&) {
             s.options().constantQuantizer = static_cast<int>(v.whole);
             return true;
         }},
        {{"-maxrate", "-maxrate:v"},
         S::Output,
         bitRate("a bit rate such as 12M"),
         {{"-maxrate RATE",
           "peak bit rate, with -bufsize SIZE the buffer it is measured over\n"
           "(both or neither; with -b:v or -crf)"}},
         setBits(&ConverterOptions::maxBitRate)},
        {{"-bufsize", "-bufsize:v"},
         S::Output,
         bitRate("a size in bits such as 20M"),
         {},  // on -maxrate's line
         setBits(&ConverterOptions::bufferSize)},
        {{"-g", "-g:v"},
         S::Output,
         wholeNumber(1, 100000, "a count of pictures from 1, such as 250"),
         {{"-g N", "at most N pictures from one key frame to the next"}},
         [](State& s, const Value& v, std::string&) {
             s.options().keyframeInterval = static_cast<int>(v.whole);
             return true;
         }},
        {{"-tune", "-tune:v"},
         S::Output,
         anyText("film, animation, grain, stillimage, psnr, ssim, fastdecode or zerolatency (libx265: no film or "
                 "stillimage)"),
         {{"-tune T",
           "film, animation, grain, stillimage, psnr, ssim, fastdecode,\n"
           "zerolatency (libx265 has no film or stillimage)"}},
         [](State& s, const Value& v, std::string&) {
             if (!isKnownTune(v.text)) return false;
             s.options().tune = v.text;
             return true;
         }},
        {{"-x264-params", "-x264-params:v", "-x265-params", "-x265-params:v"},
         S::Output,
         anyText("KEY=VALUE pairs separated by ':', such as keyint=50:bframes=2"),
         {{"-x264-params K=V:...",
           "libx264's own options, passed through (-x265-params for libx265);\n"
           "the stereo marking's frame-packing is added and wins on that key"}},
         setEncoderParams},
        {{"-tag:v", "-vtag"},
         S::Output,
         anyText("four characters, such as hvc1 or hev1"),
         {{"-tag:v TAG", "codec tag in MP4 (default hvc1 for HEVC, avc1 for H.264)"}},
         setCodecTag},
        {{"-preset", "-preset:v"},
         S::Output,
         oneOf({"ultrafast", "superfast", "veryfast", "faster", "fast", "medium", "slow", "slower", "veryslow",
                "placebo"},
               "ultrafast, superfast, veryfast, faster, fast, medium, slow, slower, veryslow or placebo"),
         {{"-preset P",
           "encoder preset. libx264 without it: the lightest one that keeps\n"
           "the picture at the output's bits per pixel, measured by\n"
           "bench/encoder_effort.sh: ultrafast from 0.15 (1080p at 10M),\n"
           "superfast from 0.04 (1080p at 6M and 3M, 2160p at 10M), veryfast\n"
           "from 0.02 (2160p at 6M), faster below (2160p at 3M); veryfast\n"
           "without a bit rate. libx265 without it: superfast at every size\n"
           "and rate (ultrafast takes a quarter less time for 0.001 to 0.002\n"
           "less SSIM, veryfast half as much again for about as much more)"}},
         setText(&ConverterOptions::preset)},
        {{"-pix_fmt", "-pix_fmt:v"},
         S::Output,
         oneOf({"yuv420p", "yuv420p10le", "gray16le"},
               "yuv420p (8 bits, the default), yuv420p10le (10 bits) or gray16le (a 16-bit depth map)"),
         {{"-pix_fmt F",
           "yuv420p (8 bits, the default) or yuv420p10le (10 bits: HEVC Main 10,\n"
           "H.264 High 10); gray16le: outputmode=depth at 16 bits, FFV1 in\n"
           ".mkv (the default encoder for it) or a .png"}},
         setText(&ConverterOptions::pixelFormat)},

        // Both sides of -i: the input's options and the output's
        {{"-ss"},
         S::Either,
         duration(0, "a start time such as 00:01:30.5 or 90.5"),
         {{"-ss TIME", "start reading at TIME ([HH:]MM:SS[.xx] or seconds)"},
          {"-ss TIME, -t DURATION", "start and length of the output"}},
         [](State& s, const Value& v, std::string&) {
             inputOrOutput(s, &ConverterOptions::inputSeekUs, &ConverterOptions::outputSeekUs) = v.whole;
             return true;
         }},
        {{"-t"},
         S::Either,
         duration(1, "a positive duration such as 00:00:10 or 10"),
         {{"-t DURATION", "read at most DURATION"}},  // the output's: on -ss's line
         [](State& s, const Value& v, std::string&) {
             inputOrOutput(s, &ConverterOptions::inputDurationUs, &ConverterOptions::outputDurationUs) = v.whole;
             return true;
         }},
        {{"-threads"},
         S::Either,
         countOrAuto(0, 64, "auto or a count from 0 to 64"),
         {{"-threads N|auto", "decoder threads"}, {"-threads N|auto", "encoder threads (default: automatic)"}},
         [](State& s, const Value& v, std::string&) {
             inputOrOutput(s, &ConverterOptions::decoderThreads, &ConverterOptions::encoderThreads) =
                 static_cast<int>(v.whole);
             return true;
         }},

        // Output options: the sound
        {{"-c:a", "-codec:a", "-acodec"},
         S::Output,
         oneOf({"copy", "aac"}, "copy or aac"),
         {{"-c:a copy|aac",
           "audio: copy, or encode to AAC with the source's channels (default:\n"
           "copy AAC, AC-3, E-AC-3, MP3, Opus, FLAC, ALAC into MP4 and whatever\n"
           "Matroska holds into MKV, otherwise AAC); every track is kept, in\n"
           "order, with its language, title and default/forced flags"}},
         [](State& s, const Value& v, std::string&) {
             s.options().audio = v.text == "copy" ? AudioChoice::Copy : AudioChoice::Aac;
             return true;
         }},
        {{"-an"},
         S::Output,
         noValue(),
         {{"-an, -sn, -dn", "leave out every sound, subtitle, data stream (even mapped ones)"}},
         [](State& s, const Value&, std::string&) {
             s.options().audio = AudioChoice::Drop;
             return true;
         }},
        {{"-sn"}, S::Output, noValue(), {}, setFlag(&ConverterOptions::dropSubtitles, true)},  // on -an's line
        {{"-dn"}, S::Output, noValue(), {}, setFlag(&ConverterOptions::dropData, true)},       // on -an's line

        // Output options: subtitles and the choice of streams
        {{"-c:s", "-codec:s", "-scodec"},
         S::Output,
         oneOf({"copy", "mov_text"}, "copy or mov_text"),
         {{"-c:s copy|mov_text",
           "subtitles: copy keeps them as they are (the default; Matroska holds\n"
           "every kind, MP4 only mov_text); mov_text converts text subtitles\n"
           "(SRT, ASS, WebVTT) for MP4. Players draw soft subtitles flat, at\n"
           "the screen plane, over the 3D picture"}},
         [](State& s, const Value& v, std::string&) {
             s.options().subtitles = v.text == "copy" ? SubtitleChoice::Copy : SubtitleChoice::MovText;
             return true;
         }},
        {{"-map"},
         S::Output,
         anyText(),
         {{"-map [-]IN[:STREAMS][?]",
           "streams of input IN to keep, in order: 0 every stream, 0:a every\n"
           "sound track, 0:a:1 the second, 0:3 stream #3, 0:m:language:fra\n"
           "those so tagged; -0:s takes out what earlier maps chose; a\n"
           "trailing ? lets it match nothing. 0:v:N picks the video that is\n"
           "converted (one is). Without -map: the video, every sound track,\n"
           "and into MKV every subtitle stream and attachment"}},
         [](State& s, const Value& v, std::string& error) {
             StreamMap map;
             if (!parseStreamMap(v.text, map, error)) return false;
             s.options().streamMaps.push_back(map);
             return true;
         }},
    };
}

}  // namespace

const std::vector<CommandOption>& commandOptions() {
    static const std::vector<CommandOption> table = rows();
    return table;
}

const CommandOption* findCommandOption(const std::string& name) {
    for (const CommandOption& option : commandOptions())
        for (const char* candidate : option.names)
            if (name == candidate) return &option;
    return nullptr;
}

}  // namespace kalo::converter
