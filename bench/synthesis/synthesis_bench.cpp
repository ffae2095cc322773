// The view synthesis against a real second view: for each real stereo pair with measured
// disparity (Middlebury 2005 and 2006 scenes: the left view, the right view, and each one's
// disparity, as bench/fetch_stereo_data.sh writes them), the right view is synthesised from
// the left view and its true disparity by the synthesis's own warp and gap filling
// (depth/src/synthesis/view_warp.h), then compared with the real right view; and the left
// view from the right one likewise:
//   outside the gaps    PSNR and SSIM of the luma where the right view sees what the left
//                       view saw (the measure of the warp)
//   beside the gaps     PSNR within 3 pixels of a gap, outside it (an outline of the near
//                       object carried into the background shows here)
//   in the gaps         PSNR where the right view sees what the left view hid (the guess
//                       of the fill itself; no fill can know it)
// Both fills side by side in one run: the first one (the hole alone, mirrored from the
// column beside it) and today's (the background's edge column too, from clean background).
// Writes, per scene, a look at the worst edge of the right view (real right view, first
// fill, today's fill, enlarged) as a PPM into the folder given with --look.
//
//   kalo-synthesis-bench DIR [--look FOLDER]
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/depth_quality/portable_map.h"
#include "synthesis/view_sampler.h"
#include "synthesis/view_warp.h"

namespace {

namespace fs = std::filesystem;
using kalo::bench::FloatPlane;
using kalo::bench::RgbPicture;
using kalo::depth::GapFill;
using kalo::depth::kSubColumns;

constexpr int kBeside = 3;  // pixels beside a gap that count as its edge
constexpr int kSsimRadius = 3;

// One view made from the other.
struct Direction {
    const RgbPicture* from = nullptr;
    const RgbPicture* to = nullptr;
    bool leftView = false;           // the view made is the left one (made from the right)
    std::vector<float> disparity;    // of `from`, pixels; unknown filled from the background
    std::vector<std::uint8_t> seen;  // per pixel of `to`: 1 seen by `from`, 0 hidden, 2 unknown
};

struct Scene {
    std::string name;
    RgbPicture left, right;
    Direction rightFromLeft, leftFromRight;
};

bool keptOut(const std::string& name) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.rfind("aloe", 0) == 0 || lower.rfind("cones", 0) == 0 || lower.rfind("teddy", 0) == 0;
}

double sceneValue(const fs::path& folder, const std::string& key, double fallback) {
    std::ifstream in(folder / "scene.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string k;
        double v = 0;
        if (words >> k && k == key && words >> v) return v;
    }
    return fallback;
}

// Unknown disparity (0) takes the farther of the nearest known values on its row: what
// lies behind an unmeasured spot is most often the background beside it.
std::vector<float> filledDisparity(const FloatPlane& plane, double scale) {
    std::vector<float> d(plane.values.size());
    for (int y = 0; y < plane.height; ++y) {
        const float* in = plane.values.data() + static_cast<std::size_t>(y) * plane.width;
        float* out = d.data() + static_cast<std::size_t>(y) * plane.width;
        for (int x = 0; x < plane.width; ++x) {
            if (in[x] > 0) {
                out[x] = static_cast<float>(in[x] / scale);
                continue;
            }
            float leftKnown = -1, rightKnown = -1;
            for (int l = x - 1; l >= 0 && leftKnown < 0; --l)
                if (in[l] > 0) leftKnown = static_cast<float>(in[l] / scale);
            for (int r = x + 1; r < plane.width && rightKnown < 0; ++r)
                if (in[r] > 0) rightKnown = static_cast<float>(in[r] / scale);
            out[x] = leftKnown < 0    ? std::max(rightKnown, 0.0f)
                     : rightKnown < 0 ? leftKnown
                                      : std::min(leftKnown, rightKnown);
        }
    }
    return d;
}

