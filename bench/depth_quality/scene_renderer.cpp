#include "bench/depth_quality/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace kalo::bench {
namespace {

constexpr double kPi = 3.14159265358979323846;  // M_PI is not standard C++

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 normalised(Vec3 a) {
    const double length = std::sqrt(dot(a, a));
    return length > 0 ? a * (1.0 / length) : a;
}
Vec3 mix(Vec3 a, Vec3 b, double t) { return a * (1.0 - t) + b * t; }

std::uint32_t hash(std::int64_t x, std::int64_t y, std::uint32_t salt) {
    auto h = static_cast<std::uint32_t>(x * 73856093LL ^ y * 19349663LL) ^ (salt * 83492791u);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

double unitHash(std::int64_t x, std::int64_t y, std::uint32_t salt) {
    return (hash(x, y, salt) & 0xffffff) / 16777215.0;
}

double valueNoise(double u, double v, std::uint32_t salt) {
    const double fu = std::floor(u);
    const double fv = std::floor(v);
    const auto iu = static_cast<std::int64_t>(fu);
    const auto iv = static_cast<std::int64_t>(fv);
    double tu = u - fu;
    double tv = v - fv;
    tu = tu * tu * (3 - 2 * tu);
    tv = tv * tv * (3 - 2 * tv);
    const double a = unitHash(iu, iv, salt);
    const double b = unitHash(iu + 1, iv, salt);
    const double c = unitHash(iu, iv + 1, salt);
    const double d = unitHash(iu + 1, iv + 1, salt);
    return (a * (1 - tu) + b * tu) * (1 - tv) + (c * (1 - tu) + d * tu) * tv;
}

// The material's colour at texture coordinates (u, v), in metres.
Vec3 textureColour(const Material& m, double u, double v) {
    const double s = m.scale > 0 ? m.scale : 1.0;
    switch (m.texture) {
    case Texture::Plain:
        return m.colour;
    case Texture::Checker: {
        const auto parity =
            (static_cast<std::int64_t>(std::floor(u / s)) + static_cast<std::int64_t>(std::floor(v / s))) & 1;
        return parity ? m.colour : m.second;
    }
    case Texture::FineStripes:
        return std::sin(2 * kPi * u / s) > 0 ? m.colour : m.second;
    case Texture::Noise: {
        double n = 0;
        double weight = 0.5;
        double frequency = 1.0 / (8 * s);
        for (int octave = 0; octave < 4; ++octave) {
            n += weight * valueNoise(u * frequency, v * frequency, 17u + octave);
            weight *= 0.5;
            frequency *= 2;
        }
        return mix(m.second, m.colour, std::clamp((n - 0.2) / 0.7, 0.0, 1.0));
    }
    case Texture::Bricks: {
        const double row = std::floor(v / s);
        const double shifted = u / (2 * s) + (static_cast<std::int64_t>(row) & 1) * 0.5;
        const double inRow = v / s - row;
        const double inBrick = shifted - std::floor(shifted);
        if (inRow < 0.1 || inBrick < 0.05) return m.second;
        const double tint =
            0.85 + 0.3 * unitHash(static_cast<std::int64_t>(std::floor(shifted)), static_cast<std::int64_t>(row), 5);
        return m.colour * tint;
    }
    case Texture::Poster: {
        const auto bu = static_cast<std::int64_t>(std::floor(u / s));
        const auto bv = static_cast<std::int64_t>(std::floor(v / s));
        return {unitHash(bu, bv, 1), unitHash(bu, bv, 2), unitHash(bu, bv, 3)};
    }
    }
    return m.colour;
}

struct Hit {
    double t = std::numeric_limits<double>::infinity();
    Vec3 normal;
    Vec3 colour;
};

void hitPlane(const Plane& p, Vec3 origin, Vec3 direction, Hit& hit) {
    const double facing = dot(direction, p.normal);
    if (std::abs(facing) < 1e-9) return;
    const double t = dot(p.point - origin, p.normal) / facing;
    if (t <= 1e-6 || t >= hit.t) return;
    const Vec3 at = origin + direction * t - p.point;
    const double u = dot(at, p.u);
    const double v = dot(at, p.v);
    if (p.halfWidth > 0 && (std::abs(u) > p.halfWidth || std::abs(v) > p.halfHeight)) return;
    hit.t = t;
    hit.normal = facing < 0 ? p.normal : p.normal * -1.0;
    hit.colour = textureColour(p.material, u, v);
}

// Eyes, brows and a mouth, by the direction of the surface normal from the centre.
Vec3 faceColour(Vec3 normal, Vec3 skin) {
    const Vec3 dark{0.08, 0.06, 0.05};
    for (double side : {-1.0, 1.0}) {
        const Vec3 eye = normalised({side * 0.38, 0.22, -0.9});
        if (dot(normal, eye) > 0.985) return dark;
        const Vec3 brow = normalised({side * 0.38, 0.4, -0.83});
        if (dot(normal, brow) > 0.99 && std::abs(normal.y - brow.y) < 0.03) return {0.2, 0.14, 0.1};
    }
    if (normal.z < -0.8 && normal.y < -0.25 && normal.y > -0.36 && std::abs(normal.x) < 0.25) return {0.45, 0.12, 0.12};
    return skin;
}

void hitEllipsoid(const Ellipsoid& e, Vec3 origin, Vec3 direction, Hit& hit) {
    // In the space where the ellipsoid is the unit sphere.
    const Vec3 o{(origin.x - e.centre.x) / e.radii.x, (origin.y - e.centre.y) / e.radii.y,
                 (origin.z - e.centre.z) / e.radii.z};
    const Vec3 d{direction.x / e.radii.x, direction.y / e.radii.y, direction.z / e.radii.z};
    const double a = dot(d, d);
    const double b = 2 * dot(o, d);
    const double c = dot(o, o) - 1;
    const double discriminant = b * b - 4 * a * c;
    if (discriminant < 0) return;
    const double t = (-b - std::sqrt(discriminant)) / (2 * a);
    if (t <= 1e-6 || t >= hit.t) return;
    const Vec3 unit = o + d * t;
    const Vec3 normal = normalised({unit.x / e.radii.x, unit.y / e.radii.y, unit.z / e.radii.z});
    hit.t = t;
    hit.normal = normal;
    // Texture coordinates: around and up the surface, in metres.
    const double around = std::atan2(unit.x, -unit.z) * e.radii.x;
    const double up = unit.y * e.radii.y;
    const Vec3 base = textureColour(e.material, around, up);
    hit.colour = e.face ? faceColour(normalised(unit), base) : base;
}

}  // namespace

void renderScene(const Scene& scene, const Camera& camera, OwnedPicture& picture, std::vector<float>& distance,
                 double noise, std::uint32_t seed) {
    const int w = picture.width;
    const int h = picture.height;
    distance.assign(static_cast<std::size_t>(w) * h, 0.0f);
    std::vector<Vec3> rgb(static_cast<std::size_t>(w) * h);
    const Vec3 light = normalised(scene.light);
    const double cp = std::cos(camera.pitch);
    const double sp = std::sin(camera.pitch);
    const double focal = camera.focal * w;
    // Camera axes: right, up (tilted by the pitch), forward.
    const Vec3 forward{0, -sp, cp};
    const Vec3 up{0, cp, sp};
    const Vec3 right{1, 0, 0};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Vec3 sum;
            for (int sample = 0; sample < 4; ++sample) {
                const double sx = x + 0.25 + 0.5 * (sample & 1) - w / 2.0;
                const double sy = h / 2.0 - (y + 0.25 + 0.5 * (sample >> 1));
                const Vec3 direction = normalised(forward * focal + right * sx + up * sy);
                Hit hit;
                for (const Plane& p : scene.planes) hitPlane(p, camera.position, direction, hit);
                for (const Ellipsoid& e : scene.ellipsoids) hitEllipsoid(e, camera.position, direction, hit);
                Vec3 colour;
                double along = scene.skyDistance;
                if (std::isfinite(hit.t)) {
                    const double lambert = std::max(0.0, dot(hit.normal, light));
                    colour = hit.colour * (0.35 + 0.65 * lambert);
                    along = std::min(hit.t * dot(direction, forward), scene.skyDistance);
                } else {
                    colour = mix(scene.skyHorizon, scene.skyTop, std::clamp(direction.y * 3.0, 0.0, 1.0));
                }
                sum = sum + colour * 0.25;
                // The truth is the pixel's centre: the nearest of its samples would favour edges.
                if (sample == 3) distance[static_cast<std::size_t>(y) * w + x] = static_cast<float>(along);
            }
            rgb[static_cast<std::size_t>(y) * w + x] = sum;
        }
    }
    // BT.709, TV range.
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, noise > 0 ? noise : 1.0);
    auto luma = [](Vec3 c) { return 0.2126 * c.x + 0.7152 * c.y + 0.0722 * c.z; };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double value = 16 + 219 * std::clamp(luma(rgb[static_cast<std::size_t>(y) * w + x]), 0.0, 1.0);
            if (noise > 0) value += gauss(random);
            picture.y[static_cast<std::size_t>(y) * w + x] =
                static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
        }
    }
    const int cw = (w + 1) / 2;
    const int ch = (h + 1) / 2;
    for (int y = 0; y < ch; ++y) {
        for (int x = 0; x < cw; ++x) {
            Vec3 c;
            int n = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    if (2 * x + dx < w && 2 * y + dy < h) {
                        c = c + rgb[static_cast<std::size_t>(2 * y + dy) * w + 2 * x + dx];
                        ++n;
                    }
            c = c * (1.0 / n);
            c = {std::clamp(c.x, 0.0, 1.0), std::clamp(c.y, 0.0, 1.0), std::clamp(c.z, 0.0, 1.0)};
            const double l = luma(c);
            const double cb = (c.z - l) / 1.8556;
            const double cr = (c.x - l) / 1.5748;
            picture.u[static_cast<std::size_t>(y) * cw + x] =
                static_cast<std::uint8_t>(std::lround(std::clamp(128 + 224 * cb, 0.0, 255.0)));
            picture.v[static_cast<std::size_t>(y) * cw + x] =
                static_cast<std::uint8_t>(std::lround(std::clamp(128 + 224 * cr, 0.0, 255.0)));
        }
    }
}

}  // namespace kalo::bench
