// Scores the converter's depth estimate against measured depth on real photographs first
// (--real DIR: real_scene_bench.h), then against exact depth on an evaluation set of
// rendered scenes (bench/depth_quality/scene_renderer.*): for every shot, the rank
// correlation of the estimate with the truth (nearness, 1 / distance) on the estimator's
// own grid, beside that of the plain "lower in the picture is nearer" gradient on the same
// pictures, and the estimate's change from picture to picture in per cent of the depth
// range (on still shots all of it is flicker; on moving shots the truth's own change is
// printed beside it).
//
//   kalo-depth-quality [--real DIR] [width height] [--dump DIR] [--only PARTS]   (default 640 360)
// --real DIR: the scene folders bench/fetch_stereo_data.sh writes. --dump writes each
// shot's last picture (luma), its true depth and ours as PGM files (for the real scenes:
// the photograph and the last picture of each clip). --only PARTS: a comma-separated choice
// of photographs, truck, forward and rendered, to tune one part without waiting for all.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/depth_quality/portable_map.h"
#include "bench/depth_quality/rank_correlation.h"
#include "bench/depth_quality/real_scene_bench.h"
#include "bench/depth_quality/scene_renderer.h"
#include "kalo/depth/estimator.h"
#include "kalo/depth/face_model.h"

