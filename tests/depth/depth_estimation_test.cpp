// The classical estimator on scenes of known geometry: what is near comes out nearer, the
// depth holds still on a still shot, restarts at a cut, and bars stay at screen depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "kalo/depth/estimator.h"
#include "people/people_finder.h"
#include "synthesis/stereo_geometry.h"
#include "tests/depth/test_picture.h"

namespace kalo::depth {
namespace {

using test::Picture;

DepthFilterOptions withPrior(ScenePrior prior) {
    DepthFilterOptions options;
    options.scenePrior = prior;
    return options;
}

int maxDifference(const DepthMap& a, const DepthMap& b) {
    int worst = 0;
    for (std::size_t i = 0; i < a.values.size(); ++i) worst = std::max(worst, std::abs(a.values[i] - b.values[i]));
    return worst;
}

double meanDifference(const DepthMap& a, const DepthMap& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.values.size(); ++i) sum += std::abs(a.values[i] - b.values[i]);
    return sum / static_cast<double>(a.values.size());
}

TEST(DepthEstimation, NearObjectComesOutNearerThanTheBackgroundBesideIt) {
    struct Case {
        int width, height;
        ScenePrior prior;
    };
    const Case cases[] = {{640, 360, ScenePrior::Mixed},
                          {640, 360, ScenePrior::Portrait},
                          {640, 360, ScenePrior::Landscape},
                          {1920, 1080, ScenePrior::Mixed},
                          {333, 187, ScenePrior::Mixed}};
    for (const Case& c : cases) {
        auto estimator = createClassicalEstimator(withPrior(c.prior), c.width, c.height);
        DepthMap depth;
        test::Scene scene{};
        for (int frame = 0; frame < 4; ++frame) {  // the object moves a little
            Picture picture(c.width, c.height);
            scene = test::drawNearObjectScene(picture, c.width / 5 + frame * c.width / 200);
            estimator->estimate(picture.view(), depth);
        }
        ASSERT_EQ(depth.width, (c.width + 1) / 2);
        ASSERT_EQ(depth.height, (c.height + 1) / 2);
        const int inset = (scene.objectX1 - scene.objectX0) / 6;
        const double object = test::meanDepth(depth, c.width, c.height, scene.objectX0 + inset, scene.objectY0 + inset,
                                              scene.objectX1 - inset, scene.objectY1 - inset);
        // Background at the same heights, to the right of the object, and the top left.
        const double beside = test::meanDepth(depth, c.width, c.height, scene.objectX1 + c.width / 8,
                                              scene.objectY0 + inset, c.width - c.width / 20, scene.objectY1 - inset);
        const double above = test::meanDepth(depth, c.width, c.height, 0, 0, c.width / 3, c.height / 4);
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " prior " << static_cast<int>(c.prior)
                                          << " object " << object << " beside " << beside << " above " << above);
        EXPECT_GT(object - beside, 40.0);
        EXPECT_GT(object - above, 60.0);
    }
}

// Depth follows surfaces, not texture: a smooth object before a busy, high-contrast
// backdrop is still the nearer one, and the backdrop stays one flat surface.
TEST(DepthEstimation, ASmoothObjectStandsBeforeABusyBackdropThatStaysOneSurface) {
    for (const int w : {640, 1280}) {
        const int h = w * 9 / 16;
        Picture picture(w, h);
        // Sharp, high-contrast stripes, a few pixels apart.
        const int period = std::max(4, w / 120);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) picture.luma(x, y) = (x / (period / 2)) % 2 ? 210 : 40;
        const test::Scene object{w / 8, h * 2 / 5, w / 8 + w / 4, h * 9 / 10};
        test::paintTexture(picture, object.objectX0, object.objectY0, object.objectX1, object.objectY1, 140, 6, 40, 4);
        test::paintColour(picture, object.objectX0, object.objectY0, object.objectX1, object.objectY1, 110, 150);

        auto estimator = createClassicalEstimator(DepthFilterOptions{}, w, h);
        DepthMap depth;
        for (int frame = 0; frame < 3; ++frame) estimator->estimate(picture.view(), depth);
        const int inset = w / 40;
        const double smooth = test::meanDepth(depth, w, h, object.objectX0 + inset, object.objectY0 + inset,
                                              object.objectX1 - inset, object.objectY1 - inset);
        const double busyBeside = test::meanDepth(depth, w, h, object.objectX1 + inset, object.objectY0 + inset,
                                                  w * 3 / 5, object.objectY1 - inset);
        EXPECT_GT(smooth - busyBeside, 40.0)
            << w << "x" << h << ": smooth object " << smooth << ", busy backdrop beside it " << busyBeside;

        // The backdrop above the object: one surface, spread over little of the range.
        std::vector<int> backdrop;
        for (int y = 0; y < object.objectY0 / 2 - inset; ++y)
            for (int x = inset; x < depth.width * 3 / 5; ++x)
                backdrop.push_back(depth.values[static_cast<std::size_t>(y) * depth.width + x]);
        std::sort(backdrop.begin(), backdrop.end());
        const int spread = backdrop[backdrop.size() * 95 / 100] - backdrop[backdrop.size() * 5 / 100];
        EXPECT_LT(spread, 26) << w << "x" << h << ": a flat patterned backdrop is one depth, within 10 % of the range";
    }
}

