#include "converter/cli/option_values.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

extern "C" {
#include <libavutil/eval.h>
#include <libavutil/parseutils.h>
}

#include "converter/console/log_levels.h"

namespace kalo::converter {

bool parseBitRate(const std::string& text, std::int64_t& bitsPerSecond) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double value = av_strtod(text.c_str(), &end);
    // Far beyond any rate an option takes, but within what the result holds.
    if (end == text.c_str() || *end != '\0' || !std::isfinite(value) || std::fabs(value) > 1e15) return false;
    bitsPerSecond = static_cast<std::int64_t>(std::llround(value));
    return true;
}

bool parseDuration(const std::string& text, std::int64_t& microseconds) {
    if (text.empty()) return false;
    int64_t value = 0;
    if (av_parse_time(&value, text.c_str(), 1) < 0) return false;
    microseconds = value;
    return true;
}

bool parseLogLevel(const std::string& text, int& level) {
    static const std::pair<const char*, int> kNames[] = {
        {"quiet", kLogQuiet},     {"panic", kLogPanic},     {"fatal", kLogFatal},
        {"error", kLogError},     {"warning", kLogWarning}, {"info", kLogInfo},
        {"verbose", kLogVerbose}, {"debug", kLogDebug},     {"trace", kLogTrace},
    };
    std::string rest = text;
    // Flags before the level: "repeat+level+info", "+repeat+info".
    for (;;) {
        size_t skip = 0;
        for (const char* flag : {"+repeat", "repeat+", "+level", "level+", "-repeat", "-level"}) {
            const std::string prefix(flag);
            if (rest.compare(0, prefix.size(), prefix) == 0) skip = prefix.size();
        }
        if (skip == 0) break;
        rest.erase(0, skip);
        if (!rest.empty() && rest[0] == '+') rest.erase(0, 1);
    }
    for (const auto& [name, value] : kNames) {
        if (rest == name) {
            level = value;
            return true;
        }
    }
    if (rest.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(rest.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || number < kLogQuiet || number > kLogTrace) return false;
    level = static_cast<int>(number);
    return true;
}

}  // namespace kalo::converter
