#include "bench/depth_quality/real_scene_bench.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/depth_quality/clip_maker.h"
#include "bench/depth_quality/dis_flow_baseline.h"
#include "bench/depth_quality/ordering_score.h"
#include "bench/depth_quality/rank_correlation.h"
#include "bench/depth_quality/rgb_to_yuv420.h"
#include "bench/depth_quality/stereo_scene.h"
#include "kalo/depth/estimator.h"

namespace kalo::bench {
namespace {

constexpr int kStillRepeats = 4;  // the photograph fed as a still shot this many times
constexpr int kClipPictures = 30;
constexpr int kWarmUp = 3;  // clip pictures before scoring: the estimator's smoothing over time builds up
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

enum class Clip { Truck, Forward };

// The truth on the depth map's grid: the mean nearness of each cell's known pixels; unknown
// (NaN) where fewer than half its pixels are known.
std::vector<double> truthOnGrid(const std::vector<float>& nearness, int width, int height, int columns, int rows) {
    std::vector<double> sum(static_cast<std::size_t>(columns) * rows, 0.0);
    std::vector<int> known(sum.size(), 0);
    std::vector<int> all(sum.size(), 0);
    for (int y = 0; y < height; ++y) {
        const int row = std::min(rows - 1, y * rows / height);
        for (int x = 0; x < width; ++x) {
            const std::size_t cell =
                static_cast<std::size_t>(row) * columns + std::min(columns - 1, x * columns / width);
            const float value = nearness[static_cast<std::size_t>(y) * width + x];
            ++all[cell];
            if (std::isnan(value)) continue;
            sum[cell] += value;
            ++known[cell];
        }
    }
    for (std::size_t i = 0; i < sum.size(); ++i)
        sum[i] = 2 * known[i] >= all[i] && known[i] > 0 ? sum[i] / known[i] : kNaN;
    return sum;
}

// Lower in the picture is nearer.
std::vector<double> gradientOnGrid(int columns, int rows) {
    std::vector<double> gradient(static_cast<std::size_t>(columns) * rows);
    for (int row = 0; row < rows; ++row)
        std::fill_n(gradient.begin() + static_cast<std::ptrdiff_t>(row) * columns, columns, row);
    return gradient;
}

// A mean that leaves out what could not be measured (NaN).
struct Mean {
    double sum = 0;
    int count = 0;
    void add(double value) {
        if (std::isnan(value)) return;
        sum += value;
        ++count;
    }
    double value() const { return count > 0 ? sum / count : kNaN; }
};

// About the best any depth can do that depends on the row alone (a gradient, a horizon, a
// floor meeting a wall along a line): each row at the true mean nearness of its known cells. A
// ceiling read off the truth, not an estimate: what single-picture cues must beat with
// what they say across a row.
std::vector<double> rowCeilingOnGrid(const std::vector<double>& truth, int columns, int rows) {
    std::vector<double> ceiling(truth.size(), 0.0);
    for (int row = 0; row < rows; ++row) {
        const auto begin = truth.begin() + static_cast<std::ptrdiff_t>(row) * columns;
        Mean mean;
        std::for_each(begin, begin + columns, [&mean](double value) { mean.add(value); });
        std::fill_n(ceiling.begin() + static_cast<std::ptrdiff_t>(row) * columns, columns,
                    mean.count > 0 ? mean.value() : 0.0);
    }
    return ceiling;
}

struct Judgement {
    double rank = kNaN;
    double ordering = kNaN;
    int pairs = 0;
};

Judgement judge(const std::vector<double>& estimate, const std::vector<double>& truth, int columns, int rows) {
    Judgement judgement;
    if (estimate.size() != truth.size()) return judgement;
    std::vector<double> knownEstimate, knownTruth;
    for (std::size_t i = 0; i < truth.size(); ++i)
        if (!std::isnan(truth[i])) {
            knownEstimate.push_back(estimate[i]);
            knownTruth.push_back(truth[i]);
        }
    if (knownTruth.size() >= 2) judgement.rank = rankCorrelation(knownEstimate, knownTruth);
    const Ordering ordering = orderingScore(estimate, truth, columns, rows);
    judgement.pairs = ordering.pairs;
    if (ordering.pairs > 0) judgement.ordering = ordering.share();
    return judgement;
}

struct PhotoScore {
    Judgement ours, gradient, rowCeiling;
};

struct ClipScore {
    Mean ours[2], gradient[2], flow[2];  // [0] rank, [1] ordering, over the scored pictures
    Mean change, truthChange;            // % of the range per picture
};

std::vector<std::uint8_t> truthLevels(const std::vector<double>& truth, double farthest, double nearest) {
    std::vector<std::uint8_t> levels(truth.size(), 0);
    for (std::size_t i = 0; i < truth.size(); ++i)
        if (!std::isnan(truth[i]))
            levels[i] = static_cast<std::uint8_t>(
                std::clamp(255.0 * (truth[i] - farthest) / std::max(1e-9, nearest - farthest), 0.0, 255.0));
    return levels;
}

std::unique_ptr<depth::DepthEstimator> estimatorFor(const RealSceneBenchOptions& options, int width, int height) {
    depth::DepthFilterOptions filter;
    filter.faceModel = options.faceModel;
    return depth::createClassicalEstimator(filter, width, height);
}

void dump(const RealSceneBenchOptions& options, const std::string& prefix, const OwnedPicture& picture,
          const depth::DepthMap& map, const std::vector<double>& truth) {
    if (options.dumpFolder.empty()) return;
    std::vector<double> known;
    for (const double t : truth)
        if (!std::isnan(t)) known.push_back(t);
    if (known.empty()) return;
    const auto [low, high] = std::minmax_element(known.begin(), known.end());
    writePgm(options.dumpFolder / (prefix + "-picture.pgm"), picture.width, picture.height, picture.y);
    writePgm(options.dumpFolder / (prefix + "-truth.pgm"), map.width, map.height, truthLevels(truth, *low, *high));
    writePgm(options.dumpFolder / (prefix + "-ours.pgm"), map.width, map.height, map.values);
}

PhotoScore scorePhotograph(const StereoScene& scene, const RealSceneBenchOptions& options) {
    OwnedPicture picture(scene.left.width, scene.left.height);
    rgbToYuv420(scene.left, picture);
    auto estimator = estimatorFor(options, picture.width, picture.height);
    depth::DepthMap map;
    for (int i = 0; i < kStillRepeats; ++i) estimator->estimate(picture.view(), map);
    const std::vector<double> truth =
        truthOnGrid(scene.disparity, picture.width, picture.height, map.width, map.height);
    const std::vector<double> ours(map.values.begin(), map.values.end());
    dump(options, scene.name + "-photo", picture, map, truth);
    return {judge(ours, truth, map.width, map.height),
            judge(gradientOnGrid(map.width, map.height), truth, map.width, map.height),
            judge(rowCeilingOnGrid(truth, map.width, map.height), truth, map.width, map.height)};
}

ClipScore scoreClip(const StereoScene& scene, Clip kind, const RealSceneBenchOptions& options) {
    const ClipMaker maker(scene);
    ClipPicture made;
    OwnedPicture picture(scene.left.width, scene.left.height);
    auto estimator = estimatorFor(options, picture.width, picture.height);
    DisFlowBaseline flow;
    depth::DepthMap map;
    ClipScore score;
    std::vector<double> truth, previousOurs, previousLevels;
    double farthest = 0, nearest = 1;  // the truth's range on the first picture
    for (int i = 0; i < kClipPictures; ++i) {
        const double progress = static_cast<double>(i) / (kClipPictures - 1);
        if (kind == Clip::Truck)
            maker.truck(progress, made);
        else
            maker.forward(progress, made);
        rgbToYuv420(made.picture, picture);
        estimator->estimate(picture.view(), map);
        const std::vector<double> flowNearness = flow.nearnessOnGrid(picture, map.width, map.height);
        truth = truthOnGrid(made.nearness, picture.width, picture.height, map.width, map.height);
        if (i == 0) {
            std::vector<double> known;
            for (const double t : truth)
                if (!std::isnan(t)) known.push_back(t);
            if (!known.empty()) {
                farthest = *std::min_element(known.begin(), known.end());
                nearest = *std::max_element(known.begin(), known.end());
            }
        }
        const std::vector<double> ours(map.values.begin(), map.values.end());
        std::vector<double> levels(truth.size(), kNaN);
        for (std::size_t k = 0; k < truth.size(); ++k)
            if (!std::isnan(truth[k])) levels[k] = 255.0 * (truth[k] - farthest) / std::max(1e-9, nearest - farthest);
        if (i >= kWarmUp) {
            const Judgement o = judge(ours, truth, map.width, map.height);
            const Judgement g = judge(gradientOnGrid(map.width, map.height), truth, map.width, map.height);
            score.ours[0].add(o.rank);
            score.ours[1].add(o.ordering);
            score.gradient[0].add(g.rank);
            score.gradient[1].add(g.ordering);
            if (!flowNearness.empty()) {
                const Judgement f = judge(flowNearness, truth, map.width, map.height);
                score.flow[0].add(f.rank);
                score.flow[1].add(f.ordering);
            }
            if (!previousOurs.empty() && previousOurs.size() == ours.size()) {
                double change = 0, truthChange = 0;
                int cells = 0;
                for (std::size_t k = 0; k < ours.size(); ++k) {
                    if (std::isnan(levels[k]) || std::isnan(previousLevels[k])) continue;
                    change += std::abs(ours[k] - previousOurs[k]);
                    truthChange += std::abs(levels[k] - previousLevels[k]);
                    ++cells;
                }
                if (cells > 0) {
                    score.change.add(100.0 * change / (255.0 * cells));
                    score.truthChange.add(100.0 * truthChange / (255.0 * cells));
                }
            }
            previousOurs = ours;
            previousLevels = levels;
        }
    }
    dump(options, scene.name + (kind == Clip::Truck ? "-truck" : "-forward"), picture, map, truth);
    return score;
}

// One table of the report: a line per scene as it is scored, then the means per dataset
// year and over all scenes (what could not be measured, shown as "-", left out).
class ScoreTable {
public:
    struct Column {
        int gap;  // spaces before the column
        int width;
        int decimals;
    };

