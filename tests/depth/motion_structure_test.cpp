// Depth from the camera's motion, on a ray-cast scene with exact depth: a sideways move ranks
// the scene by its parallax and keeps that structure when the camera stops; a pure pan claims
// no parallax; a walker before a still camera takes no depth from its speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kalo/depth/estimator.h"
#include "motion/motion_structure.h"
#include "tests/depth/moving_scene.h"
#include "tests/depth/test_picture.h"

namespace kalo::depth {
namespace {

using test::renderScene;
using test::SceneCamera;

constexpr int kWorkWidth = 216;
constexpr int kWorkHeight = 120;

FloatPlane lumaOf(const test::RenderedView& view) {
    FloatPlane plane;
    plane.resize(view.width, view.height);
    plane.values = view.luma;
    return plane;
}

double structureAgreement(const MotionStructure& structure, const test::RenderedView& truth) {
    return test::rankCorrelation(structure.nearness().values, truth.nearness);
}

test::Picture pictureOf(const test::RenderedView& view) {
    test::Picture picture(view.width, view.height);
    for (std::size_t i = 0; i < view.luma.size(); ++i)
        picture.y[i] = static_cast<std::uint8_t>(std::clamp(view.luma[i], 16.0f, 235.0f));
    return picture;
}

// The estimator's depth map against the truth at the same samples (the map is at half size).
double estimateAgreement(const DepthMap& depth, const test::RenderedView& truth) {
    std::vector<float> ours, exact;
    for (int y = 0; y < depth.height; ++y) {
        for (int x = 0; x < depth.width; ++x) {
            ours.push_back(depth.values[static_cast<std::size_t>(y) * depth.width + x]);
            exact.push_back(truth.nearness[static_cast<std::size_t>(std::min(2 * y, truth.height - 1)) * truth.width +
                                           std::min(2 * x, truth.width - 1)]);
        }
    }
    return test::rankCorrelation(ours, exact);
}

TEST(MotionStructure, ASidewaysMoveRanksTheSceneByItsParallaxAndKeepsItWhenTheCameraStops) {
    const test::MovingScene scene = test::standardMovingScene();
    const WorkRect rect{0, 0, kWorkWidth, kWorkHeight};
    for (const double step : {0.04, -0.04}) {  // to the right and to the left
        SCOPED_TRACE(step);
        MotionStructure structure;
        FloatPlane flat;
        flat.resize(kWorkWidth, kWorkHeight);
        SceneCamera camera;
        test::RenderedView view;
        for (int frame = 0; frame < 10; ++frame) {
            camera.x = frame * step;
            view = renderScene(scene, camera, kWorkWidth, kWorkHeight);
            structure.measure(lumaOf(view), flat, rect, frame == 0);
            if (frame > 4) {
                EXPECT_GT(structure.parallax(), 0.0f) << "picture " << frame;
            }
        }
        EXPECT_GT(structureAgreement(structure, view), 0.9);
        for (int frame = 0; frame < 30; ++frame) structure.measure(lumaOf(view), flat, rect, false);
        EXPECT_EQ(structure.parallax(), 0.0f);
        EXPECT_GT(structureAgreement(structure, view), 0.9) << "after the camera stopped";
    }
}

TEST(MotionStructure, APurePanShowsNoParallax) {
    const test::MovingScene scene = test::standardMovingScene();
    MotionStructure structure;
    FloatPlane flat;
    flat.resize(kWorkWidth, kWorkHeight);
    for (int frame = 0; frame < 12; ++frame) {
        SceneCamera camera;
        camera.yaw = frame * 0.012;  // about 2.5 samples a picture
        const test::RenderedView view = renderScene(scene, camera, kWorkWidth, kWorkHeight);
        structure.measure(lumaOf(view), flat, {0, 0, kWorkWidth, kWorkHeight}, frame == 0);
        EXPECT_EQ(structure.parallax(), 0.0f) << "picture " << frame;
        ASSERT_TRUE(frame == 0 || structure.cameraMotion().fitted);
    }
    EXPECT_LT(*std::max_element(structure.confidence().values.begin(), structure.confidence().values.end()), 0.05f);
}

// A plaza seen from above by a still camera: a pale, faintly patterned floor and a crowd
// walking up and down the picture over it. Their motion lasts and keeps to one line, as a
// slide's parallax does, but it bears no relation to the scene's layout (which the reference,
// lower is nearer, gives), so no structure is trusted from it.
TEST(MotionStructure, ACrowdWalkingBeforeAStillCameraIsNotTakenForParallax) {
    struct Walker {
        float x, y, step;  // top left, in samples; step: down the picture each picture
    };
    std::vector<Walker> walkers;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 14; ++column)
            walkers.push_back({4.0f + 15.0f * static_cast<float>(column), 8.0f + 38.0f * static_cast<float>(row),
                               column % 2 ? 0.45f : -0.35f});
    constexpr float kWalkerWidth = 9;
    constexpr float kWalkerHeight = 20;
    const auto pattern = [](float u, float v, float phase) {
        return std::sin(0.9f * u + 1.3f * v + phase) + std::sin(1.7f * u - 0.6f * v + 2.0f * phase);
    };
    FloatPlane lowerIsNearer;
    lowerIsNearer.resize(kWorkWidth, kWorkHeight);
    for (int y = 0; y < kWorkHeight; ++y)
        std::fill_n(lowerIsNearer.row(y), kWorkWidth, static_cast<float>(y) / (kWorkHeight - 1));
    MotionStructure structure;
    FloatPlane luma;
    luma.resize(kWorkWidth, kWorkHeight);
    double trusted = 0;
    for (int frame = 0; frame < 30; ++frame) {
        for (int y = 0; y < kWorkHeight; ++y) {
            for (int x = 0; x < kWorkWidth; ++x) {
                float value = 200.0f + 3.0f * pattern(static_cast<float>(x), static_cast<float>(y), 0.0f);
                for (std::size_t k = 0; k < walkers.size(); ++k) {
                    const float u = static_cast<float>(x) - walkers[k].x;
                    const float v = static_cast<float>(y) - (walkers[k].y + frame * walkers[k].step);
                    if (u >= 0 && u < kWalkerWidth && v >= 0 && v < kWalkerHeight)
                        value = 70.0f + 30.0f * pattern(u, v, static_cast<float>(k));
                }
                luma.row(y)[x] = value;
            }
        }
        structure.measure(luma, lowerIsNearer, {0, 0, kWorkWidth, kWorkHeight}, frame == 0);
        if (frame >= 15)
            trusted = std::max<double>(
                trusted, *std::max_element(structure.confidence().values.begin(), structure.confidence().values.end()));
    }
    EXPECT_LT(trusted, 0.2);
}

// A title laid over a sideways move holds still on the screen: against the camera's motion it
// reads as farther than the farthest wall, so the picture's own text would sink behind the
// scene it is written over. It is not taken for parallax; the scene round it still is.
TEST(MotionStructure, ATitleHeldStillOverASidewaysMoveIsNotTakenForParallax) {
    const test::MovingScene scene = test::standardMovingScene();
    // Bold letters: white blocks with a dark bar across, the scene showing between them.
    constexpr int kTitleLeft = 60, kTitleTop = 22, kLetters = 8, kLetterWidth = 10, kLetterHeight = 20, kGap = 3;
    const auto letterValue = [&](int x, int y) -> float {  // 0: not on a letter
        const int u = x - kTitleLeft;
        const int v = y - kTitleTop;
        if (u < 0 || v < 0 || v >= kLetterHeight || u >= kLetters * (kLetterWidth + kGap)) return 0.0f;
        if (u % (kLetterWidth + kGap) >= kLetterWidth) return 0.0f;
        return v >= 8 && v < 11 ? 40.0f : 235.0f;
    };
    MotionStructure structure;
    FloatPlane flat;
    flat.resize(kWorkWidth, kWorkHeight);
    for (int frame = 0; frame < 24; ++frame) {
        SceneCamera camera;
        camera.x = frame * 0.04;
        FloatPlane luma = lumaOf(renderScene(scene, camera, kWorkWidth, kWorkHeight));
        for (int y = 0; y < kWorkHeight; ++y)
            for (int x = 0; x < kWorkWidth; ++x)
                if (const float value = letterValue(x, y); value > 0.0f) luma.row(y)[x] = value;
        structure.measure(luma, flat, {0, 0, kWorkWidth, kWorkHeight}, frame == 0);
    }
    double onTitle = 0, elsewhere = 0;
    int titleSamples = 0, otherSamples = 0;
    for (int y = 0; y < kWorkHeight; ++y) {
        for (int x = 0; x < kWorkWidth; ++x) {
            const float confidence = structure.confidence().row(y)[x];
            if (letterValue(x, y) > 0.0f) {
                onTitle += confidence;
                ++titleSamples;
            } else if (y > kTitleTop + kLetterHeight + 8) {
                elsewhere += confidence;
                ++otherSamples;
            }
        }
    }
    EXPECT_GT(elsewhere / otherSamples, 0.8) << "the slide's parallax below the title";
    EXPECT_LT(onTitle / titleSamples, 0.3) << "the title";
}

// Through the whole estimator at a film's shape: depth follows the move's parallax well beyond
// what the single picture gives.
TEST(DepthEstimation, ASidewaysCameraMoveGivesTheSceneItsMeasuredDepth) {
    const int w = 640;
    const int h = 360;
    const test::MovingScene scene = test::standardMovingScene();
    auto estimator = createClassicalEstimator(DepthFilterOptions{}, w, h);
    DepthMap depth;
    test::RenderedView view;
    double still = 0;
    for (int frame = 0; frame < 14; ++frame) {
        SceneCamera camera;
        camera.x = frame * 0.05;
        view = renderScene(scene, camera, w, h);
        estimator->estimate(pictureOf(view).view(), depth);
        if (frame == 0) still = estimateAgreement(depth, view);
    }
    const double moving = estimateAgreement(depth, view);
    EXPECT_GT(moving, 0.9) << "the first picture alone: " << still;
}

// A person-sized box walks across a still scene at mid-distance: its speed says nothing of its
// depth, and it stands no nearer than the ground before its feet.
TEST(DepthEstimation, AWalkerBeforeAStillCameraIsNoNearerThanTheGroundBeforeIt) {
    const int w = 640;
    const int h = 360;
    auto estimator = createClassicalEstimator(DepthFilterOptions{}, w, h);
    DepthMap depth;
    test::MovingScene scene = test::standardMovingScene();
    scene.boxes.push_back({-2.0, 7.0, 0.5, 1.75, 21});
    test::RenderedView view;
    for (int frame = 0; frame < 16; ++frame) {
        scene.boxes.back().x = -2.0 + frame * 0.12;
        view = renderScene(scene, SceneCamera{}, w, h);
        estimator->estimate(pictureOf(view).view(), depth);
    }
    const auto [x0, y0, x1, y1] = test::boxOnScreen(scene.boxes.back(), SceneCamera{}, w, h);
    const int inset = (x1 - x0) / 5;
    const double walker = test::meanDepth(depth, w, h, x0 + inset, y0 + inset, x1 - inset, y1 - inset);
    const double groundBefore = test::meanDepth(depth, w, h, x0, y1 + (h - y1) / 3, x1, h);
    EXPECT_LE(walker, groundBefore + 8) << "walker " << walker << ", ground before its feet " << groundBefore;
}

}  // namespace
}  // namespace kalo::depth
