#pragma once
// Cues are strengths from 0 to 1; these keep a value in that range.
#include <algorithm>

namespace kalo::depth {

inline float clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

// 0 at `from`, 1 at `to`, straight in between and held beyond (from != to).
inline float ramp(float value, float from, float to) { return clamp01((value - from) / (to - from)); }

}  // namespace kalo::depth
