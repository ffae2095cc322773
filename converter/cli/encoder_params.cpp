#include "converter/cli/encoder_params.h"

#include <algorithm>

namespace kalo::converter {
namespace {

// Both encoders read "frame_packing" as "frame-packing".
std::string sameKey(std::string key) {
    std::replace(key.begin(), key.end(), '_', '-');
    return key;
}

}  // namespace

bool splitEncoderParams(const std::string& text, std::vector<EncoderParam>& params, std::string& error) {
    params.clear();
    if (text.empty()) return true;
    std::vector<std::string> items(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            items.back() += text.substr(i, 2);  // the encoder's own parser reads the escape
            ++i;
        } else if (text[i] == ':') {
            items.emplace_back();
        } else {
            items.back() += text[i];
        }
    }
    for (const std::string& item : items) {
        const size_t equals = item.find('=');
        if (equals == std::string::npos || equals == 0) {
            error = "'" + item + "' in '" + text + "' is not KEY=VALUE";
            params.clear();
            return false;
        }
        params.emplace_back(item.substr(0, equals), item.substr(equals + 1));
    }
    return true;
}

std::string mergeEncoderParams(const std::string& user, const std::string& marking) {
    std::vector<EncoderParam> userParams;
    std::vector<EncoderParam> markingParams;
    std::string ignored;
    if (!splitEncoderParams(user, userParams, ignored)) userParams.clear();
    if (!splitEncoderParams(marking, markingParams, ignored)) markingParams.clear();
    std::string merged;
    const auto add = [&merged](const EncoderParam& param) {
        merged += (merged.empty() ? "" : ":") + param.first + "=" + param.second;
    };
    for (const EncoderParam& param : userParams) {
        const bool overridden = std::any_of(markingParams.begin(), markingParams.end(), [&](const EncoderParam& m) {
            return sameKey(m.first) == sameKey(param.first);
        });
        if (!overridden) add(param);
    }
    for (const EncoderParam& param : markingParams) add(param);
    return merged;
}

std::string x265LogLevelParam(int avLogLevel) {
    // AV_LOG_ERROR 16, AV_LOG_WARNING 24, AV_LOG_INFO 32, AV_LOG_DEBUG 48
    const char* level = avLogLevel < 16   ? "none"
                        : avLogLevel < 24 ? "error"
                        : avLogLevel < 32 ? "warning"
                        : avLogLevel < 48 ? "info"
                                          : "debug";
    return std::string("log-level=") + level;
}

}  // namespace kalo::converter