    explicit ScoreTable(std::vector<Column> columns) : columns_(std::move(columns)) {}

    void add(const StereoScene& scene, const std::vector<double>& values) {
        std::printf("%-12s %4d%s\n", scene.name.c_str(), scene.year, cells(values).c_str());
        std::fflush(stdout);
        years_.push_back(scene.year);
        rows_.push_back(values);
    }

    void printMeans() const {
        std::vector<int> years = years_;
        std::sort(years.begin(), years.end());
        years.erase(std::unique(years.begin(), years.end()), years.end());
        if (years.size() > 1)
            for (const int year : years) printMean([year](int y) { return y == year; }, "mean " + std::to_string(year));
        printMean([](int) { return true; }, "mean, all");
    }

private:
    std::string cells(const std::vector<double>& values) const {
        std::string text;
        for (std::size_t k = 0; k < columns_.size() && k < values.size(); ++k) {
            char cell[48];
            const Column& c = columns_[k];
            if (std::isnan(values[k]))
                std::snprintf(cell, sizeof cell, "%*s%*s", c.gap, "", c.width, "-");
            else
                std::snprintf(cell, sizeof cell, "%*s%*.*f", c.gap, "", c.width, c.decimals, values[k]);
            text += cell;
        }
        return text;
    }

    template <typename Pick>
    void printMean(Pick pick, const std::string& label) const {
        std::vector<Mean> means(columns_.size());
        int scenes = 0;
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            if (!pick(years_[r])) continue;
            ++scenes;
            for (std::size_t k = 0; k < means.size() && k < rows_[r].size(); ++k) means[k].add(rows_[r][k]);
        }
        std::vector<double> values;
        for (const Mean& m : means) values.push_back(m.value());
        const std::string name = label + " (" + std::to_string(scenes) + ")";
        std::printf("%-17s%s\n", name.c_str(), cells(values).c_str());
    }

