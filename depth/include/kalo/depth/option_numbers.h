#pragma once
// The numbers in option values, read one way wherever they are given: the converter's
// command line and the `depth` filter's options. Plain decimal digits (a decimal number may
// have a point), no sign, no blanks, no unit, within the range the option allows. Each
// returns false for anything else and leaves `value` as it was; the caller words the message.
#include <string>

namespace kalo::depth {

// A whole number from `lowest` to `highest` (neither below 0): "25", "0025".
bool parseWholeNumber(const std::string& text, int lowest, int highest, int& value);

// A decimal number from `lowest` to `highest`: "18", "20.5".
bool parseDecimalNumber(const std::string& text, double lowest, double highest, double& value);

// "WxH": two whole numbers, each from `lowest` to `highest`.
bool parseSizeText(const std::string& text, int lowest, int highest, int& width, int& height);

}  // namespace kalo::depth