namespace {

using namespace kalo::bench;

Plane floorOf(const Material& material, double height = -1.5) {
    return {{0, height, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, material};
}

Plane wallAt(double z, const Material& material) { return {{0, 0, z}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, material}; }

Material plain(Vec3 colour) { return {colour, colour, Texture::Plain, 1}; }
Material patterned(Texture texture, Vec3 a, Vec3 b, double scale) { return {a, b, texture, scale}; }

// A standing person: a body and a head with a face, feet on a floor at y = -1.5.
void addPerson(Scene& scene, double x, double z, const Material& clothes) {
    scene.ellipsoids.push_back({{x, -0.75, z}, {0.32, 0.75, 0.22}, clothes});
    scene.ellipsoids.push_back({{x, 0.22, z}, {0.16, 0.21, 0.18}, plain({0.85, 0.64, 0.5}), true});
}

Scene ballBeforeStripes() {
    Scene s;
    s.planes.push_back(floorOf(patterned(Texture::Checker, {0.55, 0.5, 0.45}, {0.35, 0.3, 0.28}, 0.6)));
    s.planes.push_back(wallAt(7, patterned(Texture::FineStripes, {0.9, 0.9, 0.85}, {0.1, 0.1, 0.12}, 0.06)));
    s.ellipsoids.push_back({{0.4, -0.5, 3.8}, {1, 1, 1}, plain({0.5, 0.6, 0.75})});
    return s;
}

Scene posterOnBricks() {
    Scene s;
    s.planes.push_back(floorOf(patterned(Texture::Noise, {0.45, 0.5, 0.4}, {0.2, 0.24, 0.18}, 0.05)));
    s.planes.push_back(wallAt(6, patterned(Texture::Bricks, {0.6, 0.3, 0.25}, {0.75, 0.75, 0.7}, 0.15)));
    Plane poster = wallAt(5.98, patterned(Texture::Poster, {}, {}, 0.15));
    poster.point = {-1.2, 0.3, 5.98};
    poster.halfWidth = 0.7;
    poster.halfHeight = 0.9;
    s.planes.push_back(poster);
    s.ellipsoids.push_back(
        {{1.3, -0.9, 3.5}, {0.6, 0.6, 0.6}, patterned(Texture::Noise, {0.8, 0.7, 0.3}, {0.4, 0.3, 0.1}, 0.02)});
    s.ellipsoids.push_back(
        {{-0.3, -1.1, 2.6}, {0.4, 0.4, 0.4}, patterned(Texture::Checker, {0.9, 0.9, 0.9}, {0.1, 0.1, 0.4}, 0.1)});
    return s;
}

Scene texturedFloor() {
    Scene s;
    s.planes.push_back(floorOf(patterned(Texture::Noise, {0.5, 0.45, 0.35}, {0.25, 0.22, 0.18}, 0.04)));
    return s;
}

Scene peopleBeforeAHedge() {
    Scene s;
    s.planes.push_back(floorOf(patterned(Texture::Checker, {0.6, 0.6, 0.58}, {0.4, 0.4, 0.38}, 0.5)));
    s.planes.push_back(wallAt(9, patterned(Texture::Noise, {0.25, 0.55, 0.18}, {0.04, 0.14, 0.05}, 0.03)));
    addPerson(s, -0.7, 3.2, patterned(Texture::Noise, {0.2, 0.3, 0.6}, {0.1, 0.12, 0.3}, 0.01));
    addPerson(s, 0.9, 5.0, plain({0.7, 0.3, 0.3}));
    return s;
}

Scene ballsOnAFloor() {
    Scene s;
    s.planes.push_back(floorOf(patterned(Texture::Checker, {0.62, 0.6, 0.55}, {0.38, 0.36, 0.33}, 0.5)));
    s.planes.push_back(wallAt(14, patterned(Texture::Noise, {0.7, 0.7, 0.75}, {0.4, 0.4, 0.45}, 0.05)));
    s.ellipsoids.push_back({{-1.6, -1.0, 3.0}, {0.5, 0.5, 0.5}, plain({0.8, 0.2, 0.15})});
    s.ellipsoids.push_back({{-0.2, -1.15, 4.5},
                            {0.35, 0.35, 0.35},
                            patterned(Texture::FineStripes, {0.95, 0.95, 0.9}, {0.1, 0.1, 0.1}, 0.04)});
    s.ellipsoids.push_back(
        {{1.2, -0.8, 6.0}, {0.7, 0.7, 0.7}, patterned(Texture::Noise, {0.3, 0.6, 0.3}, {0.1, 0.2, 0.1}, 0.02)});
    s.ellipsoids.push_back({{0.2, -0.6, 9.0}, {0.9, 0.9, 0.9}, patterned(Texture::Poster, {}, {}, 0.2)});
    s.ellipsoids.push_back(
        {{2.0, -1.2, 2.4}, {0.3, 0.3, 0.3}, patterned(Texture::Checker, {0.9, 0.85, 0.2}, {0.2, 0.2, 0.6}, 0.08)});
    return s;
}

struct Shot {
    const char* name;
    Scene scene;
    int pictures;
    std::function<Camera(int)> camera;  // the camera for picture i
    double noise;                       // sensor noise, 8-bit steps
};

Camera still(double pitch = 0.12) {
    Camera c;
    c.pitch = pitch;
    c.focal = 0.9;
    return c;
}

struct Score {
    double ours = 0;
    double gradient = 0;
    double change = 0;       // the estimate's mean change per picture, % of the range
    double truthChange = 0;  // the truth's, mapped to the same range
};

// The truth on the estimator's grid: the mean nearness over the pixels of each cell.
std::vector<double> truthOnGrid(const std::vector<float>& distance, int width, int height, int columns, int rows) {
    std::vector<double> nearness(static_cast<std::size_t>(columns) * rows, 0.0);
    std::vector<int> count(nearness.size(), 0);
    for (int y = 0; y < height; ++y) {
        const int row = std::min(rows - 1, y * rows / height);
        for (int x = 0; x < width; ++x) {
            const int column = std::min(columns - 1, x * columns / width);
            const std::size_t cell = static_cast<std::size_t>(row) * columns + column;
            nearness[cell] += 1.0 / distance[static_cast<std::size_t>(y) * width + x];
            ++count[cell];
        }
    }
    for (std::size_t i = 0; i < nearness.size(); ++i) nearness[i] /= std::max(1, count[i]);
    return nearness;
}

Score scoreShot(const Shot& shot, int width, int height, const std::string& dumpPrefix,
                const std::filesystem::path& faceModel) {
    kalo::depth::DepthFilterOptions options;
    options.faceModel = faceModel;
    auto estimator = kalo::depth::createClassicalEstimator(options, width, height);
    OwnedPicture picture(width, height);
    std::vector<float> distance;
    kalo::depth::DepthMap map;
    std::vector<double> previous;
    std::vector<double> previousTruth;
    double nearest = 0, farthest = 0;  // the truth's range, from the first picture
    Score score;
    int scored = 0;
    int changes = 0;
    for (int i = 0; i < shot.pictures; ++i) {
        renderScene(shot.scene, shot.camera(i), picture, distance, shot.noise, 1000u + static_cast<unsigned>(i));
        estimator->estimate(picture.view(), map);
        const std::vector<double> truth = truthOnGrid(distance, width, height, map.width, map.height);
        std::vector<double> ours(map.values.begin(), map.values.end());
        if (i == 0) {
            nearest = *std::max_element(truth.begin(), truth.end());
            farthest = *std::min_element(truth.begin(), truth.end());
        }
        std::vector<double> truthLevels(truth.size());
        for (std::size_t k = 0; k < truth.size(); ++k)
            truthLevels[k] = 255.0 * (truth[k] - farthest) / std::max(1e-9, nearest - farthest);
        // The estimator's first pictures build up its smoothing over time.
        if (i >= std::min(2, shot.pictures - 1)) {
            std::vector<double> gradient(truth.size());
            for (int row = 0; row < map.height; ++row)
                std::fill(gradient.begin() + static_cast<std::ptrdiff_t>(row) * map.width,
                          gradient.begin() + static_cast<std::ptrdiff_t>(row + 1) * map.width, row);
            score.ours += rankCorrelation(ours, truth);
            score.gradient += rankCorrelation(gradient, truth);
            ++scored;
            if (!previous.empty() && previous.size() == ours.size()) {
                double sum = 0, truthSum = 0;
                for (std::size_t k = 0; k < ours.size(); ++k) {
                    sum += std::abs(ours[k] - previous[k]);
                    truthSum += std::abs(truthLevels[k] - previousTruth[k]);
                }
                score.change += 100.0 * sum / (255.0 * ours.size());
                score.truthChange += 100.0 * truthSum / (255.0 * ours.size());
                ++changes;
            }
        }
        previous = ours;
        previousTruth = truthLevels;
        if (!dumpPrefix.empty() && i == shot.pictures - 1) {
            writePgm(dumpPrefix + "-picture.pgm", width, height, picture.y);
            std::vector<std::uint8_t> levels(truthLevels.size());
            for (std::size_t k = 0; k < levels.size(); ++k)
                levels[k] = static_cast<std::uint8_t>(std::clamp(truthLevels[k], 0.0, 255.0));
            writePgm(dumpPrefix + "-truth.pgm", map.width, map.height, levels);
            writePgm(dumpPrefix + "-ours.pgm", map.width, map.height, map.values);
        }
    }
    score.ours /= std::max(1, scored);
    score.gradient /= std::max(1, scored);
    score.change /= std::max(1, changes);
    score.truthChange /= std::max(1, changes);
    return score;
}

}  // namespace

int main(int argc, char** argv) {
    int width = 640;
    int height = 360;
    std::string dump;
    std::string real;
    std::string only = "photographs,truck,forward,rendered";
    std::vector<std::string> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--dump" && i + 1 < argc)
            dump = argv[++i];
        else if (argument == "--real" && i + 1 < argc)
            real = argv[++i];
        else if (argument == "--only" && i + 1 < argc)
            only = argv[++i];
        else
            sizes.push_back(argument);
    }
    if (sizes.size() == 2) {
        width = std::atoi(sizes[0].c_str());
        height = std::atoi(sizes[1].c_str());
    }
    std::vector<std::string> parts;
    for (std::size_t from = 0; from <= only.size();) {
        const std::size_t comma = std::min(only.find(',', from), only.size());
        parts.push_back(only.substr(from, comma - from));
        from = comma + 1;
    }
    const auto wants = [&parts](const char* part) {
        return std::find(parts.begin(), parts.end(), part) != parts.end();
    };
    const bool partsKnown = std::all_of(parts.begin(), parts.end(), [](const std::string& part) {
        return part == "photographs" || part == "truck" || part == "forward" || part == "rendered";
    });
    if ((sizes.size() != 0 && sizes.size() != 2) || width < 64 || height < 36 || !partsKnown) {
        std::fprintf(stderr,
                     "usage: kalo-depth-quality [--real DIR] [width height] [--dump DIR] [--only PARTS]\n"
                     "PARTS: comma-separated, of photographs, truck, forward, rendered\n");
        return 2;
    }
    const std::filesystem::path faceModel = kalo::depth::faceModelIn(std::filesystem::path(argv[0]).parent_path());
    // Real photographs are judged first; the rendered scenes follow as the second table.
    if (!real.empty()) {
        if (!dump.empty()) std::filesystem::create_directories(dump);
        if (!runRealSceneBench({real, faceModel, dump, wants("photographs"), wants("truck"), wants("forward")}))
            return 1;
    } else {
        std::printf("no real photographs: --real DIR scores the scenes bench/fetch_stereo_data.sh DIR writes\n\n");
    }
    if (!wants("rendered")) return 0;
    const std::vector<Shot> shots = {
        {"smooth ball before a striped wall", ballBeforeStripes(), 6, [](int) { return still(); }, 0},
        {"poster and balls before bricks", posterOnBricks(), 6, [](int) { return still(); }, 0},
        {"textured floor, camera tilted down", texturedFloor(), 6, [](int) { return still(0.35); }, 0},
        {"two people before a hedge", peopleBeforeAHedge(), 6, [](int) { return still(); }, 0},
        {"balls on a floor", ballsOnAFloor(), 6, [](int) { return still(); }, 0},
        {"still people, sensor noise", peopleBeforeAHedge(), 24, [](int) { return still(); }, 3.0},
        {"pan across the balls", ballsOnAFloor(), 24,
         [](int i) {
             Camera c = still();
             c.position.x = -0.5 + i / 23.0;
             return c;
         },
         0},
        {"walk towards the poster", posterOnBricks(), 24,
         [](int i) {
             Camera c = still();
             c.position.z = i * 0.04;
             return c;
         },
         1.0},
    };
    std::printf("depth quality on %zu rendered shots at %dx%d: rank correlation with the exact depth\n", shots.size(),
                width, height);
    std::printf("%-38s %8s %9s %9s %9s\n", "shot", "ours", "gradient", "change %", "truth %");
    double ours = 0, gradient = 0;
    int number = 0;
    for (const Shot& shot : shots) {
        ++number;
        const std::string prefix = dump.empty() ? std::string() : dump + "/shot" + std::to_string(number);
        const Score s = scoreShot(shot, width, height, prefix, faceModel);
        std::printf("%-38s %8.3f %9.3f %9.2f %9.2f\n", shot.name, s.ours, s.gradient, s.change, s.truthChange);
        std::fflush(stdout);
        ours += s.ours;
        gradient += s.gradient;
    }
    std::printf("%-38s %8.3f %9.3f\n", "overall (mean of the shots)", ours / shots.size(), gradient / shots.size());
    return 0;
}
