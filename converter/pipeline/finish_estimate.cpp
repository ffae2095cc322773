#include "converter/pipeline/finish_estimate.h"

#include <algorithm>
#include <limits>

namespace kalo::converter {

double secondsToFinish(const WorkOnItsWay& work) {
    const std::int64_t left = work.picturesRead - work.picturesWritten;
    if (left <= 0) return 0;
    if (work.picturesRead <= 0 || work.processorSeconds <= 0) return std::numeric_limits<double>::infinity();
    // Every picture read was decoded, most went through depth and synthesis, and the
    // encoder has seen many of them: the time so far per picture read is near what one
    // picture costs from start to end, and the pictures left still need most of it.
    const double perPicture = work.processorSeconds / static_cast<double>(work.picturesRead);
    return static_cast<double>(left) * perPicture / std::max(1u, work.cores);
}

}  // namespace kalo::converter
