/*
 * Reports the CPU time of the calling thread and of the whole process, in seconds.
 */
#include "platform/cpu_clock.h"

#include <windows.h>

namespace kalo::platform {
namespace {

double seconds(const FILETIME& time) {
    ULARGE_INTEGER value;
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    // 25,000,000 units of 100 ns give 2.5 s.
    return static_cast<double>(value.QuadPart) * 1e-7;  // 100 ns units
}

}  // namespace

double threadCpuSeconds() {
    FILETIME created, exited, kernel, user;
    // Thread time is kernel plus user time. If the query fails, the result is 0.
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
    return seconds(kernel) + seconds(user);
}

ProcessCpuTimes processCpuTimes() {
    FILETIME created, exited, kernel, user;
    ProcessCpuTimes times;
    // If the query fails, the fields keep their defaults.
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return times;
    times.userSeconds = seconds(user);
    times.systemSeconds = seconds(kernel);
    return times;
}

}  // namespace kalo::platform