// Which pixels of the view made `from` a view with disparity `fromRaw` sees, by the made
// view's own measured disparity `toRaw` (raw values, 0 unknown): a pixel is seen when its
// disparity leads to a pixel of the same disparity in `from`. `toward`: +1 when the made
// view's pixel x lies at x + d in `from` (the right view made from the left), -1 otherwise.
std::vector<std::uint8_t> seenPixels(const FloatPlane& fromRaw, const FloatPlane& toRaw, double scale, int toward) {
    const int w = toRaw.width, h = toRaw.height;
    std::vector<std::uint8_t> seen(static_cast<std::size_t>(w) * h, 2);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float raw = toRaw.values[static_cast<std::size_t>(y) * w + x];
            if (raw <= 0) continue;
            const double d = raw / scale;
            const int xf = static_cast<int>(std::lround(x + toward * d));
            if (xf < 0 || xf >= w) continue;  // outside the other view: not a gap of the fill's making
            const float rawFrom = fromRaw.values[static_cast<std::size_t>(y) * w + xf];
            seen[static_cast<std::size_t>(y) * w + x] = rawFrom > 0 && std::abs(rawFrom / scale - d) <= 1.0 ? 1 : 0;
        }
    }
    return seen;
}

bool loadScene(const fs::path& folder, Scene& scene, std::string& error) {
    scene.name = folder.filename().u8string();
    FloatPlane leftDisparity, rightDisparity;
    if (!kalo::bench::readPpm(folder / "left.ppm", scene.left, error) ||
        !kalo::bench::readPpm(folder / "right.ppm", scene.right, error) ||
        !kalo::bench::readPgm(folder / "disparity.pgm", leftDisparity, error) ||
        !kalo::bench::readPgm(folder / "right_disparity.pgm", rightDisparity, error))
        return false;
    const int w = scene.left.width, h = scene.left.height;
    if (scene.right.width != w || scene.right.height != h || leftDisparity.width != w || leftDisparity.height != h ||
        rightDisparity.width != w || rightDisparity.height != h) {
        error = "the views and disparities differ in size";
        return false;
    }
    const double scale = sceneValue(folder, "disparity_scale", 1);
    // A left-view point at x lies at x - d in the right view.
    scene.rightFromLeft = {&scene.left, &scene.right, false, filledDisparity(leftDisparity, scale),
                           seenPixels(leftDisparity, rightDisparity, scale, +1)};
    scene.leftFromRight = {&scene.right, &scene.left, true, filledDisparity(rightDisparity, scale),
                           seenPixels(rightDisparity, leftDisparity, scale, -1)};
    return true;
}

// One view from the other and its disparity, through the synthesis's own warp and fill, at
// full resolution.
RgbPicture synthesize(const Direction& direction, GapFill fill) {
    const RgbPicture& from = *direction.from;
    const int w = from.width, h = from.height;
    RgbPicture out{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3)};
    kalo::depth::SourceMapBuilder builder(fill);
    kalo::depth::ViewRowSampler sampler;
    std::vector<std::int32_t> shift(static_cast<std::size_t>(w)), map(static_cast<std::size_t>(w));
    std::vector<std::uint8_t> padded(static_cast<std::size_t>(w) + 4), sampled(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        const double toward = direction.leftView ? 1 : -1;  // the right view sees points further left
        for (int x = 0; x < w; ++x)
            shift[static_cast<std::size_t>(x)] = static_cast<std::int32_t>(
                std::lround(toward * direction.disparity[static_cast<std::size_t>(y) * w + x] * kSubColumns));
        builder.build(shift.data(), w, direction.leftView, map.data());
        sampler.prepare(map.data(), w);
        for (int c = 0; c < 3; ++c) {
            for (int x = 0; x < w; ++x)
                padded[static_cast<std::size_t>(x) + 2] = from.rgb[(static_cast<std::size_t>(y) * w + x) * 3 + c];
            padded[0] = padded[1] = padded[2];
            padded[static_cast<std::size_t>(w) + 2] = padded[static_cast<std::size_t>(w) + 3] =
                padded[static_cast<std::size_t>(w) + 1];
            sampler.sample(padded.data() + 2, sampled.data());
            for (int x = 0; x < w; ++x)
                out.rgb[(static_cast<std::size_t>(y) * w + x) * 3 + c] = sampled[static_cast<std::size_t>(x)];
        }
    }
    return out;
}

std::vector<double> lumaOf(const RgbPicture& picture) {
    std::vector<double> y(static_cast<std::size_t>(picture.width) * picture.height);
    for (std::size_t i = 0; i < y.size(); ++i)
        y[i] = 0.2126 * picture.rgb[3 * i] + 0.7152 * picture.rgb[3 * i + 1] + 0.0722 * picture.rgb[3 * i + 2];
    return y;
}

