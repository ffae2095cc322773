#pragma once
// Pictures for the depth tests, drawn by the tests themselves: planar YUV 4:2:0 buffers and
// a few painting helpers for scenes of known geometry.
#include <cstdint>
#include <vector>

#include "kalo/depth/estimator.h"

namespace kalo::depth::test {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> y, u, v;

    Picture(int w, int h, std::uint8_t luma = 128, std::uint8_t cb = 128, std::uint8_t cr = 128);
    int chromaWidth() const { return (width + 1) / 2; }
    int chromaHeight() const { return (height + 1) / 2; }
    Yuv420View view() const;
    Yuv420Target target();

    std::uint8_t& luma(int x, int yy) { return y[static_cast<std::size_t>(yy) * width + x]; }
    std::uint8_t luma(int x, int yy) const { return y[static_cast<std::size_t>(yy) * width + x]; }
    std::uint8_t& cb(int x, int yy) { return u[static_cast<std::size_t>(yy) * chromaWidth() + x]; }
    std::uint8_t& cr(int x, int yy) { return v[static_cast<std::size_t>(yy) * chromaWidth() + x]; }
};

// Deterministic value noise: `amplitude` around `mean`, features about `scale` pixels wide.
void paintTexture(Picture& p, int x0, int y0, int x1, int y1, int mean, int amplitude, int scale, unsigned seed);
// Sharp-edged random blocks of `block` pixels: detail that is in focus at any size. The
// pattern is moved `shift` pixels to the right (a surface the camera passes).
void paintBlocks(Picture& p, int x0, int y0, int x1, int y1, int mean, int amplitude, int block, unsigned seed,
                 int shift = 0);
// Sets the chroma of the pixels [x0, x1) x [y0, y1).
void paintColour(Picture& p, int x0, int y0, int x1, int y1, std::uint8_t cb, std::uint8_t cr);
// Black (video black, 16) rows or columns with neutral chroma.
void paintBlack(Picture& p, int x0, int y0, int x1, int y1);

// The standard scene of known geometry: a soft, bluish, low-contrast far background and a
// sharp, warm, high-contrast near object, the object's left edge at objectX.
struct Scene {
    int objectX0, objectY0, objectX1, objectY1;
};
Scene drawNearObjectScene(Picture& p, int objectX);

// A person facing the camera, drawn as a cartoon: hair, a smooth face with dark brows, eyes
// and mouth, neck, and shoulders and body down to the picture's bottom; lightly blurred
// like a camera's picture. The face box (brows to chin) is about `faceWidth` square.
struct Person {
    int faceX0, faceY0, faceX1, faceY1;  // the face
    int bodyX0, bodyY0, bodyX1;          // the body, down to the bottom
};
Person drawPerson(Picture& p, int centreX, int centreY, int faceWidth);

// Options with the screen plane fixed where it lay before it could move (convergence=1/3,
// kScreenPlaneDepth): for the tests that measure the warp's
// parallax against that plane.
DepthFilterOptions onFixedScreenPlane();

// Mean of the depth values in a rectangle given in full-resolution pixels.
double meanDepth(const DepthMap& depth, int pictureWidth, int pictureHeight, int x0, int y0, int x1, int y1);

// A depth map on the half-resolution grid of a width x height picture: `far` everywhere,
// `near` in the full-resolution columns [x0, x1) and rows [y0, y1).
DepthMap boxDepth(int width, int height, std::uint8_t far, std::uint8_t near, int x0, int y0, int x1, int y1);

}  // namespace kalo::depth::test