// The camera moves sideways past three layers: a backdrop and two boards of the same size,
// texture and height, which only their speed tells apart. What outruns the others is nearer.
TEST(DepthEstimation, UnderASidewaysCameraMoveTheFasterLayerIsTheNearer) {
    const int w = 640;
    const int h = 360;
    const int top = h * 7 / 20;
    struct Board {
        int x0, speed;
        unsigned seed;
    };
    // Which board moves faster alternates, so neither its side nor its seed decides.
    for (const bool rightIsFaster : {true, false}) {
        const Board left{w / 10, rightIsFaster ? 2 : 6, 3};
        const Board right{w * 11 / 20, rightIsFaster ? 6 : 2, 4};
        const int boardWidth = w / 4;
        auto estimator = createClassicalEstimator(DepthFilterOptions{}, w, h);
        DepthMap depth;
        int shiftLeft = 0;
        int shiftRight = 0;
        for (int frame = 0; frame < 12; ++frame) {
            Picture picture(w, h);
            test::paintBlocks(picture, 0, 0, w, h, 160, 60, 8, 1, frame);  // the backdrop: 1 pixel a picture
            test::paintColour(picture, 0, 0, w, h, 150, 115);
            shiftLeft = frame * left.speed;
            shiftRight = frame * right.speed;
            for (const auto& [board, shift] : {std::pair{left, shiftLeft}, std::pair{right, shiftRight}}) {
                test::paintBlocks(picture, board.x0 + shift, top, board.x0 + shift + boardWidth, h, 90, 60, 6,
                                  board.seed, shift);
                test::paintColour(picture, board.x0 + shift, top, board.x0 + shift + boardWidth, h, 120, 140);
            }
            estimator->estimate(picture.view(), depth);
        }
        const int inset = w / 40;
        const auto boardDepth = [&](const Board& board, int shift) {
            return test::meanDepth(depth, w, h, board.x0 + shift + inset, top + inset,
                                   board.x0 + shift + boardWidth - inset, h - inset);
        };
        const double slow = rightIsFaster ? boardDepth(left, shiftLeft) : boardDepth(right, shiftRight);
        const double fast = rightIsFaster ? boardDepth(right, shiftRight) : boardDepth(left, shiftLeft);
        const double backdrop = test::meanDepth(depth, w, h, inset, inset, w - inset, top - inset);
        SCOPED_TRACE(::testing::Message() << (rightIsFaster ? "right" : "left") << " board faster: fast " << fast
                                          << ", slow " << slow << ", backdrop " << backdrop);
        EXPECT_GT(fast - slow, 20.0);
        EXPECT_GT(slow - backdrop, 20.0);
    }
}

// The largest difference of depth across any one row of a rectangle (full-size pixels):
// eyes, brows and mouth run across a face, so a face that bulges at them shows here.
int widestRowSpread(const DepthMap& depth, int w, int h, int x0, int y0, int x1, int y1) {
    int widest = 0;
    for (int y = y0 * depth.height / h; y < y1 * depth.height / h; ++y) {
        const std::uint8_t* row = depth.values.data() + static_cast<std::size_t>(y) * depth.width;
        const auto [low, high] = std::minmax_element(row + x0 * depth.width / w, row + x1 * depth.width / w);
        widest = std::max(widest, *high - *low);
    }
    return widest;
}