double psnr(double squaredError, double count) {
    if (count <= 0) return NAN;
    const double mse = squaredError / count;
    return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

struct Figures {
    double outsidePsnr = 0, outsideSsim = 0, besidePsnr = 0, insidePsnr = 0;
};

// SSIM of the luma in (2r+1)^2 windows, averaged over the pixels where `use` is set.
double meanSsim(const std::vector<double>& a, const std::vector<double>& b, int w, int h,
                const std::vector<bool>& use) {
    const double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
    double sum = 0;
    long count = 0;
    for (int y = kSsimRadius; y < h - kSsimRadius; ++y) {
        for (int x = kSsimRadius; x < w - kSsimRadius; ++x) {
            if (!use[static_cast<std::size_t>(y) * w + x]) continue;
            double ma = 0, mb = 0, aa = 0, bb = 0, ab = 0;
            const int n = (2 * kSsimRadius + 1) * (2 * kSsimRadius + 1);
            for (int v = -kSsimRadius; v <= kSsimRadius; ++v) {
                for (int u = -kSsimRadius; u <= kSsimRadius; ++u) {
                    const std::size_t i = static_cast<std::size_t>(y + v) * w + x + u;
                    ma += a[i];
                    mb += b[i];
                    aa += a[i] * a[i];
                    bb += b[i] * b[i];
                    ab += a[i] * b[i];
                }
            }
            ma /= n;
            mb /= n;
            const double va = aa / n - ma * ma, vb = bb / n - mb * mb, cov = ab / n - ma * mb;
            sum += (2 * ma * mb + c1) * (2 * cov + c2) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
            ++count;
        }
    }
    return count ? sum / static_cast<double>(count) : NAN;
}

Figures measure(const Direction& direction, const RgbPicture& synthesized) {
    const int w = synthesized.width, h = synthesized.height;
    const std::vector<std::uint8_t>& seen = direction.seen;
    const std::vector<double> truth = lumaOf(*direction.to), made = lumaOf(synthesized);
    std::vector<bool> outside(truth.size(), false), beside(truth.size(), false), inside(truth.size(), false);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            outside[i] = seen[i] == 1;
            inside[i] = seen[i] == 0;
            if (!outside[i]) continue;
            for (int u = std::max(x - kBeside, 0); u <= std::min(x + kBeside, w - 1) && !beside[i]; ++u)
                beside[i] = seen[static_cast<std::size_t>(y) * w + u] == 0;
        }
    }
    double e[3] = {0, 0, 0}, n[3] = {0, 0, 0};
    for (std::size_t i = 0; i < truth.size(); ++i) {
        const double d = (truth[i] - made[i]) * (truth[i] - made[i]);
        const bool in[3] = {outside[i], beside[i], inside[i]};
        for (int k = 0; k < 3; ++k)
            if (in[k]) e[k] += d, n[k] += 1;
    }
    return {psnr(e[0], n[0]), meanSsim(truth, made, w, h, outside), psnr(e[1], n[1]), psnr(e[2], n[2])};
}

