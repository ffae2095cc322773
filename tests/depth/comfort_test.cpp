// Comfort: the parallax a named screen allows, the screen plane kept on the subject, the
// floating window at the frame's sides, and the strength chosen per shot.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "kalo/depth/synthesizer.h"
#include "people/people_finder.h"
#include "synthesis/parallax_plan.h"
#include "tests/depth/test_picture.h"

namespace kalo::depth {
namespace {

using test::boxDepth;
using test::Picture;

DepthFilterOptions parsed(const std::string& text) {
    DepthFilterOptions options;
    std::string error;
    EXPECT_TRUE(parseDepthFilterOptions(text, options, error)) << text << ": " << error;
    return options;
}

// Depth from `top` at the top row to `bottom` at the last, as a landscape runs to the horizon.
DepthMap rampDepth(int width, int height, int top, int bottom) {
    DepthMap depth = boxDepth(width, height, 0, 0, 0, 0, 0, 0);
    for (int y = 0; y < depth.height; ++y)
        std::fill_n(depth.values.begin() + static_cast<std::ptrdiff_t>(y) * depth.width, depth.width,
                    static_cast<std::uint8_t>(top + (bottom - top) * y / std::max(depth.height - 1, 1)));
    return depth;
}

// Both full views (sbs_full) of `source` with `depth`.
Picture fullViews(const DepthFilterOptions& options, const Picture& source, const DepthMap& depth) {
    DepthFilterOptions full = options;
    full.outputMode = OutputMode::SideBySideFull;
    Picture out(2 * source.width, source.height, 0, 0, 0);
    Yuv420Target target = out.target();
    createStereoSynthesizer(full, source.width, source.height)->synthesize(source.view(), depth, target);
    return out;
}

// The shift (pixels) that best maps the source's columns [x0, x1) of row y onto a view.
int viewShift(const Picture& source, const Picture& out, int y, int x0, int x1, bool rightView) {
    const int offset = rightView ? source.width : 0;
    long best = LONG_MAX;
    int bestShift = 0;
    for (int d = -60; d <= 60; ++d) {
        long sad = 0;
        for (int x = x0; x < x1; ++x)
            sad += std::abs(out.luma(std::clamp(x + d, 0, source.width - 1) + offset, y) - source.luma(x, y));
        if (sad < best) {
            best = sad;
            bestShift = d;
        }
    }
    return bestShift;
}

// The farthest point's uncrossed parallax, measured in the views, stays within the eyes'
// separation on the named screen (63 mm / screen width x picture width), and the plain dl
// keeps its meaning without one. Everything behind the screen (convergence=0) so the far
// side takes the whole dl.
TEST(Comfort, FarParallaxNeverExceedsTheEyesSeparationOnTheScreen) {
    const int w = 960;
    const int h = 120;
    Picture source(w, h);
    test::paintTexture(source, 0, 0, w, h, 120, 70, 3, 21);
    struct Case {
        const char* options;
        double screenWidthMm;  // 0: none
        double expectedPixels;
    };
    const double fullDl = 25 / 1000.0 * w;  // 24 px
    const Case cases[] = {
        {"dl=25:convergence=0", 0, fullDl},                        // dl as it always was
        {"dl=25:convergence=0:screen=55", 1217.7, fullDl},         // 55-inch: within its budget
        {"dl=25:convergence=0:screen=4m", 4000, 63.0 / 4000 * w},  // 4 m: held to 63 mm
        {"dl=60:convergence=0:screen=3m", 3000, 63.0 / 3000 * w},  // held to 63 mm
        {"dl=60:convergence=0:screen=55", 1217.7, 0.0326 * w},     // 1 degree of vergence first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const Picture out = fullViews(parsed(c.options), source, boxDepth(w, h, 0, 0, 0, 0, 0, 0));
        const int margin = w / 8;
        const int left = viewShift(source, out, h / 2, margin, w - margin, false);
        const int right = viewShift(source, out, h / 2, margin, w - margin, true);
        const int uncrossed = right - left;
        EXPECT_NEAR(uncrossed, c.expectedPixels, 2.0);
        if (c.screenWidthMm > 0) {
            EXPECT_LE(uncrossed, 63.0 / c.screenWidthMm * w + 1.0);
        }
    }
}

// Whatever the strength and the screen plane, every depth a picture holds is mapped within
// the screen's budget: behind never beyond the separation, in front within 1 degree; also
// when a shallower picture before it let the strength grow.
TEST(Comfort, EveryPlaneAndStrengthStaysWithinTheScreensBudget) {
    const int w = 640;
    const int h = 360;
    Picture picture(w, h);
    for (const char* screen : {"screen=55", "screen=4m", "screen=4m:distance=2", "screen=24:distance=0.6"}) {
        for (const char* plane : {"convergence=0", "convergence=0.333", "convergence=1", "convergence=auto"}) {
            for (const char* strength : {"dl=25", "dl=100", "dl=auto"}) {
                const std::string text = std::string(screen) + ":" + plane + ":" + strength;
                SCOPED_TRACE(text);
                const DepthFilterOptions options = parsed(text);
                const ComfortBudget budget = screenBudget(options.screenWidthMm, options.viewingDistanceMm);
                EXPECT_LE(budget.farthest, kEyeSeparationMm / options.screenWidthMm + 1e-12);
                ParallaxPlanner planner(options);
                for (const DepthMap& depth : {rampDepth(w, h, 0, 255), rampDepth(w, h, 60, 200),
                                              boxDepth(w, h, 0, 255, w / 3, h / 3, w * 2 / 3, h)}) {
                    const ParallaxMapping m = planner.plan(picture.view(), depth).mapping;
                    const auto [farthest, nearest] = std::minmax_element(depth.values.begin(), depth.values.end());
                    EXPECT_LE(-parallaxOf(m, *farthest), budget.farthest + 1e-9);
                    EXPECT_LE(parallaxOf(m, *nearest), budget.nearest + 1e-9);
                    EXPECT_GT(m.range, 0.0);
                }
            }
        }
    }
}

// convergence=auto puts the face the people finder found on the screen (the person stands
// right of centre, so the centre alone would not), keeps it there through the shot, and
// goes to the next shot's subject at once at the cut.
TEST(Comfort, AutoConvergenceKeepsTheFaceOnTheScreenAndMovesAtACut) {
    const int w = 640;
    const int h = 360;
    DepthFilterOptions options = parsed("dl=25");
    options.faceModel = KALO_TEST_FACE_MODEL;
    auto estimator = createClassicalEstimator(options, w, h);
    ParallaxPlanner planner(options);
    DepthMap depth;
    int lastScreen = -1;
    bool faceSeen = false;
    for (int frame = 0; frame < 2 * PeopleFinder::picturesPerSearch() + 6; ++frame) {
        Picture picture(w, h);
        test::paintBlocks(picture, 0, 0, w, h, 140, 60, 8, 5, frame);
        test::paintColour(picture, 0, 0, w, h, 140, 120);
        const test::Person person = test::drawPerson(picture, w * 7 / 10 + frame, h * 2 / 5, h / 4);
        test::paintColour(picture, person.faceX0, person.faceY0, person.faceX1, person.faceY1, 115, 145);
        estimator->estimate(picture.view(), depth);
        const ParallaxMapping m = planner.plan(picture.view(), depth).mapping;
        lastScreen = m.screenDepth;
        if (depth.faces.empty()) continue;
        faceSeen = true;
        const int inset = (person.faceX1 - person.faceX0) / 5;
        const double face = test::meanDepth(depth, w, h, person.faceX0 + inset, person.faceY0 + inset,
                                            person.faceX1 - inset, person.faceY1 - inset);
        const double facePixels = parallaxOf(m, face) * w;
        EXPECT_NEAR(facePixels, 0.0, 1.5)
            << "picture " << frame << ": face at depth " << face << ", screen " << m.screenDepth;
        EXPECT_LE(facePixels, 0.5) << "the face stands in front of the screen";
    }
    EXPECT_TRUE(faceSeen) << "the people finder found no face";

    // Another shot: a wide, deep view with nothing near in the centre.
    Picture landscape(w, h);
    test::paintTexture(landscape, 0, 0, w, h, 100, 40, 6, 9);
    DepthMap deep = rampDepth(w, h, 0, 120);
    deep.sceneCut = true;
    const int atCut = planner.plan(landscape.view(), deep).mapping.screenDepth;
    EXPECT_LT(atCut, lastScreen - 40) << "the plane did not follow the cut";
    deep.sceneCut = false;
    const int after = planner.plan(landscape.view(), deep).mapping.screenDepth;
    EXPECT_EQ(after, atCut) << "a steady shot moves the plane";
}

// Within a shot the plane follows a subject that moves in depth slowly, not in one jump.
TEST(Comfort, AutoConvergenceMovesSlowlyWithinAShot) {
    const int w = 320;
    const int h = 180;
    Picture picture(w, h);
    ParallaxPlanner planner(parsed("dl=25"));
    const int first =
        planner.plan(picture.view(), boxDepth(w, h, 40, 200, w / 4, h / 4, w * 3 / 4, h)).mapping.screenDepth;
    DepthMap nearer = boxDepth(w, h, 40, 250, w / 4, h / 4, w * 3 / 4, h);
    int previous = first;
    for (int frame = 0; frame < 10; ++frame) {
        const int now = planner.plan(picture.view(), nearer).mapping.screenDepth;
        EXPECT_LE(std::abs(now - previous), 1) << "picture " << frame;
        EXPECT_GE(now, previous);
        previous = now;
    }
    EXPECT_GT(previous, first) << "the plane does not follow at all";
    nearer.sceneCut = true;
    EXPECT_GE(planner.plan(picture.view(), nearer).mapping.screenDepth, 250) << "a cut goes there at once";
}

// A near object cut by the left (or right) side of the frame gets a black band down that
// side of the left (or right) view as wide as its parallax; window=0 and an object away
// from the sides get none.
TEST(Comfort, FloatingWindowAtTheSideANearObjectTouches) {
    const int w = 640;
    const int h = 120;
    Picture source(w, h);
    test::paintTexture(source, 0, 0, w, h, 130, 60, 3, 31);
    struct Case {
        const char* options;
        int x0, x1;     // the near object's columns
        bool leftBand;  // where a band is expected
        bool rightBand;
    };
    const Case cases[] = {
        {"dl=50:convergence=0.333", 0, w / 6, true, false},
        {"dl=50:convergence=0.333", w - w / 6, w, false, true},
        {"dl=50:convergence=0.333:window=0", 0, w / 6, false, false},
        {"dl=50:convergence=0.333", w / 3, w * 2 / 3, false, false},
    };
    // The near object's crossed parallax: dl=50 over the 85 steps in front of the plane.
    const double crossed = 0.05 * w * (255 - kScreenPlaneDepth) / 255.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.options << ", object at " << c.x0 << ".." << c.x1);
        const Picture out = fullViews(parsed(c.options), source, boxDepth(w, h, 100, 255, c.x0, 0, c.x1, h));
        // Black columns from the side inwards, on every row.
        auto blackRun = [&](int view, bool fromLeft) {
            int run = 0;
            for (int k = 0; k < w; ++k) {
                const int x = (fromLeft ? k : w - 1 - k) + view * w;
                bool black = true;
                for (int y = 0; y < h && black; ++y) black = out.luma(x, y) == 16;
                if (!black) break;
                ++run;
            }
            return run;
        };
        const int leftOfLeft = blackRun(0, true);
        const int rightOfRight = blackRun(1, false);
        if (c.leftBand)
            EXPECT_NEAR(leftOfLeft, crossed, 2.0);
        else
            EXPECT_EQ(leftOfLeft, 0);
        if (c.rightBand)
            EXPECT_NEAR(rightOfRight, crossed, 2.0);
        else
            EXPECT_EQ(rightOfRight, 0);
        EXPECT_EQ(blackRun(1, true), 0) << "the right view's left side is the screen's edge";
        EXPECT_EQ(blackRun(0, false), 0) << "the left view's right side is the screen's edge";
    }
}

