/*
 * Reads CPU time from the POSIX clocks: the calling thread's through CLOCK_THREAD_CPUTIME_ID, and
 * the whole process's user and system time through getrusage.
 */
#include "platform/cpu_clock.h"

#include <sys/resource.h>
#include <ctime>

namespace kalo::platform {

double threadCpuSeconds() {
    timespec now{};
    // A failed clock reads as 0 seconds.
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return 0;
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

ProcessCpuTimes processCpuTimes() {
    rusage usage{};
    ProcessCpuTimes times;
    // A failed getrusage leaves both figures at 0.
    if (getrusage(RUSAGE_SELF, &usage) != 0) return times;
    times.userSeconds = static_cast<double>(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec * 1e-6;
    times.systemSeconds = static_cast<double>(usage.ru_stime.tv_sec) + usage.ru_stime.tv_usec * 1e-6;
    return times;
}

}  // namespace kalo::platform
