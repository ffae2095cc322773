#include "bench/depth_quality/portable_map.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace kalo::bench {
namespace {

// A whole file in memory with a read position, for the header's text and the samples after it.
struct FileBytes {
    std::vector<char> bytes;
    std::size_t at = 0;

    bool load(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    }

    // The next whitespace-separated word of the header, skipping comments (# to the end of
    // the line). Leaves the position on the single whitespace character that ends it.
    std::string word() {
        while (at < bytes.size()) {
            const char c = bytes[at];
            if (c == '#') {
                while (at < bytes.size() && bytes[at] != '\n') ++at;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++at;
            } else {
                break;
            }
        }
        std::string text;
        while (at < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[at]))) text += bytes[at++];
        return text;
    }

    // Past the one whitespace character between the header and the samples.
    const unsigned char* samples(std::size_t count) {
        ++at;
        if (at > bytes.size() || bytes.size() - at < count) return nullptr;
        return reinterpret_cast<const unsigned char*>(bytes.data() + at);
    }
};

bool positiveNumber(const std::string& text, int& value) {
    if (text.empty() || text.size() > 9) return false;
    for (const char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = std::stoi(text);
    return value > 0;
}

// The header of a P5 or P6 file up to its maxval; `what` names the kind for messages.
bool readNetpbmHeader(FileBytes& file, const std::filesystem::path& path, const char* magic, const char* what,
                      int& width, int& height, int& maxval, std::string& error) {
    if (!file.load(path)) {
        error = path.string() + ": cannot be read";
        return false;
    }
    if (file.word() != magic) {
        error = path.string() + ": not a binary " + what + " (" + magic + ") file";
        return false;
    }
    if (!positiveNumber(file.word(), width) || !positiveNumber(file.word(), height) ||
        !positiveNumber(file.word(), maxval) || maxval > 65535) {
        error = path.string() + ": bad " + what + " header";
        return false;
    }
    return true;
}

int sampleAt(const unsigned char* data, std::size_t index, bool wide) {
    return wide ? (data[2 * index] << 8) | data[2 * index + 1] : data[index];
}

}  // namespace

bool readPpm(const std::filesystem::path& path, RgbPicture& picture, std::string& error) {
    FileBytes file;
    int width = 0, height = 0, maxval = 0;
    if (!readNetpbmHeader(file, path, "P6", "PPM", width, height, maxval, error)) return false;
    const bool wide = maxval > 255;
    const std::size_t count = static_cast<std::size_t>(width) * height * 3;
    const unsigned char* data = file.samples(count * (wide ? 2 : 1));
    if (data == nullptr) {
        error = path.string() + ": shorter than its " + std::to_string(width) + "x" + std::to_string(height) +
                " PPM header says";
        return false;
    }
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        picture.rgb[i] = static_cast<std::uint8_t>((sampleAt(data, i, wide) * 255 + maxval / 2) / maxval);
    return true;
}

bool readPgm(const std::filesystem::path& path, FloatPlane& plane, std::string& error) {
    FileBytes file;
    int width = 0, height = 0, maxval = 0;
    if (!readNetpbmHeader(file, path, "P5", "PGM", width, height, maxval, error)) return false;
    const bool wide = maxval > 255;
    const std::size_t count = static_cast<std::size_t>(width) * height;
    const unsigned char* data = file.samples(count * (wide ? 2 : 1));
    if (data == nullptr) {
        error = path.string() + ": shorter than its " + std::to_string(width) + "x" + std::to_string(height) +
                " PGM header says";
        return false;
    }
    plane.width = width;
    plane.height = height;
    plane.values.resize(count);
    for (std::size_t i = 0; i < count; ++i) plane.values[i] = static_cast<float>(sampleAt(data, i, wide));
    return true;
}

bool readPfm(const std::filesystem::path& path, FloatPlane& plane, std::string& error) {
    FileBytes file;
    if (!file.load(path)) {
        error = path.string() + ": cannot be read";
        return false;
    }
    const std::string magic = file.word();
    if (magic != "Pf") {
        error = path.string() + (magic == "PF" ? ": a colour PFM; one channel (Pf) expected" : ": not a PFM file");
        return false;
    }
    int width = 0, height = 0;
    const bool sized = positiveNumber(file.word(), width) && positiveNumber(file.word(), height);
    const std::string scaleText = file.word();
    char* end = nullptr;
    const double scale = std::strtod(scaleText.c_str(), &end);
    if (!sized || scaleText.empty() || *end != '\0' || scale == 0) {
        error = path.string() + ": bad PFM header";
        return false;
    }
    const std::size_t count = static_cast<std::size_t>(width) * height;
    const unsigned char* data = file.samples(count * 4);
    if (data == nullptr) {
        error = path.string() + ": shorter than its " + std::to_string(width) + "x" + std::to_string(height) +
                " PFM header says";
        return false;
    }
    // A negative scale marks little-endian samples.
    const bool little = scale < 0;
    plane.width = width;
    plane.height = height;
    plane.values.resize(count);
    for (int row = 0; row < height; ++row) {
        const unsigned char* line = data + static_cast<std::size_t>(height - 1 - row) * width * 4;
        for (int x = 0; x < width; ++x) {
            const unsigned char* b = line + static_cast<std::size_t>(x) * 4;
            const std::uint32_t bits = little ? std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 |
                                                    std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24
                                              : std::uint32_t(b[3]) | std::uint32_t(b[2]) << 8 |
                                                    std::uint32_t(b[1]) << 16 | std::uint32_t(b[0]) << 24;
            float value;
            std::memcpy(&value, &bits, sizeof value);
            plane.values[static_cast<std::size_t>(row) * width + x] = value;
        }
    }
    return true;
}

void writePgm(const std::filesystem::path& path, int width, int height, const std::vector<std::uint8_t>& values) {
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size()));
}

}  // namespace kalo::bench