    std::vector<Column> columns_;
    std::vector<int> years_;
    std::vector<std::vector<double>> rows_;
};

void printClipTable(const char* title, const std::vector<StereoScene>& scenes, Clip kind,
                    const RealSceneBenchOptions& options) {
    std::printf("\n%s\n", title);
    std::printf("%-17s   %-24s   %-24s   %-14s\n", "", "rank correlation", "ordering", "flicker %");
    std::printf("%-12s %4s   %8s%8s%8s   %8s%8s%8s   %7s%7s\n", "scene", "year", "ours", "grad", "DIS", "ours", "grad",
                "DIS", "ours", "truth");
    ScoreTable table({{3, 8, 3}, {0, 8, 3}, {0, 8, 3}, {3, 8, 3}, {0, 8, 3}, {0, 8, 3}, {3, 7, 2}, {0, 7, 2}});
    for (const StereoScene& scene : scenes) {
        const ClipScore s = scoreClip(scene, kind, options);
        table.add(scene, {s.ours[0].value(), s.gradient[0].value(), s.flow[0].value(), s.ours[1].value(),
                          s.gradient[1].value(), s.flow[1].value(), s.change.value(), s.truthChange.value()});
    }
    table.printMeans();
}

void printPhotographTable(const std::vector<StereoScene>& scenes, const RealSceneBenchOptions& options) {
    std::printf("\nphotographs, each fed %d times as a still shot\n", kStillRepeats);
    std::printf("%-17s   %-24s   %-24s   %7s\n", "", "rank correlation", "ordering", "");
    std::printf("%-12s %4s   %8s%8s%8s   %8s%8s%8s   %7s\n", "scene", "year", "ours", "grad", "rows", "ours", "grad",
                "rows", "pairs");
    ScoreTable photos({{3, 8, 3}, {0, 8, 3}, {0, 8, 3}, {3, 8, 3}, {0, 8, 3}, {0, 8, 3}, {3, 7, 0}});
    for (const StereoScene& scene : scenes) {
        const PhotoScore s = scorePhotograph(scene, options);
        photos.add(scene, {s.ours.rank, s.gradient.rank, s.rowCeiling.rank, s.ours.ordering, s.gradient.ordering,
                           s.rowCeiling.ordering, static_cast<double>(s.ours.pairs)});
    }
    photos.printMeans();
}

}  // namespace

