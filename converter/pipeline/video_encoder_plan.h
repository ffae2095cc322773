#pragma once
// The output's encoder as the command line and the output's container decide it: which
// encoder, the picture format it is given, its rate control, options and codec tag. A
// picture output (.jpg, .png) has its own encoder and refuses the options of video
// encoders; HEVC in MP4 is tagged `hvc1` unless -tag:v names another tag. The effort
// (-preset) left unnamed is settled later, once the picture size is known.
#include <string>

#include "converter/cli/converter_options.h"
#include "converter/pipeline/output_container.h"
#include "converter/pipeline/video_encoder.h"

namespace kalo::converter {

// Fills `settings` (all but threads, stereo marking and global header). Returns false with
// a one-line `error` for what the output cannot take.
bool planVideoEncoder(const ConverterOptions& options, const OutputContainer& container, VideoEncoderSettings& settings,
                      std::string& error);

// What the summary line calls the output's pictures: "H.264", "HEVC", "JPEG picture" ...
std::string encodedPictureName(const VideoEncoderSettings& settings);

}  // namespace kalo::converter
