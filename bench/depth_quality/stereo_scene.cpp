#include "bench/depth_quality/stereo_scene.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

namespace kalo::bench {
namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// scene.txt: one "key value" per line; the value is the rest of the line.
bool readSceneText(const std::filesystem::path& path, std::map<std::string, std::string>& entries, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path.string() + ": cannot be read";
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        if (!(words >> key) || key[0] == '#') continue;
        std::string value;
        std::getline(words >> std::ws, value);
        while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
        entries[key] = value;
    }
    return true;
}

bool numberIn(const std::map<std::string, std::string>& entries, const std::string& key, double fallback,
              double& value) {
    const auto found = entries.find(key);
    if (found == entries.end()) {
        value = fallback;
        return true;
    }
    char* end = nullptr;
    value = std::strtod(found->second.c_str(), &end);
    return !found->second.empty() && *end == '\0' && std::isfinite(value);
}

}  // namespace

bool isHeldBackScene(const std::string& name) {
    const std::string lower = lowered(name);
    for (const char* held : {"aloe", "cones", "teddy"})
        if (lower.rfind(held, 0) == 0) return true;
    return false;
}

std::vector<std::filesystem::path> sceneFoldersIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> folders;
    std::error_code code;
    for (const auto& entry : std::filesystem::directory_iterator(folder, code))
        if (entry.is_directory(code) && entry.path().filename().string()[0] != '.') folders.push_back(entry.path());
    std::sort(folders.begin(), folders.end());
    return folders;
}

bool readStereoScene(const std::filesystem::path& folder, StereoScene& scene, std::string& error) {
    const std::string folderName = folder.filename().string();
    if (isHeldBackScene(folderName)) {
        error = folderName + ": held back as an independent check, never scored";
        return false;
    }
    std::map<std::string, std::string> entries;
    if (!readSceneText(folder / "scene.txt", entries, error)) return false;
    scene.name = entries.count("name") ? entries["name"] : folderName;
    if (isHeldBackScene(scene.name)) {
        error = folderName + ": scene " + scene.name + " is held back as an independent check, never scored";
        return false;
    }
    double year = 0, scale = 1;
    if (!numberIn(entries, "year", 0, year) || !numberIn(entries, "disparity_scale", 1, scale) || scale <= 0) {
        error = (folder / "scene.txt").string() + ": year or disparity_scale is not a number";
        return false;
    }
    scene.year = static_cast<int>(year);
    scene.source = entries["source"];

    RgbPicture left;
    if (!readPpm(folder / "left.ppm", left, error)) return false;
    const std::string disparityName = entries.count("disparity") ? entries["disparity"] : "disparity.pfm";
    const std::filesystem::path disparityPath = folder / disparityName;
    FloatPlane measured;
    const bool isPgm = disparityPath.extension() == ".pgm";
    if (!(isPgm ? readPgm(disparityPath, measured, error) : readPfm(disparityPath, measured, error))) return false;
    if (measured.width < left.width || measured.height < left.height) {
        error = disparityPath.string() + ": smaller than left.ppm";
        return false;
    }

    // 4:2:0 pictures want even sizes: the last column or row goes.
    const int width = left.width & ~1;
    const int height = left.height & ~1;
    if (width < 16 || height < 16) {
        error = (folder / "left.ppm").string() + ": too small";
        return false;
    }
    scene.left.width = width;
    scene.left.height = height;
    scene.left.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        std::copy_n(left.rgb.begin() + static_cast<std::ptrdiff_t>(y) * left.width * 3, width * 3,
                    scene.left.rgb.begin() + static_cast<std::ptrdiff_t>(y) * width * 3);

    // The measurement may be finer than the view (2014: the full-size map beside a reduced
    // view): each pixel takes the sample at its centre, in pixels of the view.
    const double toPixels = static_cast<double>(left.width) / measured.width / scale;
    scene.disparity.assign(static_cast<std::size_t>(width) * height, std::numeric_limits<float>::quiet_NaN());
    for (int y = 0; y < height; ++y) {
        const int sy = std::min(measured.height - 1, static_cast<int>((y + 0.5) * measured.height / left.height));
        for (int x = 0; x < width; ++x) {
            const int sx = std::min(measured.width - 1, static_cast<int>((x + 0.5) * measured.width / left.width));
            const float value = measured.values[static_cast<std::size_t>(sy) * measured.width + sx];
            // PGM: 0 is unknown; PFM: infinity (and anything not above 0).
            if (std::isfinite(value) && value > 0)
                scene.disparity[static_cast<std::size_t>(y) * width + x] = static_cast<float>(value * toPixels);
        }
    }
    return true;
}

}  // namespace kalo::bench
