#pragma once
// Which video encoder options go together. Each option's own value is checked as it is
// read; these rules need the whole command line, since -c:v or -pix_fmt may come after the
// options that depend on them. Options that only a picture output (.jpg, .png) would
// refuse are checked once the output is known (video_encoder_plan.h).
#include <string>

#include "converter/cli/converter_options.h"

namespace kalo::converter {

// The encoder a video output gets: -c:v as given (libx264 or libx265), else libx264.
std::string videoEncoderFor(const ConverterOptions& options);

// True for a value of -profile:v that some encoder and pixel format take.
bool isKnownProfile(const std::string& profile);

// True for a value of -tune that libx264 or libx265 takes.
bool isKnownTune(const std::string& tune);

// Returns false with a one-line `error` for options that contradict each other or that the
// chosen encoder does not take.
bool checkEncoderOptions(const ConverterOptions& options, std::string& error);

}  // namespace kalo::converter
