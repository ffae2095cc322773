#include "kalo/depth/option_numbers.h"

#include <cmath>
#include <cstdlib>

namespace kalo::depth {

bool parseWholeNumber(const std::string& text, int lowest, int highest, int& value) {
    if (text.empty()) return false;
    long long number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
        if (number > highest) return false;  // also keeps the sum from overflowing
    }
    if (number < lowest) return false;
    value = static_cast<int>(number);
    return true;
}

bool parseDecimalNumber(const std::string& text, double lowest, double highest, double& value) {
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(number) || number < lowest || number > highest) return false;
    value = number;
    return true;
}

bool parseSizeText(const std::string& text, int lowest, int highest, int& width, int& height) {
    const std::size_t cross = text.find('x');
    if (cross == std::string::npos) return false;
    int w = 0;
    int h = 0;
    if (!parseWholeNumber(text.substr(0, cross), lowest, highest, w) ||
        !parseWholeNumber(text.substr(cross + 1), lowest, highest, h))
        return false;
    width = w;
    height = h;
    return true;
}

}  // namespace kalo::depth
