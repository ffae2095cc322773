#pragma once
// Where the programs keep the face model the estimator finds people with (OpenCV's frontal-face
// cascade from Debian's opencv-data, copied beside the programs by the build).
#include <filesystem>

namespace kalo::depth {

// The "model" folder beside the programs.
std::filesystem::path faceModelIn(const std::filesystem::path& programFolder);

// Whether the model at `model` loads; without it people are placed like any other object.
bool faceModelLoads(const std::filesystem::path& model);

}  // namespace kalo::depth
