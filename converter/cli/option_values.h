#pragma once
// Readers of the values that FFmpeg's command line writes its own way. Each returns false
// when the text is not such a value; the option's row holds its range and words the message
// (option_table.h). Plain numbers are read by kalo/depth/option_numbers.h.
#include <cstdint>
#include <string>

namespace kalo::converter {

// "10M", "6000k", "2.5M", "800000": bits (per second), SI suffixes as FFmpeg reads them.
bool parseBitRate(const std::string& text, std::int64_t& bitsPerSecond);

// "[-][HH:]MM:SS[.m...]" or "S[.m...][s|ms|us]", as FFmpeg reads durations.
bool parseDuration(const std::string& text, std::int64_t& microseconds);

// "quiet", "panic", "fatal", "error", "warning", "info", "verbose", "debug", "trace" or a
// number; "repeat+" and "level+" flag prefixes are accepted and ignored.
bool parseLogLevel(const std::string& text, int& level);

}  // namespace kalo::converter
