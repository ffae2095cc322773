#pragma once
// The simple picture files of the real depth evaluation set (bench/fetch_stereo_data.sh):
// binary PPM (P6, the photographs), PGM (P5) and PFM (Pf, one float channel: measured
// disparity), 8 or 16 bits per sample. Readers return false with one line in `error`.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kalo::bench {

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3, row-major, top row first
};

struct FloatPlane {
    int width = 0;
    int height = 0;
    std::vector<float> values;  // width * height, row-major, top row first
};

// 16-bit samples are reduced to 8 bits.
bool readPpm(const std::filesystem::path& path, RgbPicture& picture, std::string& error);

// The samples as stored (0 .. maxval).
bool readPgm(const std::filesystem::path& path, FloatPlane& plane, std::string& error);

// PFM stores its bottom row first; the plane comes back top row first. Infinities and NaNs
// are kept (the Middlebury files mark unknown disparity with infinity).
bool readPfm(const std::filesystem::path& path, FloatPlane& plane, std::string& error);

// A grey picture as a binary PGM file, for looking at (ImageMagick turns it into PNG).
void writePgm(const std::filesystem::path& path, int width, int height, const std::vector<std::uint8_t>& values);

}  // namespace kalo::bench