TEST(PeopleFinder, FindsAFaceWhereThereIsOneAndCopesWithoutAModel) {
    const int w = 640;
    const int h = 360;
    Picture withPerson(w, h);
    test::paintBlocks(withPerson, 0, 0, w, h, 140, 60, 8, 5);
    const test::Person person = test::drawPerson(withPerson, w * 3 / 5, h * 2 / 5, h / 4);
    Picture backdropOnly(w, h);
    test::paintBlocks(backdropOnly, 0, 0, w, h, 140, 60, 8, 5);
    const auto lumaOf = [](const Picture& p) {
        BytePlane plane;
        plane.resize(p.width, p.height);
        plane.values = p.y;
        return plane;
    };
    const WorkRect whole{0, 0, w, h};

    const auto search = [&](PeopleFinder& finder, const Picture& picture) {
        for (int i = 0; i < PeopleFinder::picturesPerSearch(); ++i) finder.find(lumaOf(picture), 1, whole, i == 0);
    };
    PeopleFinder finder(KALO_TEST_FACE_MODEL);
    ASSERT_TRUE(finder.ready()) << "the shipped model " << KALO_TEST_FACE_MODEL;
    search(finder, withPerson);
    ASSERT_EQ(finder.faces().size(), 1U);
    const PeopleFinder::Face& face = finder.faces()[0];
    EXPECT_NEAR(face.x + face.width / 2, (person.faceX0 + person.faceX1) / 2.0, h / 20.0);
    EXPECT_NEAR(face.y + face.height / 2, (person.faceY0 + person.faceY1) / 2.0, h / 12.0);
    search(finder, backdropOnly);
    EXPECT_TRUE(finder.faces().empty());

    const std::filesystem::path damaged = std::filesystem::temp_directory_path() / "kalo-damaged-face-model.xml";
    {
        std::ofstream out(damaged);
        out << "<?xml version=\"1.0\"?>\n<opencv_storage><cascade><stageType>BOOST";
    }
    for (const std::filesystem::path& model :
         {std::filesystem::path(), std::filesystem::path("/nonexistent/face.xml"), damaged}) {
        PeopleFinder without(model);
        EXPECT_FALSE(without.ready()) << model;
        search(without, withPerson);
        EXPECT_TRUE(without.faces().empty()) << model;
    }
    std::filesystem::remove(damaged);
}

// A person before a busy backdrop: one rounded surface from the hair to the body, not a
// face that bulges at its eyes, brows and mouth, and nearer than the backdrop.
TEST(DepthEstimation, APersonComesOutNearAndWholeWithoutBulgingAtTheFeatures) {
    const int w = 640;
    const int h = 360;
    Picture picture(w, h);
    test::paintBlocks(picture, 0, 0, w, h, 140, 60, 8, 5);
    test::paintColour(picture, 0, 0, w, h, 140, 120);
    const test::Person person = test::drawPerson(picture, w * 3 / 5, h * 2 / 5, h / 4);
    test::paintColour(picture, person.faceX0, person.faceY0, person.faceX1, person.faceY1, 115, 145);

    // Without the model the face is still one surface; with it the person is also whole.
    for (const bool withModel : {false, true}) {
        DepthFilterOptions options;
        if (withModel) options.faceModel = KALO_TEST_FACE_MODEL;
        auto estimator = createClassicalEstimator(options, w, h);
        DepthMap depth;
        for (int frame = 0; frame <= PeopleFinder::picturesPerSearch(); ++frame)
            estimator->estimate(picture.view(), depth);
        const int inset = (person.faceX1 - person.faceX0) / 5;
        SCOPED_TRACE(withModel ? "with the face model" : "without a face model");
        EXPECT_LT(widestRowSpread(depth, w, h, person.faceX0 + inset, person.faceY0 + inset, person.faceX1 - inset,
                                  person.faceY1 - inset),
                  12)
            << "the eyes, brows and mouth stand out of the face";
        if (!withModel) continue;
        const double faceMean = test::meanDepth(depth, w, h, person.faceX0 + inset, person.faceY0 + inset,
                                                person.faceX1 - inset, person.faceY1 - inset);
        const double body = test::meanDepth(depth, w, h, person.bodyX0 + inset, person.bodyY0 + inset,
                                            person.bodyX1 - inset, h - inset);
        const double beside = test::meanDepth(depth, w, h, w / 20, person.faceY0, person.bodyX0 - inset, person.faceY1);
        EXPECT_LT(std::fabs(faceMean - body), 20.0) << "face " << faceMean << ", body " << body;
        EXPECT_GT(faceMean - beside, 60.0) << "face " << faceMean << ", backdrop beside it " << beside;
    }
}

