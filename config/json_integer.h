#pragma once
// Reads a JSON number as an int. nlohmann's get<int>() converts with a plain cast, so a
// number outside int's range (1e30, 7777777777777777777777) is undefined behaviour for a
// double and a silent wrap for an integer. Configuration files are edited by hand and a
// profile can be damaged, so such a number is refused the way a wrong kind is: by throwing.
#include <nlohmann/json.hpp>

// The number's value, a fraction truncated toward zero. Throws nlohmann's type_error for a
// value that is not a number and std::out_of_range for one that int cannot hold.
int jsonToInt(const nlohmann::json& value);
