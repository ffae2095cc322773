#include "converter/pipeline/bench_report.h"

#include <algorithm>
#include <cstdio>

#include "converter/console/console_log.h"
#include "platform/cpu_clock.h"

namespace kalo::converter {
namespace {

double perPicture(double totalSeconds, std::int64_t pictures) {
    return pictures > 0 ? totalSeconds * 1000.0 / pictures : 0.0;
}

}  // namespace

void printBenchReport(const PipelineCounters& counters, std::int64_t picturesWritten, double wallSeconds) {
    const platform::ProcessCpuTimes cpu = platform::processCpuTimes();
    char line[256];
    std::snprintf(line, sizeof line, "bench: utime=%.3fs stime=%.3fs rtime=%.3fs", cpu.userSeconds, cpu.systemSeconds,
                  wallSeconds);
    consoleLog().message(kLogInfo, line);
    std::snprintf(line, sizeof line, "bench: depth=%.2fms/frame synthesis=%.2fms/frame frames=%lld (thread CPU time)",
                  perPicture(counters.depthCpuSeconds.load(), counters.depthFrames.load()),
                  perPicture(counters.synthesisCpuSeconds.load(), counters.synthesisFrames.load()),
                  static_cast<long long>(counters.depthFrames.load()));
    consoleLog().message(kLogInfo, line);
    const std::int64_t pictures = std::max<std::int64_t>(1, picturesWritten);
    std::snprintf(line, sizeof line, "bench: reader=%.2fms/frame encoder-thread=%.2fms/frame (thread CPU time)",
                  perPicture(counters.readerCpuSeconds.load(), pictures),
                  perPicture(counters.encoderThreadCpuSeconds.load(), pictures));
    consoleLog().message(kLogInfo, line);
}

}  // namespace kalo::converter
