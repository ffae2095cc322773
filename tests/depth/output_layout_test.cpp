// The layouts of the `depth` filter's output: the size of each, every sample written, each
// view where the layout puts it, the anaglyph's colours, and the VR180 eye's screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "kalo/depth/synthesizer.h"
#include "synthesis/stereo_geometry.h"
#include "tests/depth/test_picture.h"

namespace kalo::depth {
namespace {

using test::boxDepth;
using test::Picture;

constexpr double kPi = 3.14159265358979323846;

Picture synthesize(OutputMode mode, const Picture& source, const DepthMap& depth, int strength, int fov = 90) {
    DepthFilterOptions options = test::onFixedScreenPlane();
    options.outputMode = mode;
    options.strength = strength;
    options.fieldOfView = fov;
    const PictureSize size = outputSizeOf(mode, source.width, source.height);
    Picture out(size.width, size.height, 0, 0, 0);  // 0 is never a picture value here
    Yuv420Target target = out.target();
    createStereoSynthesizer(options, source.width, source.height)->synthesize(source.view(), depth, target);
    return out;
}

struct Rgb {
    double r, g, b;  // 0..255
};

// BT.709, TV range.
void paintRgb(Picture& p, int x0, int y0, int x1, int y1, Rgb colour) {
    const double r = colour.r / 255.0;
    const double g = colour.g / 255.0;
    const double b = colour.b / 255.0;
    const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) p.luma(x, y) = static_cast<std::uint8_t>(std::lround(16 + 219 * luma));
    test::paintColour(p, x0, y0, x1, y1, static_cast<std::uint8_t>(std::lround(128 + 224 * (b - luma) / 1.8556)),
                      static_cast<std::uint8_t>(std::lround(128 + 224 * (r - luma) / 1.5748)));
}

Rgb rgbAt(Picture& p, int x, int y) {
    const double luma = (p.luma(x, y) - 16) / 219.0;
    const double cb = (p.cb(x / 2, y / 2) - 128) / 224.0;
    const double cr = (p.cr(x / 2, y / 2) - 128) / 224.0;
    const double r = luma + 1.5748 * cr;
    const double g = luma - 0.187324 * cb - 0.468124 * cr;
    const double b = luma + 1.8556 * cb;
    return {255 * r, 255 * g, 255 * b};
}

TEST(OutputLayouts, EveryLayoutFillsItsWholeSizeAtAnySize) {
    struct Case {
        OutputMode mode;
        int width, height;  // the output for a 64x36 picture
    };
    const Case cases[] = {
        {OutputMode::SideBySide, 64, 36},      {OutputMode::SideBySideFull, 128, 36},
        {OutputMode::TopBottom, 64, 36},       {OutputMode::TopBottomFull, 64, 72},
        {OutputMode::CrossEye, 64, 36},        {OutputMode::Anaglyph, 64, 36},
        {OutputMode::Vr180, 72, 36},           {OutputMode::DepthMap, 64, 36},
        {OutputMode::ColourAndDepth, 128, 36},
    };
    for (const Case& c : cases) {
        const PictureSize size = outputSizeOf(c.mode, 64, 36);
        EXPECT_EQ(size.width, c.width) << outputModeDescription(c.mode);
        EXPECT_EQ(size.height, c.height) << outputModeDescription(c.mode);
        if (c.mode == OutputMode::DepthMap) continue;  // rendered, not synthesised
        // One synthesizer through changing and odd sizes, as the pipeline holds it.
        DepthFilterOptions options = test::onFixedScreenPlane();
        options.outputMode = c.mode;
        options.strength = 100;
        auto synthesizer = createStereoSynthesizer(options, 64, 36);
        for (const auto& [w, h] : {std::pair{64, 36}, std::pair{2, 2}, std::pair{3, 5}, std::pair{17, 9},
                                   std::pair{333, 187}, std::pair{64, 36}}) {
            Picture source(w, h, 120, 110, 150);
            test::paintTexture(source, 0, 0, w, h, 120, 80, 2, 3);
            const PictureSize outSize = outputSizeOf(c.mode, w, h);
            Picture out(outSize.width, outSize.height, 0, 0, 0);
            Yuv420Target target = out.target();
            // Far at 1: the layouts that show the depth map show it as it is.
            synthesizer->synthesize(source.view(), boxDepth(w, h, 1, 255, w / 3, h / 4, w / 2, h * 3 / 4), target);
            SCOPED_TRACE(::testing::Message() << outputModeDescription(c.mode) << " " << w << "x" << h);
            EXPECT_EQ(std::count(out.y.begin(), out.y.end(), 0), 0);
            EXPECT_EQ(std::count(out.u.begin(), out.u.end(), 0), 0);
            EXPECT_EQ(std::count(out.v.begin(), out.v.end(), 0), 0);
        }
    }
}

// A bright near box on a flat far background: the left view shows it moved right by the
// view shift, the right view moved left, so each part of the output tells which view it
// shows by where the box's left edge lies.
TEST(OutputLayouts, EachViewLiesWhereTheLayoutPutsIt) {
    const int w = 320;
    const int h = 180;
    const int strength = 100;
    const int x0 = 120;
    const int y0 = 60;
    const int y1 = 120;
    Picture source(w, h, 60);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < 200; ++x) source.luma(x, y) = 220;
    const DepthMap depth = boxDepth(w, h, 0, 255, x0, y0, 200, y1);
    const double shift = strength / 1000.0 * w * (255 - kScreenPlaneDepth) / 255.0 / 2.0;
    const double leftEdge = x0 + shift;   // in the left view
    const double rightEdge = x0 - shift;  // in the right view

