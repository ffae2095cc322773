#pragma once
// A small ray caster for the depth evaluation set: textured planes (a floor, walls, posters
// on them) and ellipsoids (balls, and people made of a body and a head with a face) under
// one light, seen through a pinhole camera. Every pixel comes with its exact distance, so
// an estimate can be scored against the truth. Nothing here comes from photographs.
#include <cstdint>
#include <vector>

#include "bench/depth/synthetic_picture.h"

namespace kalo::bench {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

enum class Texture {
    Plain,        // one colour: only the shading varies
    Checker,      // squares of `scale` metres
    FineStripes,  // high-contrast vertical stripes `scale` metres apart
    Noise,        // cloth, foliage, plaster: value noise over four octaves, finest `scale`
    Bricks,       // rows of bricks `scale` high with mortar
    Poster,       // blocks of bright random colours `scale` wide
};

struct Material {
    Vec3 colour{0.6, 0.6, 0.6};  // linear-ish RGB, 0..1
    Vec3 second{0.2, 0.2, 0.2};  // the pattern's other colour
    Texture texture = Texture::Plain;
    double scale = 0.2;
};

// An infinite plane, or a rectangle of it when `halfWidth` and `halfHeight` are above 0
// (measured along `u` and `v` from `point`).
struct Plane {
    Vec3 point;
    Vec3 normal;
    Vec3 u, v;  // texture axes, unit length, in the plane
    Material material;
    double halfWidth = 0;
    double halfHeight = 0;
};

// An ellipsoid with axis-aligned radii; `face` draws eyes, brows and a mouth on the side
// looking at -z (towards the camera): small dark features on a smooth surface.
struct Ellipsoid {
    Vec3 centre;
    Vec3 radii;
    Material material;
    bool face = false;
};

struct Scene {
    std::vector<Plane> planes;
    std::vector<Ellipsoid> ellipsoids;
    Vec3 skyTop{0.45, 0.6, 0.85};
    Vec3 skyHorizon{0.8, 0.85, 0.9};
    double skyDistance = 200.0;  // where the sky counts as being
    Vec3 light{-0.4, 0.8, -0.45};
};

struct Camera {
    Vec3 position;
    double pitch = 0;    // radians, positive looks down
    double focal = 1.0;  // focal length in picture widths
};

// Renders `scene` into `picture` (BT.709 TV-range YUV 4:2:0, 2x2 samples per pixel) and
// `distance` (width * height, metres along the view axis at each pixel's centre). `noise`:
// the standard deviation of sensor noise added to the luma, in 8-bit steps, from `seed`.
void renderScene(const Scene& scene, const Camera& camera, OwnedPicture& picture, std::vector<float>& distance,
                 double noise = 0, std::uint32_t seed = 0);

}  // namespace kalo::bench
