#pragma once
// What -benchmark prints at the end of a run: the process's processor and wall time, and the
// processor time per picture of each stage (bench/convert_bench.sh reads these lines).
#include <cstdint>

#include "converter/pipeline/pipeline_control.h"

namespace kalo::converter {

void printBenchReport(const PipelineCounters& counters, std::int64_t picturesWritten, double wallSeconds);

}  // namespace kalo::converter