    struct Part {
        int x, y;         // where the view's picture starts in the output
        double squeeze;   // its columns per output column
        int row;          // the output row through the box's middle
        double expected;  // the box's left edge, in output columns from x
    };
    struct Case {
        OutputMode mode;
        Part first, second;  // the left half or top, the right half or bottom
    };
    const int mid = (y0 + y1) / 2;
    const Case cases[] = {
        {OutputMode::SideBySide, {0, 0, 2, mid, leftEdge / 2}, {w / 2, 0, 2, mid, rightEdge / 2}},
        {OutputMode::CrossEye, {0, 0, 2, mid, rightEdge / 2}, {w / 2, 0, 2, mid, leftEdge / 2}},
        {OutputMode::SideBySideFull, {0, 0, 1, mid, leftEdge}, {w, 0, 1, mid, rightEdge}},
        {OutputMode::TopBottom, {0, 0, 1, mid / 2, leftEdge}, {0, h / 2, 1, h / 2 + mid / 2, rightEdge}},
        {OutputMode::TopBottomFull, {0, 0, 1, mid, leftEdge}, {0, h, 1, h + mid, rightEdge}},
    };
    for (const Case& c : cases) {
        const Picture out = synthesize(c.mode, source, depth, strength);
        for (const Part& part : {c.first, c.second}) {
            // The first of four bright samples in a row (the warp may leave one blended
            // sample where the box uncovers background).
            const auto bright = [&](int x) {
                for (int i = 0; i < 4; ++i)
                    if (out.luma(part.x + x + i, part.row) < 140) return false;
                return true;
            };
            int edge = 0;
            while (edge < w / 2 && !bright(edge)) ++edge;
            EXPECT_NEAR(edge, part.expected, 1.0)
                << outputModeDescription(c.mode) << ", the part at " << part.x << "," << part.y;
        }
    }
}