// A person walking across the picture stays near and whole between the searches for faces.
TEST(DepthEstimation, APersonWalkingAcrossStaysNear) {
    const int w = 640;
    const int h = 360;
    DepthFilterOptions options;
    options.faceModel = KALO_TEST_FACE_MODEL;
    auto estimator = createClassicalEstimator(options, w, h);
    DepthMap depth;
    test::Person person{};
    for (int frame = 0; frame < 23; ++frame) {  // the last picture is the furthest from a search
        Picture picture(w, h);
        test::paintBlocks(picture, 0, 0, w, h, 140, 60, 8, 5);
        test::paintColour(picture, 0, 0, w, h, 140, 120);
        person = test::drawPerson(picture, w / 4 + frame * 8, h * 2 / 5, h / 4);
        estimator->estimate(picture.view(), depth);
    }
    // The face's leading half: a face left where it was found would have fallen behind it.
    const int inset = (person.faceX1 - person.faceX0) / 5;
    const double face = test::meanDepth(depth, w, h, (person.faceX0 + person.faceX1) / 2, person.faceY0 + inset,
                                        person.faceX1 - inset, person.faceY1 - inset);
    const int faceWidth = person.faceX1 - person.faceX0;
    const double ahead = test::meanDepth(depth, w, h, person.faceX1 + faceWidth, person.faceY0,
                                         person.faceX1 + 2 * faceWidth, person.faceY1);
    EXPECT_GT(face - ahead, 120.0) << "face " << face << ", backdrop ahead of it " << ahead;
}

// Over the shoulder: a soft, out-of-focus shoulder in the bottom corner covers part of the
// sharp subject. Being out of focus does not send it behind what it covers.
TEST(DepthEstimation, ABlurredForegroundAtTheBottomCornerIsNotPushedBehind) {
    for (const bool leftCorner : {true, false}) {
        const int w = 640;
        const int h = 360;
        Picture picture(w, h);
        test::paintTexture(picture, 0, 0, w, h, 150, 12, 24, 1);  // a soft backdrop
        test::paintColour(picture, 0, 0, w, h, 150, 115);
        const int subjectX0 = w * 3 / 10;
        const int subjectX1 = w * 7 / 10;
        const int subjectY0 = h * 3 / 10;
        test::paintBlocks(picture, subjectX0, subjectY0, subjectX1, h, 110, 70, 3, 2);  // sharp
        test::paintColour(picture, subjectX0, subjectY0, subjectX1, h, 100, 170);
        // The shoulder: a large, smooth blob with only faint, wide shading.
        const float cx = leftCorner ? w * 0.2f : w * 0.8f;
        const float cy = h * 1.05f;
        const float rx = w * 0.24f;
        const float ry = h * 0.45f;
        Picture blob = picture;
        test::paintTexture(blob, 0, 0, w, h, 70, 10, 40, 9);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float dx = (static_cast<float>(x) - cx) / rx;
                const float dy = (static_cast<float>(y) - cy) / ry;
                if (dx * dx + dy * dy <= 1.0f) picture.luma(x, y) = blob.luma(x, y);
            }
        const int sx0 = static_cast<int>(cx - rx * 0.5f);
        const int sx1 = static_cast<int>(cx + rx * 0.5f);
        test::paintColour(picture, sx0, static_cast<int>(cy - ry * 0.8f), sx1, h, 120, 135);

        auto estimator = createClassicalEstimator(DepthFilterOptions{}, w, h);
        DepthMap depth;
        for (int frame = 0; frame < 3; ++frame) estimator->estimate(picture.view(), depth);
        const double shoulder = test::meanDepth(depth, w, h, sx0, static_cast<int>(cy - ry * 0.6f), sx1, h);
        const int subjectInset = w / 40;
        const double subject = leftCorner
                                   ? test::meanDepth(depth, w, h, sx1 + subjectInset, subjectY0 + subjectInset,
                                                     subjectX1 - subjectInset, h - subjectInset)
                                   : test::meanDepth(depth, w, h, subjectX0 + subjectInset, subjectY0 + subjectInset,
                                                     sx0 - subjectInset, h - subjectInset);
        const double backdrop = test::meanDepth(depth, w, h, 0, 0, w, subjectY0 / 2);
        SCOPED_TRACE(::testing::Message() << (leftCorner ? "left" : "right") << " corner: shoulder " << shoulder
                                          << ", subject " << subject << ", backdrop " << backdrop);
        EXPECT_GT(shoulder, subject - 8.0);
        EXPECT_GT(subject - backdrop, 40.0);
    }
}