// dl=auto: a flat close-up gets more strength than a deep landscape, and each keeps its
// strength through its shot while its depth wobbles; a cut decides again.
TEST(Comfort, AutoStrengthIsPerShot) {
    const int w = 320;
    const int h = 180;
    Picture picture(w, h);
    ParallaxPlanner planner(parsed("dl=auto"));
    auto shot = [&](int top, int bottom) {
        double strength = -1;
        for (int frame = 0; frame < 8; ++frame) {
            DepthMap depth = rampDepth(w, h, top + frame % 3, bottom - frame % 2);
            depth.sceneCut = frame == 0;
            const double now = planner.plan(picture.view(), depth).mapping.range;
            if (frame > 0) {
                EXPECT_DOUBLE_EQ(now, strength) << "picture " << frame << " of the shot";
            }
            strength = now;
        }
        return strength;
    };
    const double flat = shot(110, 160);
    const double deep = shot(0, 255);
    const double flatAgain = shot(110, 160);
    EXPECT_GT(flat, deep * 1.5) << "flat " << flat << ", deep " << deep;
    EXPECT_DOUBLE_EQ(flat, flatAgain);
    EXPECT_LE(flat, kMostAutoStrength / 1000.0);
    EXPECT_GT(deep, 0.01);
}

}  // namespace
}  // namespace kalo::depth