TEST(OutputLayouts, AnaglyphShowsTheLeftViewInRedAndTheRightInCyan) {
    // Objects on the screen plane, the same in both views: Dubois' projection of their colour.
    {
        const int w = 320;
        const int h = 180;
        Picture source(w, h);
        paintRgb(source, 0, 0, w, h, {0, 0, 0});
        paintRgb(source, 40, 40, 120, 140, {255, 0, 0});
        paintRgb(source, 200, 40, 280, 140, {0, 255, 255});
        Picture out = synthesize(OutputMode::Anaglyph, source, DepthMap{}, 25);
        struct Case {
            const char* object;
            int x, y;
            Rgb expected;  // Dubois' matrices, left plus right, clipped
        };
        for (const Case& c : {Case{"red", 80, 90, {105.2, 86.3, 0}}, Case{"cyan", 240, 90, {149.8, 168.7, 255}},
                              Case{"black", 160, 20, {0, 0, 0}}}) {
            const Rgb got = rgbAt(out, c.x, c.y);
            EXPECT_NEAR(got.r, c.expected.r, 4.0) << c.object;
            EXPECT_NEAR(got.g, c.expected.g, 4.0) << c.object;
            EXPECT_NEAR(got.b, c.expected.b, 4.0) << c.object;
        }
    }
    // A near white box on black: beside its right edge only the left view shows it, beside
    // its left edge only the right view.
    {
        const int w = 640;
        const int h = 180;
        Picture source(w, h);
        paintRgb(source, 0, 0, w, h, {0, 0, 0});
        paintRgb(source, 240, 40, 400, 140, {255, 255, 255});
        const int strength = 100;
        Picture out = synthesize(OutputMode::Anaglyph, source, boxDepth(w, h, 0, 255, 240, 40, 400, 140), strength);
        const double shift = strength / 1000.0 * w * (255 - kScreenPlaneDepth) / 255.0 / 2.0;
        ASSERT_GT(shift, 8.0);
        struct Case {
            const char* where;
            int x;
            Rgb expected;
        };
        for (const Case& c : {Case{"left view only", 400, {255, 0, 0}}, Case{"right view only", 240, {0, 255, 255}},
                              Case{"both", 320, {255, 255, 255}}}) {
            const Rgb got = rgbAt(out, c.x, 90);
            EXPECT_NEAR(got.r, c.expected.r, 6.0) << c.where;
            EXPECT_NEAR(got.g, c.expected.g, 6.0) << c.where;
            EXPECT_NEAR(got.b, c.expected.b, 6.0) << c.where;
        }
    }
}

TEST(OutputLayouts, Vr180EyesShowThePictureOnAScreenAheadInBlack) {
    const int w = 320;
    const int h = 180;
    Picture source(w, h, 150);
    paintRgb(source, w / 2 - 20, h / 2 - 20, w / 2 + 20, h / 2 + 20, {255, 255, 0});  // the centre, yellow
    const int yellowLuma = source.luma(w / 2, h / 2);
    const int size = h;  // each eye is h x h
    for (int fov : {60, 90, 120}) {
        Picture out = synthesize(OutputMode::Vr180, source, DepthMap{}, 25, fov);
        ASSERT_EQ(out.width, 2 * size);
        ASSERT_EQ(out.height, size);
        SCOPED_TRACE(::testing::Message() << "fov " << fov);
        // Degrees from the eye's centre to the screen's edges, across and up.
        const double across = fov / 2.0;
        const double up = std::atan(std::tan(fov * kPi / 360.0) * h / w) * 180.0 / kPi;
        const int halfColumns = static_cast<int>(std::lround(size * across / 180.0));
        const int halfRows = static_cast<int>(std::lround(size * up / 180.0));
        for (int eye = 0; eye < 2; ++eye) {
            const int cx = eye * size + size / 2;
            const int cy = size / 2;
            EXPECT_NEAR(out.luma(cx, cy), yellowLuma, 6) << "eye " << eye << " centre";
            EXPECT_LT(rgbAt(out, cx, cy).b, 60) << "eye " << eye << " centre is yellow";
            // Inside the screen the picture, outside it black.
            for (const auto& [x, y, inside] :
                 {std::tuple{cx - halfColumns + 3, cy, true}, std::tuple{cx + halfColumns - 3, cy, true},
                  std::tuple{cx - halfColumns - 3, cy, false}, std::tuple{cx + halfColumns + 3, cy, false},
                  std::tuple{cx, cy - halfRows + 3, true}, std::tuple{cx, cy + halfRows - 3, true},
                  std::tuple{cx, cy - halfRows - 3, false}, std::tuple{cx, cy + halfRows + 3, false}}) {
                EXPECT_EQ(out.luma(x, y), inside ? 150 : 16) << "eye " << eye << " at " << x << "," << y;
            }
            for (const auto& [x, y] : {std::pair{eye * size, 0}, std::pair{eye * size + size - 1, size - 1}}) {
                EXPECT_EQ(out.luma(x, y), 16) << "corner " << x << "," << y;
                EXPECT_EQ(out.cb(x / 2, y / 2), 128) << "corner " << x << "," << y;
                EXPECT_EQ(out.cr(x / 2, y / 2), 128) << "corner " << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace kalo::depth