// A shallow focus: the sharp subject is near, and a thing out of focus beside it stands
// behind it, though it reaches down almost as far as the subject.
TEST(DepthEstimation, WhatIsOutOfFocusBesideASharpSubjectStandsBehindIt) {
    const int w = 640;
    const int h = 360;
    Picture picture(w, h);
    test::paintTexture(picture, 0, 0, w, h, 150, 12, 24, 1);  // a soft backdrop
    test::paintColour(picture, 0, 0, w, h, 150, 115);
    const test::Scene subject{w * 2 / 5, h * 3 / 10, w * 3 / 4, h};
    test::paintBlocks(picture, subject.objectX0, subject.objectY0, subject.objectX1, h, 110, 70, 3, 2);
    test::paintColour(picture, subject.objectX0, subject.objectY0, subject.objectX1, h, 100, 170);
    // Out of focus: contrast as strong, but every edge spread over many pixels.
    const test::Scene soft{w / 10, h * 3 / 10, w * 3 / 10, h * 19 / 20};
    test::paintTexture(picture, soft.objectX0, soft.objectY0, soft.objectX1, soft.objectY1, 110, 70, 20, 4);
    test::paintColour(picture, soft.objectX0, soft.objectY0, soft.objectX1, soft.objectY1, 110, 150);

    auto estimator = createClassicalEstimator(DepthFilterOptions{}, w, h);
    DepthMap depth;
    for (int frame = 0; frame < 3; ++frame) estimator->estimate(picture.view(), depth);
    const int inset = w / 40;
    const double sharp = test::meanDepth(depth, w, h, subject.objectX0 + inset, subject.objectY0 + inset,
                                         subject.objectX1 - inset, h * 3 / 4);
    const double blurred = test::meanDepth(depth, w, h, soft.objectX0 + inset, soft.objectY0 + inset,
                                           soft.objectX1 - inset, soft.objectY1 - inset);
    EXPECT_GT(sharp - blurred, 30.0) << "sharp subject " << sharp << ", out of focus beside it " << blurred;
}

TEST(DepthEstimation, TiltedGroundPlaneGetsNearerTowardsTheBottom) {
    const int w = 640;
    const int h = 360;
    const int horizon = h / 3;
    Picture picture(w, h);
    // Sky: bright, bluish, smooth. Ground: sharp stones that grow towards the viewer.
    test::paintTexture(picture, 0, 0, w, horizon, 190, 6, 60, 3);
    test::paintColour(picture, 0, 0, w, horizon, 160, 112);
    for (int band = horizon; band < h; band += 8) {
        const int stone = 1 + (band - horizon) / 20;
        test::paintBlocks(picture, 0, band, w, band + 8, 100, 50, stone, 4);
    }
    test::paintColour(picture, 0, horizon, w, h, 110, 135);
    for (ScenePrior prior : {ScenePrior::Landscape, ScenePrior::Mixed}) {
        auto estimator = createClassicalEstimator(withPrior(prior), w, h);
        DepthMap depth;
        estimator->estimate(picture.view(), depth);
        const double sky = test::meanDepth(depth, w, h, 0, 0, w, horizon - 10);
        double previous = sky;
        for (int band = horizon + 20; band + 40 <= h; band += 40) {
            const double ground = test::meanDepth(depth, w, h, 0, band, w, band + 40);
            EXPECT_GT(ground, previous + 3.0) << "prior " << static_cast<int>(prior) << " band at " << band;
            previous = ground;
        }
    }
}

