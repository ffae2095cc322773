#pragma once
// The converter's log levels: FFmpeg's own numbers (AV_LOG_*), so that -loglevel also quiets
// the libraries.
namespace kalo::converter {

enum LogLevel : int {
    kLogQuiet = -8,
    kLogPanic = 0,
    kLogFatal = 8,
    kLogError = 16,
    kLogWarning = 24,
    kLogInfo = 32,
    kLogVerbose = 40,
    kLogDebug = 48,
    kLogTrace = 56,
};

}  // namespace kalo::converter
