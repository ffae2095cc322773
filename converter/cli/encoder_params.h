#pragma once
// The text of libx264's and libx265's own options ("keyint=7:no-open-gop=1", what
// -x264-params and -x265-params take): split into pairs, and two such texts merged into
// one, so that what the user asks for and what the output's stereo marking needs both
// reach the encoder through its single params option.
#include <string>
#include <utility>
#include <vector>

namespace kalo::converter {

using EncoderParam = std::pair<std::string, std::string>;  // key, value (escapes kept as written)

// Splits "K=V:K=V" at the colons that are not escaped with a backslash. Returns false with
// a one-line `error` for an item without "=" or with an empty key. An empty text is no pairs.
bool splitEncoderParams(const std::string& text, std::vector<EncoderParam>& params, std::string& error);

// The user's pairs, in their order, then the marking's. A key both name keeps the
// marking's value: the stereo marking must describe the pictures truly. Either text may be
// empty; a text that does not split (already refused on the command line) is left out.
std::string mergeEncoderParams(const std::string& user, const std::string& marking);

// libx265 prints to standard error itself, at its own level: "log-level=..." for FFmpeg's
// log level `avLogLevel`, so that -loglevel quiets it as it does the libraries.
std::string x265LogLevelParam(int avLogLevel);

}  // namespace kalo::converter
