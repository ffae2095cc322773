/*
 * Stretches a limit by the whole KALO_TEST_TIME_SCALE factor; unset, non-numeric or below one
 * means 1.
 */
#include "time_scale.h"

#include <algorithm>
#include <cstdlib>

namespace kalo::test {

std::chrono::milliseconds scaledLimit(std::chrono::milliseconds limit) {
    const char* scale = std::getenv("KALO_TEST_TIME_SCALE");
    const long factor = scale ? std::max(1L, std::strtol(scale, nullptr, 10)) : 1L;
    return limit * factor;
}

}  // namespace kalo::test