bool runRealSceneBench(const RealSceneBenchOptions& options) {
    std::vector<StereoScene> scenes;
    std::vector<std::string> skipped;
    for (const auto& folder : sceneFoldersIn(options.folder)) {
        StereoScene scene;
        std::string error;
        if (readStereoScene(folder, scene, error))
            scenes.push_back(std::move(scene));
        else
            skipped.push_back(error);
    }
    for (const std::string& line : skipped) std::printf("skipped %s\n", line.c_str());
    if (scenes.empty()) {
        std::fprintf(stderr, "depth_quality: no readable scene in %s (bench/fetch_stereo_data.sh DIR writes them)\n",
                     options.folder.string().c_str());
        return false;
    }
    std::stable_sort(scenes.begin(), scenes.end(),
                     [](const StereoScene& a, const StereoScene& b) { return a.year < b.year; });
    if (!options.dumpFolder.empty()) std::filesystem::create_directories(options.dumpFolder);

    std::printf("depth quality on %zu real photographs with measured depth (%s)\n", scenes.size(),
                options.folder.string().c_str());
    std::printf("rank correlation: Spearman's, with the true nearness on the depth map's grid (1: the same order)\n");
    std::printf("ordering: share of sample pairs across a true depth step put in the right order (0.5: chance)\n");
    std::printf("grad: lower in the picture is nearer; DIS: OpenCV's DIS optical flow magnitude (clips)\n");
    std::printf(
        "rows: a ceiling read off the truth, each row at its true mean nearness (about the best of any depth that\n"
        "      depends on the row alone)\n");

    if (options.photographs) printPhotographTable(scenes, options);
    char title[160];
    if (options.truck) {
        std::snprintf(title, sizeof title,
                      "truck clips: %d pictures, the camera sliding sideways by the pair's baseline; scored after %d",
                      kClipPictures, kWarmUp);
        printClipTable(title, scenes, Clip::Truck, options);
    }
    if (options.forward) {
        std::snprintf(title, sizeof title,
                      "forward clips: %d pictures, the camera moving towards the scene; scored after %d", kClipPictures,
                      kWarmUp);
        printClipTable(title, scenes, Clip::Forward, options);
    }
    std::printf("\n");
    return true;
}

}  // namespace kalo::bench
