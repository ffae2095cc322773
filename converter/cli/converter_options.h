#pragma once
// Everything the command line asks for, checked and typed. Filled by parseArguments();
// the pipeline reads it and never the raw arguments.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "converter/cli/stream_map.h"
#include "converter/console/log_levels.h"
#include "converter/filters/filter_chain_split.h"
#include "kalo/depth/filter_options.h"

namespace kalo::converter {

enum class AudioChoice {
    Automatic,  // copy when the container takes the codec, otherwise encode to AAC
    Copy,       // copy or fail
    Aac,        // always encode to AAC
    Drop,       // -an
};

enum class SubtitleChoice {
    Automatic,  // copy where the container takes the codec, else leave the stream out
    Copy,       // -c:s copy: what Automatic does, written out as FFmpeg users write it
    MovText,    // -c:s mov_text: text subtitles converted for MP4
};

struct ConverterOptions {
    // general
    bool hideBanner = false;
    int logLevel = kLogInfo;
    bool overwrite = false;                // -y
    bool neverOverwrite = false;           // -n
    bool printStatus = true;               // -stats / -nostats
    std::int64_t statusPeriodUs = 400000;  // -stats_period: twice a second and more
    bool benchmark = false;                // -benchmark: CPU figures per stage at the end

    // work that lasts (piece_writer.h): -resume says so when there is nothing to continue;
    // -piece_seconds, source seconds per piece (0: one file written directly); the command
    // line as given, which tells one job from another
    bool resume = false;
    int pieceSeconds = 60;
    std::vector<std::string> arguments;

    // input (options placed before -i)
    std::string inputPath;
    std::optional<std::int64_t> inputSeekUs;      // -ss
    std::optional<std::int64_t> inputDurationUs;  // -t
    int decoderThreads = 0;                       // -threads before -i; 0: automatic
    // A second -i: the user's own depth video, taken by `depth` in place of the estimate
    // (-filter_complex "[0:v][1:v]depth=..."). Empty: depth is estimated.
    std::string depthInputPath;

    // output (options placed after -i)
    std::string outputPath;
    std::string videoFilterText;        // -vf as given
    std::string filterComplex;          // -filter_complex as given
    FilterChainSplit filters;           // -vf (or -filter_complex's chain) cut at `depth`
    bool depthFromSecondInput = false;  // -filter_complex feeds [1:v] to `depth`
    std::string filterOutputLabel;      // "v" of -filter_complex "...[v]"; empty: none
    depth::DepthFilterOptions depth;
    // -c:v: libx264, libx265, mjpeg or png; empty: libx264, or the picture's own encoder
    // for a .jpg or .png output.
    std::string videoEncoder;
    std::string profile;                           // empty: the encoder's default
    std::int64_t videoBitRate = 0;                 // bits per second; 0: the encoder's default
    std::optional<double> constantRateFactor;      // -crf: quality-based, no target bit rate
    std::optional<int> constantQuantizer;          // -qp: one quantizer, no target bit rate
    std::int64_t maxBitRate = 0;                   // -maxrate, bits per second; 0: none
    std::int64_t bufferSize = 0;                   // -bufsize, bits; 0: none
    std::optional<int> keyframeInterval;           // -g: at most this many pictures between key frames
    std::string tune;                              // -tune; empty: none
    std::string encoderParams;                     // -x264-params or -x265-params, as given
    std::string encoderParamsFor;                  // the encoder those name: "libx264" or "libx265"
    std::string codecTag;                          // -tag:v, four characters; empty: the default
    std::string preset;                            // empty: the encoder's default
    std::string pixelFormat;                       // empty, "yuv420p", "yuv420p10le" or "gray16le"
    int encoderThreads = 0;                        // -threads after -i; 0: automatic
    std::optional<std::int64_t> outputSeekUs;      // -ss
    std::optional<std::int64_t> outputDurationUs;  // -t
    AudioChoice audio = AudioChoice::Automatic;
    SubtitleChoice subtitles = SubtitleChoice::Automatic;
    bool dropSubtitles = false;         // -sn
    bool dropData = false;              // -dn
    std::vector<StreamMap> streamMaps;  // -map, in the order given; empty: the container's own choice
};

// The part of the input that becomes the output, in microseconds of the input's own
// timeline (relative to its start): input and output -ss add up, and each -t limits what
// follows its own -ss.
struct TimeWindow {
    std::int64_t startUs = 0;
    std::optional<std::int64_t> durationUs;
};

TimeWindow effectiveTimeWindow(const ConverterOptions& options);

}  // namespace kalo::converter
