#include "config/json_integer.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

int jsonToInt(const nlohmann::json& value) {
    constexpr auto lowest = std::numeric_limits<int>::min();
    constexpr auto highest = std::numeric_limits<int>::max();
    bool fits = true;
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // Truncation keeps (lowest - 1, highest + 1) exclusive; NaN fails both comparisons.
        fits = number > double(lowest) - 1.0 && number < double(highest) + 1.0;
    } else if (value.is_number_unsigned()) {
        fits = value.get<std::uint64_t>() <= std::uint64_t(highest);
    } else if (value.is_number_integer()) {
        const std::int64_t number = value.get<std::int64_t>();
        fits = number >= lowest && number <= highest;
    }
    if (!fits) throw std::out_of_range("number out of the range of int: " + value.dump());
    return value.get<int>();  // a wrong kind throws the library's own message here
}
