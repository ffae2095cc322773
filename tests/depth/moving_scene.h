#pragma once
// A small ray-cast scene with exact depth for the tests of depth from motion: textured ground,
// a far wall turned a little away and boxes standing on the ground, seen by a pinhole camera that may slide, turn
// or stay; and a walker that moves by itself. Texture is fixed to the surfaces, so it moves
// with them as the camera does.
#include <vector>

namespace kalo::depth::test {

struct Box {
    double x, z;           // centre of its front face on the ground
    double width, height;  // metres
    unsigned seed;
};

struct MovingScene {
    double wallDistance = 14;  // straight ahead of the camera's first place
    std::vector<Box> boxes;
};

struct SceneCamera {
    double x = 0;    // sideways position, metres
    double yaw = 0;  // turned to the right, radians
};

struct RenderedView {
    int width = 0, height = 0;
    std::vector<float> luma;      // 0..255
    std::vector<float> nearness;  // 1 / distance along the view
};

// The standard scene: ground, wall, three boxes at 4, 6.5 and 9 metres.
MovingScene standardMovingScene();

RenderedView renderScene(const MovingScene& scene, const SceneCamera& camera, int width, int height);

// Where a box's front face lies in the picture, for a camera that has not turned.
struct ScreenRect {
    int x0, y0, x1, y1;
};
ScreenRect boxOnScreen(const Box& box, const SceneCamera& camera, int width, int height);

// Spearman's rank correlation of two equally long series.
double rankCorrelation(const std::vector<float>& a, const std::vector<float>& b);

}  // namespace kalo::depth::test
