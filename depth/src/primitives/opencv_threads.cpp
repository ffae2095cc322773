#include "primitives/opencv_threads.h"

#include <mutex>

#include <opencv2/core/utility.hpp>

namespace kalo::depth {

void keepOpenCvOnTheCallingThread() {
    static std::once_flag once;
    std::call_once(once, [] { cv::setNumThreads(0); });
}

}  // namespace kalo::depth