// A plaza seen from above: the pavement fills the frame, edge to edge, and the walkers on it
// are held all round by it. They stand where they meet it, so none comes out nearer than
// the pavement at the bottom of the picture, and the pavement still nears towards the bottom.
TEST(DepthEstimation, WalkersOnAFloorSeenFromAboveStandOnIt) {
    const int w = 640;
    const int h = 360;
    Picture picture(w, h);
    test::paintTexture(picture, 0, 0, w, h, 200, 4, 24, 5);
    struct Walker {
        int x, y;  // top left; each 16 x 44 pixels
    };
    const Walker walkers[] = {{120, 60}, {300, 110}, {470, 150}, {200, 190}, {540, 70}};
    for (const Walker& walker : walkers)
        test::paintTexture(picture, walker.x, walker.y, walker.x + 16, walker.y + 44, 45, 25, 6, 9);
    auto estimator = createClassicalEstimator(DepthFilterOptions{}, w, h);
    DepthMap depth;
    estimator->estimate(picture.view(), depth);
    const double bottom = test::meanDepth(depth, w, h, 0, h - 40, w, h);
    const double top = test::meanDepth(depth, w, h, 0, 0, w, 40);
    EXPECT_GT(bottom, top + 3.0) << "the pavement nears towards the bottom";
    for (const Walker& walker : walkers) {
        SCOPED_TRACE(walker.x);
        EXPECT_LT(test::meanDepth(depth, w, h, walker.x + 4, walker.y + 8, walker.x + 12, walker.y + 40), bottom);
    }
}

TEST(DepthEstimation, StillShotHoldsStillAndSmoothingCalmsSensorNoise) {
    const int w = 480;
    const int h = 270;
    Picture clean(w, h);
    test::drawNearObjectScene(clean, w / 4);
    auto smoothed = createClassicalEstimator(DepthFilterOptions{}, w, h);
    DepthMap previous;
    DepthMap current;
    for (int frame = 0; frame < 8; ++frame) {
        smoothed->estimate(clean.view(), current);
        EXPECT_EQ(current.sceneCut, frame == 0) << frame;
        if (frame >= 2) {
            EXPECT_LE(maxDifference(previous, current), 1) << frame;
        }
        previous = current;
    }

    // The same shot with fresh grain in every picture: once settled, the smoothed depth
    // changes less from picture to picture than depth estimated from each picture alone.
    smoothed = createClassicalEstimator(DepthFilterOptions{}, w, h);
    double smoothedChange = 0;
    double singleChange = 0;
    DepthMap single;
    DepthMap previousSingle;
    std::srand(7);
    for (int frame = 0; frame < 10; ++frame) {
        Picture noisy = clean;
        for (auto& value : noisy.y) value = static_cast<std::uint8_t>(std::clamp(value + std::rand() % 13 - 6, 0, 255));
        smoothed->estimate(noisy.view(), current);
        EXPECT_EQ(current.sceneCut, frame == 0) << "grain is not a scene cut, picture " << frame;
        auto fresh = createClassicalEstimator(DepthFilterOptions{}, w, h);
        fresh->estimate(noisy.view(), single);
        if (frame >= 3) {
            smoothedChange += meanDifference(previous, current);
            singleChange += meanDifference(previousSingle, single);
        }
        previous = current;
        previousSingle = single;
    }
    EXPECT_LT(smoothedChange, singleChange * 0.5) << smoothedChange << " vs " << singleChange;
}

// The smallest and oddest pictures a source may have, moving and with a face model: each
// gets a depth map of its half size, and nothing fails on the way.
TEST(DepthEstimation, TinyAndOddPicturesMoveWithoutFailing) {
    for (const auto& [w, h] : {std::pair{4, 4}, std::pair{16, 16}, std::pair{20, 12}, std::pair{34, 6},
                               std::pair{6, 34}, std::pair{48, 27}, std::pair{50, 50}, std::pair{97, 33}}) {
        DepthFilterOptions options;
        options.faceModel = KALO_TEST_FACE_MODEL;
        auto estimator = createClassicalEstimator(options, w, h);
        DepthMap depth;
        for (int frame = 0; frame < PeopleFinder::picturesPerSearch() + 2; ++frame) {
            Picture picture(w, h);
            test::paintBlocks(picture, 0, 0, w, h, 120, 80, 2, 3, frame);
            estimator->estimate(picture.view(), depth);
            ASSERT_EQ(depth.width, (w + 1) / 2) << w << "x" << h;
            ASSERT_EQ(depth.height, (h + 1) / 2) << w << "x" << h;
        }
    }
}