// The 64 x 64 window holding the most gap pixels beside near edges, enlarged 4 times:
// real right view, the first fill, today's fill, side by side.
void writeLook(const fs::path& file, const Scene& scene, const RgbPicture& before, const RgbPicture& after) {
    constexpr int kSize = 64, kZoom = 4;
    const int w = scene.left.width, h = scene.left.height;
    int bestX = 0, bestY = 0, best = -1;
    for (int y0 = 0; y0 + kSize <= h; y0 += 8) {
        for (int x0 = 0; x0 + kSize <= w; x0 += 8) {
            int count = 0;
            for (int y = y0; y < y0 + kSize; ++y)
                for (int x = x0; x < x0 + kSize; ++x)
                    count += scene.rightFromLeft.seen[static_cast<std::size_t>(y) * w + x] == 0;
            if (count > best) best = count, bestX = x0, bestY = y0;
        }
    }
    const RgbPicture* panels[3] = {&scene.right, &before, &after};
    const int gap = 4;
    const int outW = 3 * kSize * kZoom + 2 * gap, outH = kSize * kZoom;
    std::ofstream out(file, std::ios::binary);
    out << "P6\n" << outW << " " << outH << "\n255\n";
    for (int y = 0; y < outH; ++y) {
        for (int x = 0; x < outW; ++x) {
            const int panel = x / (kSize * kZoom + gap);
            const int within = x - panel * (kSize * kZoom + gap);
            if (within >= kSize * kZoom) {
                out.put(static_cast<char>(255)).put(static_cast<char>(255)).put(static_cast<char>(255));
                continue;
            }
            const std::size_t i = (static_cast<std::size_t>(bestY + y / kZoom) * w + bestX + within / kZoom) * 3;
            for (int c = 0; c < 3; ++c) out.put(static_cast<char>(panels[panel]->rgb[i + c]));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kalo-synthesis-bench DIR [--look FOLDER]\n");
        return 2;
    }
    const fs::path root = argv[1];
    fs::path look;
    if (argc >= 4 && std::string(argv[2]) == "--look") look = argv[3];
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.is_directory() && fs::exists(entry.path() / "right.ppm")) folders.push_back(entry.path());
    std::sort(folders.begin(), folders.end());
    std::printf("Each view synthesised from the other and its measured disparity, against the real view\n");
    std::printf("(luma; first fill -> today's fill)\n\n");
    std::printf("%-16s %-24s %-22s %-22s %-22s\n", "scene, view made", "outside gaps: PSNR dB", "SSIM",
                "beside gaps: PSNR", "in gaps: PSNR");
    Figures sum[2];
    int scenes = 0;
    for (const fs::path& folder : folders) {
        if (keptOut(folder.filename().u8string())) {
            std::printf("%-16s skipped: held back as an independent check\n", folder.filename().u8string().c_str());
            continue;
        }
        Scene scene;
        std::string error;
        if (!loadScene(folder, scene, error)) {
            std::fprintf(stderr, "%s: %s\n", folder.u8string().c_str(), error.c_str());
            continue;
        }
        RgbPicture rightBefore, rightAfter;
        for (const Direction* direction : {&scene.rightFromLeft, &scene.leftFromRight}) {
            const RgbPicture before = synthesize(*direction, GapFill::Mirror);
            const RgbPicture after = synthesize(*direction, GapFill::BeyondTheEdge);
            const Figures f[2] = {measure(*direction, before), measure(*direction, after)};
            char cells[4][64];
            std::snprintf(cells[0], sizeof cells[0], "%.2f -> %.2f", f[0].outsidePsnr, f[1].outsidePsnr);
            std::snprintf(cells[1], sizeof cells[1], "%.4f -> %.4f", f[0].outsideSsim, f[1].outsideSsim);
            std::snprintf(cells[2], sizeof cells[2], "%.2f -> %.2f", f[0].besidePsnr, f[1].besidePsnr);
            std::snprintf(cells[3], sizeof cells[3], "%.2f -> %.2f", f[0].insidePsnr, f[1].insidePsnr);
            const std::string label = scene.name + (direction->leftView ? ", left" : ", right");
            std::printf("%-16s %-24s %-22s %-22s %-22s\n", label.c_str(), cells[0], cells[1], cells[2], cells[3]);
            for (int k = 0; k < 2; ++k) {
                sum[k].outsidePsnr += f[k].outsidePsnr;
                sum[k].outsideSsim += f[k].outsideSsim;
                sum[k].besidePsnr += f[k].besidePsnr;
                sum[k].insidePsnr += f[k].insidePsnr;
            }
            ++scenes;
            if (!direction->leftView) rightBefore = before, rightAfter = after;
        }
        if (!look.empty()) {
            fs::create_directories(look);
            writeLook(look / (scene.name + "_edge.ppm"), scene, rightBefore, rightAfter);
        }
    }
    if (scenes == 0) {
        std::fprintf(stderr, "no scene with right.ppm and right_disparity.pgm in %s\n", root.u8string().c_str());
        return 1;
    }
    std::printf("%-16s %.2f -> %.2f           %.4f -> %.4f       %.2f -> %.2f         %.2f -> %.2f\n", "mean",
                sum[0].outsidePsnr / scenes, sum[1].outsidePsnr / scenes, sum[0].outsideSsim / scenes,
                sum[1].outsideSsim / scenes, sum[0].besidePsnr / scenes, sum[1].besidePsnr / scenes,
                sum[0].insidePsnr / scenes, sum[1].insidePsnr / scenes);
    return 0;
}
