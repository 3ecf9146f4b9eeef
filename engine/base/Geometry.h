/*
 * Value types for 2-D layout: points, sizes, rectangles, and the affine maps that carry points and
 * rectangles from one space to another. Operations return new values, apart from the += and -= of
 * Vec2. A rectangle is an origin and a size, with its far edges worked out on demand, and the
 * rectangle tests expect sizes that are not negative.
 */
#pragma once

#include <algorithm>
#include <cmath>

namespace engine {

// Time comparisons: frame dts are summed, so "reached 4.0 s" allows for rounding.
constexpr double kTimeEpsilon = 1e-6;

struct Vec2 {
  float x = 0;
  float y = 0;

  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

  constexpr Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  Vec2& operator+=(const Vec2& o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  Vec2& operator-=(const Vec2& o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  // Exact comparison, which suits values that were copied. For computed ones use fuzzyEquals,
  // since rounding can make equal results differ.
  constexpr bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
  constexpr bool operator!=(const Vec2& o) const { return !(*this == o); }

  float length() const { return std::sqrt(x * x + y * y); }
  float distance(const Vec2& o) const { return (*this - o).length(); }
  // Compares each axis on its own, so the tolerance is a square: with eps 1, (0, 0) and (1, 1)
  // match though they are 1.41 apart.
  bool fuzzyEquals(const Vec2& o, float eps) const {
    return std::fabs(x - o.x) <= eps && std::fabs(y - o.y) <= eps;
  }
};

struct Size {
  float width = 0;
  float height = 0;

  constexpr Size() = default;
  constexpr Size(float w, float h) : width(w), height(h) {}

  constexpr Size operator*(float s) const { return {width * s, height * s}; }
  constexpr Size operator/(float s) const { return {width / s, height / s}; }
  constexpr bool operator==(const Size& o) const { return width == o.width && height == o.height; }
  constexpr bool operator!=(const Size& o) const { return !(*this == o); }
};

// Rect(10, 20, 30, 40) spans 10 to 40 in x and 20 to 60 in y, with its middle at (25, 40).
struct Rect {
  Vec2 origin;
  Size size;

  constexpr Rect() = default;
  constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
  constexpr Rect(const Vec2& o, const Size& s) : origin(o), size(s) {}

  constexpr float getMinX() const { return origin.x; }
  constexpr float getMaxX() const { return origin.x + size.width; }
  constexpr float getMidX() const { return origin.x + size.width / 2; }
  constexpr float getMinY() const { return origin.y; }
  constexpr float getMaxY() const { return origin.y + size.height; }
  constexpr float getMidY() const { return origin.y + size.height / 2; }

  // Edges included, so a tap on the border of a button counts.
  constexpr bool containsPoint(const Vec2& p) const {
    return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
  }
  // Looks for a gap on either axis. Rectangles that only share an edge count as meeting, in line
  // with containsPoint: 0 to 10 and 10 to 20 do.
  constexpr bool intersectsRect(const Rect& r) const {
    return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() ||
             r.getMaxY() < getMinY());
  }
  // An empty rectangle still counts by its origin: joining Rect() with (10, 10, 5, 5) gives (0, 0,
  // 15, 15). Start from a real rectangle when gathering bounds.
  Rect unionWithRect(const Rect& r) const {
    float minX = std::min(getMinX(), r.getMinX());
    float minY = std::min(getMinY(), r.getMinY());
    float maxX = std::max(getMaxX(), r.getMaxX());
    float maxY = std::max(getMaxY(), r.getMaxY());
    return {minX, minY, maxX - minX, maxY - minY};
  }
  constexpr bool operator==(const Rect& o) const { return origin == o.origin && size == o.size; }
  constexpr bool operator!=(const Rect& o) const { return !(*this == o); }
};

// 2-D affine map: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
  float a = 1, b = 0, c = 0, d = 1;
  float tx = 0, ty = 0;

  static constexpr AffineTransform identity() { return {}; }

  constexpr Vec2 apply(const Vec2& p) const {
    return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
  }
  // The transform that applies `inner` first, then this one.
  constexpr AffineTransform operator*(const AffineTransform& inner) const {
    // Order matters. Scaling by 2 times moving by 3 gives a = 2 and tx = 6, so x = 1 goes to 4 and
    // then 8; the other way round it gives 5.
    return {a * inner.a + c * inner.b,        b * inner.a + d * inner.b,
            a * inner.c + c * inner.d,        b * inner.c + d * inner.d,
            a * inner.tx + c * inner.ty + tx, b * inner.tx + d * inner.ty + ty};
  }
  // A degenerate transform (a zero scale) has no inverse; it gives identity, so a
  // conversion into a collapsed node yields a finite point.
  AffineTransform inverse() const {
    float det = a * d - b * c;
    // Only an exact zero is caught; a tiny determinant still gives a very large inverse.
    if (det == 0) return identity();
    float inv = 1.0f / det;
    // The last two terms undo the translation through the inverted matrix. For scale 2 and tx 6,
    // det is 4, a becomes 0.5 and tx becomes -3, which takes 8 back to 1.
    return {d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
  }
  // Axis-aligned bounds of the transformed rectangle.
  Rect applyToRect(const Rect& r) const {
    // All four corners are needed, since a rotation or a negative scale changes which one is
    // outermost. A quarter turn (a 0, b 1, c -1, d 0) takes (0, 0, 4, 2) to (-2, 0, 2, 4).
    Vec2 p0 = apply({r.getMinX(), r.getMinY()});
    Vec2 p1 = apply({r.getMaxX(), r.getMinY()});
    Vec2 p2 = apply({r.getMinX(), r.getMaxY()});
    Vec2 p3 = apply({r.getMaxX(), r.getMaxY()});
    float minX = std::min(std::min(p0.x, p1.x), std::min(p2.x, p3.x));
    float maxX = std::max(std::max(p0.x, p1.x), std::max(p2.x, p3.x));
    float minY = std::min(std::min(p0.y, p1.y), std::min(p2.y, p3.y));
    float maxY = std::max(std::max(p0.y, p1.y), std::max(p2.y, p3.y));
    return {minX, minY, maxX - minX, maxY - minY};
  }
};

}  // namespace engine