TEST(DepthEstimation, SceneCutRestartsSmoothing) {
    const int w = 480;
    const int h = 270;
    auto estimator = createClassicalEstimator(DepthFilterOptions{}, w, h);
    DepthMap depth;
    for (int frame = 0; frame < 5; ++frame) {  // shot one: a moving object
        Picture picture(w, h);
        test::drawNearObjectScene(picture, w / 5 + 3 * frame);
        estimator->estimate(picture.view(), depth);
        EXPECT_EQ(depth.sceneCut, frame == 0) << frame;
    }
    // Shot two: dark, with the near object on the other side.
    Picture second(w, h);
    test::paintTexture(second, 0, 0, w, h, 50, 30, 8, 9);
    test::paintColour(second, 0, 0, w, h, 120, 140);
    test::paintTexture(second, w * 2 / 3, h / 3, w - 10, h, 200, 30, 2, 10);
    estimator->estimate(second.view(), depth);
    EXPECT_TRUE(depth.sceneCut);

    DepthMap fresh;
    createClassicalEstimator(DepthFilterOptions{}, w, h)->estimate(second.view(), fresh);
    EXPECT_EQ(depth.values, fresh.values) << "nothing of the first shot may be carried into the second";

    estimator->estimate(second.view(), depth);
    EXPECT_FALSE(depth.sceneCut);
}

TEST(DepthEstimation, NothingCutByTheSideEdgesStandsInFrontOfTheScreen) {
    const int w = 640;
    const int h = 360;
    for (bool atLeft : {true, false}) {
        Picture picture(w, h);
        const test::Scene scene = test::drawNearObjectScene(picture, atLeft ? 0 : w - w / 4);
        auto estimator = createClassicalEstimator(DepthFilterOptions{}, w, h);
        DepthMap depth;
        estimator->estimate(picture.view(), depth);
        const int edgeColumn = atLeft ? 0 : depth.width - 1;
        const int insideColumn = atLeft ? depth.width / 10 : depth.width - 1 - depth.width / 10;
        for (int y = scene.objectY0 / 2 + 4; y < scene.objectY1 / 2 - 4; y += 8) {
            const auto at = [&](int x) { return depth.values[static_cast<std::size_t>(y) * depth.width + x]; };
            EXPECT_LE(at(edgeColumn), kScreenPlaneDepth) << (atLeft ? "left" : "right") << " edge, row " << y;
            EXPECT_GT(at(insideColumn), kScreenPlaneDepth) << (atLeft ? "left" : "right") << " inside, row " << y;
        }
    }
}

TEST(DepthEstimation, LetterboxAndPillarboxBarsStayAtScreenDepth) {
    struct Case {
        const char* name;
        int left, top;  // bar sizes in pixels (each side)
    };
    const int w = 640;
    const int h = 360;
    const Case cases[] = {{"letterbox", 0, 44}, {"pillarbox", 80, 0}, {"both", 40, 30}};
    for (const Case& c : cases) {
        Picture picture(w, h);
        test::drawNearObjectScene(picture, w / 3);
        test::paintBlack(picture, 0, 0, w, c.top);
        test::paintBlack(picture, 0, h - c.top, w, h);
        test::paintBlack(picture, 0, 0, c.left, h);
        test::paintBlack(picture, w - c.left, 0, w, h);
        auto estimator = createClassicalEstimator(DepthFilterOptions{}, w, h);
        DepthMap depth;
        estimator->estimate(picture.view(), depth);
        int wrong = 0;
        int contentAtScreen = 0;
        int content = 0;
        for (int y = 0; y < depth.height; ++y) {
            for (int x = 0; x < depth.width; ++x) {
                const int v = depth.values[static_cast<std::size_t>(y) * depth.width + x];
                const bool bar = 2 * x + 1 < c.left || 2 * x >= w - c.left || 2 * y + 1 < c.top || 2 * y >= h - c.top;
                if (bar) {
                    wrong += v != kScreenPlaneDepth;
                } else {
                    ++content;
                    contentAtScreen += v == kScreenPlaneDepth;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << c.name;
        EXPECT_LT(contentAtScreen, content / 4) << c.name << ": the picture itself must keep its depth";
    }
}

}  // namespace
}  // namespace kalo::depth
